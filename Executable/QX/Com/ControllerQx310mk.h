#pragma once

// The controller of a QX-310MK card. Its import turns a WAV or AIFF file of
// any sample format, rate and length into a 16-bit 44.1 kHz file of the same
// file format with its samples at byte 512 under the pad's file name, and
// rewrites the card's pad-information file; the card and the model change
// only when every step has succeeded. It cannot export.

#include <cstdint>
#include <string>

#include "QX/Com/Code.h"
#include "QX/Com/Controller.h"

namespace QX {

class CCardConversion;

// The shortest sound that can be imported, in seconds at 44.1 kHz.
extern double const nMinimumQx310mkSampleDuration;

class CControllerQx310mk : public AController {
public:
    // Profile key of the folder last chosen for the QX-310 card conversion.
    static char const* const sProfilePathQx310DirectoryPathName;

    CControllerQx310mk(CModel* model, CPlayer* player, CDomain* domain);
    ~CControllerQx310mk() override;

    // One or two channels; everything else is converted.
    bool CanImport(SL::IWave const& wave) const override;
    // The frames once rescaled to 44.1 kHz x channels x 2 bytes, plus the
    // 512-byte header for WAV and AIFF.
    std::int64_t ComputeImportedWaveByteSize(SL::IWave const& wave, SL::CWaveFileFormat const& format) const override;
    // Always 0: nothing is exported from this card.
    std::int64_t ComputeExportedWaveByteSize(std::int32_t bank, std::int32_t pad,
                                             SL::CWaveFileFormat const& format) const override;
    // How a card operation ended, and for a failure the code it reported.
    class COutcome {
    public:
        // The values the operations answer.
        enum EResult { eFailed = 0, eDone = 1, eCancelled = 2 };

        static COutcome Done() { return COutcome(eDone, eCodeCount); }
        static COutcome Cancelled() { return COutcome(eCancelled, eCodeCount); }
        static COutcome Failed(ECode code) { return COutcome(eFailed, code); }

        EResult GetResult() const { return mResult; }
        bool IsDone() const { return mResult == eDone; }
        bool IsCancelled() const { return mResult == eCancelled; }
        bool IsFailed() const { return mResult == eFailed; }
        // The code a failure reported; only a failure has one.
        ECode GetFailureCode() const { return mCode; }

    private:
        COutcome(EResult result, ECode code) : mResult(result), mCode(code) {}

        EResult mResult;
        ECode mCode;
    };

    // Imports the file onto the current pad of the current bank.
    std::int32_t Import(std::string const& path) override;
    // The same, answering also what a failure reported: the card conversion
    // goes on past a file the import refuses, not past a failed machine.
    COutcome ImportReporting(std::string const& path);
    // Always 0 (failed), writing and reporting nothing.
    std::int32_t Export(std::string const& path, SL::CWaveFileFormat const& format) override;

    // Rewrites in place the header of a file that the domain's file-buffer
    // factory made (samples at byte 512) into the card's 512-byte header
    // carrying the pad's sample index. False, the file unchanged, when it is
    // neither WAV nor AIFF, cannot be read or lacks its format or data chunk;
    // a failed write may leave a partly rewritten header.
    static bool ConformQx310mkWaveFileConstraint(std::string const& path, std::int32_t sampleIndex);

    // Converts a QX-310 card into this card (defined with the card
    // conversion).
    std::int32_t ImportQx310CardImage(std::string const& folder);

    // Frames of the wave once rescaled to 44.1 kHz, held to 32 bits.
    static std::int32_t ToTargetFrameCount(SL::IWave const& wave);

private:
    friend class CCardConversion;

    // What the checks found out about the file to import.
    struct CImportSource;
    // The files and the new model of an import in progress.
    struct CImportWork;

    // The import's steps, in order; each answers Done to go on.
    COutcome CheckImport(std::string const& path, CImportSource& source) const;
    COutcome ConvertSource(CImportSource const& source, CImportWork& work);
    COutcome StageOnCard(CImportSource const& source, CImportWork& work);
    COutcome SwitchCard(CImportSource const& source, CImportWork& work);
};

} // namespace QX
