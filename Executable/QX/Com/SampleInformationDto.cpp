/*
 * Reads and writes both kinds of record set through shared templates. ForEachField fixes the file
 * order of each record type's fields, and ReadRecords and WriteRecords stream them one field at a
 * time with the object's endianness, which the base constructor sets to big-endian. A record is
 * valid when no field holds its type's maximum, the all-0xFF value. Both concrete classes hand
 * their work to the same four helpers and differ only in record type and target descriptor.
 */
#include "QX/Com/SampleInformationDto.h"

#include <cstring>
#include <limits>

namespace QX {

namespace {

// Named by record size: 3×4 + 6×1 + 2 + 1 + 2 = 23 bytes, and 4×4 + 8×1 + 2×4 = 32 bytes.
typedef CSampleInformationDto::CFields CFields23;
typedef CSampleInformationDtoQx310mk::CFields CFields32;

// Visits a record's fields in file order.
template <typename F>
void ForEachField(CFields23& r, F f)
{
    // Fields are written one at a time, so the struct's padding never reaches the file and sizeof
    // CFields can differ from 23.
    f(r.mLoopStart);
    f(r.mLoopEnd);
    f(r.mEnd);
    f(r.mLofi);
    f(r.mStereo);
    f(r.mSwitch);
    f(r.mFlag1);
    f(r.mFlag2);
    f(r.mLevel);
    f(r.mTempo1);
    f(r.mSelector);
    f(r.mTempo2);
}

template <typename F>
void ForEachField(CFields32& r, F f)
{
    f(r.mStart);
    f(r.mEnd);
    f(r.mLoopStart);
    f(r.mLoopEnd);
    f(r.mLevel);
    f(r.mLofi);
    f(r.mFlag1);
    f(r.mSwitch);
    f(r.mFlag2);
    f(r.mFileFormat);
    f(r.mChannels);
    f(r.mSelector);
    f(r.mTempo1);
    f(r.mTempo2);
}

template <typename R>
bool IsRecordValid(R const& record)
{
    bool valid = true;
    // The const_cast only satisfies ForEachField's signature, since this lambda only reads. For
    // example, an mTempo1 of 0xFFFF or an mLevel of 0xFF makes the record invalid.
    ForEachField(const_cast<R&>(record), [&valid](auto& field) {
        typedef typename std::remove_reference<decltype(field)>::type T;
        if (field == std::numeric_limits<T>::max()) {
            valid = false;
        }
    });
    return valid;
}

// Reads count records; false (records untouched) unless all arrive whole
// and valid.
template <typename R>
bool ReadRecords(std::istream& stream, GT::CEndianness::EEndian endian, std::size_t count, std::vector<R>& records)
{
    GT::CEndianedStreamUtilities const utilities(endian);
    std::vector<R> read;
    read.reserve(count);
    while (!stream.fail() && !stream.bad() && read.size() < count) {
        R record;
        std::memset(&record, 0xFF, sizeof record);
        bool whole = true;
        ForEachField(record, [&](auto& field) {
            if (!whole) {
                return;
            }
            // Reading into a copy means a failed read leaves the field at 0xFF, and the first
            // failure skips the remaining fields.
            auto value = field;
            utilities.Read(stream, value);
            if (stream.fail()) {
                whole = false;
                return;
            }
            field = value;
        });
        // An early return leaves records as the caller had it, so a short or bad file changes
        // nothing.
        if (!whole || !IsRecordValid(record)) {
            return false;
        }
        read.push_back(record);
    }
    // This is reached with too few records when the stream had already failed before the loop.
    // With a count of 0 the loop never runs and records is emptied.
    if (read.size() != count) {
        return false;
    }
    // Swapping only after every record has arrived keeps the update all-or-nothing.
    records.swap(read);
    return true;
}

template <typename R>
bool WriteRecords(std::ostream& stream, GT::CEndianness::EEndian endian, std::vector<R> const& records)
{
    GT::CEndianedStreamUtilities const utilities(endian);
    for (R const& record : records) {
        // Write errors on single fields are not checked; the stream's state after the flush
        // decides the result.
        ForEachField(const_cast<R&>(record), [&](auto& field) { utilities.Write(stream, field); });
    }
    stream.flush();
    return !stream.fail() && !stream.bad();
}

template <typename R>
bool IsSetValid(std::vector<R> const& records, CTargetDescriptor const& descriptor)
{
    // An empty set, as after construction, satisfies the invariant.
    if (records.empty()) {
        return true;
    }
    // Otherwise there must be exactly one record per card slot.
    if (records.size() != static_cast<std::size_t>(descriptor.GetCardSampleCount())) {
        return false;
    }
    for (R const& record : records) {
        if (!IsRecordValid(record)) {
            return false;
        }
    }
    return true;
}

} // namespace

ASampleInformationDto::ASampleInformationDto() : GT::CEndianed(GT::CEndianness::EndianBig) {}

ASampleInformationDto::~ASampleInformationDto() {}

boost::shared_ptr<ASampleInformationDto> ASampleInformationDto::Create(ETarget target)
{
    switch (target) {
    case eTargetQx310:
    case eTargetQx720:
        return boost::shared_ptr<ASampleInformationDto>(new CSampleInformationDto(target));
    case eTargetQx310mk:
        return boost::shared_ptr<ASampleInformationDto>(new CSampleInformationDtoQx310mk());
    }
    // Reached for a value outside the three targets handled.
    return boost::shared_ptr<ASampleInformationDto>();
}

bool ASampleInformationDto::CanRead(std::istream&) const
{
    return true;
}

CSampleInformationDto::CSampleInformationDto(ETarget target) : mTargetDescriptor(target) {}

CSampleInformationDto::~CSampleInformationDto() {}

ETarget CSampleInformationDto::GetTarget() const
{
    return mTargetDescriptor.GetTarget();
}

bool CSampleInformationDto::Read(std::istream& stream)
{
    return ReadRecords(stream, GetEndian(), static_cast<std::size_t>(mTargetDescriptor.GetCardSampleCount()), mRecords);
}

bool CSampleInformationDto::Write(std::ostream& stream)
{
    return WriteRecords(stream, GetEndian(), mRecords);
}

bool CSampleInformationDto::IsValid(CFields const& fields)
{
    return IsRecordValid(fields);
}

bool CSampleInformationDto::ClassInvariant() const
{
    return IsSetValid(mRecords, mTargetDescriptor);
}

CSampleInformationDtoQx310mk::CSampleInformationDtoQx310mk() : mTargetDescriptor(eTargetQx310mk) {}

CSampleInformationDtoQx310mk::~CSampleInformationDtoQx310mk() {}

ETarget CSampleInformationDtoQx310mk::GetTarget() const
{
    return eTargetQx310mk;
}

bool CSampleInformationDtoQx310mk::Read(std::istream& stream)
{
    return ReadRecords(stream, GetEndian(), static_cast<std::size_t>(mTargetDescriptor.GetCardSampleCount()), mRecords);
}

bool CSampleInformationDtoQx310mk::Write(std::ostream& stream)
{
    return WriteRecords(stream, GetEndian(), mRecords);
}

bool CSampleInformationDtoQx310mk::IsValid(CFields const& fields)
{
    return IsRecordValid(fields);
}

bool CSampleInformationDtoQx310mk::ClassInvariant() const
{
    return IsSetValid(mRecords, mTargetDescriptor);
}

} // namespace QX
