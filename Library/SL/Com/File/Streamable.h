#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

namespace SL {

// Everything that reads itself from and writes itself to a standard stream.
class IStreamable {
public:
    virtual ~IStreamable() {}
    virtual bool Read(std::istream& stream) = 0;
    virtual bool Write(std::ostream& stream) = 0;
};

// A raw byte body: either held in memory (loaded) or left in the stream with
// only its length recorded, so that a file of any length can be opened by
// reading its headers alone.
class CStreamableData : virtual public IStreamable {
public:
    typedef std::vector<unsigned char> CBytes;

    explicit CStreamableData(bool loaded);
    virtual ~CStreamableData();

    // Loaded: reads GetReadSize() bytes into memory. Not loaded: records that
    // count and moves the read position past it (never past the stream's end).
    virtual bool Read(std::istream& stream);
    // Loaded: writes the bytes. Not loaded: moves the write position forward by
    // the recorded size, keeping what someone else already wrote there.
    virtual bool Write(std::ostream& stream);
    // The number of bytes a Read takes; negative when the owner's fixed part
    // does not fit in its chunk, which makes Read fail.
    virtual std::int64_t GetReadSize() const = 0;

    bool IsLoaded() const { return mLoaded; }
    std::uint32_t GetSize() const;
    void SetSize(std::uint32_t size);

    CBytes& GetBytes() { return *mBytes; }
    CBytes const& GetBytes() const { return *mBytes; }

private:
    bool mLoaded;
    std::uint32_t mSize;
    boost::shared_ptr<CBytes> mBytes;
};

namespace FileDetail {

// Reads exactly count bytes, appending them to out in bounded pieces, so that
// a length taken from a file never allocates more than the stream can give.
bool ReadBytes(std::istream& stream, std::int64_t count, std::vector<unsigned char>& out);
bool ReadText(std::istream& stream, std::int64_t count, std::string& out);
// Moves the read position count bytes forward, stopping at the stream's end.
bool SkipForward(std::istream& stream, std::int64_t count);
// Writes count copies of value.
bool WriteFill(std::ostream& stream, std::int64_t count, unsigned char value);

}  // namespace FileDetail

}  // namespace SL
