/*
 * Reads, skips and writes raw byte bodies on standard streams, and builds CStreamableData on those
 * helpers. A loaded body reads GetReadSize() bytes into memory through ReadBytes. An unloaded body
 * skips them with SkipForward and records only how far the read position really moved. Writing
 * mirrors this: loaded bytes are written out, while an unloaded body only advances the write
 * position by its recorded size. GetSize and SetSize act on whichever form the loaded flag, fixed
 * at construction, selects.
 */
#include "SL/Com/File/Streamable.h"

#include <algorithm>

namespace SL {

namespace {
// Bounds each allocation and read step, and the size of the fill block: 65536 bytes. A count of
// 100000 reads as 65536 and then 34464.
const std::int64_t kPiece = 64 * 1024;
}

namespace FileDetail {

bool ReadBytes(std::istream& stream, std::int64_t count, std::vector<unsigned char>& out)
{
    if (count < 0) {
        return false;
    }
    while (count > 0) {
        const std::int64_t piece = std::min(count, kPiece);
        const std::size_t old = out.size();
        out.resize(old + static_cast<std::size_t>(piece));
        stream.read(reinterpret_cast<char*>(out.data() + old), static_cast<std::streamsize>(piece));
        // On a short read, out is trimmed to the bytes actually got and failbit is set. The caller
        // thus keeps the partial data and sees the failure.
        if (stream.gcount() != piece || stream.fail()) {
            out.resize(old + static_cast<std::size_t>(std::max<std::streamsize>(stream.gcount(), 0)));
            stream.setstate(std::ios::failbit);
            return false;
        }
        count -= piece;
    }
    // A count of 0 reads nothing and only reports the stream's existing state.
    return !stream.fail();
}

bool ReadText(std::istream& stream, std::int64_t count, std::string& out)
{
    std::vector<unsigned char> bytes;
    const bool ok = ReadBytes(stream, count, bytes);
    // The text receives partial bytes even when the read fails; the returned flag tells whether
    // all of them arrived.
    out.assign(bytes.begin(), bytes.end());
    return ok;
}

bool SkipForward(std::istream& stream, std::int64_t count)
{
    if (count < 0 || stream.fail()) {
        return false;
    }
    // Needs a seekable stream: otherwise tellg gives -1 and the skip fails.
    const std::streamoff here = stream.tellg();
    if (here < 0) {
        return false;
    }
    stream.seekg(0, std::ios::end);
    const std::streamoff end = stream.tellg();
    if (end < 0) {
        return false;
    }
    // A body that runs past the real end of a truncated file is clamped to it;
    // whoever uses the body's range clamps it the same way.
    const std::int64_t target = std::min<std::int64_t>(static_cast<std::int64_t>(here) + count, end);
    // Never seeks backward. Example: here 100, count 50, end 120 gives position 120.
    stream.seekg(static_cast<std::streamoff>(std::max<std::int64_t>(target, here)));
    return !stream.fail();
}

bool WriteFill(std::ostream& stream, std::int64_t count, unsigned char value)
{
    if (count <= 0) {
        return !stream.fail();
    }
    const std::vector<char> block(static_cast<std::size_t>(std::min(count, kPiece)), static_cast<char>(value));
    // Stops writing as soon as the stream fails, reusing one block of at most 64 KiB for every
    // piece.
    while (count > 0 && !stream.fail()) {
        const std::int64_t piece = std::min(count, kPiece);
        stream.write(block.data(), static_cast<std::streamsize>(piece));
        count -= piece;
    }
    return !stream.fail();
}

}  // namespace FileDetail

CStreamableData::CStreamableData(bool loaded)
    : mLoaded(loaded), mSize(0), mBytes(new CBytes())
{
}

CStreamableData::~CStreamableData()
{
}

bool CStreamableData::Read(std::istream& stream)
{
    const std::int64_t n = GetReadSize();
    // Refuses sizes beyond 32 bits, which mSize and the chunk sizes could not hold.
    if (n < 0 || n > static_cast<std::int64_t>(UINT32_MAX)) {
        return false;
    }
    if (mLoaded) {
        CBytes bytes;
        if (!FileDetail::ReadBytes(stream, n, bytes)) {
            return false;
        }
        // Swapping in only after a full read leaves the earlier bytes untouched on failure.
        mBytes->swap(bytes);
        return !stream.fail();
    }
    // Left in the file, the body's size is what the file really holds: a
    // truncated file's declared size would promise samples that are not there.
    const std::streamoff before = stream.tellg();
    if (before < 0 || !FileDetail::SkipForward(stream, n)) {
        return false;
    }
    // The distance actually moved, which is less than n when the file is truncated.
    mSize = static_cast<std::uint32_t>(static_cast<std::int64_t>(stream.tellg()) - before);
    return true;
}

bool CStreamableData::Write(std::ostream& stream)
{
    if (mLoaded) {
        if (!mBytes->empty()) {
            stream.write(reinterpret_cast<char const*>(mBytes->data()),
                         static_cast<std::streamsize>(mBytes->size()));
        }
        return !stream.fail();
    }
    if (mSize > 0) {
        // Needs a seekable output stream, since it seeks relative to the current position.
        stream.seekp(static_cast<std::streamoff>(mSize), std::ios::cur);
    }
    return !stream.fail();
}

std::uint32_t CStreamableData::GetSize() const
{
    if (mLoaded) {
        // Clamped to UINT32_MAX for a larger buffer.
        return static_cast<std::uint32_t>(std::min<std::size_t>(mBytes->size(), UINT32_MAX));
    }
    return mSize;
}

void CStreamableData::SetSize(std::uint32_t size)
{
    if (mLoaded) {
        // Grows with zero bytes or truncates.
        mBytes->resize(size, 0);
    } else {
        mSize = size;
    }
}

}  // namespace SL
