/*
 * Copies 16-bit samples between a file iterator and Vorc iterators, in either direction, through
 * one loop, CopySamples, which also drives the progress sink. Import opens the source through SL's
 * file factory and writes one Vorc file per channel. Export reads the pad's Vorc files, through
 * the lo-fi decorator when asked, into a new WAV or AIFF file that its finalizer completes. Both
 * treat a cancelled copy as an answer the caller must check on the sink.
 */
#include "QX/Com/VorcConverter.h"

#include <algorithm>
#include <cstdint>

#include <boost/shared_ptr.hpp>

#include "QX/Com/SampleIteratorLofiDecorator.h"
#include "QX/Com/VorcFileSampleIteratorFactory.h"
#include "SL/Com/File/FileSampleIterator.h"
#include "SL/Com/File/FileSampleIteratorFactory.h"

namespace QX {

namespace {

// The sink is asked for a cancellation once in this many samples.
std::int64_t const kCancelPollInterval = 1000000;

// Both ends of a copy are reached through these 16-bit typed interfaces; an iterator of another
// width fails the casts below.
typedef SL::ITypedInputSampleIterator<SL::CBitDepth::eInteger16> CTypedInput;
typedef SL::ITypedOutputSampleIterator<SL::CBitDepth::eInteger16> CTypedOutput;

// Copies sample by sample while both sides take more; false when the sink
// asked for a cancellation. The position moves in steps of 1 % of the range.
bool CopySamples(CTypedInput& input, CTypedOutput& output, std::int64_t range, GT::IProgress& progress)
{
    // The range is clipped to the 32-bit value the sink takes. For example, 1000 stereo frames
    // give a range of 2000 samples and a step of 20, so the position is set at samples 0, 20, 40
    // and so on. Below 100 samples the step is 0 and every sample sets it.
    progress.SetRange(static_cast<std::int32_t>(std::min<std::int64_t>(range, INT32_MAX)));
    progress.SetPosition(0);
    std::int64_t const step = range / 100;
    for (std::int64_t i = 0; input.HasNext() && output.HasNext(); ++i) {
        // Cancellation is asked at sample 0 and then once per interval, so even a short copy asks
        // once.
        if (i % kCancelPollInterval == 0 && progress.IsCanceled())
            return false;
        output.Set(input.Get());
        if (step == 0 || i % step == 0)
            progress.SetPosition(static_cast<std::int32_t>(std::min<std::int64_t>(i, INT32_MAX)));
        input.Next();
        output.Next();
    }
    return true;
}

} // namespace

CVorcConverter::CVorcConverter() : mProgress(GT::IProgress::NullProgress())
{
}

CVorcConverter::CVorcConverter(GT::IProgress& progress) : mProgress(progress)
{
}

std::vector<std::string> CVorcConverter::Import(std::string const& source, std::string const& baseName)
{
    typedef SL::CFileInputSampleIterator<SL::CBitDepth::eInteger16> CFileInput;
    boost::shared_ptr<SL::IInputSampleIterator> const opened = SL::CFileSampleIteratorFactory().Create(source);
    // Only a 16-bit integer file iterator is accepted; any other source gives an empty list.
    CFileInput* const input = dynamic_cast<CFileInput*>(opened.get());
    if (!input)
        return std::vector<std::string>();

    SL::CSampleAttribute const attribute = input->GetAttribute();
    int const channels = attribute.mChannelCount;
    if (channels <= 0)
        return std::vector<std::string>();
    std::vector<std::string> names;
    // For example, a stereo import with baseName "P" writes "P0" and "P1", while a mono one writes
    // "P" itself.
    if (channels == 1) {
        names.push_back(baseName);
    } else {
        for (int c = 0; c < channels; ++c)
            names.push_back(baseName + std::to_string(c));
    }

    boost::shared_ptr<SL::CVorcFileOutputSampleIterator> const output =
        CVorcFileSampleIteratorFactory().CreateOutput(names);
    if (!output)
        return std::vector<std::string>();

    // A negative frame count is taken as zero, giving a range of zero.
    std::int64_t const range = std::int64_t(channels) * std::max<std::int32_t>(attribute.mFrameCount, 0);
    // A cancelled copy still answers the names, with no Finalize call.
    if (!CopySamples(*input, *output, range, mProgress))
        return names;
    // The last, partial block is written only by Finalize, so a run is complete only when it
    // succeeds.
    if (input->IsValid() && output->IsValid() && output->Finalize())
        return names;
    return std::vector<std::string>();
}

bool CVorcConverter::Export(std::vector<std::string> const& files, std::string const& destination,
                            SL::CWaveFileFormat const& format, std::int32_t frames, bool lofi)
{
    boost::shared_ptr<SL::IInputSampleIterator> input =
        CVorcFileSampleIteratorFactory().CreateInput(files, lofi, frames);
    if (!input)
        return false;
    // The decorator wraps the decoded lo-fi stream; the 16-bit cast below is then checked on the
    // wrapper, not on the Vorc iterator.
    if (lofi)
        input.reset(new CSampleIteratorLofiDecorator(input));
    CTypedInput* const typedInput = dynamic_cast<CTypedInput*>(input.get());
    if (!typedInput)
        return false;

    SL::CSampleAttribute const attribute = input->GetAttribute();
    typedef SL::CFileOutputSampleIterator<SL::CBitDepth::eInteger16> CFileOutput;
    boost::shared_ptr<SL::IOutputSampleIterator> const opened =
        SL::CFileSampleIteratorFactory().Create(attribute, destination, format);
    CFileOutput* const output = dynamic_cast<CFileOutput*>(opened.get());
    if (!output)
        return false;

    std::int64_t const range = std::int64_t(std::max<std::int32_t>(attribute.mFrameCount, 0)) * attribute.mChannelCount;
    // When the copy is cancelled, true is answered and the incomplete file stays at the
    // destination.
    if (!CopySamples(*typedInput, *output, range, mProgress))
        return true;
    if (!input->IsValid() || !output->IsValid())
        return false;
    CFileOutput::CFinalizer const& finalizer = output->GetFinalizer();
    // An output with no finalizer counts as a failure; otherwise the finalizer's own answer, given
    // the attribute, stream and written range, is the result.
    return finalizer && finalizer(output->GetAttribute(), output->GetOutputStream(), output->GetWrittenRange());
}

} // namespace QX
