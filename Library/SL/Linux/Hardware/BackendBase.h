#pragma once

// What both backends share: the registries of hardware and device property
// listeners and their dispatch, and the answers both give alike (property
// sizes, values, the device list, names). Dispatch calls a snapshot taken under the
// registry's lock, outside the lock, so that a listener may add or remove
// listeners (itself included) while it is being called.

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "SL/Linux/Hardware/AudioHardware.h"

namespace AudioHardware {

class CBackendBase : public IBackend {
public:
    CBackendBase() {}
    ~CBackendBase() override {}

    OSStatus AddHardwarePropertyListener(PropertyID property, AudioHardwarePropertyListenerProc proc,
                                         void* client) override;
    OSStatus RemoveHardwarePropertyListener(PropertyID property, AudioHardwarePropertyListenerProc proc) override;
    OSStatus AddDevicePropertyListener(AudioDeviceID device, std::uint32_t channel, bool isInput, PropertyID property,
                                       AudioDevicePropertyListenerProc proc, void* client) override;
    OSStatus RemoveDevicePropertyListener(AudioDeviceID device, std::uint32_t channel, bool isInput,
                                          PropertyID property, AudioDevicePropertyListenerProc proc) override;

    // The number of listener procedures installed for the property (tests).
    int CountHardwarePropertyListeners(PropertyID property) const;
    int CountDevicePropertyListeners(AudioDeviceID device, PropertyID property) const;

protected:
    // Calls every listener of the property on the calling thread.
    void NotifyHardwareProperty(PropertyID property);
    // Calls every listener installed for the device and property, on either
    // side and any channel (a device-wide change).
    void NotifyDeviceProperty(AudioDeviceID device, PropertyID property);

    // Whether the device exists (listeners can only be installed on one).
    virtual bool HasDevice(AudioDeviceID device) const = 0;

    // The sizes of the hardware properties; countDevices, called for the
    // device list only, gives the number of devices.
    template <typename TCountDevices>
    static OSStatus GetHardwarePropertySize(PropertyID property, std::uint32_t& size, TCountDevices countDevices)
    {
        switch (property) {
        case kAudioHardwarePropertyDevices:
            size = static_cast<std::uint32_t>(countDevices() * sizeof(AudioDeviceID));
            return kAudioHardwareNoError;
        case kAudioHardwarePropertyDefaultInputDevice:
        case kAudioHardwarePropertyDefaultOutputDevice:
            size = sizeof(AudioDeviceID);
            return kAudioHardwareNoError;
        default:
            size = 0;
            return kAudioHardwareUnknownPropertyError;
        }
    }

    // Answers a fixed-size value when the caller's room holds it.
    template <typename T>
    static OSStatus ReadScalar(T const& value, std::uint32_t& size, void* data)
    {
        if (data == nullptr || size < sizeof(T))
            return kAudioHardwareBadPropertySizeError;
        std::memcpy(data, &value, sizeof(T));
        size = sizeof(T);
        return kAudioHardwareNoError;
    }

    // Answers as many of the device ids as the caller's room holds.
    static OSStatus ReadDeviceList(std::vector<AudioDeviceID> const& devices, std::uint32_t& size, void* data);
    // Answers the name cut to the caller's room, always terminated.
    static OSStatus ReadName(std::string const& name, std::uint32_t& size, void* data);

private:
    struct CHardwareEntry {
        PropertyID mProperty;
        AudioHardwarePropertyListenerProc mProc;
        void* mClient;
    };
    struct CDeviceEntry {
        AudioDeviceID mDevice;
        std::uint32_t mChannel;
        bool mIsInput;
        PropertyID mProperty;
        AudioDevicePropertyListenerProc mProc;
        void* mClient;
    };

    mutable std::mutex mListenerMutex;
    std::vector<CHardwareEntry> mHardwareListeners;
    std::vector<CDeviceEntry> mDeviceListeners;
};

} // namespace AudioHardware
