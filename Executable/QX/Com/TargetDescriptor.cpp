/*
 * Describes each sampler model with one class template, whose numbers and card paths come from one
 * CTargetConstants specialisation per target. Compile-time tests on the target pick the QX-310MK's
 * own naming. CreateInstance builds the instance for a target value. CTargetDescriptor holds that
 * instance in a shared pointer and forwards every query to it except GetTarget, which answers the
 * descriptor's own stored value. Copies share one instance, which nothing changes after
 * construction.
 */
#include "QX/Com/TargetDescriptor.h"

#include "GT/Com/String.h"
#include "QX/Com/SampleParameter.h"

namespace QX {

namespace {

template <ETarget T>
struct CTargetConstants;

// The card has pads per bank x banks slots: 96 here, 128 on the QX-720 and 120 on the QX-310MK.
// The information file is one record per slot, so it holds 23 x 96 = 2208, 23 x 128 = 2944 or 32 x
// 120 = 3840 bytes.
template <>
struct CTargetConstants<eTargetQx310> {
    enum { ePadsPerBank = 12, eBankCount = 8, eEncodeBits = 8, eLofiEncodeBits = 4, eRecordSize = 23 };
    static char const* SampleDirectory() { return "/OSTREL/QX310"; }
};

template <>
struct CTargetConstants<eTargetQx720> {
    enum { ePadsPerBank = 16, eBankCount = 8, eEncodeBits = 8, eLofiEncodeBits = 4, eRecordSize = 23 };
    static char const* SampleDirectory() { return "/OSTREL/QX720"; }
};

template <>
struct CTargetConstants<eTargetQx310mk> {
    enum { ePadsPerBank = 12, eBankCount = 10, eEncodeBits = 16, eLofiEncodeBits = 16, eRecordSize = 32 };
    static char const* SampleDirectory() { return "/OSTREL/QX-310MK/SMPL"; }
};

template <ETarget T>
class CTargetDescriptorInstance : public ITargetDescriptor {
public:
    typedef CTargetConstants<T> C;

    ETarget GetTarget() const override { return T; }
    std::int32_t GetPadsPerBank() const override { return C::ePadsPerBank; }
    std::int32_t GetBankCount() const override { return C::eBankCount; }
    std::int32_t GetEncodeBitsPerSample() const override { return C::eEncodeBits; }
    std::int32_t GetLofiEncodeBitsPerSample() const override { return C::eLofiEncodeBits; }
    // Decoded samples are 16 bits wide on every model.
    std::int32_t GetDecodeBitsPerSample() const override { return 16; }
    std::int32_t GetSampleInformationByteSize() const override { return C::eRecordSize; }
    std::string GetSampleDirectoryPathName() const override { return C::SampleDirectory(); }

    std::string GetSampleFilePathName(std::int32_t bank, std::int32_t pad, std::int32_t channel,
                                      CSampleParameter const& parameter) const override
    {
        // For example, bank 1, pad 4 and file type 2 give "/OSTREL/QX-310MK/SMPL/B0000005.WAV",
        // with the pad counted from 1 in seven digits. A file type other than 1 or 2 adds no
        // extension.
        if (T == eTargetQx310mk) {
            std::string path = GetSampleDirectoryPathName() + "/";
            path += static_cast<char>('A' + bank);
            path += GT::FormatString("%07d", static_cast<int>(pad + 1));
            if (parameter.mFileType == 1) {
                path += ".AIF";
            } else if (parameter.mFileType == 2) {
                path += ".WAV";
            }
            return path;
        }
        // The card slot is written in four hex digits, then the channel letter. For example,
        // QX-310 bank 1, pad 4, channel 0 is slot 12 + 4 = 16, which gives
        // "/OSTREL/QX310/SMP0010L.QXD".
        std::string path = GetSampleDirectoryPathName() + "/SMP";
        path += GT::FormatString("%04X", static_cast<unsigned>(ToIndex(bank, pad)));
        if (channel == 0) {
            path += "L";
        } else if (channel == 1) {
            path += "R";
        }
        return path + ".QXD";
    }

    std::string GetSampleInformationFilePathName() const override
    {
        return GetSampleDirectoryPathName() + (T == eTargetQx310mk ? "/PAD_INFO.BIN" : "/TRLINFO0.QXD");
    }

    std::string GetPatternFilePathName() const override
    {
        return T == eTargetQx310mk ? "/OSTREL/QX-310MK/PTN/PTN?????.BIN" : "/OSTREL/DCOPTN???.BIN";
    }

    // The QX-310MK counts a pad as used when its start or its end is set; the other models go by
    // the end alone.
    bool IsSampleAssigned(CSampleParameter const& parameter) const override
    {
        if (T == eTargetQx310mk) {
            return parameter.mStart != 0 || parameter.mEnd != 0;
        }
        return parameter.mEnd != 0;
    }
};

// A value that is none of the three targets yields an empty pointer, which IsValid then reports as
// false.
boost::shared_ptr<ITargetDescriptor> CreateInstance(ETarget target)
{
    switch (target) {
    case eTargetQx310:
        return boost::shared_ptr<ITargetDescriptor>(new CTargetDescriptorInstance<eTargetQx310>());
    case eTargetQx720:
        return boost::shared_ptr<ITargetDescriptor>(new CTargetDescriptorInstance<eTargetQx720>());
    case eTargetQx310mk:
        return boost::shared_ptr<ITargetDescriptor>(new CTargetDescriptorInstance<eTargetQx310mk>());
    }
    return boost::shared_ptr<ITargetDescriptor>();
}

} // namespace

// The target is stored apart from the instance, so GetTarget answers even when no instance was
// built.
CTargetDescriptor::CTargetDescriptor(ETarget target) : mTarget(target), mInstance(CreateInstance(target)) {}

CTargetDescriptor::CTargetDescriptor(CTargetDescriptor const& other)
    : ITargetDescriptor(), mTarget(other.mTarget), mInstance(other.mInstance)
{
}

// The pointer is copied, not the instance, so both descriptors then share the same constants.
CTargetDescriptor& CTargetDescriptor::operator=(CTargetDescriptor const& other)
{
    mTarget = other.mTarget;
    mInstance = other.mInstance;
    return *this;
}

CTargetDescriptor::~CTargetDescriptor() {}

ETarget CTargetDescriptor::GetTarget() const { return mTarget; }
// Every query from here on goes through the shared instance, which must exist; check IsValid first
// when the target came from outside.
std::int32_t CTargetDescriptor::GetPadsPerBank() const { return mInstance->GetPadsPerBank(); }
std::int32_t CTargetDescriptor::GetBankCount() const { return mInstance->GetBankCount(); }
std::int32_t CTargetDescriptor::GetCardSampleCount() const { return mInstance->GetCardSampleCount(); }
std::int32_t CTargetDescriptor::GetEncodeBitsPerSample() const { return mInstance->GetEncodeBitsPerSample(); }
std::int32_t CTargetDescriptor::GetLofiEncodeBitsPerSample() const { return mInstance->GetLofiEncodeBitsPerSample(); }
std::int32_t CTargetDescriptor::GetDecodeBitsPerSample() const { return mInstance->GetDecodeBitsPerSample(); }
std::int32_t CTargetDescriptor::GetSampleInformationByteSize() const
{
    return mInstance->GetSampleInformationByteSize();
}
std::int32_t CTargetDescriptor::GetSampleInformationFileByteSize() const
{
    return mInstance->GetSampleInformationFileByteSize();
}
std::string CTargetDescriptor::GetSampleDirectoryPathName() const { return mInstance->GetSampleDirectoryPathName(); }
std::string CTargetDescriptor::GetSampleFilePathName(std::int32_t bank, std::int32_t pad, std::int32_t channel,
                                                     CSampleParameter const& parameter) const
{
    return mInstance->GetSampleFilePathName(bank, pad, channel, parameter);
}
std::string CTargetDescriptor::GetSampleInformationFilePathName() const
{
    return mInstance->GetSampleInformationFilePathName();
}
std::string CTargetDescriptor::GetPatternFilePathName() const { return mInstance->GetPatternFilePathName(); }
std::int32_t CTargetDescriptor::ToIndex(std::int32_t bank, std::int32_t pad) const
{
    return mInstance->ToIndex(bank, pad);
}
bool CTargetDescriptor::IsSampleAssigned(CSampleParameter const& parameter) const
{
    return mInstance->IsSampleAssigned(parameter);
}

} // namespace QX
