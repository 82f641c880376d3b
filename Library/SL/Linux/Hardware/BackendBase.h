#pragma once

// What both backends share: the registries of hardware and device property
// listeners and their dispatch. Dispatch calls a snapshot taken under the
// registry's lock, outside the lock, so that a listener may add or remove
// listeners (itself included) while it is being called.

#include <mutex>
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
