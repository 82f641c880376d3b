#pragma once

#include <complex>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "GT/Com/Numeric.h"
#include "GT/Linux/WorkingMemory.h"
#include "SL/Com/Convert/FftProcessorPrimitive.h"
#include "SL/Com/Model/BitDepth.h"
#include "SL/Com/Model/LocatableBuffer.h"
#include "SL/Com/Model/SampleAttribute.h"

namespace GT {
class IProgress;
}

namespace SL {

class ISampleBuffer;
class IFileSampleBufferFactory;
template <int N>
class CFileSampleBuffer;

// Turns one audio file into another of a given file format, sample format and
// sample rate, block by block so that memory stays bounded whatever the
// file's length. Each block is read with a margin of neighbouring frames,
// taken to 64-bit floating point channel by channel, low-pass filtered when
// the rate goes down, resampled when the rate changes, and appended to the
// destination, whose header is written once the whole file is through.
class CFileSampleAttributeConverter {
public:
    enum EError {
        eConverted = 0,
        eUnchanged = 1,
        eCanceled = 2,
        eFailed = 3,
    };

    // Any other value: no anti-aliasing filter.
    enum EAntialiasingAlgorithm : std::int32_t {
        eAntialiasingFft = 0,
        eAntialiasingFir = 1,
    };

    // With eAntialiasingFir the margin is 65 frames whatever is passed; a null
    // progress sink stands for the shared do-nothing sink.
    CFileSampleAttributeConverter(CWaveFileFormat const& fileFormat, CBitDepth const& bitDepth, double sampleRate,
        EAntialiasingAlgorithm algorithm, std::int32_t blockFrameCount, std::int32_t marginFrameCount,
        GT::IProgress* progress);

    // The same as the next with a new WAV and AIFF factory, skipping a source
    // that already has the target's file format, sample format and rate.
    EError Convert(std::string const& sourcePath, std::string const& destinationPath);
    // Opens the source and creates the destination through the factory and
    // converts; with skipIfSame a source that already has the target's file
    // format, sample format and rate gives eUnchanged and nothing is created.
    EError Convert(std::string const& sourcePath, std::string const& destinationPath,
        boost::shared_ptr<IFileSampleBufferFactory> factory, bool skipIfSame);
    // Picks the source format's instance; the buffers are file sample buffers
    // whose class matches their format code (std::bad_cast otherwise).
    EError Convert(ISampleBuffer& source, ISampleBuffer& destination);
    // Picks the destination format's instance.
    template <int A>
    EError Convert(CFileSampleBuffer<A>& source, ISampleBuffer& destination);
    // The block loop, then the destination's header.
    template <int A, int B>
    EError Convert(CFileSampleBuffer<A>& source, CFileSampleBuffer<B>& destination);

    // Kaiser-windowed sinc low-pass of order + 1 taps for sampling rate fs,
    // cutoff fc (same unit) and stop-band attenuation in dB.
    static boost::shared_ptr<std::vector<double> > MakeFirTable(
        std::int32_t order, double samplingRate, double cutoff, double attenuation);

    // Per-channel steps on one channel window (the block and its margins).
    // Both filters work in place and answer true, except that the FFT filter
    // answers false and leaves the samples for a window whose length is no
    // power of two of at least 4.
    bool AntialiasByFir(double sourceRate, std::vector<double>& samples) const;
    bool AntialiasByFft(double sourceRate, std::vector<double>& samples) const;
    // Resamples the block's part of the window to the target rate, starting at
    // the carried position (source frames) and handing on the next one; the
    // result lies at its output frame numbers. Never an empty pointer.
    boost::shared_ptr<CLocatableBuffer<double> > ConvertSampleRate(double sourceRate,
        CLocatableBuffer<double> const& window, GT::CRange<std::int32_t> const& block, double& position) const;

protected:
    // Whether the settings can convert a source of this description: a
    // positive finite rate on both sides, a usable block and margin (the
    // margin covers the resampler's reach, the FFT window is a power of two),
    // and block buffers of bounded size.
    bool CanConvert(CSampleAttribute const& source, CBitDepth const& target) const;

    // The block loop over the source's sample bytes from dataBegin in the
    // input stream, appending to the output stream in the given byte order.
    // Progress and cancellation as for a file; the header is not written.
    template <int A, int B>
    EError ConvertStreams(CSampleAttribute const& source, std::istream& in, std::int64_t dataBegin,
        GT::CEndianness::EEndian destinationEndian, std::ostream& out);

    // The same, the instance chosen by the source's and the target's sample
    // format codes; eFailed for a code outside the seven formats.
    EError ConvertStreams(CSampleAttribute const& source, std::istream& in, std::int64_t dataBegin,
        GT::CEndianness::EEndian destinationEndian, std::ostream& out);

    // Both channel windows through the FFT low-pass at once, as the real and
    // imaginary parts of one transform; each comes out as AntialiasByFft
    // would leave it.
    bool AntialiasByFftPair(double sourceRate, std::vector<double>& first, std::vector<double>& second) const;

    // ConvertSampleRate into a buffer that the caller keeps from block to
    // block, relocated to the output frames.
    void ConvertSampleRate(double sourceRate, CLocatableBuffer<double> const& window,
        GT::CRange<std::int32_t> const& block, double& position, CLocatableBuffer<double>& result) const;

    // Both windows (two channels of one block, at one location) resampled
    // along the same positions, each as ConvertSampleRate would.
    void ConvertSampleRatePair(double sourceRate, CLocatableBuffer<double> const& first,
        CLocatableBuffer<double> const& second, GT::CRange<std::int32_t> const& block, double& position,
        CLocatableBuffer<double>& firstResult, CLocatableBuffer<double>& secondResult) const;

    // The short form of the FFT low-pass of a window of n values, cut at bin
    // cut, that is silent outside count samples, worked out for a run of
    // needed values only: the filter is the circular convolution with the
    // kernel whose spectrum is the pass band (the two edge bins by one
    // half), and over such short runs of samples and values that is a linear
    // convolution with a piece of the kernel, done by transforms of length
    // mLength (0: no short form). The samples go in mParts parts (one or
    // two) of at most mPart samples, each with its own kernel piece.
    struct CShortPlan {
        std::size_t mLength;
        std::size_t mPart;
        std::size_t mParts;
    };
    static CShortPlan PlanShort(std::size_t n, std::int64_t cut, std::size_t count, std::size_t needed);

private:
    // Where ResamplePairTo puts the values of two channels: Begin with the
    // output frames, then run after run the values of outputs offset on
    // (count of them), written where First and Second point (null: into
    // working memory) and then handed to Take.
    class CPairSink {
    public:
        virtual void Begin(GT::CRange<std::int32_t> const& location) = 0;
        virtual double* First(std::int32_t offset) = 0;
        virtual double* Second(std::int32_t offset) = 0;
        virtual void Take(double const* first, double const* second, std::int32_t offset, std::int32_t count) = 0;

    protected:
        ~CPairSink() = default;
    };

    // Samples of one channel window as the resampler reads them: mData[i] is
    // frame mBegin + i for i in [0, mSize). Only the frames a run reads need
    // to hold values.
    struct CWindowView {
        double const* mData;
        std::int32_t mBegin;
        std::int64_t mSize;
    };
    static CWindowView View(CLocatableBuffer<double> const& window);

    // The window indices [begin, end) whose samples resampling the block from
    // the position reads (empty when it emits nothing), for a window of size
    // frames from frame windowBegin on.
    std::pair<std::int64_t, std::int64_t> ReadRange(double sourceRate, double position, std::int32_t windowBegin,
        std::int64_t size, GT::CRange<std::int32_t> const& block) const;

    // ConvertSampleRate and ConvertSampleRatePair on views, the pair's into a
    // sink, answering the output frames.
    void ResampleWindow(double sourceRate, CWindowView const& window, GT::CRange<std::int32_t> const& block,
        double& position, CLocatableBuffer<double>& result) const;
    GT::CRange<std::int32_t> ResamplePairTo(double sourceRate, CWindowView const& first, CWindowView const& second,
        GT::CRange<std::int32_t> const& block, double& position, CPairSink& sink) const;

    // The resampler's scratch for runs of up to kResampleChunk values: their
    // positions, fractions and buckets, the interpolator's working memory,
    // and room for the values of two channels on their way to a sink.
    static constexpr std::int32_t kResampleChunk = 4096;
    struct CScratch {
        std::int32_t* mPositions;
        double* mFractions;
        std::int32_t* mBuckets;
        std::int32_t* mOrder;
        double* mOutputs;
    };
    static std::size_t ScratchBytes();
    CScratch Scratch() const;
    // Room for a spectrum of n complex values, and after it room for two
    // channel windows of n frames, first and second. Nothing in either is
    // cleared; the windows follow the spectrum of the same n.
    double* Spectrum(std::size_t n) const;
    double* Windows(std::size_t n) const;
    // The FFT low-pass on n complex values (one channel in the real parts,
    // or a pair in the real and imaginary parts), left n times too large.
    void FilterSpectrum(double sourceRate, double* z, std::size_t n, bool pair) const;
    // The bin at which the FFT low-pass of n values cuts.
    std::int64_t CutBin(double sourceRate, std::size_t n) const;
    // The kernel, n times too large, at the lags lag, lag + 1, ... (length
    // of them) into g as complex values with no imaginary part.
    void FillKernel(double* g, std::int64_t lag, std::size_t length, std::size_t n, std::int64_t cut) const;
    // The short form by the plan. z holds the samples (one channel or a
    // pair, as in FilterSpectrum) in its first count complex values and has
    // room for 2 mLength of them (3 mLength for two parts); lag is the
    // kernel's lag of the first value from the first part's last sample.
    // Leaves value k at z[2 (k + mPart - 1)], n mLength times too large.
    void ShortFilter(double* z, CShortPlan const& plan, std::size_t n, std::int64_t cut, std::int64_t lag,
        std::size_t count, std::size_t needed) const;
    // The FFT low-pass of one channel (first) or two (first and second) of
    // a window of n frames whose frames from offset on (count of them) are
    // the samples of format A at bytes (interleaved, step bytes apart, each
    // read with the flag), the other frames silence: the filtered values of
    // the window indices [needBegin, needEnd), into first and second at those
    // indices. Each value is what AntialiasByFft would leave there, or the
    // same by the short form.
    template <int A>
    void AntialiasFromBytes(double sourceRate, unsigned char const* bytes, std::int64_t step, bool flag,
        int channels, std::size_t n, std::size_t offset, std::size_t count, std::size_t needBegin,
        std::size_t needEnd, double* first, double* second) const;

    CWaveFileFormat mFileFormat;
    CBitDepth mBitDepth;
    double mSampleRate;
    EAntialiasingAlgorithm mAntialiasingAlgorithm;
    std::int32_t mBlockFrameCount;
    std::int32_t mMarginFrameCount;
    GT::IProgress* mProgress;

    // Working memory of the filters, kept so that blocks do not allocate; it
    // carries nothing from one call to the next.
    mutable CFftProcessorPrimitive mFft;
    // One block for the working buffers, laid out from its start: the
    // resampler's scratch, then (while a conversion runs) the block's read
    // and write bytes, then the spectrum of the FFT filter (n complex values
    // as (re, im) pairs) and the two channel windows. What a short
    // conversion touches stays within its first 2 MiB. Grown as needed and
    // never cleared (every value is written before use).
    mutable GT::CWorkingMemory mWorking;
    // Where the spectrum starts in it, in bytes.
    mutable std::size_t mSpectrumOffset = 0;
    mutable std::vector<double> mFiltered;
};

} // namespace SL
