/*
 * Holds the fault seam's shared state and the checked file streams that pass through it. Arm
 * resets the counters and records, then publishes the mode. The header's inline checkpoints read
 * that mode and call PassArmed only while armed. PassArmed numbers each call, records it, and
 * either lets it run, fails it with the armed errno, or ends the process. CCheckedFileBuffer
 * routes its opens, flushes, refills and large transfers through these checkpoints.
 */
#include "GT/Com/FileFault.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>

namespace GT {
namespace FileFault {

namespace Private {
// Read without locking by the header's inline checkpoints; Arm's release store pairs with the
// acquire load in PassArmed.
std::atomic<int> sMode(eModeOff);
} // namespace Private

namespace {

std::atomic<std::int64_t> sCount(0);
std::atomic<std::int64_t> sChosen(0);
// Zero means none: numbering starts at 1, so no call ever matches 0.
std::atomic<std::int64_t> sAlsoChosen(0);
std::atomic<std::int64_t> sAlsoExit(0);
std::atomic<bool> sInjected(false);
std::atomic<int> sError(EIO);

std::mutex& RecordsMutex()
{
    static std::mutex sMutex;
    return sMutex;
}

std::vector<CRecord>& RecordsList()
{
    static std::vector<CRecord> sRecords;
    return sRecords;
}

} // namespace

bool Private::PassArmed(EOperation operation, char const* path, char const* from)
{
    // The acquire load makes the counters and error that Arm stored before publishing the mode
    // visible here.
    int const mode = sMode.load(std::memory_order_acquire);
    if (mode == eModeOff) {
        return true;
    }
    // The first call after Arm gets 1, so Arm(eModeFail, 3) fails exactly the third checkpoint
    // reached.
    std::int64_t const number = sCount.fetch_add(1) + 1;
    if (mode == eModeCount || mode == eModeFail) {
        std::lock_guard<std::mutex> const lock(RecordsMutex());
        RecordsList().push_back(CRecord{operation, path != nullptr ? std::string(path) : std::string(),
                                        from != nullptr ? std::string(from) : std::string()});
    }
    if (mode == eModeCount) {
        return true;
    }
    // In eModeExit the chosen number ends the process; in eModeFail only the number given to
    // AlsoExit does.
    if (number == (mode == eModeExit ? sChosen.load() : sAlsoExit.load())) {
        // What a crash leaves: nothing more runs, no buffer is flushed and no
        // destructor or exit handler runs.
        std::_Exit(kExitStatus);
    }
    // Example: after Arm(eModeFail, 3) and AlsoFail(5), calls 3 and 5 fail and every other call
    // passes.
    if (mode != eModeFail || (number != sChosen.load() && number != sAlsoChosen.load())) {
        return true;
    }
    sInjected.store(true);
    errno = sError.load();
    return false;
}

void Arm(EMode mode, std::int64_t chosen, int error)
{
    // Switching off first lets checkpoints pass uncounted while the counters are reset.
    Private::sMode.store(eModeOff);
    {
        std::lock_guard<std::mutex> const lock(RecordsMutex());
        RecordsList().clear();
    }
    sCount.store(0);
    sChosen.store(chosen);
    sAlsoChosen.store(0);
    sAlsoExit.store(0);
    sInjected.store(false);
    sError.store(error);
    // Published last, so a checkpoint that sees the new mode also sees the reset state.
    Private::sMode.store(mode, std::memory_order_release);
}

void AlsoFail(std::int64_t chosen)
{
    sAlsoChosen.store(chosen);
}

void AlsoExit(std::int64_t chosen)
{
    sAlsoExit.store(chosen);
}

void Disarm()
{
    Private::sMode.store(eModeOff);
}

std::int64_t Count()
{
    return sCount.load();
}

std::vector<CRecord> Records()
{
    std::lock_guard<std::mutex> const lock(RecordsMutex());
    return RecordsList();
}

bool HasInjected()
{
    return sInjected.load();
}

char const* ToName(EOperation operation)
{
    static char const* const sNames[] = {"open",  "create", "write", "sync",    "rename", "remove",
                                         "mkdir", "chmod",  "query", "reserve", "trim",  "read", "list",
                                         "stat",  "fstat"};
    int const index = static_cast<int>(operation);
    // Any index outside the table gives "?".
    return index >= 0 && index < eOperationCount ? sNames[index] : "?";
}

} // namespace FileFault

// ---- Checked file streams ----------------------------------------------

CCheckedFileBuffer::~CCheckedFileBuffer()
{
    // Closing here keeps the last flush on this class's checkpoint.
    close();
}

CCheckedFileBuffer* CCheckedFileBuffer::open(std::string const& path, std::ios_base::openmode mode)
{
    // Any write, append or truncate flag counts as a create; only pure input counts as an open.
    FileFault::EOperation const operation =
        (mode & (std::ios_base::out | std::ios_base::app | std::ios_base::trunc)) != 0 ? FileFault::eOperationCreate
                                                                                         : FileFault::eOperationOpen;
    // When this checkpoint fails, nothing is opened and mPath is left unchanged.
    if (!FileFault::Pass(operation, path)) {
        return nullptr;
    }
    mPath = path;
    return std::filebuf::open(path.c_str(), mode) != nullptr ? this : nullptr;
}

CCheckedFileBuffer* CCheckedFileBuffer::close()
{
    return std::filebuf::close() != nullptr ? this : nullptr;
}

bool CCheckedFileBuffer::PassWrite()
{
    if (FileFault::Pass(FileFault::eOperationWrite, mPath)) {
        return true;
    }
    // The bytes waiting in the buffer never reach the file.
    setp(pbase(), epptr());
    return false;
}

// A flush, a seek and a close hand the buffer over through overflow.
CCheckedFileBuffer::int_type CCheckedFileBuffer::overflow(int_type c)
{
    // Only a buffer that holds data is a hand-over, so an empty flush is never counted.
    if (pptr() > pbase() && !PassWrite()) {
        return traits_type::eof();
    }
    return std::filebuf::overflow(c);
}

std::streamsize CCheckedFileBuffer::xsputn(char_type const* data, std::streamsize count)
{
    // A write this large goes to the file at once, past the buffer; a
    // smaller one fills the buffer and reaches the file through overflow.
    std::streamsize const available = pptr() != nullptr ? epptr() - pptr() : std::streamsize(BUFSIZ) - 1;
    // Example: with 4096 free bytes the limit is 1024, so a 2000-byte write is checked here and a
    // 100-byte write is not.
    std::streamsize const limit = std::min<std::streamsize>(1024, available);
    if (count >= limit && is_open() && !PassWrite()) {
        return 0;
    }
    return std::filebuf::xsputn(data, count);
}

void CCheckedFileBuffer::PassRead()
{
    if (!FileFault::Pass(FileFault::eOperationRead, mPath)) {
        // What std::filebuf does when the operating system's read fails.
        throw std::ios_base::failure("read failed", std::error_code(errno, std::generic_category()));
    }
}

CCheckedFileBuffer::int_type CCheckedFileBuffer::underflow()
{
    // Skipped inside xsgetn, whose own check already covers this refill.
    if (gptr() == egptr() && is_open() && !mReading) {
        PassRead();
    }
    return std::filebuf::underflow();
}

std::streamsize CCheckedFileBuffer::xsgetn(char_type* data, std::streamsize count)
{
    // Checked only when the request cannot be met from bytes already buffered.
    if (count > egptr() - gptr() && is_open() && !mReading) {
        PassRead();
    }
    // Restores the previous flag even when the base read throws, so later underflows are checked
    // again.
    struct CReading {
        bool& mFlag;
        bool const mWas;
        explicit CReading(bool& flag) : mFlag(flag), mWas(flag) { mFlag = true; }
        ~CReading() { mFlag = mWas; }
    } const reading(mReading);
    return std::filebuf::xsgetn(data, count);
}

CCheckedFileStream::CCheckedFileStream(std::string const& path, std::ios_base::openmode mode)
    : std::iostream(nullptr)
{
    // The base must be built with no buffer, because mBuffer is constructed only after it.
    rdbuf(&mBuffer);
    if (mBuffer.open(path, mode) == nullptr) {
        setstate(std::ios_base::failbit);
    }
}

CCheckedFileStream::~CCheckedFileStream()
{
    mBuffer.close();
}

bool CCheckedFileStream::Close()
{
    if (mBuffer.close() == nullptr) {
        setstate(std::ios_base::failbit);
        return false;
    }
    return true;
}

} // namespace GT
