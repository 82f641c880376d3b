/*
 * Converts between CModel and the sample-information records in both directions. Marshall chooses
 * the layout by target. eTargetQx310 and eTargetQx720 share CSampleInformationDto, which stores
 * positions as frame counts with no start field. eTargetQx310mk uses CSampleInformationDtoQx310mk,
 * whose positions are byte offsets into a sample file with a 512-byte header, so frames pass
 * through ToByteOffset and ToFrame. Failure in either direction returns an empty pointer: an
 * unlisted target, a record set failing its ClassInvariant, or a record count differing from the
 * card's slot count. Unmarshall picks its overload by the DTO's dynamic type.
 */
#include "QX/Com/ModelMarshaller.h"

#include <cstdint>

namespace QX {

namespace {

// The 512-byte header of a conformed sample file comes before the samples.
const std::int64_t kSampleDataOffset = 512;

// 512 plus frames x channels x 2 bytes (a wrapping 32-bit product, as the
// card's firmware computes it) rounded toward zero to a multiple of 4.
std::uint32_t ToByteOffset(std::int32_t frames, std::int32_t channels)
{
    // Worked examples. 1001 mono frames give 2002 bytes, rounded down to 2000, stored as 2512.
    // 1001 stereo frames give 4004, already a multiple of 4, stored as 4516. -3 mono frames give
    // -6, rounded toward zero to -4, stored as 508.
    std::int32_t const v = static_cast<std::int32_t>(static_cast<std::uint32_t>(frames) *
                                                     static_cast<std::uint32_t>(channels) * 2u);
    std::int64_t const wide = v;
    std::int64_t const rounded = wide >= 0 ? (wide & ~std::int64_t(3)) : -((-wide) & ~std::int64_t(3));
    // The sum is at most 512 + 2147483644 and at least 512 - 2147483648, and the cast to unsigned
    // wraps any negative sum.
    return static_cast<std::uint32_t>(kSampleDataOffset + rounded);
}

std::int32_t ToFrame(std::uint32_t field, std::int32_t channels)
{
    // The field is read as signed first, so the conversion inverts ToByteOffset's signed
    // arithmetic. Both divisions truncate toward zero. For example, 2512 mono gives 2000 / 2 / 1 =
    // 1000, so an odd mono frame count such as 1001 comes back one lower. 4516 stereo gives 4004 /
    // 2 / 2 = 1001.
    std::int64_t const bytes = static_cast<std::int64_t>(static_cast<std::int32_t>(field)) - kSampleDataOffset;
    return static_cast<std::int32_t>((bytes / 2) / channels);
}

} // namespace

CModelMarshaller::CModelMarshaller() {}

boost::shared_ptr<ASampleInformationDto> CModelMarshaller::Marshall(CModel const& model) const
{
    switch (model.mTargetDescriptor.GetTarget()) {
    case eTargetQx310:
    case eTargetQx720:
        return MarshallQx310(model);
    case eTargetQx310mk:
        return MarshallQx310mk(model);
    }
    // Reached only for a target value the switch does not list.
    return boost::shared_ptr<ASampleInformationDto>();
}

boost::shared_ptr<ASampleInformationDto> CModelMarshaller::MarshallQx310(CModel const& model) const
{
    boost::shared_ptr<CSampleInformationDto> dto(new CSampleInformationDto(model.mTargetDescriptor.GetTarget()));
    for (CSampleParameter const& p : model.mSampleParameters) {
        CSampleInformationDto::CFields r;
        // Frame positions are stored as is, without a header offset, and mStart has no field in
        // this layout.
        r.mLoopStart = static_cast<std::uint32_t>(p.mLoopStart);
        r.mLoopEnd = static_cast<std::uint32_t>(p.mLoopEnd);
        r.mEnd = static_cast<std::uint32_t>(p.mEnd);
        r.mLofi = static_cast<std::uint8_t>(p.mLofi);
        r.mStereo = p.mStereo ? 1 : 0;
        r.mSwitch = static_cast<std::uint8_t>(p.mSwitch);
        r.mFlag1 = p.mFlag1 ? 1 : 0;
        r.mFlag2 = p.mFlag2 ? 1 : 0;
        r.mLevel = static_cast<std::uint8_t>(p.mLevel);
        r.mTempo1 = static_cast<std::uint16_t>(p.mTempo1);
        r.mSelector = static_cast<std::uint8_t>(p.mSelector);
        r.mTempo2 = static_cast<std::uint16_t>(p.mTempo2);
        dto->mRecords.push_back(r);
    }
    // The records are checked only after they are built, so a model that does not fit the layout
    // gives an empty pointer instead of a partial set.
    if (!dto->ClassInvariant()) {
        return boost::shared_ptr<ASampleInformationDto>();
    }
    return dto;
}

boost::shared_ptr<ASampleInformationDto> CModelMarshaller::MarshallQx310mk(CModel const& model) const
{
    boost::shared_ptr<CSampleInformationDtoQx310mk> dto(new CSampleInformationDtoQx310mk());
    for (CSampleParameter const& p : model.mSampleParameters) {
        std::int32_t const channels = p.mStereo ? 2 : 1;
        CSampleInformationDtoQx310mk::CFields r;
        r.mStart = ToByteOffset(p.mStart, channels);
        r.mEnd = ToByteOffset(p.mEnd, channels);
        r.mLoopStart = ToByteOffset(p.mLoopStart, channels);
        r.mLoopEnd = ToByteOffset(p.mLoopEnd, channels);
        r.mLevel = static_cast<std::uint8_t>(p.mLevel);
        // Only a lo-fi value of exactly 1 is kept; 0, 2 or any other value is written as 0. The
        // switch is treated the same way.
        r.mLofi = p.mLofi == 1 ? 1 : 0;
        r.mFlag1 = p.mFlag1 ? 1 : 0;
        r.mSwitch = p.mSwitch == 1 ? 1 : 0;
        r.mFlag2 = p.mFlag2 ? 1 : 0;
        // File type 1 becomes format 0, and every other type becomes 1. Reading back gives 1 or 2,
        // so a type of 0 returns as 2.
        r.mFileFormat = p.mFileType == 1 ? 0 : 1;
        r.mChannels = static_cast<std::uint8_t>(channels);
        r.mSelector = static_cast<std::uint8_t>(p.mSelector);
        r.mTempo1 = static_cast<std::uint16_t>(p.mTempo1);
        r.mTempo2 = static_cast<std::uint16_t>(p.mTempo2);
        dto->mRecords.push_back(r);
    }
    if (!dto->ClassInvariant()) {
        return boost::shared_ptr<ASampleInformationDto>();
    }
    return dto;
}

boost::shared_ptr<CModel> CModelMarshaller::Unmarshall(ASampleInformationDto const& dto) const
{
    // The two record types are tried in turn; any other dynamic type gives an empty pointer.
    if (CSampleInformationDto const* const set = dynamic_cast<CSampleInformationDto const*>(&dto)) {
        return Unmarshall(*set);
    }
    if (CSampleInformationDtoQx310mk const* const set = dynamic_cast<CSampleInformationDtoQx310mk const*>(&dto)) {
        return Unmarshall(*set);
    }
    return boost::shared_ptr<CModel>();
}

boost::shared_ptr<CModel> CModelMarshaller::Unmarshall(CSampleInformationDto const& dto) const
{
    // A record set that does not match its own card's slot count is refused before any model is
    // built.
    if (!dto.mTargetDescriptor.IsValid() ||
        dto.mRecords.size() != static_cast<std::size_t>(dto.mTargetDescriptor.GetCardSampleCount())) {
        return boost::shared_ptr<CModel>();
    }
    boost::shared_ptr<CModel> model(new CModel(dto.mTargetDescriptor.GetTarget()));
    for (std::size_t i = 0; i < dto.mRecords.size(); ++i) {
        CSampleInformationDto::CFields const& r = dto.mRecords[i];
        CSampleParameter& p = model->mSampleParameters[i];
        // This layout has no start position or file type, so every pad starts at frame 0 with file
        // type 0.
        p.mStart = 0;
        p.mEnd = static_cast<std::int32_t>(r.mEnd);
        p.mLoopStart = static_cast<std::int32_t>(r.mLoopStart);
        p.mLoopEnd = static_cast<std::int32_t>(r.mLoopEnd);
        p.mLofi = r.mLofi;
        p.mSwitch = r.mSwitch;
        p.mLevel = r.mLevel;
        p.mSelector = r.mSelector;
        p.mStereo = r.mStereo != 0;
        p.mFlag1 = r.mFlag1 != 0;
        p.mFlag2 = r.mFlag2 != 0;
        p.mTempo1 = r.mTempo1;
        p.mTempo2 = r.mTempo2;
        p.mFileType = 0;
    }
    return model;
}

boost::shared_ptr<CModel> CModelMarshaller::Unmarshall(CSampleInformationDtoQx310mk const& dto) const
{
    // Only the count is checked here, and the model's target is always eTargetQx310mk rather than
    // taken from the record set.
    if (dto.mRecords.size() != static_cast<std::size_t>(dto.mTargetDescriptor.GetCardSampleCount())) {
        return boost::shared_ptr<CModel>();
    }
    boost::shared_ptr<CModel> model(new CModel(eTargetQx310mk));
    for (std::size_t i = 0; i < dto.mRecords.size(); ++i) {
        CSampleInformationDtoQx310mk::CFields const& r = dto.mRecords[i];
        CSampleParameter& p = model->mSampleParameters[i];
        // A channel count of 0 cannot divide; such a pad is read as mono.
        std::int32_t const channels = r.mChannels == 0 ? 1 : r.mChannels;
        p.mStart = ToFrame(r.mStart, channels);
        p.mEnd = ToFrame(r.mEnd, channels);
        p.mLoopStart = ToFrame(r.mLoopStart, channels);
        p.mLoopEnd = ToFrame(r.mLoopEnd, channels);
        p.mFileType = r.mFileFormat == 0 ? 1 : 2;
        // Any nonzero lo-fi or switch value reads back as 1.
        p.mLofi = r.mLofi != 0 ? 1 : 0;
        p.mSwitch = r.mSwitch != 0 ? 1 : 0;
        p.mFlag1 = r.mFlag1 != 0;
        p.mFlag2 = r.mFlag2 != 0;
        // Stereo only for exactly two channels. A count of 3 still divides the offsets by 3 above,
        // but the pad reads as mono.
        p.mStereo = r.mChannels == 2;
        // The byte is reread as signed, so a stored 200 becomes a level of -56.
        p.mLevel = static_cast<std::int8_t>(r.mLevel);
        p.mSelector = r.mSelector;
        p.mTempo1 = static_cast<std::int32_t>(r.mTempo1);
        p.mTempo2 = static_cast<std::int32_t>(r.mTempo2);
    }
    return model;
}

} // namespace QX
