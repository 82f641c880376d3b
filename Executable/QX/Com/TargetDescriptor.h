#pragma once

// The sampler models of the family and everything that depends on the model:
// bank and pad counts, how samples are stored, and where a card keeps its
// sample files, its pad-information file and its pattern files. Every card
// path is relative to the card volume's path.

#include <cstdint>
#include <string>

#include <boost/shared_ptr.hpp>

namespace QX {

class CSampleParameter;

enum ETarget : std::int32_t {
    eTargetQx310 = 0,
    eTargetQx720 = 1,
    eTargetQx310mk = 2
};

class ITargetDescriptor {
public:
    virtual ~ITargetDescriptor() {}

    virtual ETarget GetTarget() const = 0;
    virtual std::int32_t GetPadsPerBank() const = 0;
    virtual std::int32_t GetBankCount() const = 0;
    // Card slots: pads per bank x banks.
    virtual std::int32_t GetCardSampleCount() const { return GetPadsPerBank() * GetBankCount(); }
    virtual std::int32_t GetEncodeBitsPerSample() const = 0;
    virtual std::int32_t GetLofiEncodeBitsPerSample() const = 0;
    virtual std::int32_t GetDecodeBitsPerSample() const = 0;
    // Bytes of one pad-information record.
    virtual std::int32_t GetSampleInformationByteSize() const = 0;
    virtual std::int32_t GetSampleInformationFileByteSize() const
    {
        return GetSampleInformationByteSize() * GetCardSampleCount();
    }
    virtual std::string GetSampleDirectoryPathName() const = 0;
    // Bank and pad from 0; channel 0 left, 1 right, any other value names the
    // file without a channel letter. Only the QX-310MK reads the parameter
    // (its file type picks the extension) and ignores the channel.
    virtual std::string GetSampleFilePathName(std::int32_t bank, std::int32_t pad, std::int32_t channel,
                                              CSampleParameter const& parameter) const = 0;
    virtual std::string GetSampleInformationFilePathName() const = 0;
    // Each '?' stands for one decimal digit of a pattern number.
    virtual std::string GetPatternFilePathName() const = 0;
    // The card slot of a pad: bank x pads per bank + pad.
    virtual std::int32_t ToIndex(std::int32_t bank, std::int32_t pad) const
    {
        return bank * GetPadsPerBank() + pad;
    }
    // Whether a pad holds a sample, judged from its parameter alone.
    virtual bool IsSampleAssigned(CSampleParameter const& parameter) const = 0;
};

// A target's descriptor, used by value; copies share one constant set. Built
// for a value outside the three targets it holds nothing and may only be
// asked IsValid and GetTarget (which answers that value).
class CTargetDescriptor : public ITargetDescriptor {
public:
    explicit CTargetDescriptor(ETarget target);
    CTargetDescriptor(CTargetDescriptor const& other);
    CTargetDescriptor& operator=(CTargetDescriptor const& other);
    ~CTargetDescriptor() override;

    bool IsValid() const { return static_cast<bool>(mInstance); }

    ETarget GetTarget() const override;
    std::int32_t GetPadsPerBank() const override;
    std::int32_t GetBankCount() const override;
    std::int32_t GetCardSampleCount() const override;
    std::int32_t GetEncodeBitsPerSample() const override;
    std::int32_t GetLofiEncodeBitsPerSample() const override;
    std::int32_t GetDecodeBitsPerSample() const override;
    std::int32_t GetSampleInformationByteSize() const override;
    std::int32_t GetSampleInformationFileByteSize() const override;
    std::string GetSampleDirectoryPathName() const override;
    std::string GetSampleFilePathName(std::int32_t bank, std::int32_t pad, std::int32_t channel,
                                      CSampleParameter const& parameter) const override;
    std::string GetSampleInformationFilePathName() const override;
    std::string GetPatternFilePathName() const override;
    std::int32_t ToIndex(std::int32_t bank, std::int32_t pad) const override;
    bool IsSampleAssigned(CSampleParameter const& parameter) const override;

private:
    ETarget mTarget;
    boost::shared_ptr<ITargetDescriptor> mInstance;
};

} // namespace QX
