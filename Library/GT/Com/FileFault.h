#pragma once

// A seam through which tests make the N-th file operation fail, or end the
// process there as a crash or a pulled card would. Every operation that
// changes a file or a folder, every read of a file's data and every listing
// of a folder, and the queries of an item's status or a volume's space that
// file operations decide on pass a checkpoint first; while nothing is armed a
// checkpoint is one relaxed atomic load.
//
// The checkpoints sit in the general tools' file layer, in the checked file
// streams below and in the few places of the other layers that call the
// operating system themselves. Operations are counted from 1 in the order
// they are reached, on every thread.

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <ios>
#include <string>
#include <vector>

namespace GT {
namespace FileFault {

enum EOperation {
    eOperationOpen,           // a file opened for reading
    eOperationCreate,         // a file created, truncated or opened for writing
    eOperationWrite,          // data handed to the operating system
    eOperationSync,           // a file or a folder synced
    eOperationRename,         // a rename or an exchange of two names
    eOperationRemove,         // a file or an empty folder removed
    eOperationMakeDirectory,  // a folder made
    eOperationChangeMode,     // permissions changed
    eOperationQuery,          // the free space of a volume asked
    eOperationReserve,        // room reserved for a file's data
    eOperationTrim,           // a file cut to its length
    eOperationRead,           // data asked of the operating system
    eOperationList,           // a folder's entries listed
    eOperationStatus,         // an item's status asked by its name (whether it is there, its kind, its size)
    eOperationStatusOpen,     // an open file's status asked
    eOperationCount
};

enum EMode {
    eModeOff,    // checkpoints pass and count nothing
    eModeCount,  // checkpoints pass, counted and recorded
    eModeFail,   // the chosen operation fails (errno EIO unless armed with another), all others pass
    eModeExit    // the process ends at once at the chosen operation
};

// The status with which the process ends in eModeExit.
int const kExitStatus = 86;

// One operation seen while counting.
struct CRecord {
    EOperation mOperation;
    std::string mPath;   // the item acted on; for a rename its new name
    std::string mFrom;   // for a rename, the old name
};

namespace Private {
extern std::atomic<int> sMode;
bool PassArmed(EOperation operation, char const* path, char const* from);
} // namespace Private

// The checkpoint: true when the operation may run; false when it must fail
// (errno is then the armed error, EIO unless chosen). Never returns in eModeExit at the chosen operation.
inline bool Pass(EOperation operation, char const* path)
{
    if (Private::sMode.load(std::memory_order_relaxed) == eModeOff) {
        return true;
    }
    return Private::PassArmed(operation, path, nullptr);
}

inline bool Pass(EOperation operation, std::string const& path)
{
    if (Private::sMode.load(std::memory_order_relaxed) == eModeOff) {
        return true;
    }
    return Private::PassArmed(operation, path.c_str(), nullptr);
}

// The checkpoint of a rename (or an exchange) of from to to.
inline bool PassRename(std::string const& from, std::string const& to)
{
    if (Private::sMode.load(std::memory_order_relaxed) == eModeOff) {
        return true;
    }
    return Private::PassArmed(eOperationRename, to.c_str(), from.c_str());
}

// Starts a run: the count restarts at 0 and the records are cleared. The
// chosen operation (from 1) matters for eModeFail and eModeExit only; error
// is the errno a failure leaves.
void Arm(EMode mode, std::int64_t chosen, int error = EIO);
// In a failing run, makes one more operation (from 1) fail besides the
// chosen one: for a failure whose own undoing fails too. Arm clears it.
void AlsoFail(std::int64_t chosen);
// In a failing run, ends the process at one more operation (from 1), as
// eModeExit would: a crash on the road the failure took. Arm clears it.
void AlsoExit(std::int64_t chosen);
// Ends a run; the count and the records stay readable.
void Disarm();
// Operations seen since the last Arm.
std::int64_t Count();
// Operations seen while counting or failing, in order.
std::vector<CRecord> Records();
// Whether the chosen operation was reached and made to fail.
bool HasInjected();

char const* ToName(EOperation operation);

// Arms for its lifetime.
class CArmed {
public:
    CArmed(EMode mode, std::int64_t chosen, int error = EIO) { Arm(mode, chosen, error); }
    ~CArmed() { Disarm(); }
    CArmed(CArmed const&) = delete;
    CArmed& operator=(CArmed const&) = delete;
};

} // namespace FileFault

// A file buffer whose hand-overs to the operating system pass the seam: the
// open (eOperationOpen for input only, else eOperationCreate), every flush of
// its buffer and every large write that bypasses the buffer (eOperationWrite),
// every refill of its buffer and every large read that bypasses it
// (eOperationRead). A read that fails there throws as std::filebuf does on a
// read error, which a stream turns into badbit. Otherwise it is std::filebuf
// unchanged.
class CCheckedFileBuffer : public std::filebuf {
public:
    CCheckedFileBuffer() {}
    ~CCheckedFileBuffer() override;

    CCheckedFileBuffer* open(std::string const& path, std::ios_base::openmode mode);
    // Flushes through the seam before closing.
    CCheckedFileBuffer* close();

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(char_type const* data, std::streamsize count) override;
    int_type underflow() override;
    std::streamsize xsgetn(char_type* data, std::streamsize count) override;

private:
    bool PassWrite();
    void PassRead();

    std::string mPath;
    // Inside xsgetn, whose own checkpoint covers the refills it makes.
    bool mReading = false;
};

// A binary file stream over a CCheckedFileBuffer, for the streams that file
// readers and writers open: std::ifstream, std::ofstream and std::fstream
// opened with the same mode behave the same way.
class CCheckedFileStream : public std::iostream {
public:
    CCheckedFileStream(std::string const& path, std::ios_base::openmode mode);
    ~CCheckedFileStream() override;
    CCheckedFileStream(CCheckedFileStream const&) = delete;
    CCheckedFileStream& operator=(CCheckedFileStream const&) = delete;

    bool is_open() const { return mBuffer.is_open(); }
    // Flushes and closes; false (and failbit) when either failed.
    bool Close();

private:
    CCheckedFileBuffer mBuffer;
};

} // namespace GT
