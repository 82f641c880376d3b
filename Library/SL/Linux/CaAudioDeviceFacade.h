#pragma once

// The audio-device facade over the audio hardware layer. Which backend serves
// it (ALSA or the virtual one for tests) is chosen process-wide through
// AudioHardware::SelectBackend before the first facade is used.

#include "SL/Com/Audio/AudioDevice.h"

namespace SL {

class CCaAudioDeviceFacade : public IAudioDeviceFacade {
public:
    CCaAudioDeviceFacade() {}
    ~CCaAudioDeviceFacade() override {}

    void Initialize() override {}
    int GetInDeviceCount() const override;
    int GetOutDeviceCount() const override;
    std::vector<std::string> GetInDeviceNames() const override;
    std::vector<std::string> GetOutDeviceNames() const override;
    std::string GetDefaultInDeviceName() const override;
    std::string GetDefaultOutDeviceName() const override;
    // A device object is made for any name; one that matches no device of
    // its side carries no device id (not available, refuses to run).
    std::unique_ptr<IAudioInDevice> CreateInDevice(std::string const& name) const override;
    std::unique_ptr<IAudioOutDevice> CreateOutDevice(std::string const& name) const override;
    std::unique_ptr<IAudioInDevice> CreateDefaultInDevice() const override;
    std::unique_ptr<IAudioOutDevice> CreateDefaultOutDevice() const override;
    // The device of that name on the side presents linear PCM of the
    // attribute's kind (integer or float) and sample size; nothing else is
    // compared (rate, channels and byte order are converted).
    bool IsInDeviceAvailable(std::string const& name, CSampleAttribute const& attribute) const override;
    bool IsOutDeviceAvailable(std::string const& name, CSampleAttribute const& attribute) const override;

private:
    static bool IsDeviceAvailable(std::string const& name, CSampleAttribute const& attribute, bool isInput);
};

} // namespace SL
