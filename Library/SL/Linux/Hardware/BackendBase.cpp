/*
 * Implements the listener registries both backends share and the helpers that copy property values
 * into a caller's buffer. Add and remove calls work under mListenerMutex. The Notify methods copy
 * the matching entries under that lock and call them after releasing it. The Read helpers take the
 * caller's room in size and set it to the bytes written.
 */
#include "SL/Linux/Hardware/BackendBase.h"

#include <algorithm>

namespace AudioHardware {

OSStatus CBackendBase::ReadDeviceList(std::vector<AudioDeviceID> const& devices, std::uint32_t& size, void* data)
{
    // The count is capped by both the room and the list. Example: 10 bytes of room and 3 devices
    // give 2 ids and size 8; a room of 0 gives size 0 and no error, even with null data.
    std::uint32_t const count =
        std::min<std::uint32_t>(size / sizeof(AudioDeviceID), static_cast<std::uint32_t>(devices.size()));
    if (count > 0 && data == nullptr)
        return kAudioHardwareBadPropertySizeError;
    if (count > 0)
        std::memcpy(data, devices.data(), count * sizeof(AudioDeviceID));
    size = count * static_cast<std::uint32_t>(sizeof(AudioDeviceID));
    return kAudioHardwareNoError;
}

OSStatus CBackendBase::ReadName(std::string const& name, std::uint32_t& size, void* data)
{
    if (data == nullptr || size == 0)
        return kAudioHardwareBadPropertySizeError;
    // One byte is kept for the terminator. Example: room 5 and name "Speakers" write "Spea" and
    // size 5; room 64 and "HDMI" write size 5.
    std::uint32_t const count = std::min<std::uint32_t>(size - 1, static_cast<std::uint32_t>(name.size()));
    std::memcpy(data, name.data(), count);
    static_cast<char*>(data)[count] = '\0';
    size = count + 1;
    return kAudioHardwareNoError;
}

OSStatus CBackendBase::AddHardwarePropertyListener(PropertyID property, AudioHardwarePropertyListenerProc proc,
                                                   void* client)
{
    if (proc == nullptr)
        return kAudioHardwareIllegalOperationError;
    std::lock_guard<std::mutex> const lock(mListenerMutex);
    // A proc is installed once per property: adding it again only replaces its client, so a single
    // remove takes it off.
    for (CHardwareEntry& entry : mHardwareListeners) {
        if (entry.mProperty == property && entry.mProc == proc) {
            entry.mClient = client;
            return kAudioHardwareNoError;
        }
    }
    mHardwareListeners.push_back(CHardwareEntry{property, proc, client});
    return kAudioHardwareNoError;
}

OSStatus CBackendBase::RemoveHardwarePropertyListener(PropertyID property, AudioHardwarePropertyListenerProc proc)
{
    std::lock_guard<std::mutex> const lock(mListenerMutex);
    for (auto it = mHardwareListeners.begin(); it != mHardwareListeners.end(); ++it) {
        if (it->mProperty == property && it->mProc == proc) {
            mHardwareListeners.erase(it);
            return kAudioHardwareNoError;
        }
    }
    // Unlike the device registry, removing a hardware listener that is not installed is reported
    // as an error.
    return kAudioHardwareIllegalOperationError;
}

OSStatus CBackendBase::AddDevicePropertyListener(AudioDeviceID device, std::uint32_t channel, bool isInput,
                                                 PropertyID property, AudioDevicePropertyListenerProc proc,
                                                 void* client)
{
    if (proc == nullptr)
        return kAudioHardwareIllegalOperationError;
    // HasDevice is asked before the lock is taken; a listener can only be added for a device that
    // exists at that moment.
    if (!HasDevice(device))
        return kAudioHardwareBadDeviceError;
    std::lock_guard<std::mutex> const lock(mListenerMutex);
    // Entries are matched on device, channel, side, property and proc; a match only updates the
    // client.
    for (CDeviceEntry& entry : mDeviceListeners) {
        if (entry.mDevice == device && entry.mChannel == channel && entry.mIsInput == isInput &&
            entry.mProperty == property && entry.mProc == proc) {
            entry.mClient = client;
            return kAudioHardwareNoError;
        }
    }
    mDeviceListeners.push_back(CDeviceEntry{device, channel, isInput, property, proc, client});
    return kAudioHardwareNoError;
}

OSStatus CBackendBase::RemoveDevicePropertyListener(AudioDeviceID device, std::uint32_t channel, bool isInput,
                                                    PropertyID property, AudioDevicePropertyListenerProc proc)
{
    std::lock_guard<std::mutex> const lock(mListenerMutex);
    for (auto it = mDeviceListeners.begin(); it != mDeviceListeners.end(); ++it) {
        if (it->mDevice == device && it->mChannel == channel && it->mIsInput == isInput &&
            it->mProperty == property && it->mProc == proc) {
            mDeviceListeners.erase(it);
            return kAudioHardwareNoError;
        }
    }
    // A device that has gone away took its listeners with it.
    return kAudioHardwareNoError;
}

int CBackendBase::CountHardwarePropertyListeners(PropertyID property) const
{
    std::lock_guard<std::mutex> const lock(mListenerMutex);
    int count = 0;
    for (CHardwareEntry const& entry : mHardwareListeners)
        if (entry.mProperty == property)
            ++count;
    return count;
}

// Counts across every channel and both sides, whatever the proc.
int CBackendBase::CountDevicePropertyListeners(AudioDeviceID device, PropertyID property) const
{
    std::lock_guard<std::mutex> const lock(mListenerMutex);
    int count = 0;
    for (CDeviceEntry const& entry : mDeviceListeners)
        if (entry.mDevice == device && entry.mProperty == property)
            ++count;
    return count;
}

void CBackendBase::NotifyHardwareProperty(PropertyID property)
{
    // Entries are copied so listeners run without the lock. A listener may then add or remove
    // entries, and one removed during this dispatch is still called this once from the copy.
    std::vector<CHardwareEntry> snapshot;
    {
        std::lock_guard<std::mutex> const lock(mListenerMutex);
        for (CHardwareEntry const& entry : mHardwareListeners)
            if (entry.mProperty == property)
                snapshot.push_back(entry);
    }
    for (CHardwareEntry const& entry : snapshot)
        entry.mProc(property, entry.mClient);
}

void CBackendBase::NotifyDeviceProperty(AudioDeviceID device, PropertyID property)
{
    std::vector<CDeviceEntry> snapshot;
    {
        std::lock_guard<std::mutex> const lock(mListenerMutex);
        // Matches on device and property only, so listeners on every channel and side are called,
        // each with the channel and side it was installed for.
        for (CDeviceEntry const& entry : mDeviceListeners)
            if (entry.mDevice == device && entry.mProperty == property)
                snapshot.push_back(entry);
    }
    for (CDeviceEntry const& entry : snapshot)
        entry.mProc(device, entry.mChannel, entry.mIsInput, property, entry.mClient);
}

} // namespace AudioHardware
