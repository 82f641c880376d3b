#pragma once

// The audio hardware layer under the device wrappers: a list of devices with
// the default input and output, per-device properties (name, stream format,
// frames per I/O cycle, alive), one I/O procedure per device shared by every
// registration, start and stop, hardware and device property listeners called
// on a notification thread, and (FormatConverter.h) a converter between two
// linear-PCM stream formats.
//
// Two backends serve it: ALSA (the default) and a virtual one whose devices
// are declared in code, for tests. The choice is process-wide and is made once,
// before the first device is asked for; the first use without a choice takes
// ALSA.
//
// No backend header of the system (ALSA) is visible here: the portable code
// that creates the facade includes this header indirectly.

#include <cstdint>
#include <string>

namespace AudioHardware {

typedef std::int32_t OSStatus;
typedef std::uint32_t AudioDeviceID;
typedef std::uint32_t PropertyID;

// A four-character code read in writing order: 'd','e','v','#' -> 0x64657623.
constexpr std::uint32_t FourCC(char const (&text)[5])
{
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[3]));
}

// The code as its four characters (most significant byte first), stopping at
// the first zero byte; a code with an unprintable byte is shown as a number.
std::string FourCCToString(std::uint32_t code);

// Hardware (global) properties.
constexpr PropertyID kAudioHardwarePropertyDevices = FourCC("dev#");              // AudioDeviceID[]
constexpr PropertyID kAudioHardwarePropertyDefaultInputDevice = FourCC("dIn ");   // AudioDeviceID
constexpr PropertyID kAudioHardwarePropertyDefaultOutputDevice = FourCC("dOut");  // AudioDeviceID
// Device properties (per side and channel; channel 0 is the master).
constexpr PropertyID kAudioDevicePropertyDeviceName = FourCC("name");             // char[], zero-terminated
constexpr PropertyID kAudioDevicePropertyDeviceIsAlive = FourCC("livn");          // std::uint32_t
constexpr PropertyID kAudioDevicePropertyStreamFormat = FourCC("sfmt");           // AudioStreamBasicDescription
constexpr PropertyID kAudioDevicePropertyBufferFrameSize = FourCC("fsiz");        // std::uint32_t
// The side's streams (one id per stream); empty when the device has no stream
// on that side. Answered from what the device list knows, without opening the
// device, so that listing devices by side costs no device open.
constexpr PropertyID kAudioDevicePropertyStreams = FourCC("stm#");                // std::uint32_t[]

// Statuses (0 is success).
constexpr OSStatus kAudioHardwareNoError = 0;
constexpr OSStatus kAudioHardwareUnspecifiedError = static_cast<OSStatus>(FourCC("what"));
constexpr OSStatus kAudioHardwareUnknownPropertyError = static_cast<OSStatus>(FourCC("who?"));
constexpr OSStatus kAudioHardwareBadPropertySizeError = static_cast<OSStatus>(FourCC("!siz"));
constexpr OSStatus kAudioHardwareIllegalOperationError = static_cast<OSStatus>(FourCC("nope"));
constexpr OSStatus kAudioHardwareBadDeviceError = static_cast<OSStatus>(FourCC("!dev"));
constexpr OSStatus kAudioHardwareNotRunningError = static_cast<OSStatus>(FourCC("stop"));
constexpr OSStatus kAudioDeviceUnsupportedFormatError = static_cast<OSStatus>(FourCC("!dat"));
constexpr OSStatus kAudioConverterFormatNotSupported = static_cast<OSStatus>(FourCC("fmt?"));
constexpr OSStatus kAudioConverterPropertyNotSupported = static_cast<OSStatus>(FourCC("prop"));

// Linear PCM stream description, 40 bytes.
constexpr std::uint32_t kAudioFormatLinearPCM = FourCC("lpcm");
constexpr std::uint32_t kAudioFormatFlagIsFloat = 1u;
constexpr std::uint32_t kAudioFormatFlagIsBigEndian = 2u;
constexpr std::uint32_t kAudioFormatFlagIsSignedInteger = 4u;
constexpr std::uint32_t kAudioFormatFlagIsPacked = 8u;

struct AudioStreamBasicDescription {
    double mSampleRate;
    std::uint32_t mFormatID;
    std::uint32_t mFormatFlags;
    std::uint32_t mBytesPerPacket;
    std::uint32_t mFramesPerPacket;
    std::uint32_t mBytesPerFrame;
    std::uint32_t mChannelsPerFrame;
    std::uint32_t mBitsPerChannel;
    std::uint32_t mReserved;
};
static_assert(sizeof(AudioStreamBasicDescription) == 40, "a stream description is 40 bytes");

// The byte that silence is made of in the format: the middle of the range for
// unsigned 8-bit samples, zero for every other.
inline unsigned char SilenceByte(AudioStreamBasicDescription const& format)
{
    bool const unsignedBytes =
        format.mBitsPerChannel == 8 &&
        (format.mFormatFlags & (kAudioFormatFlagIsFloat | kAudioFormatFlagIsSignedInteger)) == 0;
    return unsignedBytes ? 0x80 : 0x00;
}

// One block of interleaved samples.
struct AudioBuffer {
    std::uint32_t mNumberChannels;
    std::uint32_t mDataByteSize;
    void* mData;
};

// A list of blocks; the devices of this layer hand over exactly one.
struct AudioBufferList {
    std::uint32_t mNumberBuffers;
    AudioBuffer mBuffers[1];
};

constexpr std::uint32_t kAudioTimeStampSampleTimeValid = 1u;
constexpr std::uint32_t kAudioTimeStampHostTimeValid = 2u;

struct AudioTimeStamp {
    double mSampleTime;       // frames since the device started
    std::uint64_t mHostTime;  // monotonic clock, nanoseconds
    std::uint32_t mFlags;
};

// The I/O procedure of a device: called once per cycle on that device's I/O
// thread, with the cycle's input (null for an output-only device) and one
// silent output block (SilenceByte) of exactly the cycle's frames (null for an
// input-only device).
typedef OSStatus (*AudioDeviceIOProc)(AudioDeviceID device, AudioTimeStamp const* now,
                                      AudioBufferList const* input, AudioTimeStamp const* inputTime,
                                      AudioBufferList* output, AudioTimeStamp const* outputTime, void* client);
typedef OSStatus (*AudioHardwarePropertyListenerProc)(PropertyID property, void* client);
typedef OSStatus (*AudioDevicePropertyListenerProc)(AudioDeviceID device, std::uint32_t channel, bool isInput,
                                                    PropertyID property, void* client);

// What a backend offers. Every operation answers a status; none throws.
// Listeners are called on the backend's notification thread (the virtual
// backend: on the thread that injects the event); I/O procedures on the I/O
// thread of their device.
class IBackend {
public:
    virtual ~IBackend() {}

    virtual OSStatus GetHardwarePropertyInfo(PropertyID property, std::uint32_t& size) = 0;
    virtual OSStatus GetHardwareProperty(PropertyID property, std::uint32_t& size, void* data) = 0;
    virtual OSStatus SetHardwareProperty(PropertyID property, std::uint32_t size, void const* data) = 0;
    virtual OSStatus AddHardwarePropertyListener(PropertyID property, AudioHardwarePropertyListenerProc proc,
                                                 void* client) = 0;
    virtual OSStatus RemoveHardwarePropertyListener(PropertyID property, AudioHardwarePropertyListenerProc proc) = 0;

    virtual OSStatus GetDevicePropertyInfo(AudioDeviceID device, std::uint32_t channel, bool isInput,
                                           PropertyID property, std::uint32_t& size) = 0;
    virtual OSStatus GetDeviceProperty(AudioDeviceID device, std::uint32_t channel, bool isInput,
                                       PropertyID property, std::uint32_t& size, void* data) = 0;
    virtual OSStatus SetDeviceProperty(AudioDeviceID device, std::uint32_t channel, bool isInput,
                                       PropertyID property, std::uint32_t size, void const* data) = 0;
    virtual OSStatus AddDevicePropertyListener(AudioDeviceID device, std::uint32_t channel, bool isInput,
                                               PropertyID property, AudioDevicePropertyListenerProc proc,
                                               void* client) = 0;
    virtual OSStatus RemoveDevicePropertyListener(AudioDeviceID device, std::uint32_t channel, bool isInput,
                                                  PropertyID property, AudioDevicePropertyListenerProc proc) = 0;

    // One procedure per device: adding a second one answers
    // kAudioHardwareIllegalOperationError.
    virtual OSStatus AddIOProc(AudioDeviceID device, AudioDeviceIOProc proc, void* client) = 0;
    virtual OSStatus RemoveIOProc(AudioDeviceID device, AudioDeviceIOProc proc) = 0;
    // Start runs the device's I/O thread; Stop returns once no call of the
    // procedure is running any more and none will follow.
    virtual OSStatus Start(AudioDeviceID device, AudioDeviceIOProc proc) = 0;
    virtual OSStatus Stop(AudioDeviceID device, AudioDeviceIOProc proc) = 0;
};

class CVirtualBackend;

enum EBackendKind { eBackendAlsa = 0, eBackendVirtual = 1 };

// Chooses the process's backend. Answers false (and changes nothing) when
// another backend is already in use; choosing the one in use again is true.
bool SelectBackend(EBackendKind kind);

// The virtual backend, selected (and made) by this call; null when the ALSA
// backend is already in use.
CVirtualBackend* UseVirtualBackend();

// The process's backend; the first call without a choice selects ALSA.
IBackend& Backend();
EBackendKind GetBackendKind();

} // namespace AudioHardware
