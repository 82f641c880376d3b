#pragma once

// Cards as plain folders for the domain's tests: an empty QX-310MK card laid
// out by hand, a whole-tree snapshot to compare cards before and after, and a
// view that records what it is told to redraw.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "QX/Com/Model.h"
#include "QX/Com/View.h"

namespace QxDomainTest {

// The card folder, sample folder and pad-information file of a QX-310MK card
// at the volume path.
std::string SampleFolder(std::string const& volume);
std::string PadInfoFile(std::string const& volume);

// Writes the folders and the pad-information file of the model onto the
// volume (the model's volume path is ignored). False on failure.
bool WriteCard(std::string const& volume, QX::CModel const& model);

// Every item below the root (links not followed): the relative path of each
// folder with "/" appended, and of each file with its size and a hash of
// its contents.
typedef std::map<std::string, std::string> CTree;
CTree SnapshotTree(std::string const& root);

// Makes the folder's contents a copy of the pristine folder's again.
void RestoreFolder(std::string const& folder, std::string const& pristine);

// The names of the items directly in a folder, sorted.
std::vector<std::string> ListFolder(std::string const& folder);

// The card's 512-byte headers of a conformed sample file, built by hand from
// the layout tables.
std::vector<unsigned char> ConformedWavHeader(int channels, std::uint32_t dataSize, std::uint32_t index);
std::vector<unsigned char> ConformedAiffHeader(int channels, std::uint32_t frames, std::uint32_t index);

// A size-limited memory file system mounted on a new folder inside the
// given one (root may mount; others get IsMounted false), unmounted on
// destruction. Free space is set to an exact figure by a filler file.
class CSmallVolume {
public:
    CSmallVolume(std::string const& parent, std::int64_t size);
    ~CSmallVolume();
    CSmallVolume(CSmallVolume const&) = delete;
    CSmallVolume& operator=(CSmallVolume const&) = delete;

    bool IsMounted() const { return mMounted; }
    std::string const& Path() const { return mPath; }
    // The volume's block and its free bytes now.
    std::int64_t BlockSize() const;
    std::int64_t FreeBytes() const;
    // Grows or shrinks the filler so that exactly that many bytes stay free
    // (a multiple of the block); false when it cannot.
    bool LeaveFree(std::int64_t bytes);

private:
    std::string mPath;
    bool mMounted;
};

class CRecordingView : public QX::IView {
public:
    void UpdataCurrentVolumeUi() override { mCalls.push_back("volume"); }
    void UpdataCurrentBankUi() override { mCalls.push_back("bank"); }
    void UpdataPadUi() override { mCalls.push_back("pad"); }
    void UpdataImportCommandUi() override { mCalls.push_back("import"); }
    void UpdataExportCommandUi() override { mCalls.push_back("export"); }
    void UpdataDeleteCommandUi() override { mCalls.push_back("delete"); }

    // The calls since the last Take, then forgets them.
    std::vector<std::string> Take()
    {
        std::vector<std::string> calls;
        calls.swap(mCalls);
        return calls;
    }

private:
    std::vector<std::string> mCalls;
};

// The calls of a notification of the bank and everything below it, and of
// the pad and the commands only.
std::vector<std::string> const& BankNotification();
std::vector<std::string> const& PadNotification();

} // namespace QxDomainTest
