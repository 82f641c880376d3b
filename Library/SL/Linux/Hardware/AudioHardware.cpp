/*
 * Holds the process-wide backend choice and turns four-character codes into text. SelectBackend
 * makes the backend once under a mutex and publishes it through an atomic pointer, so Backend()
 * can read it without locking once it exists. UseVirtualBackend and GetBackendKind go through the
 * same selection, and a first Backend() call with nothing chosen selects ALSA.
 */
#include "SL/Linux/Hardware/AudioHardware.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

#include "SL/Linux/Hardware/AlsaBackend.h"
#include "SL/Linux/Hardware/VirtualBackend.h"

namespace AudioHardware {

std::string FourCCToString(std::uint32_t code)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        unsigned char const c = static_cast<unsigned char>((code >> shift) & 0xFF);
        if (c == 0)
            break;
        if (c < 0x20 || c > 0x7E) {
            char number[16];
            // Any byte outside printable ASCII makes the whole code print as a signed decimal,
            // e.g. 0x80000000 gives -2147483648.
            std::snprintf(number, sizeof number, "%d", static_cast<std::int32_t>(code));
            return number;
        }
        text.push_back(static_cast<char>(c));
    }
    return text;
}

namespace {

// The process's backend: made on the first choice or use, never destroyed
// (device objects with static lifetime may still talk to it at exit).
std::mutex& SelectionMutex()
{
    static std::mutex sMutex;
    return sMutex;
}

std::atomic<IBackend*> sBackend{nullptr};
EBackendKind sKind = eBackendAlsa;
CVirtualBackend* sVirtual = nullptr;

} // namespace

bool SelectBackend(EBackendKind kind)
{
    std::lock_guard<std::mutex> const lock(SelectionMutex());
    IBackend* const current = sBackend.load(std::memory_order_acquire);
    // Once a backend exists nothing is replaced; the answer only says whether the asked kind is
    // the one in use.
    if (current != nullptr)
        return sKind == kind;
    if (kind == eBackendVirtual) {
        sVirtual = new CVirtualBackend;
        sBackend.store(sVirtual, std::memory_order_release);
    } else {
        sBackend.store(CreateAlsaBackend(), std::memory_order_release);
    }
    sKind = kind;
    return true;
}

CVirtualBackend* UseVirtualBackend()
{
    if (!SelectBackend(eBackendVirtual))
        return nullptr;
    std::lock_guard<std::mutex> const lock(SelectionMutex());
    return sVirtual;
}

IBackend& Backend()
{
    IBackend* const current = sBackend.load(std::memory_order_acquire);
    if (current != nullptr)
        return *current;
    // If another thread selected first, this call changes nothing and the load below reads
    // whichever backend was made.
    SelectBackend(eBackendAlsa);
    return *sBackend.load(std::memory_order_acquire);
}

EBackendKind GetBackendKind()
{
    // Forces a choice first, so the kind read is the kind actually in use.
    Backend();
    std::lock_guard<std::mutex> const lock(SelectionMutex());
    return sKind;
}

} // namespace AudioHardware
