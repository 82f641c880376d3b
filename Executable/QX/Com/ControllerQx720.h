#pragma once

// The controller of the cards that keep a pad's sample as Vorc files, one per
// channel: the QX-310 and the QX-720. Its import codes a 16-bit 44.1 kHz WAV
// or AIFF file into the pad's files; its export decodes them, lo-fi
// included, into a 16-bit 44.1 kHz WAV or AIFF file.

#include <cstdint>
#include <string>

#include "QX/Com/Controller.h"

namespace QX {

// The shortest sound the import takes, in seconds.
double const nMinimumQx720SampleDuration = 0.07;
// The only rate imported and exported.
double const nSampleRate = 44100.0;

class CControllerQx720 : public AController {
public:
    CControllerQx720(CModel* model, CPlayer* player, CDomain* domain);

    // One or two channels of 16-bit samples at exactly 44.1 kHz.
    bool CanImport(SL::IWave const& wave) const override;
    // The bytes of the pad's Vorc files: 16 frames per block, coded at the
    // target's width.
    std::int64_t ComputeImportedWaveByteSize(SL::IWave const& wave, SL::CWaveFileFormat const& format) const override;
    // The bytes of the file an export of the pad writes (header included);
    // 0 for a pad without a sample.
    std::int64_t ComputeExportedWaveByteSize(std::int32_t bank, std::int32_t pad,
                                             SL::CWaveFileFormat const& format) const override;
    // 0 failed (reported), 1 imported, 2 cancelled.
    int Import(std::string const& path) override;
    // 0 failed (reported), 1 exported, 2 cancelled.
    int Export(std::string const& path, SL::CWaveFileFormat const& format) override;
};

} // namespace QX
