/*
 * Serves the audio-device facade. Device counts, names and default names are handed to
 * CoreAudio::CDevice statics, which query the hardware again on each call. The Create methods
 * build the concrete Ca device objects for a name or for the side's default. Availability is
 * judged by opening the named device's current stream format and comparing it with the sample
 * attribute. The facade keeps no state of its own.
 */
#include "SL/Linux/CaAudioDeviceFacade.h"

#include "SL/Linux/CaAudioConverter.h"
#include "SL/Linux/CaAudioDevice.h"
#include "SL/Linux/CaAudioHardware.h"

namespace SL {

boost::shared_ptr<IAudioDeviceFacade> CreateAudioDeviceFacade()
{
    // The returned shared_ptr owns the facade; building it does no device work.
    return boost::shared_ptr<IAudioDeviceFacade>(new CCaAudioDeviceFacade());
}

int CCaAudioDeviceFacade::GetInDeviceCount() const
{
    // Each count enumerates the side's devices afresh, so it follows hot-plugging but costs a full
    // device scan per call.
    return CoreAudio::CDevice::GetDeviceCount(true);
}

int CCaAudioDeviceFacade::GetOutDeviceCount() const
{
    return CoreAudio::CDevice::GetDeviceCount(false);
}

std::vector<std::string> CCaAudioDeviceFacade::GetInDeviceNames() const
{
    std::vector<std::string> names;
    CoreAudio::CDevice::GetDeviceNames(names, true);
    return names;
}

std::vector<std::string> CCaAudioDeviceFacade::GetOutDeviceNames() const
{
    std::vector<std::string> names;
    CoreAudio::CDevice::GetDeviceNames(names, false);
    return names;
}

std::string CCaAudioDeviceFacade::GetDefaultInDeviceName() const
{
    return CoreAudio::CDevice::GetDefaultDeviceName(true);
}

std::string CCaAudioDeviceFacade::GetDefaultOutDeviceName() const
{
    return CoreAudio::CDevice::GetDefaultDeviceName(false);
}

std::unique_ptr<IAudioInDevice> CCaAudioDeviceFacade::CreateInDevice(std::string const& name) const
{
    // The device is handed this facade and asks it, through mFacade, whether a stream's attribute
    // is available.
    return std::unique_ptr<IAudioInDevice>(new CCaAudioInDevice(name, *this));
}

std::unique_ptr<IAudioOutDevice> CCaAudioDeviceFacade::CreateOutDevice(std::string const& name) const
{
    return std::unique_ptr<IAudioOutDevice>(new CCaAudioOutDevice(name, *this));
}

std::unique_ptr<IAudioInDevice> CCaAudioDeviceFacade::CreateDefaultInDevice() const
{
    // A default device resolves the side's current default name at construction and then follows
    // changes of that default.
    return std::unique_ptr<IAudioInDevice>(new CCaAudioDefaultInDevice(*this));
}

std::unique_ptr<IAudioOutDevice> CCaAudioDeviceFacade::CreateDefaultOutDevice() const
{
    return std::unique_ptr<IAudioOutDevice>(new CCaAudioDefaultOutDevice(*this));
}

bool CCaAudioDeviceFacade::IsInDeviceAvailable(std::string const& name, CSampleAttribute const& attribute) const
{
    return IsDeviceAvailable(name, attribute, true);
}

bool CCaAudioDeviceFacade::IsOutDeviceAvailable(std::string const& name, CSampleAttribute const& attribute) const
{
    return IsDeviceAvailable(name, attribute, false);
}

// Every check must pass: the attribute must be integer or float, the name must resolve on the
// side, and the device must present linear PCM of the same kind and sample width.
bool CCaAudioDeviceFacade::IsDeviceAvailable(std::string const& name, CSampleAttribute const& attribute, bool isInput)
{
    int const code = attribute.mBitDepth.GetValue();
    if ((code & (CBitDepth::eKindInteger | CBitDepth::eKindFloat)) == 0)
        return false;
    CoreAudio::CDevice device;
    // Init returns 0 when no device of the side bears the name, which also makes an unknown name
    // unavailable rather than an error.
    if (device.Init(name, isInput) == 0)
        return false;
    // The format is the device's current one on the requested side; rate, channels and byte order
    // are not compared.
    CoreAudio::CAudioStreamDesc const format(device, isInput);
    if (format.mFormatID != AudioHardware::kAudioFormatLinearPCM)
        return false;
    bool const deviceIsFloat = (format.mFormatFlags & AudioHardware::kAudioFormatFlagIsFloat) != 0;
    bool const streamIsFloat = (code & CBitDepth::eKindFloat) != 0;
    if (deviceIsFloat != streamIsFloat)
        return false;
    std::uint32_t const bits = format.mBitsPerChannel;
    std::uint32_t const width = static_cast<std::uint32_t>(code & CBitDepth::eWidthMask);
    // Together the two tests require bits == width with the width a multiple of 8. For example, 24
    // and 24 gives (24+7)/8 = 3 and 24/8 = 3, which passes. For 20 and 20, (20+7)/8 = 3 while 20/8
    // = 2, so it fails.
    return (bits + 7) / 8 == width / 8 && bits == width;
}

} // namespace SL
