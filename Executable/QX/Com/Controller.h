#pragma once

// The controller of the card that is open: it selects the card volume, the
// bank and the pad, deletes a pad's sample, lays out an empty card, peeks at
// a WAV or AIFF file's header, and tells the window what to redraw. What
// depends on the model (which files can be imported, their size, import and
// export) is left to the concrete controllers. Failures the user must see are
// reported through QX::CDomain::HandleError; operations never throw.
//
// Card files are changed so that the pad-information file never describes a
// sample that is not on the card: new files are prepared away from the card,
// renamed in beside the old ones (which are set aside under backup names), the
// pad-information file is replaced, and only then are the backups removed.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "GT/Com/Progress.h"
#include "QX/Com/Model.h"
#include "SL/Com/Model/SampleAttribute.h"
#include "SL/Com/Model/Wave.h"

namespace QX {

class CCardFileReplacer;
class CDomain;
class CPlayer;
class IView;

class AController {
public:
    // Removes every registered path that names a file on destruction, in
    // registration order; failures are ignored.
    class CTemporaryFileJanitor {
    public:
        CTemporaryFileJanitor();
        ~CTemporaryFileJanitor();
        CTemporaryFileJanitor(CTemporaryFileJanitor const&) = delete;
        CTemporaryFileJanitor& operator=(CTemporaryFileJanitor const&) = delete;

        void RegisterTemporaryFilePathName(std::string const& path);
        void RegisterTemporaryFilePathName(std::vector<std::string> const& paths);

    private:
        std::vector<std::string> mPaths;
    };

    // Starts the progress on construction and stops it on destruction.
    class CProgressUiJanitor {
    public:
        explicit CProgressUiJanitor(GT::IProgress& progress);
        ~CProgressUiJanitor();
        CProgressUiJanitor(CProgressUiJanitor const&) = delete;
        CProgressUiJanitor& operator=(CProgressUiJanitor const&) = delete;

    private:
        GT::IProgress& mProgress;
    };

    // Puts prepared files in place of a pad's card files, undoing it all
    // unless committed (QX/Linux/CardFileUtility.h).
    typedef QX::CCardFileReplacer CCardFileReplacer;

    // Marks a card operation (import, export, delete, conversion) as running
    // for as long as it lives; selecting a card clears its leftovers only
    // while none runs.
    class COperationGuard {
    public:
        COperationGuard();
        ~COperationGuard();
        COperationGuard(COperationGuard const&) = delete;
        COperationGuard& operator=(COperationGuard const&) = delete;

        static bool IsAnyRunning();
    };

    // The copy behind KludgeCopyFile: (source, destination, open permissions);
    // a failure leaves its reason in errno.
    typedef boost::function<bool(std::string const&, std::string const&, bool)> FCopyFile;

    typedef std::pair<boost::shared_ptr<SL::IWave>, SL::CWaveFileFormat> CPeekResult;

    static const char* const sTemporarySampleFileName;
    static const char* const sTemporarySampleInformationFileName;
    static const char* const sTemporaryWaveFileName;

    // The player and the domain may be null.
    AController(CModel* model, CPlayer* player, CDomain* domain);
    virtual ~AController();

    AController(AController const&) = delete;
    AController& operator=(AController const&) = delete;

    // The controller of the model's target; empty for a target no controller
    // serves here.
    static boost::shared_ptr<AController> Create(CModel* model, CPlayer* player, CDomain* domain);

    void Initialize(IView& view);

    virtual bool CanImport(SL::IWave const& wave) const = 0;
    virtual std::int64_t ComputeImportedWaveByteSize(SL::IWave const& wave,
                                                     SL::CWaveFileFormat const& format) const = 0;
    virtual std::int64_t ComputeExportedWaveByteSize(std::int32_t bank, std::int32_t pad,
                                                     SL::CWaveFileFormat const& format) const = 0;
    // 0 failed (reported), 1 done, 2 cancelled by the user (not reported).
    virtual std::int32_t Import(std::string const& path) = 0;
    virtual std::int32_t Export(std::string const& path, SL::CWaveFileFormat const& format) = 0;

    std::string const& GetCurrentVolumeName() const;
    std::int32_t GetCurrentBankId() const;
    std::int32_t GetCurrentPadId() const;
    bool IsCurrentVolumeValid() const;
    bool IsPadValid(std::int32_t pad) const;
    bool ClassInvariant() const { return true; }

    // Loads the volume's pad-information file; a bank outside the card's
    // banks selects bank 0. Without a card there, reports (when asked) that
    // the drive is not for the target and empties the model. While no card
    // operation runs, the leftovers of interrupted or failed operations that
    // are nobody's only copy are removed (the card's temporary sample file,
    // staged copies, discarded backups and folders).
    bool SelectCurrentVolume(std::string const& path, std::int32_t bank, bool report);
    // The model's own volume and bank again, reporting a failure.
    bool SelectCurrentVolume();
    bool SelectCurrentBank(std::int32_t bank);
    bool SelectCurrentPad(std::int32_t pad);
    // Lays out an empty card of the target on the volume.
    bool CreateCurrentVolume(std::string const& path);
    // Clears a pad of the current bank.
    bool Delete(std::int32_t pad);

    // Whether the WAV or AIFF file holds every whole frame its header
    // declares. The readers hand out the whole frames present, so a cut file
    // would otherwise be imported silently shortened; a partial last frame
    // inside the declared size is no shortfall. False also when the header
    // cannot be read.
    static bool HoldsDeclaredFrames(std::string const& path, SL::CWaveFileFormat const& format);

    // The header of a WAV (tried first) or AIFF file as a wave without
    // samples; (empty, INVALID) for anything else.
    static CPeekResult PeekWave(std::string const& path);
    // The same, telling a file that could not be read (an existing regular
    // file whose opening or reading failed) from one that is no wave: an
    // I/O error is never a refused file.
    static CPeekResult PeekWave(std::string const& path, bool& readFailed);

    // The copy, attempts and pause of KludgeCopyFile (GT::CopyFileX, 102
    // attempts, 200 ms apart unless changed); for tests that must not wait.
    void SetKludgeCopy(FCopyFile const& copy, std::int32_t attempts, std::int32_t delayMilliseconds);

    // The card model as it stands (read only; the pads read their records here).
    CModel const& GetModel() const { return *mModel; }

protected:
    CTargetDescriptor const& TargetDescriptor() const;
    CModel& Model() { return *mModel; }
    CModel const& Model() const { return *mModel; }
    CDomain* Domain() const { return mDomain; }
    void SetModel(CModel& model);
    void StopPlayer();
    // Copies over the destination, retrying after a pause until the attempts
    // are spent, but only while the copy fails with an error that may pass
    // (busy, interrupted, try again); any other failure answers at once.
    bool KludgeCopyFile(std::string const& source, std::string const& destination);
    // Copies each prepared file onto the card under its temporary card name
    // (registered with the janitor and appended to cardFiles), showing
    // "Copying i/n". 1 done, 2 cancelled, 0 failed (nothing reported).
    std::int32_t CopyOntoCard(std::vector<std::string> const& files, GT::IProgress& progress,
                              CTemporaryFileJanitor& janitor, std::vector<std::string>& cardFiles);
    // Writes the model's pad-information file at the path through a synced
    // sibling renamed over it: the path holds the old file or the new one.
    // False with the old file in place; the caller syncs the folder once
    // the new one is there (what it does next depends on that answer).
    static bool SaveModelAtomically(CModel const& model, std::string const& path);
    // The bytes a file of that size takes on the volume holding the path:
    // its size rounded up to the volume's block (unrounded when the block is
    // unknown).
    static std::int64_t ToAllocatedByteSize(std::int64_t size, std::int64_t blockSize);
    static std::int64_t GetBlockSize(std::string const& path);
    // The domain's progress window, or a sink that does nothing without one.
    virtual boost::shared_ptr<GT::IProgress> CreateProgressUi();

    // View notifications (skipped while no view is registered).
    void NotifyBankChanged();
    void NotifyPadChanged();

    // Notifies the bank (when asked), pad and command views on destruction.
    class CViewNotifier {
    public:
        CViewNotifier(AController& controller, bool bank) : mController(controller), mBank(bank) {}
        ~CViewNotifier() { mBank ? mController.NotifyBankChanged() : mController.NotifyPadChanged(); }
        CViewNotifier(CViewNotifier const&) = delete;
        CViewNotifier& operator=(CViewNotifier const&) = delete;

    private:
        AController& mController;
        bool mBank;
    };

private:
    // What card operations cut off or unable to finish their clean-up left
    // on the card and no copy depends on.
    static void RemoveLeftovers(CModel const& card);

    CModel* mModel;
    IView* mView;
    CPlayer* mPlayer;
    CDomain* mDomain;
    FCopyFile mCopyFile;
    std::int32_t mCopyAttempts;
    std::int32_t mCopyDelay;
};

} // namespace QX
