#pragma once

// The codes of the domain's texts: questions, progress words and the errors
// reported through QX::CDomain::HandleError.

#include <cstdint>

namespace QX {

enum ECode : std::int32_t {
    eCodeConfirmOverwrite = 0,
    eCodeConfirmDelete = 1,
    eCodeConfirmConvertCard = 2,
    eCodeImporting = 3,
    eCodeExporting = 4,
    eCodeConverting = 5,
    eCodeCopying = 6,
    eCodeFinalizing = 7,
    eCodeNotQx310Card = 8,
    eCodeNotQx720Card = 9,
    eCodeNotQx310mkCard = 10,
    eCodeUnsupportedQx720Wave = 11,
    eCodeUnsupportedQx310mkWave = 12,
    eCodePlaybackFailed = 13,
    eCodeImportFailed = 14,
    eCodeExportFailed = 15,
    eCodeDeleteFailed = 16,
    eCodeCardFull = 17,
    eCodeDiskFull = 18,
    eCodeCardConversionFailed = 19,
    eCodeCount = 20
};

} // namespace QX
