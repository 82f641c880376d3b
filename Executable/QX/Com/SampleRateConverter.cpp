/*
 * Converts a sample file for the card by handing SL's attribute converter the source, a temporary
 * name beside the destination and the progress sink. The converter's answer then decides what
 * reaches the destination. The destination is cleared before the run. The temporary is renamed
 * onto it only after a complete conversion, and the failing and cancelled paths remove any
 * temporary left behind.
 */
#include "QX/Com/SampleRateConverter.h"

#include "GT/Linux/FileSystem.h"
#include "QX/Com/FileSampleBufferFactory.h"
#include "QX/Linux/CardFileUtility.h"
#include "SL/Com/Convert/FileSampleAttributeConverter.h"
#include "UL/Com/Cursor.h"

namespace QX {

namespace {

// The converter works in blocks and margins of these many frames; 65 is the rate of every output.
const std::int32_t kBlockFrameCount = 0xE000;
const std::int32_t kMarginFrameCount = 0x1000;
const double kSampleRate = 44100.0;

} // namespace

char const* const CSampleRateConverter::sTemporarySuffix = ".___TEMPORARY___";

CSampleRateConverter::CSampleRateConverter(GT::IProgress& progress) : mProgress(progress) {}

CSampleRateConverter::CSampleRateConverter() : mProgress(GT::IProgress::NullProgress()) {}

bool CSampleRateConverter::Convert(std::string const& source, std::string const& destination,
                                   SL::CWaveFileFormat const& format)
{
    // No destination (no temporary folder to put it in): nothing is built on
    // an empty name.
    if (destination.empty()) {
        return false;
    }
    std::string const temporary = destination + sTemporarySuffix;
    // An old destination is opened and removed before the run, so a failed conversion leaves no
    // file under that name.
    if (GT::IsFileValid(destination)) {
        GT::AllowAccessAll(destination);
        GT::RemoveFile(destination);
    }
    SL::CFileSampleAttributeConverter converter(format, SL::CBitDepth(SL::CBitDepth::eInteger16), kSampleRate,
                                                SL::CFileSampleAttributeConverter::eAntialiasingFft, kBlockFrameCount,
                                                kMarginFrameCount, &mProgress);
    SL::CFileSampleAttributeConverter::EError const result = converter.Convert(
        source, temporary, boost::shared_ptr<SL::IFileSampleBufferFactory>(new CFileSampleBufferFactory()), false);

    // The wait cursor is shown from here until Convert returns, covering the renames and copies
    // below.
    UL::CWaitCursor const cursor;
    switch (result) {
    case SL::CFileSampleAttributeConverter::eConverted:
        // Checked again before the rename; if a file there cannot be removed, the temporary is
        // dropped and the call fails.
        if (GT::IsFileValid(destination) && !GT::RemoveFile(destination)) {
            GT::RemoveFile(temporary);
            return false;
        }
        if (!GT::Rename(temporary, destination)) {
            // Nobody else knows the temporary name: it must not stay behind.
            GT::RemoveFile(temporary);
            return false;
        }
        GT::AllowAccessAll(destination);
        return true;
    case SL::CFileSampleAttributeConverter::eUnchanged:
        // When the converter answers eUnchanged, the source itself is copied to the destination,
        // and the same sink shows that copy's progress.
        if (!CopyFileWithProgress(source, destination, mProgress)) {
            return false;
        }
        GT::AllowAccessAll(destination);
        return true;
    // A cancel counts as success: the answer is true unless a leftover temporary cannot be
    // removed.
    case SL::CFileSampleAttributeConverter::eCanceled:
        if (GT::IsFileValid(temporary)) {
            return GT::RemoveFile(temporary);
        }
        return true;
    case SL::CFileSampleAttributeConverter::eFailed:
        GT::RemoveFile(temporary);
        return false;
    }
    // Reached only for an answer outside the four cases above.
    return false;
}

} // namespace QX
