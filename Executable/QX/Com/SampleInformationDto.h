#pragma once

// The pad-information file of a card: one fixed-size record per card slot in
// slot-index order, no header, every number big-endian. 23-byte records for
// the QX-310 and QX-720, 32-byte records for the QX-310MK. A field whose
// bytes are all 0xFF marks a record as invalid.

#include <cstdint>
#include <istream>
#include <ostream>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "GT/Com/Endian.h"
#include "QX/Com/TargetDescriptor.h"
#include "SL/Com/File/Dto.h"

namespace QX {

class ASampleInformationDto : public GT::CEndianed, public virtual SL::IDto {
public:
    ASampleInformationDto();
    ~ASampleInformationDto() override;

    // An empty record set of the target's kind; empty for another value.
    static boost::shared_ptr<ASampleInformationDto> Create(ETarget target);

    virtual ETarget GetTarget() const = 0;
    // Always true: the file has no signature to look at.
    bool CanRead(std::istream& stream) const override;
};

// The 23-byte records of the QX-310 and QX-720.
class CSampleInformationDto : public ASampleInformationDto {
public:
    struct CFields {
        std::uint32_t mLoopStart;
        std::uint32_t mLoopEnd;
        std::uint32_t mEnd;
        std::uint8_t mLofi;
        std::uint8_t mStereo;
        std::uint8_t mSwitch;
        std::uint8_t mFlag1;
        std::uint8_t mFlag2;
        std::uint8_t mLevel;
        std::uint16_t mTempo1;
        std::uint8_t mSelector;
        std::uint16_t mTempo2;
    };

    explicit CSampleInformationDto(ETarget target);
    ~CSampleInformationDto() override;

    ETarget GetTarget() const override;
    // Reads the card sample count of records; on any failure (a short file,
    // an invalid record, a failing stream) the set keeps what it held.
    // Bytes after the last record are not read.
    bool Read(std::istream& stream) override;
    // Every record, then a flush; true when the stream is still good.
    bool Write(std::ostream& stream) override;

    static bool IsValid(CFields const& fields);
    // No record, or the card sample count of valid ones.
    bool ClassInvariant() const;

    CTargetDescriptor mTargetDescriptor;
    std::vector<CFields> mRecords;
};

// The 32-byte records of the QX-310MK. Positions are byte offsets into the
// pad's conformed sample file (512 plus the offset into the sample data).
class CSampleInformationDtoQx310mk : public ASampleInformationDto {
public:
    struct CFields {
        std::uint32_t mStart;
        std::uint32_t mEnd;
        std::uint32_t mLoopStart;
        std::uint32_t mLoopEnd;
        std::uint8_t mLevel;
        std::uint8_t mLofi;
        std::uint8_t mFlag1;
        std::uint8_t mSwitch;
        std::uint8_t mFlag2;
        // 0 AIFF, 1 WAV.
        std::uint8_t mFileFormat;
        std::uint8_t mChannels;
        std::uint8_t mSelector;
        std::uint32_t mTempo1;
        std::uint32_t mTempo2;
    };

    CSampleInformationDtoQx310mk();
    ~CSampleInformationDtoQx310mk() override;

    ETarget GetTarget() const override;
    bool Read(std::istream& stream) override;
    bool Write(std::ostream& stream) override;

    static bool IsValid(CFields const& fields);
    bool ClassInvariant() const;

    CTargetDescriptor mTargetDescriptor;
    std::vector<CFields> mRecords;
};

} // namespace QX
