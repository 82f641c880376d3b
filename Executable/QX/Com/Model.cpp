/*
 * Holds one card's state. The target descriptor sizes the parameter vector to the card's slot
 * count, maps a bank and pad to a slot, and supplies the card-relative paths that every getter
 * prefixes with the volume name. Assignment uses copy-and-swap, so a copy that throws leaves the
 * target unchanged. The temporary-path getters use the private temporary folder instead of the
 * card.
 */
#include "QX/Com/Model.h"

#include "GT/Com/StringField.h"
#include "QX/Linux/CardFileUtility.h"

namespace QX {

CModel::CModel(ETarget target)
    : mTargetDescriptor(target),
      mSampleParameters(mTargetDescriptor.IsValid() ? static_cast<std::size_t>(mTargetDescriptor.GetCardSampleCount())
                                                     : 0),
      mCurrentBankId(-1),
      mCurrentPadId(-1)
{
}

CModel::CModel(CModel const& other)
    : mTargetDescriptor(other.mTargetDescriptor),
      mSampleParameters(other.mSampleParameters),
      mCurrentVolumeName(other.mCurrentVolumeName),
      mCurrentBankId(other.mCurrentBankId),
      mCurrentPadId(other.mCurrentPadId)
{
}

CModel& CModel::operator=(CModel const& other)
{
    // The copy is built first, so if it throws, *this is untouched; the swap then hands the old
    // state to copy, which destroys it.
    CModel copy(other);
    Swap(copy);
    return *this;
}

void CModel::Swap(CModel& other)
{
    // The descriptor is exchanged by copy-assignment through a local; the other members use their
    // own swaps.
    CTargetDescriptor const descriptor(mTargetDescriptor);
    mTargetDescriptor = other.mTargetDescriptor;
    other.mTargetDescriptor = descriptor;
    mSampleParameters.swap(other.mSampleParameters);
    mCurrentVolumeName.swap(other.mCurrentVolumeName);
    std::swap(mCurrentBankId, other.mCurrentBankId);
    std::swap(mCurrentPadId, other.mCurrentPadId);
}

CSampleParameter& CModel::SampleParameter(std::int32_t bank, std::int32_t pad)
{
    // No bounds check: ToIndex's result indexes the vector directly, so out-of-range bank or pad
    // values reach operator[] unchecked.
    return mSampleParameters[static_cast<std::size_t>(mTargetDescriptor.ToIndex(bank, pad))];
}

CSampleParameter const& CModel::SampleParameter(std::int32_t bank, std::int32_t pad) const
{
    return mSampleParameters[static_cast<std::size_t>(mTargetDescriptor.ToIndex(bank, pad))];
}

bool CModel::IsSampleAssigned(std::int32_t bank, std::int32_t pad) const
{
    return mTargetDescriptor.IsSampleAssigned(SampleParameter(bank, pad));
}

std::string CModel::GetSampleInformationFilePathName() const
{
    // Plain concatenation with no separator added, so the volume name and the descriptor's path
    // must join correctly on their own.
    return mCurrentVolumeName + mTargetDescriptor.GetSampleInformationFilePathName();
}

std::string CModel::GetPatternFilePathName() const
{
    return mCurrentVolumeName + mTargetDescriptor.GetPatternFilePathName();
}

std::string CModel::GetSampleFilePathNameL(std::int32_t bank, std::int32_t pad) const
{
    // Channel index 0 for the left file and 1 for the right. The pad's parameter goes to the
    // descriptor with it.
    return mCurrentVolumeName + mTargetDescriptor.GetSampleFilePathName(bank, pad, 0, SampleParameter(bank, pad));
}

std::string CModel::GetSampleFilePathNameR(std::int32_t bank, std::int32_t pad) const
{
    return mCurrentVolumeName + mTargetDescriptor.GetSampleFilePathName(bank, pad, 1, SampleParameter(bank, pad));
}

namespace {

// Empty without the private temporary folder: no path is built on nothing.
std::string InTemporaryFolder(std::string const& name)
{
    std::string const folder = GetTemporaryDirectoryName();
    // An empty folder name gives an empty result, so callers must test for emptiness before using
    // the path.
    return folder.empty() ? std::string() : folder + "/" + name;
}

} // namespace

std::string CModel::GetTemporarySampleInformationFilePathName(std::string const& name) const
{
    return InTemporaryFolder(name);
}

std::string CModel::GetTemporarySampleFilePathName(std::string const& name) const
{
    return InTemporaryFolder(name);
}

std::string CModel::ToCardTemporarySampleFilePathName(std::string const& path) const
{
    GT::CPathSplitter const splitter(path, '/');
    // Only the file name survives; its directory is replaced by the card's sample folder under the
    // current volume.
    return mCurrentVolumeName + mTargetDescriptor.GetSampleDirectoryPathName() + "/" + splitter.GetElementName();
}

bool CModel::ClassInvariant() const
{
    if (!mTargetDescriptor.IsValid() ||
        mSampleParameters.size() != static_cast<std::size_t>(mTargetDescriptor.GetCardSampleCount())) {
        return false;
    }
    for (CSampleParameter const& parameter : mSampleParameters) {
        if (!parameter.IsValid()) {
            return false;
        }
    }
    // -1 is the only out-of-range value allowed. With four banks, for example, the bank id must be
    // -1 or 0 to 3.
    return (mCurrentBankId == -1 || (mCurrentBankId >= 0 && mCurrentBankId < mTargetDescriptor.GetBankCount())) &&
        (mCurrentPadId == -1 || (mCurrentPadId >= 0 && mCurrentPadId < mTargetDescriptor.GetPadsPerBank()));
}

} // namespace QX
