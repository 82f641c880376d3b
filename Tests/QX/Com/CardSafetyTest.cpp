// Every card operation, failed at each of its file operations in turn and
// ended there as a crash would end it: the card must always hold the old or
// the new pad-information file, and every pad it describes the sample file
// written for that record; it is the old card or the new one as a whole
// (samples, pad-information file and patterns), or else every file of the
// old card is still on it. What the program keeps under backup names holds
// what the names tell, and the README's steps for a card whose operation
// was cut off, followed on a copy of it every way they offer, give the card
// as it was or the new one, never take away the last copy of a file of the
// card as it was on the way back to it, and stand in a row the README
// tells. An import is also cut off twice: the README's way to finish it,
// the import again, crashed in turn on every card a first crash left.
//
// Each operation runs once counting its file operations (through the general
// tools' fault seam: opens, reads, writes, syncs, renames, removals, folder
// listings and creations, status and space queries, on the source, the
// card, the old QX-310 card and the private temporary folder); then, for
// every chosen N, on a fresh copy of the card, once in this process with
// operation N failing and once in a child process that exits at operation
// N. Every operation on the card but its data reads and writes is chosen;
// of the others, every kind on every operand at least once, then every few
// (the runs would otherwise outlast the test budget under the sanitizers).
// The chosen operations of a long operation are dealt out to several parts,
// each a test of its own, so that each part stays far inside its time limit
// on a slow machine.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "GT/Com/FileFault.h"
#include "GT/Com/String.h"
#include "GT/Linux/FileSystem.h"
#include "QX/Com/CardTestSupport.h"
#include "QX/Com/ControllerQx310mk.h"
#include "QX/Com/Domain.h"
#include "QX/Com/DomainTestSupport.h"
#include "QX/Com/Model.h"
#include "QX/Com/ModelPersister.h"
#include "QX/Com/Qx310CardSupport.h"
#include "QX/Linux/CardFileUtility.h"
#include "SL/Com/File/AudioFixtureSupport.h"

namespace {

namespace FileFault = GT::FileFault;
using QxDomainTest::CTree;

std::string const kSmpl = "OSTREL/QX-310MK/SMPL";
std::string const kPadInfo = kSmpl + "/PAD_INFO.BIN";
std::string const kPtn = "OSTREL/QX-310MK/PTN";
std::string const kCardFolder = "OSTREL/QX-310MK";

enum EKind { eImport, eDelete, eConversion, eSelect };

struct COperation {
    char const* mName;
    EKind mKind;
    char const* mSource;   // "wav" or "aif" for imports
    std::int32_t mBank;
    std::int32_t mPad;
    // The card has room for the pad-information file only: the conversion
    // removes the old samples before the new ones come.
    bool mShortOfRoom;
    // The tests its chosen operations are dealt out to.
    std::int32_t mParts;
    // Run again, as the README's way to finish it, on every card a first
    // crash leaves with a copy of the pad-information file, and crashed
    // there once more.
    bool mCutTwice;
};

// The pads of the card before every run: A1 a WAV, A2 an AIFF, B1 a WAV no
// operation touches; A3 is empty.
COperation const kOperations[] = {
    {"WavOntoEmptyPad", eImport, "wav", 0, 2, false, 2, false},
    {"WavOntoWavPad", eImport, "wav", 0, 0, false, 2, false},
    {"WavOntoAiffPad", eImport, "wav", 0, 1, false, 2, false},
    {"AiffOntoEmptyPad", eImport, "aif", 0, 2, false, 2, false},
    {"AiffOntoAiffPad", eImport, "aif", 0, 1, false, 2, false},
    {"AiffOntoWavPad", eImport, "aif", 0, 0, false, 2, false},
    {"WavOntoWavPadCutTwice", eImport, "wav", 0, 0, false, 2, true},
    {"DeleteWavPad", eDelete, "", 0, 0, false, 1, false},
    {"Qx310CardConversion", eConversion, "", 0, 0, false, 4, false},
    {"Qx310CardConversionShortOfRoom", eConversion, "", 0, 0, true, 4, false},
    // Selecting a card that holds what an interrupted import left under the
    // temporary sample name (and a hidden backup, which must stay).
    {"SelectCardWithLeftover", eSelect, "", 0, 0, false, 1, false},
};

// One test: an operation and the part of its chosen operations it runs
// (every one in mParts from mPart on).
struct CPart {
    COperation mOperation;
    std::int32_t mPart;
};

std::vector<CPart> AllParts()
{
    std::vector<CPart> parts;
    for (COperation const& operation : kOperations) {
        for (std::int32_t part = 0; part < operation.mParts; ++part) {
            parts.push_back({operation, part});
        }
    }
    return parts;
}

std::string PartName(testing::TestParamInfo<CPart> const& info)
{
    COperation const& operation = info.param.mOperation;
    std::string name = operation.mName;
    if (operation.mParts > 1) {
        name += "_" + std::to_string(info.param.mPart + 1) + "of" + std::to_string(operation.mParts);
    }
    return name;
}

std::string const kLeftover = kSmpl + "/___QX_TEMPORARY_SAMPLE_FILE___";
std::string const kHiddenBackup = kSmpl + "/.QX-backup";
// What failed clean-ups and cut-off copies leave that is nobody's only
// copy: a staged pad-information file, a discarded folder of old samples
// and a part copy.
std::string const kStagedLeftover = kSmpl + "/.qx-staged-1-1-000000.tmp";
std::string const kDiscardedLeftover = "OSTREL/QX-310MK/.qx-discarded-1-2-000000.tmp";
std::string const kPartLeftover = kSmpl + "/.qx-part-1-3-000000.tmp";

// The README's row for each state the follower below meets, found by a
// phrase of its "What you see": a state whose row the README no longer
// tells fails.
std::map<std::string, std::string> const kReadmeRows = {
    {"conversion: no SMPL folder", "has no `SMPL` folder, but a `.qx-old-SMPL-…` folder"},
    {"conversion: a .qx-old-SMPL folder", "The card selects, and `OSTREL/QX-310MK` holds a `.qx-old-SMPL-…` folder"},
    {"conversion: no pad lit", "After a cut-off conversion, no pad of any bank is lit"},
    {"conversion: .qx-new folders only",
     "pads are lit, and `OSTREL/QX-310MK` holds `.qx-new-…` folders or a `.qx-old-PTN-…` folder"},
    {"conversion: a .qx-old-PTN folder",
     "pads are lit, and `OSTREL/QX-310MK` holds `.qx-new-…` folders or a `.qx-old-PTN-…` folder"},
    {"import: a .qx-old-PAD_INFO.BIN file alone", "`SMPL` holds one hidden `.qx-old-PAD_INFO.BIN-…` file"},
    {"import: a .qx-old-PAD_INFO.BIN file with the pad's old files",
     "`SMPL` holds one hidden `.qx-old-PAD_INFO.BIN-…` file"},
    {"import: more than one .qx-old-PAD_INFO.BIN file",
     "`SMPL` holds more than one hidden `.qx-old-PAD_INFO.BIN-…` file"},
    {"import: .qx-old files without a pad-information backup",
     "`SMPL` holds hidden `.qx-old-…` sample files, but no `.qx-old-PAD_INFO.BIN-…` file that ends alike"},
    {"a pad file named by no pad", "`SMPL` holds a sample file of a pad that is not lit"},
};

// Every operation that changes the card is chosen; of the others of one
// kind on one operand (reads and writes anywhere, changes of the temporary
// folder), the first and then one in this many.
std::int64_t const kStride = 4;

// Whether an item is, or lies inside, a leftover that selecting the card
// removes.
bool IsInRemovableLeftover(std::string const& relative)
{
    return relative.find("/.qx-staged-") != std::string::npos ||
           relative.find("/.qx-discarded-") != std::string::npos || relative.find("/.qx-part-") != std::string::npos;
}

// Whether an item is a leftover that selecting the card removes.
bool IsRemovableLeftover(std::string const& relative)
{
    std::string const leaf = relative.substr(relative.rfind('/') + 1);
    return leaf.compare(0, 11, ".qx-staged-") == 0 || leaf.compare(0, 14, ".qx-discarded-") == 0 ||
           leaf.compare(0, 9, ".qx-part-") == 0;
}

// Items the card operations may leave under their own temporary or backup
// names: hidden siblings (and what is inside them) and the card temporary
// sample file.
bool IsTemporaryName(std::string const& relative)
{
    std::string const leaf = relative.substr(relative.rfind('/') + 1);
    return relative[0] == '.' || relative.find("/.") != std::string::npos || leaf.find("___QX_TEMPORARY") == 0;
}

bool IsBelow(std::string const& relative, std::string const& folder)
{
    return relative.compare(0, folder.size() + 1, folder + "/") == 0;
}

CTree Below(CTree const& tree, std::string const& folder)
{
    CTree part;
    for (auto const& item : tree) {
        if (IsBelow(item.first, folder)) {
            part.insert(item);
        }
    }
    return part;
}

bool HasPrefix(std::string const& name, std::string const& prefix)
{
    return name.compare(0, prefix.size(), prefix) == 0;
}

// What an item of a tree holds, for comparing: a file's bytes, or a
// folder's whole tree named from inside it; empty when it is not there.
std::string Content(CTree const& tree, std::string const& item)
{
    if (tree.count(item + "/") == 0) {
        auto const file = tree.find(item);
        return file == tree.end() ? std::string() : file->second;
    }
    std::string folder = "folder:";
    for (auto const& inside : Below(tree, item)) {
        folder += "\n" + inside.first.substr(item.size() + 1) + " " + inside.second;
    }
    return folder;
}

// The names of the items directly in a folder of a tree that are not hidden.
std::vector<std::string> ItemsIn(CTree const& tree, std::string const& folder)
{
    std::vector<std::string> names;
    for (auto const& item : Below(tree, folder)) {
        std::string name = item.first.substr(folder.size() + 1);
        if (!name.empty() && name.back() == '/') {
            name.pop_back();
        }
        if (!name.empty() && name.find('/') == std::string::npos && name[0] != '.') {
            names.push_back(name);
        }
    }
    return names;
}

void ClearFolder(std::string const& folder)
{
    std::error_code error;
    for (auto const& entry : std::filesystem::directory_iterator(folder, error)) {
        std::filesystem::remove_all(entry.path(), error);
    }
}

class CardSafetyTest : public testing::TestWithParam<CPart> {
protected:
    static void SetUpTestSuite()
    {
        QX::CDomain::InitializeTextCodeTable();
        // The runs sync every change; on a memory file system the syncs cost
        // nothing, so the card and the temporary folder go there when it
        // exists. Either way they are in a folder of this process's own: the
        // parts of the sweep run as processes side by side, and each clears
        // its temporary folder between runs.
        char const* const cache = getenv("XDG_CACHE_HOME");
        for (std::string const& base : {std::string("/dev/shm"), std::string(cache != nullptr ? cache : "")}) {
            std::string pattern = base + "/qx-card-safety-XXXXXX";
            if (!base.empty() && mkdtemp(&pattern[0]) != nullptr) {
                sMemory = pattern;
                break;
            }
        }
        ASSERT_FALSE(sMemory.empty()) << "no private folder for the runs";
        setenv("TMPDIR", sMemory.c_str(), 1);
        setenv("XDG_CACHE_HOME", (sMemory + "/cache").c_str(), 1);
        sFiles.reset(new QxTest::CTempFolder());
        std::string const& root = sFiles->Path();
        // Tiny sources: 0.08 s, above the shortest importable sound.
        ASSERT_TRUE(QxTest::Sox({"-R", "-D", "-r", "44100", "-n", "-t", "wavpcm", "-b", "16", "-c", "1",
                                 root + "/tone.wav", "synth", "0.08", "sine", "440", "vol", "0.5"}));
        ASSERT_TRUE(QxTest::Sox({"-R", "-D", "-r", "44100", "-n", "-b", "16", "-c", "2", root + "/tone.aif", "synth",
                                 "0.08", "sine", "660", "sine", "550", "vol", "0.5"}));
        ASSERT_TRUE(QxTest::Sox({"-R", "-D", "-r", "44100", "-n", "-t", "wavpcm", "-b", "16", "-c", "1",
                                 root + "/other.wav", "synth", "0.075", "sine", "880", "vol", "0.5"}));
        ASSERT_TRUE(QxTest::Sox({"-R", "-D", "-r", "44100", "-n", "-b", "16", "-c", "1", root + "/other.aif", "synth",
                                 "0.075", "sine", "990", "vol", "0.5"}));

        // The card every run starts from.
        std::string const pristine = root + "/pristine";
        ASSERT_TRUE(QxDomainTest::WriteCard(pristine, QX::CModel(QX::eTargetQx310mk)));
        QxTest::WriteBytes(pristine + "/" + kPtn + "/PTN00042.BIN", std::string("\x2F\x00\x01\x02\x03\x04\x05\x06", 8));
        QX::CModel model(QX::eTargetQx310mk);
        QX::CControllerQx310mk controller(&model, nullptr, nullptr);
        controller.SetKludgeCopy(QX::AController::FCopyFile(&GT::CopyFileX), 1, 0);
        ASSERT_TRUE(controller.SelectCurrentVolume(pristine, 0, true));
        struct {
            std::int32_t mBank, mPad;
            char const* mFile;
        } const pads[] = {{0, 0, "/other.wav"}, {0, 1, "/other.aif"}, {1, 0, "/tone.wav"}};
        for (auto const& pad : pads) {
            ASSERT_TRUE(controller.SelectCurrentBank(pad.mBank));
            ASSERT_TRUE(controller.SelectCurrentPad(pad.mPad));
            ASSERT_EQ(1, controller.Import(root + pad.mFile));
        }

        // A QX-310 card of two short pads and a pattern file.
        std::vector<QxTest::CQx310Pad> source(2);
        source[0].mRecord.mEnd = 3300;
        source[0].mRecord.mLoopEnd = 3300;
        source[0].mChannels = {QxTest::TestTone(3300, 0.01, 9000, 1)};
        source[1].mBank = 1;
        source[1].mPad = 4;
        source[1].mRecord.mEnd = 3200;
        source[1].mRecord.mLoopEnd = 3200;
        source[1].mChannels = {QxTest::TestTone(3200, 0.02, 9000, 2)};
        ASSERT_TRUE(QxTest::WriteQx310Card(root + "/qx310", source));
        QxTest::WriteBytes(root + "/qx310/OSTREL/DCOPTN000.BIN",
                           std::string("\x2F\x00\x01\x02\x03\x04\x05\x06\x10\x20\x30\x40\x50\x60\x70\x80", 16));
    }

    static void TearDownTestSuite()
    {
        sFiles.reset();
        if (!sMemory.empty()) {
            std::filesystem::remove_all(sMemory);
        }
    }

    void SetUp() override
    {
        mOperation = GetParam().mOperation;
        mPart = GetParam().mPart;
        mVolume = sFiles->Path() + "/card";
        mTemporary = QX::GetTemporaryDirectoryName();
        ClearFolder(mTemporary);
    }

    void FreshCard()
    {
        std::filesystem::remove_all(mVolume);
        std::filesystem::copy(sFiles->Path() + "/pristine", mVolume, std::filesystem::copy_options::recursive);
        if (mOperation.mKind == eSelect) {
            QxTest::WriteBytes(mVolume + "/" + kLeftover, std::string(20000, 'l'));
            QxTest::WriteBytes(mVolume + "/" + kHiddenBackup, std::string(100, 'b'));
            QxTest::WriteBytes(mVolume + "/" + kStagedLeftover, std::string(3840, 's'));
            QxTest::WriteBytes(mVolume + "/" + kPartLeftover, std::string(88000, 'p'));
            std::filesystem::create_directories(mVolume + "/" + kDiscardedLeftover);
            QxTest::WriteBytes(mVolume + "/" + kDiscardedLeftover + "/A0000001.WAV", std::string(600, 'o'));
        }
    }

    // The card's free space as the runs see it: one block when it is short
    // of room, else measured. A card a run has left short of room, worked
    // on afterwards, has the room of one the size of the card before the
    // run plus that block, less what it now holds.
    QX::FVolumeFreeSpaceSource FreeSpace(std::string const& volume) const
    {
        bool const short_ = mOperation.mShortOfRoom;
        bool const left = volume != mVolume;
        std::string const pristine = sFiles->Path() + "/pristine";
        return [volume, short_, left, pristine](std::string const& path, std::uint64_t& bytes) {
            std::int64_t total = 0;
            std::int64_t available = 0;
            if (short_ && path.compare(0, volume.size(), volume) == 0) {
                std::int64_t block = 0;
                bool const measured = GT::GetDriveBlockSize(path, block);
                std::int64_t room = block;
                if (left) {
                    room += UsedBytes(pristine, block) - UsedBytes(volume, block);
                }
                bytes = static_cast<std::uint64_t>(std::max<std::int64_t>(room, 0));
                return measured;
            }
            bool const measured = GT::GetDriveCapacity(path, total, available);
            bytes = static_cast<std::uint64_t>(available);
            return measured;
        };
    }

    // The bytes the files under a folder take, in whole blocks.
    static std::int64_t UsedBytes(std::string const& folder, std::int64_t block)
    {
        std::int64_t used = 0;
        std::error_code error;
        for (auto const& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
            if (entry.is_regular_file(error)) {
                std::int64_t const size = static_cast<std::int64_t>(entry.file_size(error));
                used += block > 0 ? (size + block - 1) / block * block : size;
            }
        }
        return used;
    }

    // The hidden items of the card's folders now (backups, staged copies,
    // discarded items), split by whether selecting the card removes them.
    void HiddenItems(std::vector<std::string>& kept, std::vector<std::string>& removable) const
    {
        kept.clear();
        removable.clear();
        for (std::string const& folder : {kSmpl, std::string("OSTREL/QX-310MK")}) {
            for (std::string const& name : QxDomainTest::ListFolder(mVolume + "/" + folder)) {
                if (name[0] == '.') {
                    (IsRemovableLeftover(name) ? removable : kept).push_back(folder + "/" + name);
                }
            }
        }
    }

    // Selects the card again as the window would after a failure or a
    // crash: the card stays consistent, the temporary sample file and the
    // staged and discarded leftovers are gone, no other hidden item was
    // removed, and the model is the card's.
    std::vector<std::string> Reselect()
    {
        std::vector<std::string> problems;
        std::vector<std::string> kept;
        std::vector<std::string> removable;
        HiddenItems(kept, removable);
        QX::CModel model(QX::eTargetQx310mk);
        QX::CControllerQx310mk controller(&model, nullptr, nullptr);
        controller.SelectCurrentVolume(mVolume, 0, false);
        if (std::filesystem::exists(std::filesystem::symlink_status(mVolume + "/" + kLeftover))) {
            problems.push_back("the temporary sample file stays after the card is selected");
        }
        std::vector<std::string> keptNow;
        std::vector<std::string> removableNow;
        HiddenItems(keptNow, removableNow);
        if (keptNow != kept) {
            problems.push_back("selecting the card removed a hidden item that may be a sample's only copy");
        }
        // A card with no sample folder is refused, and keeps them until it
        // is chosen again once the README's words are followed.
        bool const noSamples = !std::filesystem::exists(mVolume + "/" + kSmpl);
        for (std::size_t i = 0; !noSamples && i < removableNow.size(); ++i) {
            problems.push_back(removableNow[i] + " stays after the card is selected");
        }
        // A hidden file that stays is a backup of a file of the old card;
        // a copy cut off on its way to the card goes.
        std::set<std::string> oldContents;
        for (CTree const* card : {&mBefore, &mStart}) {
            for (auto const& item : *card) {
                oldContents.insert(item.second);
            }
        }
        CTree const now = QxDomainTest::SnapshotTree(mVolume);
        for (std::string const& item : keptNow) {
            auto const file = now.find(item);
            if (file != now.end() && oldContents.count(file->second) == 0) {
                problems.push_back(item + " (" + file->second + ") stays after the card is selected: a part copy");
            }
        }
        std::string const mismatch = ModelMismatch(model);
        if (!mismatch.empty() && !(noSamples && model.mCurrentBankId < 0)) {
            problems.push_back(mismatch);
        }
        bool old = false;
        bool paired = false;
        std::vector<std::string> const card = CheckCard(old, paired);
        problems.insert(problems.end(), card.begin(), card.end());
        return problems;
    }

    // Empty when the model is the card's (its pad-information file is the
    // card's byte for byte), else what differs.
    std::string ModelMismatch(QX::CModel const& model) const
    {
        if (model.mCurrentBankId < 0) {
            return "the model shows no card";
        }
        std::string const written = sFiles->Path() + "/model.bin";
        if (!QX::CModelPersister().Save(model, written)) {
            return "the model cannot be written";
        }
        if (QxTest::ReadBytes(written) != QxTest::ReadBytes(mVolume + "/" + kPadInfo)) {
            return "the model is not the card's";
        }
        return std::string();
    }

    // The program's kept backups hold what their names tell, byte for
    // byte: ".qx-old-NAME-..." the card's own NAME as it was before the
    // operation (or before the one it cut off, for an operation run on a
    // card another left), ".qx-new-NAME-..." the new NAME (a name that tells no item
    // of its folder must hold one of them). Once the card has been
    // selected, every ".qx-" item left is such a backup.
    std::vector<std::string> BackupProblems(bool selected) const
    {
        std::vector<std::string> problems;
        // (A card with no sample folder cannot be selected.)
        selected = selected && std::filesystem::exists(mVolume + "/" + kSmpl);
        CTree const now = QxDomainTest::SnapshotTree(mVolume);
        for (std::string const& folder : {kCardFolder, kSmpl}) {
            for (std::string const& name : QxDomainTest::ListFolder(mVolume + "/" + folder)) {
                std::string const item = folder + "/" + name;
                bool const old = HasPrefix(name, ".qx-old-");
                if (!old && !HasPrefix(name, ".qx-new-")) {
                    if (selected && HasPrefix(name, ".qx-")) {
                        problems.push_back(item + " is left under a name that tells no item of the card");
                    }
                    continue;
                }
                CTree const& card = old ? mBefore : mAfter;
                std::vector<std::string> candidates = ItemsIn(card, folder);
                std::vector<std::string> named;
                for (std::string const& candidate : candidates) {
                    if (HasPrefix(name.substr(8), candidate + "-")) {
                        named.push_back(candidate);
                    }
                }
                if (!named.empty()) {
                    candidates = named;
                } else if (selected) {
                    problems.push_back(item + " is left under a name that tells no item of the card");
                }
                bool held = false;
                for (std::string const& candidate : candidates) {
                    held = held || Content(now, item) == Content(card, folder + "/" + candidate) ||
                           (old && Content(now, item) == Content(mStart, folder + "/" + candidate));
                }
                if (!held) {
                    problems.push_back(item + " does not hold " + (old ? "the card's own " : "the new ") +
                                       (named.empty() ? "item of its folder" : named.front()));
                }
            }
        }
        return problems;
    }

    // What a card a run has left shows: its backups, then (selected again)
    // the card and its backups once more, and the README followed on it;
    // the problems go to problems, the README's rows met to rows.
    void CheckLeftCard(std::vector<std::string>& problems, std::map<std::string, std::int64_t>& rows)
    {
        for (std::string const& problem : BackupProblems(false)) {
            problems.push_back(problem);
        }
        for (std::string const& problem : Reselect()) {
            problems.push_back("selected again: " + problem);
        }
        for (std::string const& problem : BackupProblems(true)) {
            problems.push_back("selected again: " + problem);
        }
        for (std::string const& problem : FollowReadme(rows)) {
            problems.push_back("following the README: " + problem);
        }
    }

    // Follows the README's words for a card whose operation was cut off,
    // on a copy of the card as it is now (selected since), every way they
    // offer: each must give the card as it was or the new card as the words
    // say, with no ".qx-" item left. The README's rows met are counted.
    std::vector<std::string> FollowReadme(std::map<std::string, std::int64_t>& rows)
    {
        std::vector<std::string> problems;
        std::string const copy = sFiles->Path() + "/readme";
        auto fresh = [&]() {
            std::filesystem::remove_all(copy);
            std::filesystem::copy(mVolume, copy,
                                  std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
        };
        auto hidden = [&](std::string const& folder, std::string const& prefix) {
            std::vector<std::string> names;
            for (std::string const& name : QxDomainTest::ListFolder(copy + "/" + folder)) {
                if (HasPrefix(name, prefix)) {
                    names.push_back(name);
                }
            }
            return names;
        };
        auto move = [&](std::string const& from, std::string const& to) {
            std::error_code error;
            std::filesystem::rename(copy + "/" + from, copy + "/" + to, error);
            if (error) {
                problems.push_back("renaming " + from + " to " + to + ": " + error.message());
            }
        };
        auto remove = [&](std::string const& item) { std::filesystem::remove_all(copy + "/" + item); };
        auto visible = [](CTree const& tree) {
            CTree shown;
            for (auto const& item : tree) {
                if (!IsTemporaryName(item.first)) {
                    shown.insert(item);
                }
            }
            return shown;
        };
        enum EGives { eGivesOld = 1, eGivesNew = 2, eGivesEither = 3 };
        auto gave = [&](std::string const& way, int expected) {
            // "Then choose the card again."
            QX::CModel model(QX::eTargetQx310mk);
            QX::CControllerQx310mk controller(&model, nullptr, nullptr);
            if (!controller.SelectCurrentVolume(copy, 0, false)) {
                problems.push_back(way + " gives a card that does not select");
            }
            CTree const now = QxDomainTest::SnapshotTree(copy);
            bool const old = visible(now) == visible(mBefore);
            bool const made = visible(now) == visible(mAfter);
            if (!((old && (expected & eGivesOld)) || (made && (expected & eGivesNew)))) {
                problems.push_back(way + " gives " +
                                   (old ? "the card as it was" : made ? "the new card" : "neither the old card nor the new one"));
            }
            for (auto const& item : now) {
                if (item.first.find("/.qx-") != std::string::npos) {
                    problems.push_back(way + " leaves " + item.first);
                    break;
                }
            }
        };
        auto count = [&](std::string const& row) { ++rows[row]; };
        fresh();

        if (mOperation.mKind == eConversion) {
            std::vector<std::string> const oldSamples = hidden(kCardFolder, ".qx-old-SMPL-");
            bool const hasSamples = std::filesystem::exists(copy + "/" + kSmpl);
            if (!hasSamples || !oldSamples.empty()) {
                count(hasSamples ? "conversion: a .qx-old-SMPL folder" : "conversion: no SMPL folder");
                if (oldSamples.size() != 1) {
                    problems.push_back(std::to_string(oldSamples.size()) + " .qx-old-SMPL folders");
                    return problems;
                }
                // Putting the card back as it was.
                if (hasSamples) {
                    move(kSmpl, kCardFolder + "/.qx-new-SMPL");
                }
                move(kCardFolder + "/" + oldSamples.front(), kSmpl);
                std::vector<std::string> const oldPatterns = hidden(kCardFolder, ".qx-old-PTN-");
                if (oldPatterns.size() > 1) {
                    problems.push_back(std::to_string(oldPatterns.size()) + " .qx-old-PTN folders");
                } else if (oldPatterns.size() == 1) {
                    if (std::filesystem::exists(copy + "/" + kPtn)) {
                        move(kPtn, kCardFolder + "/.qx-new-PTN");
                    }
                    move(kCardFolder + "/" + oldPatterns.front(), kPtn);
                }
                for (std::string const& name : hidden(kCardFolder, ".qx-new-")) {
                    remove(kCardFolder + "/" + name);
                }
                gave("putting the card back as it was", eGivesOld);
                return problems;
            }
            // The card is whole as it stands; one left with no pad lit (a
            // card short of room) is converted again.
            boost::shared_ptr<QX::CModel> const model = QX::CModelPersister(QX::eTargetQx310mk).Load(copy);
            bool lit = false;
            for (std::int32_t bank = 0; model && bank < 10; ++bank) {
                for (std::int32_t pad = 0; pad < 12; ++pad) {
                    lit = lit || model->IsSampleAssigned(bank, pad);
                }
            }
            std::vector<std::string> left = hidden(kCardFolder, ".qx-old-");
            for (std::string const& name : hidden(kCardFolder, ".qx-new-")) {
                left.push_back(name);
            }
            if (!lit) {
                count("conversion: no pad lit");
                QxDomainTest::CCapturedErrors const errors;
                if (RunOn(copy, FileFault::eModeOff, 0) != 1) {
                    problems.push_back("converting again failed" +
                                       (errors.Texts().empty() ? std::string() : ": " + errors.Texts().front()));
                }
            } else if (!left.empty()) {
                count(hidden(kCardFolder, ".qx-old-PTN-").empty() ? "conversion: .qx-new folders only"
                                                                  : "conversion: a .qx-old-PTN folder");
            }
            for (std::string const& name : left) {
                remove(kCardFolder + "/" + name);
            }
            gave("deleting the folders left", lit ? eGivesEither : eGivesNew);
            return problems;
        }
        if (mOperation.mKind == eSelect) {
            return problems;
        }

        // An import cut off before it was done: its copy of the card's
        // pad-information file, and the pad's old files of the same number.
        std::string const record = ".qx-old-PAD_INFO.BIN-";
        std::vector<std::string> const records = hidden(kSmpl, record);
        // The pad's hidden old files, which must all tell the pad imported onto.
        std::string const pad = std::string(1, static_cast<char>('A' + mOperation.mBank)) +
                                GT::FormatString("%07d", static_cast<int>(mOperation.mPad + 1)) + ".";
        std::vector<std::string> backups;
        for (std::string const& name : hidden(kSmpl, ".qx-old-")) {
            if (!HasPrefix(name, record)) {
                backups.push_back(name);
                if (!HasPrefix(name.substr(8), pad)) {
                    problems.push_back(name + " tells another pad than " + pad);
                }
            }
        }
        // No step may take away the last copy of a file of the card as it
        // was, which only the user's own deletion of its backup ends.
        auto keepsOwnFiles = [&](std::string const& step) {
            std::set<std::string> held;
            for (auto const& item : QxDomainTest::SnapshotTree(copy)) {
                held.insert(item.second);
            }
            for (auto const& item : Below(mBefore, kSmpl)) {
                if (item.first.back() != '/' && !IsTemporaryName(item.first) && held.count(item.second) == 0) {
                    problems.push_back(step + " removes the only copy of the card's own " + item.first);
                }
            }
        };
        auto importAgain = [&]() {
            if (RunOn(copy, FileFault::eModeOff, 0) != 1) {
                problems.push_back("importing again failed");
            }
            keepsOwnFiles("importing onto the pad again");
        };
        if (records.size() > 1) {
            // Cut off more than once: nothing tells which copy is older, so
            // the import is finished, the only way the README offers.
            count("import: more than one .qx-old-PAD_INFO.BIN file");
            if (!backups.empty()) {
                importAgain();
            }
            for (std::string const& name : hidden(kSmpl, ".qx-old-")) {
                remove(kSmpl + "/" + name);
            }
            gave(backups.empty() ? "deleting the pad-information backups" : "importing onto the pad again",
                 backups.empty() ? eGivesOld : eGivesNew);
            return problems;
        }
        if (records.size() == 1) {
            std::string const number = records.front().substr(record.size());
            // The files of its number; the others are those of an import
            // made since (its own record's copy gone), which the README's
            // next row deletes.
            std::vector<std::string> files;
            std::vector<std::string> others;
            for (std::string const& name : backups) {
                bool const alike = name.size() > 9 + number.size() &&
                                   name.compare(name.size() - number.size() - 1, std::string::npos, "-" + number) == 0;
                (alike ? files : others).push_back(name);
            }
            count(files.empty() ? "import: a .qx-old-PAD_INFO.BIN file alone"
                                : "import: a .qx-old-PAD_INFO.BIN file with the pad's old files");
            auto deleteOthers = [&]() {
                for (std::string const& name : others) {
                    remove(kSmpl + "/" + name);
                }
                keepsOwnFiles("deleting the hidden files that end otherwise");
            };
            // Undoing it: every file of that number back under the name it
            // tells, and the pad's files of another kind that have none
            // deleted; the others deleted before or after. (A copy alone
            // tells an import that changed nothing; put back, it would undo
            // what an import made since changed.)
            for (bool const othersFirst : {false, true}) {
                if (files.empty() || (othersFirst && others.empty())) {
                    break;
                }
                fresh();
                if (othersFirst) {
                    deleteOthers();
                }
                move(kSmpl + "/" + records.front(), kPadInfo);
                keepsOwnFiles("putting the pad-information file back");
                std::set<std::string> restored;
                for (std::string const& file : files) {
                    std::string const original = file.substr(8, file.size() - 8 - number.size() - 1);
                    move(kSmpl + "/" + file, kSmpl + "/" + original);
                    keepsOwnFiles("putting " + original + " back");
                    restored.insert(original);
                }
                for (std::string const& original : restored) {
                    for (std::string const& name : QxDomainTest::ListFolder(copy + "/" + kSmpl)) {
                        if (restored.count(name) == 0 && name.compare(0, original.rfind('.') + 1, original, 0, original.rfind('.') + 1) == 0) {
                            remove(kSmpl + "/" + name);
                        }
                    }
                }
                keepsOwnFiles("deleting the import's new sample");
                if (!othersFirst) {
                    deleteOthers();
                }
                gave(std::string("putting the card back as it was") +
                         (others.empty() ? "" : othersFirst ? " after deleting the others" : " before deleting the others"),
                     eGivesOld);
            }
            // Finishing it: the import again onto the pad the files' names
            // tell, then the hidden files deleted.
            fresh();
            if (!files.empty()) {
                importAgain();
            }
            remove(kSmpl + "/" + records.front());
            for (std::string const& file : backups) {
                remove(kSmpl + "/" + file);
            }
            gave(files.empty() ? "deleting the lone pad-information backup" : "importing onto the pad again",
                 !files.empty() || !others.empty() ? eGivesNew
                 // (Run on a card a crash left, an import made since may
                 // have gone through.)
                 : mStart.empty() ? eGivesOld : eGivesEither);
            return problems;
        }
        // A pad's old files without the record of their number: an import
        // that was done.
        bool done = false;
        for (std::string const& name : hidden(kSmpl, ".qx-old-")) {
            remove(kSmpl + "/" + name);
            done = true;
        }
        if (done) {
            count("import: .qx-old files without a pad-information backup");
        }
        // A pad file named by no pad.
        boost::shared_ptr<QX::CModel> const model = QX::CModelPersister(QX::eTargetQx310mk).Load(copy);
        std::set<std::string> named;
        for (std::int32_t bank = 0; model && bank < 10; ++bank) {
            for (std::int32_t pad = 0; pad < 12; ++pad) {
                if (model->IsSampleAssigned(bank, pad)) {
                    named.insert(model->GetSampleFilePathNameL(bank, pad).substr(copy.size() + 1));
                    named.insert(model->GetSampleFilePathNameR(bank, pad).substr(copy.size() + 1));
                }
            }
        }
        bool unnamed = false;
        for (std::string const& name : QxDomainTest::ListFolder(copy + "/" + kSmpl)) {
            std::string const file = kSmpl + "/" + name;
            if (name[0] != '.' && file != kPadInfo && named.count(file) == 0) {
                remove(file);
                unnamed = true;
            }
        }
        if (unnamed) {
            count("a pad file named by no pad");
        }
        gave("deleting what is left", done ? eGivesNew : eGivesEither);
        return problems;
    }

    // The operations chosen of those counted: every one on the card but its
    // data reads and writes, and of every other kind on every operand the
    // first and then one in kStride (counted in seen).
    std::vector<std::int64_t> Choose(std::vector<FileFault::CRecord> const& records,
                                     std::map<std::string, std::int64_t>& seen) const
    {
        std::vector<std::int64_t> chosen;
        for (std::size_t i = 0; i < records.size(); ++i) {
            FileFault::CRecord const& record = records[i];
            std::string const operand = Operand(record);
            std::int64_t const times = seen[std::string(FileFault::ToName(record.mOperation)) + " " + operand]++;
            bool const data =
                record.mOperation == FileFault::eOperationRead || record.mOperation == FileFault::eOperationWrite;
            if ((operand == "card" && !data) || times % kStride == 0) {
                chosen.push_back(static_cast<std::int64_t>(i) + 1);
            }
        }
        return chosen;
    }

    // A card's items with the numbers that end hidden names left out, so
    // that two runs that left the same card count once.
    static std::string StateKey(CTree const& tree)
    {
        static std::regex const number("-[0-9]+-[0-9]+-[0-9a-f]{6}\\.tmp");
        std::string key;
        for (auto const& item : tree) {
            key += std::regex_replace(item.first, number, "-N") + "\n" + item.second + "\n";
        }
        return key;
    }

    static void CopyCard(std::string const& from, std::string const& to)
    {
        std::filesystem::remove_all(to);
        std::filesystem::copy(from, to,
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
    }

    typedef std::function<void(std::string const&, std::vector<std::string> const&)> FReport;

    // A card pulled a second time while its user follows the README: the
    // operation ended by a crash at each chosen operation (firstCuts) and
    // the card selected; from every distinct card left with a copy of the
    // pad-information file, the README's way to finish the import (the
    // import again) is ended by a crash at each of its own chosen
    // operations in turn, the card selected once more, and the README
    // followed every way it offers. This part runs its share of the second
    // crashes; the number of them is answered.
    std::int64_t CutTwice(std::vector<std::int64_t> const& firstCuts, std::map<std::string, std::int64_t>& rows,
                          FReport const& report)
    {
        std::vector<std::string> starts;
        std::vector<std::int64_t> startedAt;
        std::set<std::string> keys;
        for (std::int64_t const n : firstCuts) {
            FreshCard();
            ClearFolder(mTemporary);
            if (RunExiting(n) != FileFault::kExitStatus) {
                report("first crash at operation " + std::to_string(n), {"the child did not end there"});
                continue;
            }
            {
                QX::CModel model(QX::eTargetQx310mk);
                QX::CControllerQx310mk controller(&model, nullptr, nullptr);
                controller.SelectCurrentVolume(mVolume, 0, false);
            }
            bool kept = false;
            for (std::string const& name : QxDomainTest::ListFolder(mVolume + "/" + kSmpl)) {
                kept = kept || HasPrefix(name, ".qx-old-PAD_INFO.BIN-");
            }
            if (kept && keys.insert(StateKey(QxDomainTest::SnapshotTree(mVolume))).second) {
                starts.push_back(sFiles->Path() + "/start-" + std::to_string(starts.size()));
                startedAt.push_back(n);
                CopyCard(mVolume, starts.back());
            }
        }
        EXPECT_FALSE(starts.empty()) << "no crash left a copy of the pad-information file";
        mStarts = static_cast<std::int64_t>(starts.size());
        auto restore = [&](std::string const& start) {
            CopyCard(start, mVolume);
            ClearFolder(mTemporary);
        };
        std::int64_t dealt = 0;
        std::int64_t runs = 0;
        for (std::size_t s = 0; s < starts.size(); ++s) {
            std::string const begun = "the card a crash at operation " + std::to_string(startedAt[s]) + " left";
            restore(starts[s]);
            mStart = QxDomainTest::SnapshotTree(mVolume);
            if (Run(FileFault::eModeCount, 0) != 1) {
                report(begun, {"importing again failed"});
                continue;
            }
            std::vector<FileFault::CRecord> const records = FileFault::Records();
            std::map<std::string, std::int64_t> seen;
            for (std::int64_t const n : Choose(records, seen)) {
                if (dealt++ % mOperation.mParts != mPart) {
                    continue;
                }
                ++runs;
                restore(starts[s]);
                std::vector<std::string> problems;
                int const exit = RunExiting(n);
                if (exit != FileFault::kExitStatus) {
                    problems.push_back("the child ended with " + std::to_string(exit));
                }
                CheckLeftCard(problems, rows);
                report("crashing the import again at operation " + std::to_string(n) + " (" +
                           Describe(records[static_cast<std::size_t>(n - 1)]) + ") on " + begun,
                       problems);
            }
        }
        mStart.clear();
        return runs;
    }

    // Runs the operation on the fresh card (or the card at volume) with a
    // controller of its own; the mode is armed just around the operation. 0
    // failed, 1 done. The controller's model afterwards goes to after when
    // given.
    std::int32_t Run(FileFault::EMode mode, std::int64_t chosen, QX::CModel* after = nullptr)
    {
        return RunOn(mVolume, mode, chosen, after);
    }

    std::int32_t RunOn(std::string const& volume, FileFault::EMode mode, std::int64_t chosen, QX::CModel* after = nullptr)
    {
        QX::CModel model(QX::eTargetQx310mk);
        struct CKeep {
            QX::CModel& mModel;
            QX::CModel* mAfter;
            ~CKeep()
            {
                if (mAfter != nullptr) {
                    *mAfter = mModel;
                }
            }
        } const keep{model, after};
        QX::CControllerQx310mk controller(&model, nullptr, nullptr);
        // One retry: a single failing copy is absorbed, as the production
        // count of attempts would absorb it.
        controller.SetKludgeCopy(QX::AController::FCopyFile(&GT::CopyFileX), 2, 0);
        // Selecting is the operation itself in its own row.
        if (mOperation.mKind != eSelect
            && (!controller.SelectCurrentVolume(volume, 0, false) || !controller.SelectCurrentBank(mOperation.mBank)
                || !controller.SelectCurrentPad(mOperation.mPad))) {
            return -1;
        }
        QX::FVolumeFreeSpaceSource const previous = QX::SetVolumeFreeSpaceSource(FreeSpace(volume));
        struct CRestore {
            QX::FVolumeFreeSpaceSource mSource;
            ~CRestore() { QX::SetVolumeFreeSpaceSource(mSource); }
        } const restore{previous};
        if (mOperation.mKind == eSelect) {
            FileFault::CArmed const armed(mode, chosen);
            return controller.SelectCurrentVolume(volume, 0, false) ? 1 : 0;
        }
        FileFault::CArmed const armed(mode, chosen);
        switch (mOperation.mKind) {
        case eImport:
            return controller.Import(sFiles->Path() + "/tone." + mOperation.mSource);
        case eDelete:
            return controller.Delete(mOperation.mPad) ? 1 : 0;
        case eConversion:
            return controller.ImportQx310CardImage(sFiles->Path() + "/qx310");
        case eSelect:
            break;
        }
        return -1;
    }

    // Runs the operation in a child that ends at operation N; the child's
    // exit status (-1 when it did not exit normally).
    int RunExiting(std::int64_t chosen)
    {
        std::cout.flush();
        pid_t const child = fork();
        if (child == 0) {
            Run(FileFault::eModeExit, chosen);
            // Operation N was never reached.
            std::_Exit(0);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
            return -1;
        }
        return WEXITSTATUS(status);
    }

    // The problems of the card as it is now; a described pad whose file is
    // not the one written for its record goes to paired instead (the crash
    // window the caller checks).
    // With partial, a pad-information file whose records are the new ones
    // or empty ones passes as new: the conversion goes on past a pad whose
    // import refused its file and leaves that pad empty. A conversion short
    // of room may leave a pad-information file in which no pad holds a
    // sample.
    std::vector<std::string> CheckCard(bool& old, bool& paired, bool partial = false)
    {
        std::vector<std::string> problems;
        paired = false;
        old = false;
        CTree const now = QxDomainTest::SnapshotTree(mVolume);
        // Cut off between the two moves of the sample folders' swap: no
        // sample folder, and every old file still on the card.
        if (now.count(kSmpl + "/") == 0) {
            for (std::string const& lost : LostOldFiles(now)) {
                problems.push_back("the card has no sample folder, and the old " + lost + " is gone");
            }
            return problems;
        }
        std::string const information = QxTest::ReadBytes(mVolume + "/" + kPadInfo);
        old = information == mBeforeInformation;
        bool const emptied = mOperation.mShortOfRoom && IsEmptyLayout(information);
        if (!old && information != mAfterInformation && !(partial && IsPartlyNew(information)) && !emptied) {
            problems.push_back("the pad-information file is neither the old nor the new one");
            return problems;
        }
        boost::shared_ptr<QX::CModel> const model = QX::CModelPersister(QX::eTargetQx310mk).Load(mVolume);
        if (!model) {
            problems.push_back("the pad-information file does not load");
            return problems;
        }
        CTree const& expected = old ? mBefore : mAfter;
        std::set<std::string> described;
        for (std::int32_t bank = 0; bank < 10; ++bank) {
            for (std::int32_t pad = 0; pad < 12; ++pad) {
                if (!model->IsSampleAssigned(bank, pad)) {
                    continue;
                }
                std::string const file = model->GetSampleFilePathNameL(bank, pad).substr(mVolume.size() + 1);
                described.insert(file);
                auto const present = now.find(file);
                auto const written = expected.find(file);
                if (written == expected.end()) {
                    problems.push_back(file + " is described but was never written");
                } else if (present == now.end() || present->second != written->second) {
                    paired = true;
                }
            }
        }
        for (auto const& item : now) {
            std::string const& path = item.first;
            if (described.count(path) != 0 || path == kPadInfo || IsTemporaryName(path)) {
                continue;
            }
            auto const before = mBefore.find(path);
            auto const after = mAfter.find(path);
            bool const known = (before != mBefore.end() && before->second == item.second)
                || (after != mAfter.end() && after->second == item.second);
            if (!known) {
                problems.push_back(path + " is neither an old nor a new item");
            }
        }
        // Outside the sample folder: the pattern folder old or new as a
        // whole (only the conversion changes it), nothing else changed.
        CTree const patterns = Below(now, kPtn);
        bool const oldPatterns = patterns == Below(mBefore, kPtn);
        bool const newPatterns = patterns == Below(mAfter, kPtn);
        // (Cut off between the two moves of the pattern folders' swap, the
        // card has none: see below.)
        if (!oldPatterns && !newPatterns && now.count(kPtn + "/") != 0) {
            problems.push_back("the pattern folder is neither the old nor the new one");
        }
        // One card as a whole, old or new (short of room, the empty layout
        // once the old samples began to go): the samples and their
        // pad-information file never with the other card's patterns, unless
        // every file of the old card is still on it.
        bool const whole = (old && oldPatterns) || (information == mAfterInformation && newPatterns) || emptied;
        if (!whole) {
            std::vector<std::string> const lost = LostOldFiles(now);
            for (std::size_t i = 0; i < lost.size() && i < 3; ++i) {
                problems.push_back("the card mixes the old and the new card, and the old " + lost[i] + " is gone");
            }
        }
        for (auto const& item : mBefore) {
            if (!IsBelow(item.first, kSmpl) && !IsBelow(item.first, kPtn) && !IsInRemovableLeftover(item.first) &&
                now.count(item.first) == 0) {
                problems.push_back(item.first + " is gone");
            }
        }
        return problems;
    }

    // The files of the old card that are no longer on it: neither where
    // they were nor under a hidden name that selecting the card keeps (a
    // backup of the file, or of a folder that holds it).
    std::vector<std::string> LostOldFiles(CTree const& now) const
    {
        auto split = [](std::string const& path) {
            std::vector<std::string> parts;
            std::istringstream in(path);
            for (std::string part; std::getline(in, part, '/');) {
                parts.push_back(part);
            }
            return parts;
        };
        std::vector<std::string> lost;
        for (auto const& item : mBefore) {
            std::string const& path = item.first;
            if (path.back() == '/' || IsInRemovableLeftover(path)) {
                continue;
            }
            auto const there = now.find(path);
            bool kept = there != now.end() && there->second == item.second;
            std::vector<std::string> const parts = split(path);
            for (auto candidate = now.begin(); !kept && candidate != now.end(); ++candidate) {
                if (candidate->second != item.second) {
                    continue;
                }
                std::vector<std::string> const moved = split(candidate->first);
                if (moved.size() != parts.size() || IsInRemovableLeftover(candidate->first)) {
                    continue;
                }
                std::size_t renamed = 0;
                bool hidden = true;
                for (std::size_t i = 0; i < parts.size(); ++i) {
                    if (moved[i] != parts[i]) {
                        ++renamed;
                        hidden = moved[i][0] == '.';
                    }
                }
                kept = renamed == 1 && hidden;
            }
            if (!kept) {
                lost.push_back(path);
            }
        }
        return lost;
    }

    static bool IsEmptyRecord(std::string const& record)
    {
        // An empty record: all four positions at 512.
        return record.substr(0, 16) == std::string("\0\0\2\0\0\0\2\0\0\0\2\0\0\0\2\0", 16);
    }

    bool IsEmptyLayout(std::string const& information) const
    {
        if (information.size() != mAfterInformation.size()) {
            return false;
        }
        for (std::size_t i = 0; i < information.size(); i += 32) {
            if (!IsEmptyRecord(information.substr(i, 32))) {
                return false;
            }
        }
        return true;
    }

    // Every record the new one or an empty one.
    bool IsPartlyNew(std::string const& information) const
    {
        std::size_t const size = 32;
        if (information.size() != mAfterInformation.size()) {
            return false;
        }
        for (std::size_t i = 0; i < information.size(); i += size) {
            std::string const record = information.substr(i, size);
            if (record != mAfterInformation.substr(i, size) && !IsEmptyRecord(record)) {
                return false;
            }
        }
        return true;
    }

    // Which operand an operation acts on: the card, the old QX-310 card,
    // the private temporary folder or the source files.
    std::string Operand(FileFault::CRecord const& record) const
    {
        auto under = [&record](std::string const& folder) {
            return record.mPath.compare(0, folder.size() + 1, folder + "/") == 0 || record.mPath == folder;
        };
        if (under(mVolume)) {
            return "card";
        }
        if (under(sFiles->Path() + "/qx310")) {
            return "old card";
        }
        // The export writes its working file in the temporary folder
        // through the file's descriptor.
        if (under(mTemporary) || record.mPath.compare(0, 14, "/proc/self/fd/") == 0) {
            return "temporary";
        }
        if (under(sFiles->Path())) {
            return "source";
        }
        return "elsewhere";
    }

    static std::string Describe(FileFault::CRecord const& record)
    {
        return std::string(FileFault::ToName(record.mOperation)) + " " + record.mPath;
    }

    static std::unique_ptr<QxTest::CTempFolder> sFiles;
    static std::string sMemory;

    COperation mOperation;
    std::int32_t mPart = 0;
    std::string mVolume;
    std::string mTemporary;
    CTree mBefore;
    CTree mAfter;
    // The card a second run started from (one a crash left), while it runs,
    // and how many distinct ones the crashes left.
    CTree mStart;
    std::int64_t mStarts = 0;
    std::string mBeforeInformation;
    std::string mAfterInformation;
};

std::unique_ptr<QxTest::CTempFolder> CardSafetyTest::sFiles;
std::string CardSafetyTest::sMemory;

TEST_P(CardSafetyTest, EveryFailureAndEveryCrashLeavesTheCardConsistent)
{
    auto const started = std::chrono::steady_clock::now();
    FreshCard();
    mBefore = QxDomainTest::SnapshotTree(mVolume);
    mBeforeInformation = QxTest::ReadBytes(mVolume + "/" + kPadInfo);
    ASSERT_EQ(1, Run(FileFault::eModeCount, 0));
    std::vector<FileFault::CRecord> const records = FileFault::Records();
    mAfter = QxDomainTest::SnapshotTree(mVolume);
    mAfterInformation = QxTest::ReadBytes(mVolume + "/" + kPadInfo);
    ASSERT_NE(mBefore, mAfter);
    ASSERT_EQ(std::vector<std::string>(), QxDomainTest::ListFolder(mTemporary));
    std::int64_t const count = static_cast<std::int64_t>(records.size());
    ASSERT_GT(count, 0);

    // The window in which a crash may pair a pad's old record with its new
    // sample: after the first rename in the sample folder, up to and
    // including the rename that puts the new pad-information file (or the
    // new sample folder) in place.
    std::string const smpl = mVolume + "/" + kSmpl;
    std::int64_t firstRename = 0;
    std::int64_t switchRename = 0;
    for (std::int64_t n = 1; n <= count; ++n) {
        FileFault::CRecord const& record = records[static_cast<std::size_t>(n - 1)];
        if (record.mOperation != FileFault::eOperationRename) {
            continue;
        }
        // Renames between hidden names (a staged copy) change nothing a
        // reader of the card sees.
        bool const visible = !IsTemporaryName(record.mPath) || !IsTemporaryName(record.mFrom);
        if (firstRename == 0 && visible && record.mPath.compare(0, smpl.size() + 1, smpl + "/") == 0) {
            firstRename = n;
        }
        if (record.mPath == mVolume + "/" + kPadInfo || record.mPath == smpl) {
            switchRename = n;
        }
    }
    if (mOperation.mKind != eSelect) {
        ASSERT_GT(switchRename, 0);
    }

    std::set<std::int64_t> paired;
    // The README's rows the runs left the card in, and how often.
    std::map<std::string, std::int64_t> rows;
    std::map<std::string, std::int64_t> failedRows;
    std::size_t reported = 0;
    auto report = [&](std::string const& run, std::vector<std::string> const& problems) {
        for (std::string const& problem : problems) {
            if (++reported <= 20) {
                ADD_FAILURE() << run << ": " << problem;
            }
        }
    };
    // The operations chosen, and every kind of operation on every operand;
    // this part runs every mParts-th of them.
    std::map<std::string, std::int64_t> seen;
    std::vector<std::int64_t> const all = Choose(records, seen);
    std::vector<std::int64_t> chosen;
    for (std::size_t i = static_cast<std::size_t>(mPart); i < all.size(); i += static_cast<std::size_t>(mOperation.mParts)) {
        chosen.push_back(all[i]);
    }
    ASSERT_FALSE(chosen.empty());
    // Cut off twice: every crash of the operation begins a card that the
    // second runs start from, and this part runs its share of those.
    std::int64_t runs = 2 * static_cast<std::int64_t>(chosen.size());
    if (mOperation.mCutTwice) {
        runs = CutTwice(all, rows, report);
        chosen.clear();
    }

    for (std::int64_t const n : chosen) {
        FileFault::CRecord const& record = records[static_cast<std::size_t>(n - 1)];
        std::string const label = "operation " + std::to_string(n) + " (" + Describe(record) + ")";

        // Failing there.
        FreshCard();
        ClearFolder(mTemporary);
        std::int32_t status = 0;
        bool refused = false;
        QX::CModel after(QX::eTargetQx310mk);
        {
            QxDomainTest::CCapturedErrors const errors;
            status = Run(FileFault::eModeFail, n, &after);
            std::string const unsupported = QX::CDomain::sTextCodeTable.ToText(QX::eCodeUnsupportedQx310mkWave);
            refused = std::find(errors.Texts().begin(), errors.Texts().end(), unsupported) != errors.Texts().end();
        }
        std::vector<std::string> problems;
        if (!FileFault::HasInjected()) {
            problems.push_back("the failure was never injected");
        }
        // Every file the old card holds can be read and imported: a refusal
        // could only come from a read error taken for a refused file.
        if (refused) {
            problems.push_back("a failure reported as a refused file");
        }
        bool old = false;
        bool pairedNow = false;
        std::vector<std::string> const card = CheckCard(old, pairedNow);
        problems.insert(problems.end(), card.begin(), card.end());
        if (pairedNow) {
            problems.push_back("a described pad lacks the file written for its record");
        }
        if (status != 0 && status != 1) {
            problems.push_back("status " + std::to_string(status));
        }
        // Done only with the new card; failed only with the old one (or,
        // short of room, the empty layout).
        std::string const information = QxTest::ReadBytes(mVolume + "/" + kPadInfo);
        if (mOperation.mKind != eSelect) {
            if (status == 1 && information != mAfterInformation) {
                problems.push_back("success reported without the new pad-information file");
            }
            if (status == 0 && !old && !(mOperation.mShortOfRoom && IsEmptyLayout(information))) {
                problems.push_back("failure reported with the card changed");
            }
        }
        // The answer's model is the card's.
        std::string const mismatch = ModelMismatch(after);
        if (!mismatch.empty() && !(mOperation.mKind == eSelect && status == 0)) {
            problems.push_back(mismatch);
        }
        std::vector<std::string> const left = QxDomainTest::ListFolder(mTemporary);
        bool const cleanupFailed = (record.mOperation == FileFault::eOperationRemove ||
                                    record.mOperation == FileFault::eOperationList ||
                                    record.mOperation == FileFault::eOperationStatus) &&
                                   record.mPath.compare(0, mTemporary.size() + 1, mTemporary + "/") == 0;
        if (!left.empty() && !cleanupFailed) {
            problems.push_back("the temporary folder holds " + left.front());
        }
        // Selected again, the card is as it was left, without leftovers, and
        // the README's words give the card as it was or the new one.
        CheckLeftCard(problems, failedRows);
        report("failing " + label, problems);

        // Ending the process there.
        FreshCard();
        ClearFolder(mTemporary);
        int const exit = RunExiting(n);
        problems.clear();
        if (exit != FileFault::kExitStatus) {
            problems.push_back("the child ended with " + std::to_string(exit));
        }
        std::vector<std::string> const crashed = CheckCard(old, pairedNow);
        problems.insert(problems.end(), crashed.begin(), crashed.end());
        if (pairedNow) {
            paired.insert(n);
            if (!(old && n > firstRename && n <= switchRename)) {
                problems.push_back("a described pad lacks its file outside the rename window");
            }
        }
        // The window, once more, after the card is selected again.
        CheckLeftCard(problems, rows);
        report("crashing at " + label, problems);
    }
    ClearFolder(mTemporary);

    // What the runs covered, for the record: each kind on each operand.
    std::ostringstream summary;
    summary << mOperation.mName << " part " << mPart + 1 << " of " << mOperation.mParts << ": " << count
            << " operations (";
    for (auto const& kind : seen) {
        summary << kind.first << " " << kind.second << (kind.first == seen.rbegin()->first ? "" : ", ");
    }
    summary << "), " << runs << " runs";
    if (mOperation.mCutTwice) {
        summary << " (the import again crashed, on " << mStarts << " cards a first crash left)";
    }
    summary << " in "
            << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count()
            << " ms; crash window";
    if (firstRename > 0 && firstRename < switchRename) {
        for (std::int64_t n = firstRename; n <= switchRename; ++n) {
            summary << (n == firstRename ? " " : ", ") << Describe(records[static_cast<std::size_t>(n - 1)]).substr(0, 6);
        }
    } else {
        summary << " none";
    }
    summary << "; crashes pairing an old record with another file:";
    for (std::int64_t n : paired) {
        summary << " " << n;
    }
    for (auto const& runs : {std::make_pair("crashes", &rows), std::make_pair("failures", &failedRows)}) {
        summary << "; README rows after " << runs.first << ":";
        for (auto const& row : *runs.second) {
            summary << " [" << row.first << "] " << row.second;
        }
    }
    std::cout << summary.str() << std::endl;
    // Every state the runs left is told by a row of the README.
    std::string const readme = QxTest::ReadBytes(std::string(QX_SOURCE_DIR) + "/README.md");
    for (auto const* met : {&rows, &failedRows}) {
        for (auto const& row : *met) {
            auto const told = kReadmeRows.find(row.first);
            EXPECT_TRUE(told != kReadmeRows.end() && readme.find(told->second) != std::string::npos)
                << "the README tells no row for the state \"" << row.first << "\"";
        }
    }
    // Short of room, the card describes no pad from the first rename (the
    // empty pad-information file) to the last: no crash pairs anything.
    EXPECT_TRUE(!mOperation.mShortOfRoom || paired.empty());
    // Otherwise nothing but renames (the syncs that make them durable, and
    // the status queries that find what a rename sets aside) lies in the
    // window.
    for (std::int64_t n = firstRename; !mOperation.mShortOfRoom && firstRename > 0 && n <= switchRename; ++n) {
        FileFault::EOperation const kind = records[static_cast<std::size_t>(n - 1)].mOperation;
        EXPECT_TRUE(kind == FileFault::eOperationRename || kind == FileFault::eOperationSync
                    || kind == FileFault::eOperationStatus)
            << "operation " << n << " in the window: " << Describe(records[static_cast<std::size_t>(n - 1)]);
    }
    RecordProperty("summary", summary.str());
}

INSTANTIATE_TEST_SUITE_P(Operations, CardSafetyTest, testing::ValuesIn(AllParts()), PartName);

} // namespace
