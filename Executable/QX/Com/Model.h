#pragma once

// The in-memory picture of one card: its target, one parameter per card slot,
// the card volume's path and the selected bank and pad (-1: none). Changes to
// a card are made on a copy, saved, and only then swapped in.

#include <cstdint>
#include <string>
#include <vector>

#include "QX/Com/SampleParameter.h"
#include "QX/Com/TargetDescriptor.h"

namespace QX {

class CModel {
public:
    explicit CModel(ETarget target);
    CModel(CModel const& other);
    CModel& operator=(CModel const& other);

    void Swap(CModel& other);

    // The parameter of a pad of a bank (both from 0, not checked).
    CSampleParameter& SampleParameter(std::int32_t bank, std::int32_t pad);
    CSampleParameter const& SampleParameter(std::int32_t bank, std::int32_t pad) const;
    bool IsSampleAssigned(std::int32_t bank, std::int32_t pad) const;

    // Card paths: the volume's path followed by the target's.
    std::string GetSampleInformationFilePathName() const;
    std::string GetPatternFilePathName() const;
    std::string GetSampleFilePathNameL(std::int32_t bank, std::int32_t pad) const;
    std::string GetSampleFilePathNameR(std::int32_t bank, std::int32_t pad) const;

    // A file of that name in the user's temporary folder; empty when there is
    // no such folder.
    std::string GetTemporarySampleInformationFilePathName(std::string const& name) const;
    std::string GetTemporarySampleFilePathName(std::string const& name) const;
    // The last element of the path, placed in the card's sample folder.
    std::string ToCardTemporarySampleFilePathName(std::string const& path) const;

    bool ClassInvariant() const;

    CTargetDescriptor mTargetDescriptor;
    std::vector<CSampleParameter> mSampleParameters;
    std::string mCurrentVolumeName;
    std::int32_t mCurrentBankId;
    std::int32_t mCurrentPadId;
};

} // namespace QX
