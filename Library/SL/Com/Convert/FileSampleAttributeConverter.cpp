#include "SL/Com/Convert/FileSampleAttributeConverter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <istream>
#include <limits>
#include <ostream>
#include <type_traits>

#include "GT/Com/Progress.h"
#include "SL/Com/Convert/SampleRounding.h"
#include "SL/Com/File/FileSampleBuffer.h"
#include "SL/Com/File/FileSampleBufferFactory.h"
#include "SL/Com/Model/SampleConverter.h"

namespace SL {

namespace {

// The FIR anti-aliasing reaches 32 frames to each side of a sample.
std::int32_t const kFirMarginFrameCount = 65;

// The resampler's taps reach this far after a position (and one less before).
double const kInterpolatorReach = 32.0;

// No block buffer of a conversion may grow beyond this, whatever a file's
// header claims for its channels or rate.
std::int64_t const kBlockBufferByteLimit = std::int64_t(256) << 20;

std::int64_t const kFrameLimit = std::numeric_limits<std::int32_t>::max();

bool IsHandledFormat(int code) {
    switch (code) {
    case CBitDepth::eInteger8S:
    case CBitDepth::eInteger8:
    case CBitDepth::eInteger16:
    case CBitDepth::eInteger24:
    case CBitDepth::eInteger32:
    case CBitDepth::eFloat32:
    case CBitDepth::eFloat64:
        return true;
    default:
        return false;
    }
}

bool IsPositiveRate(double rate) {
    return rate > 0.0 && std::isfinite(rate);
}

// One stored sample of format N: its bytes in the file's byte order, turned
// into the format's element and back. 24-bit samples are three bytes,
// sign-extended on reading.
template <int N, int Bytes = CBitDepth::ToByteWidth(N)>
struct CStoredSample {
    typedef typename CSampleType<N>::Type T;
    static T Read(unsigned char const* p, bool swap) {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, p, sizeof(T));
        if (swap) {
            std::reverse(bytes, bytes + sizeof(T));
        }
        T value;
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }
    static void Write(unsigned char* p, T value, bool swap) {
        std::memcpy(p, &value, sizeof(T));
        if (swap) {
            std::reverse(p, p + sizeof(T));
        }
    }
};

template <int N>
struct CStoredSample<N, 1> {
    typedef typename CSampleType<N>::Type T;
    static T Read(unsigned char const* p, bool) { return static_cast<T>(*p); }
    static void Write(unsigned char* p, T value, bool) { *p = static_cast<unsigned char>(value); }
};

template <int N>
struct CStoredSample<N, 3> {
    typedef typename CSampleType<N>::Type T;
    // Here the flag tells big-endian storage rather than a swap.
    static T Read(unsigned char const* p, bool big) {
        std::uint32_t const u = big ? (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | std::uint32_t(p[2])
                                    : (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | std::uint32_t(p[0]);
        std::int32_t const value = static_cast<std::int32_t>(u & 0x7FFFFFu) - static_cast<std::int32_t>(u & 0x800000u);
        return value;
    }
    static void Write(unsigned char* p, T value, bool big) {
        std::uint32_t const u = static_cast<std::uint32_t>(value);
        unsigned char const b0 = static_cast<unsigned char>(u & 0xFFu);
        unsigned char const b1 = static_cast<unsigned char>((u >> 8) & 0xFFu);
        unsigned char const b2 = static_cast<unsigned char>((u >> 16) & 0xFFu);
        if (big) {
            p[0] = b2;
            p[1] = b1;
            p[2] = b0;
        } else {
            p[0] = b0;
            p[1] = b1;
            p[2] = b2;
        }
    }
};

// The flag that CStoredSample of N takes for samples in the given order.
template <int N>
bool StorageFlag(GT::CEndianness::EEndian endian) {
    if (CBitDepth::ToByteWidth(N) == 3) {
        return endian == GT::CEndianness::EndianBig;
    }
    return endian != GT::CEndianness::sPlatform;
}

// A block's bytes in a part of the working block: room for up to capacity
// bytes, of which the first size are in use.
class CBytes {
public:
    CBytes(unsigned char* data, std::size_t capacity) : mData(data), mCapacity(capacity), mSize(0) {}
    unsigned char* data() { return mData; }
    std::size_t size() const { return mSize; }
    bool empty() const { return mSize == 0; }
    // False (and nothing changed) beyond the part's room.
    bool resize(std::size_t size) {
        if (size > mCapacity) {
            return false;
        }
        mSize = size;
        return true;
    }

private:
    unsigned char* mData;
    std::size_t mCapacity;
    std::size_t mSize;
};

std::size_t AlignedBytes(std::size_t bytes) {
    return (bytes + 63u) / 64u * 64u;
}

// Starts the sink and stops it on every way out, an exception included.
class CProgressRun {
public:
    CProgressRun(GT::IProgress& progress, std::int32_t range) : mProgress(progress) {
        mProgress.SetRange(range);
        mProgress.Start();
    }
    ~CProgressRun() { mProgress.Stop(); }
    CProgressRun(CProgressRun const&) = delete;
    CProgressRun& operator=(CProgressRun const&) = delete;

private:
    GT::IProgress& mProgress;
};

} // namespace

CFileSampleAttributeConverter::CFileSampleAttributeConverter(CWaveFileFormat const& fileFormat,
    CBitDepth const& bitDepth, double sampleRate, EAntialiasingAlgorithm algorithm, std::int32_t blockFrameCount,
    std::int32_t marginFrameCount, GT::IProgress* progress)
    : mFileFormat(fileFormat),
      mBitDepth(bitDepth),
      mSampleRate(sampleRate),
      mAntialiasingAlgorithm(algorithm),
      mBlockFrameCount(blockFrameCount),
      mMarginFrameCount(algorithm == eAntialiasingFir ? kFirMarginFrameCount : marginFrameCount),
      mProgress(progress != nullptr ? progress : &GT::IProgress::NullProgress()) {}

bool CFileSampleAttributeConverter::CanConvert(CSampleAttribute const& source, CBitDepth const& target) const {
    double const sourceRate = source.mSampleRate;
    double const targetRate = mSampleRate;
    std::int64_t const channels = source.mChannelCount;
    std::int64_t const frames = source.mFrameCount;
    std::int64_t const block = mBlockFrameCount;
    std::int64_t const margin = mMarginFrameCount;
    if (!IsPositiveRate(sourceRate) || !IsPositiveRate(targetRate)) {
        return false;
    }
    if (!IsHandledFormat(source.mBitDepth.GetValue()) || !IsHandledFormat(target.GetValue())) {
        return false;
    }
    if (channels < 1 || frames < 0 || block < 1 || margin < 0) {
        return false;
    }
    // Every frame number of a window stays within 32 bits (so does the
    // block start as it steps past the file's end).
    std::int64_t const window = block + 2 * margin;
    if (frames + block + 2 * margin > kFrameLimit) {
        return false;
    }
    // Frames of output per block at most.
    double outputFrames = static_cast<double>(block);
    if (sourceRate != targetRate) {
        double const ratio = sourceRate / targetRate;
        // The positions of a block start up to one ratio before it, and the
        // taps reach 32 frames beyond them: all within the window.
        if (static_cast<double>(margin) < kInterpolatorReach + ratio) {
            return false;
        }
        if (static_cast<double>(frames) / ratio + 2.0 >= static_cast<double>(kFrameLimit)) {
            return false;
        }
        outputFrames = static_cast<double>(block) / ratio + 2.0;
        if (sourceRate > targetRate && mAntialiasingAlgorithm == eAntialiasingFft) {
            if (window < 4 || (window & (window - 1)) != 0) {
                return false;
            }
        }
    }
    double const limit = static_cast<double>(kBlockBufferByteLimit);
    double const sourceBytes = static_cast<double>(source.mBitDepth.GetByteWidth());
    double const targetBytes = static_cast<double>(target.GetByteWidth());
    double const c = static_cast<double>(channels);
    double const w = static_cast<double>(window);
    // The read buffer, two channel windows and the transform of a pair, the
    // output values of a channel and the write buffer.
    return w * c * sourceBytes <= limit && w * 8.0 * 4.0 <= limit && outputFrames * 8.0 <= limit &&
           outputFrames * c * targetBytes <= limit;
}

template <int A>
void CFileSampleAttributeConverter::AntialiasFromBytes(double sourceRate, unsigned char const* bytes,
    std::int64_t step, bool flag, int channels, std::size_t n, std::size_t offset, std::size_t count,
    std::size_t needBegin, std::size_t needEnd, double* first, double* second) const {
    typedef CSampleBitDepthConverter<A, CBitDepth::eFloat64> CToDouble;
    typedef CStoredSample<A> CSource;
    if (needEnd <= needBegin) {
        return;
    }
    std::int64_t const sampleBytes = CBitDepth::ToByteWidth(A);
    bool const pair = channels == 2;
    std::size_t const needed = needEnd - needBegin;
    std::int64_t const cut = CutBin(sourceRate, n);
    CShortPlan const plan = PlanShort(n, cut, count, needed);
    std::size_t const p = plan.mLength;
    // The samples go straight into the transform (the same values the
    // channel windows would hand it): at their place in the window, silence
    // around them, or for the short form first, the silence after them.
    double* const z = Spectrum(n);
    std::size_t const at = p != 0u ? 0u : offset;
    if (p == 0u) {
        std::fill(z, z + 2u * offset, 0.0);
        std::fill(z + 2u * (offset + count), z + 2u * n, 0.0);
    }
    double* to = z + 2u * at;
    if (pair) {
        for (std::size_t i = 0; i < count; ++i, bytes += step, to += 2) {
            to[0] = CToDouble::Convert(CSource::Read(bytes, flag));
            to[1] = CToDouble::Convert(CSource::Read(bytes + sampleBytes, flag));
        }
    } else {
        for (std::size_t i = 0; i < count; ++i, bytes += step, to += 2) {
            to[0] = CToDouble::Convert(CSource::Read(bytes, flag));
            to[1] = 0.0;
        }
    }
    // Where the value of window index needBegin ends up, and the scale that
    // divides by what the transforms left.
    std::size_t start = needBegin;
    double scale = 0.0;
    if (p != 0u) {
        std::int64_t const lag = static_cast<std::int64_t>(needBegin) - static_cast<std::int64_t>(offset) -
                                 (static_cast<std::int64_t>(plan.mPart) - 1);
        ShortFilter(z, plan, n, cut, lag, count, needed);
        start = plan.mPart - 1u;
        // n p is a power of two, so this is the exact division by it.
        scale = 1.0 / (static_cast<double>(n) * static_cast<double>(p));
    } else {
        FilterSpectrum(sourceRate, z, n, pair);
        // 1 / n is exact, so this is the division by n.
        scale = 1.0 / static_cast<double>(n);
    }
    double const* from = z + 2u * start;
    if (pair) {
        for (std::size_t i = needBegin; i < needEnd; ++i, from += 2) {
            first[i] = from[0] * scale;
            second[i] = from[1] * scale;
        }
    } else {
        for (std::size_t i = needBegin; i < needEnd; ++i, from += 2) {
            first[i] = from[0] * scale;
        }
    }
}

template <int A, int B>
CFileSampleAttributeConverter::EError CFileSampleAttributeConverter::ConvertStreams(CSampleAttribute const& source,
    std::istream& in, std::int64_t dataBegin, GT::CEndianness::EEndian destinationEndian, std::ostream& out) {
    typedef CSampleBitDepthConverter<A, CBitDepth::eFloat64> CToDouble;
    typedef CStoredSample<A> CSource;
    typedef CStoredSample<B> CDestination;
    if (!CanConvert(source, CBitDepth(B))) {
        return eFailed;
    }
    std::int32_t const frames = source.mFrameCount;
    std::int32_t const block = mBlockFrameCount;
    std::int32_t const margin = mMarginFrameCount;
    int const channels = source.mChannelCount;
    double const sourceRate = source.mSampleRate;
    double const targetRate = mSampleRate;
    std::int64_t const sourceBytes = CBitDepth::ToByteWidth(A);
    std::int64_t const targetBytes = CBitDepth::ToByteWidth(B);
    bool const sourceFlag = StorageFlag<A>(source.GetEndian());
    bool const targetFlag = StorageFlag<B>(destinationEndian);
    bool const resamples = sourceRate != targetRate;
    bool const filters = sourceRate > targetRate &&
                         (mAntialiasingAlgorithm == eAntialiasingFft || mAntialiasingAlgorithm == eAntialiasingFir);
    // Whether a window is a length the FFT filter takes (CanConvert makes
    // sure of it when that filter runs; otherwise the filter refuses).
    std::int64_t const windowLength = static_cast<std::int64_t>(block) + 2 * static_cast<std::int64_t>(margin);
    bool const pairTransform = windowLength >= 4 && (windowLength & (windowLength - 1)) == 0;
    // The FFT filter's windows are worked out straight from the bytes.
    bool const fftWindows = filters && mAntialiasingAlgorithm == eAntialiasingFft && pairTransform;

    std::int32_t const blocks = static_cast<std::int32_t>((static_cast<std::int64_t>(frames) + block - 1) / block);
    CProgressRun const run(*mProgress, blocks);

    GT::CRange<std::int32_t> const file(0, frames);
    // The working block: the resampler's scratch, the read and write bytes
    // (no more than the file can fill), then the spectrum and windows. A
    // short file's parts all lie near its start.
    std::int64_t const mostReadFrames = std::min<std::int64_t>(windowLength, frames);
    double const ratio = sourceRate / targetRate;
    double const outputBound = resamples ? std::floor(std::min<double>(block, frames) / ratio) + 2.0
                                         : static_cast<double>(std::min(block, frames));
    std::size_t const readCapacity = static_cast<std::size_t>(mostReadFrames * channels * sourceBytes);
    std::size_t const writeCapacity = static_cast<std::size_t>(static_cast<std::int64_t>(outputBound) * channels * targetBytes);
    std::size_t const scratchBytes = ScratchBytes();
    mSpectrumOffset = scratchBytes + AlignedBytes(readCapacity) + AlignedBytes(writeCapacity);
    unsigned char* const working = static_cast<unsigned char*>(mWorking.Reserve(
        mSpectrumOffset + (fftWindows ? 4u * static_cast<std::size_t>(windowLength) * sizeof(double) : 0u)));
    CBytes readBytes(working + scratchBytes, readCapacity);
    CBytes writeBytes(working + scratchBytes + AlignedBytes(readCapacity), writeCapacity);
    // Two channel windows, so that the FFT filter can take a pair at once.
    CLocatableBuffer<double> windows[2];
    CLocatableBuffer<double> resampled[2];
    double carried = 0.0;
    for (std::int32_t start = 0; start < frames; start += block) {
        if (mProgress->IsCanceled()) {
            return eCanceled;
        }
        GT::CRange<std::int32_t> const blockRange =
            GT::CRange<std::int32_t>::Intersection(GT::CRange<std::int32_t>(start, start + block), file);
        GT::CRange<std::int32_t> const unclipped(start - margin, start + block + margin);
        GT::CRange<std::int32_t> const readRange = GT::CRange<std::int32_t>::Intersection(unclipped, file);

        // The window's frames of all channels, interleaved, as stored.
        std::int64_t const readFrames = readRange.GetLength();
        std::int64_t const readSize = readFrames * channels * sourceBytes;
        if (!readBytes.resize(static_cast<std::size_t>(readSize))) {
            return eFailed;
        }
        in.clear();
        in.seekg(static_cast<std::streamoff>(dataBegin + static_cast<std::int64_t>(readRange.mBegin) * channels * sourceBytes));
        if (readSize > 0) {
            in.read(reinterpret_cast<char*>(readBytes.data()), static_cast<std::streamsize>(readSize));
        }
        if (!in || in.gcount() != static_cast<std::streamsize>(readSize)) {
            return eFailed;
        }

        double position = carried;
        std::int64_t outputFrames = -1;
        for (int c = 0; c < channels; c += 2) {
            int const count = std::min(2, channels - c);
            std::int64_t const step = channels * sourceBytes;
            CWindowView views[2];
            if (fftWindows) {
                // The usual import: the samples read into the transform
                // straight from the bytes (both channels of a pair through
                // one), and only the filtered values that the resampler
                // reads taken out of it.
                std::size_t const n = static_cast<std::size_t>(windowLength);
                std::pair<std::int64_t, std::int64_t> const reads =
                    ReadRange(sourceRate, carried, unclipped.mBegin, windowLength, blockRange);
                double* const memory = Windows(n);
                AntialiasFromBytes<A>(sourceRate, readBytes.data() + c * sourceBytes, step, sourceFlag, count, n,
                    static_cast<std::size_t>(readRange.mBegin - unclipped.mBegin),
                    static_cast<std::size_t>(readFrames), static_cast<std::size_t>(reads.first),
                    static_cast<std::size_t>(reads.second), memory, memory + n);
                for (int k = 0; k < 2; ++k) {
                    views[k].mData = memory + static_cast<std::size_t>(k) * n;
                    views[k].mBegin = unclipped.mBegin;
                    views[k].mSize = windowLength;
                }
            } else {
                for (int k = 0; k < count; ++k) {
                    // The unclipped window, silence outside the file.
                    CLocatableBuffer<double>& window = windows[k];
                    window.SetLocation(unclipped);
                    // Only the frames outside the file are cleared; the rest
                    // are written next.
                    double* const to = window.At(readRange.mBegin);
                    std::fill(window.data(), to, 0.0);
                    std::fill(to + readFrames, window.data() + window.size(), 0.0);
                    unsigned char const* from = readBytes.data() + (c + k) * sourceBytes;
                    for (std::int64_t i = 0; i < readFrames; ++i, from += step) {
                        to[i] = CToDouble::Convert(CSource::Read(from, sourceFlag));
                    }
                }
                if (filters) {
                    bool filtered = true;
                    if (mAntialiasingAlgorithm == eAntialiasingFft) {
                        filtered = count == 2 ? AntialiasByFftPair(sourceRate, windows[0], windows[1])
                                              : AntialiasByFft(sourceRate, windows[0]);
                    } else {
                        for (int k = 0; k < count; ++k) {
                            filtered = filtered && AntialiasByFir(sourceRate, windows[k]);
                        }
                    }
                    if (!filtered) {
                        return eFailed;
                    }
                }
                views[0] = View(windows[0]);
                views[1] = View(windows[1]);
            }
            if (resamples && count == 2) {
                // Both channels resampled together and written into the
                // block's bytes run by run, as the values come.
                class CWrite : public CPairSink {
                public:
                    CWrite(std::int64_t& frames, CBytes& bytes, int channels, int channel,
                        bool flag)
                        : mFrames(frames), mBytes(bytes), mChannels(channels), mChannel(channel), mFlag(flag),
                          mFailed(false) {}
                    void Begin(GT::CRange<std::int32_t> const& location) override {
                        std::int64_t const frames = location.GetLength();
                        if (mFrames < 0) {
                            mFrames = frames;
                            // Every byte is written, channel by channel.
                            if (!mBytes.resize(static_cast<std::size_t>(frames * mChannels * kBytes))) {
                                mFrames = -2;
                            }
                        }
                        mFailed = frames != mFrames;
                    }
                    double* First(std::int32_t) override { return nullptr; }
                    double* Second(std::int32_t) override { return nullptr; }
                    void Take(double const* first, double const* second, std::int32_t offset,
                        std::int32_t count) override {
                        if (mFailed) {
                            return;
                        }
                        std::int64_t const step = mChannels * kBytes;
                        std::int64_t const at = static_cast<std::int64_t>(offset) * mChannels + mChannel;
                        unsigned char* into = mBytes.data() + at * kBytes;
                        for (std::int32_t i = 0; i < count; ++i, into += step) {
                            CDestination::Write(into, ConvertDetail::CFromDouble<B>::Convert(first[i]), mFlag);
                            CDestination::Write(into + kBytes, ConvertDetail::CFromDouble<B>::Convert(second[i]), mFlag);
                        }
                    }
                    bool Failed() const { return mFailed; }

                private:
                    enum : std::int64_t { kBytes = CBitDepth::ToByteWidth(B) };
                    std::int64_t& mFrames;
                    CBytes& mBytes;
                    int mChannels;
                    int mChannel;
                    bool mFlag;
                    bool mFailed;
                } write(outputFrames, writeBytes, channels, c, targetFlag);
                position = carried;
                ResamplePairTo(sourceRate, views[0], views[1], blockRange, position, write);
                if (write.Failed()) {
                    return eFailed;
                }
                continue;
            }
            if (resamples) {
                position = carried;
                ResampleWindow(sourceRate, views[0], blockRange, position, resampled[0]);
            }
            for (int k = 0; k < count; ++k) {
                double const* values = nullptr;
                std::int64_t valueCount = 0;
                if (resamples) {
                    values = resampled[k].data();
                    valueCount = static_cast<std::int64_t>(resampled[k].size());
                } else {
                    values = windows[k].At(blockRange.mBegin);
                    valueCount = blockRange.GetLength();
                }
                if (outputFrames < 0) {
                    outputFrames = valueCount;
                    // Every byte is written below, channel by channel.
                    if (!writeBytes.resize(static_cast<std::size_t>(outputFrames * channels * targetBytes))) {
                        return eFailed;
                    }
                }
                if (valueCount != outputFrames) {
                    return eFailed;
                }
                unsigned char* into = writeBytes.data() + (c + k) * targetBytes;
                std::int64_t const step = channels * targetBytes;
                for (std::int64_t i = 0; i < valueCount; ++i, into += step) {
                    CDestination::Write(into, ConvertDetail::CFromDouble<B>::Convert(values[i]), targetFlag);
                }
            }
        }
        carried = position;

        if (!writeBytes.empty()) {
            out.write(reinterpret_cast<char const*>(writeBytes.data()), static_cast<std::streamsize>(writeBytes.size()));
        }
        if (!out) {
            return eFailed;
        }
        mProgress->Increase();
    }
    return eConverted;
}

namespace {

// Calls back with the format code as a template argument; false for a code
// outside the seven formats.
template <class F>
bool WithFormat(int code, F&& f) {
    switch (code) {
    case CBitDepth::eInteger8S:
        f(std::integral_constant<int, CBitDepth::eInteger8S>());
        return true;
    case CBitDepth::eInteger8:
        f(std::integral_constant<int, CBitDepth::eInteger8>());
        return true;
    case CBitDepth::eInteger16:
        f(std::integral_constant<int, CBitDepth::eInteger16>());
        return true;
    case CBitDepth::eInteger24:
        f(std::integral_constant<int, CBitDepth::eInteger24>());
        return true;
    case CBitDepth::eInteger32:
        f(std::integral_constant<int, CBitDepth::eInteger32>());
        return true;
    case CBitDepth::eFloat32:
        f(std::integral_constant<int, CBitDepth::eFloat32>());
        return true;
    case CBitDepth::eFloat64:
        f(std::integral_constant<int, CBitDepth::eFloat64>());
        return true;
    default:
        return false;
    }
}

// Whether both paths name one existing file: writing the destination would
// then destroy the source while it is read.
bool IsSameFile(std::string const& a, std::string const& b) {
    std::error_code error;
    bool const same = std::filesystem::equivalent(a, b, error);
    return !error && same;
}

} // namespace

CFileSampleAttributeConverter::EError CFileSampleAttributeConverter::Convert(
    std::string const& sourcePath, std::string const& destinationPath) {
    return Convert(sourcePath, destinationPath,
        boost::shared_ptr<IFileSampleBufferFactory>(new CFileSampleBufferFactory()), true);
}

CFileSampleAttributeConverter::EError CFileSampleAttributeConverter::Convert(std::string const& sourcePath,
    std::string const& destinationPath, boost::shared_ptr<IFileSampleBufferFactory> factory, bool skipIfSame) {
    if (mProgress->IsCanceled()) {
        return eCanceled;
    }
    if (!factory) {
        return eFailed;
    }
    boost::shared_ptr<ISampleBuffer> const source = factory->Create(sourcePath);
    if (!source) {
        return eFailed;
    }
    IFileSampleBufferMixin const* const file = dynamic_cast<IFileSampleBufferMixin const*>(source.get());
    if (file == nullptr) {
        return eFailed;
    }
    CSampleAttribute const attribute = source->GetAttribute();
    if (skipIfSame && file->GetFileFormat() == mFileFormat && attribute.mBitDepth == mBitDepth &&
        attribute.mSampleRate == mSampleRate) {
        return eUnchanged;
    }
    // Settings that cannot work are refused before the destination is made,
    // so that nothing is created or truncated for them.
    if (mFileFormat != CWaveFileFormat::RiffWave && mFileFormat != CWaveFileFormat::FormAiff) {
        return eFailed;
    }
    if (!CanConvert(attribute, mBitDepth) || IsSameFile(sourcePath, destinationPath)) {
        return eFailed;
    }
    CSampleAttribute const destinationAttribute(
        mBitDepth, mSampleRate, attribute.mChannelCount, 0, GT::CEndianness::sPlatform);
    boost::shared_ptr<ISampleBuffer> const destination = factory->Create(destinationAttribute, destinationPath, mFileFormat);
    if (!destination) {
        return eFailed;
    }
    return Convert(*source, *destination);
}

CFileSampleAttributeConverter::EError CFileSampleAttributeConverter::Convert(
    ISampleBuffer& source, ISampleBuffer& destination) {
    EError result = eFailed;
    WithFormat(source.GetAttribute().mBitDepth.GetValue(), [&](auto a) {
        // A buffer whose class does not match its code raises std::bad_cast.
        result = Convert<decltype(a)::value>(dynamic_cast<CFileSampleBuffer<decltype(a)::value>&>(source), destination);
    });
    return result;
}

template <int A>
CFileSampleAttributeConverter::EError CFileSampleAttributeConverter::Convert(
    CFileSampleBuffer<A>& source, ISampleBuffer& destination) {
    EError result = eFailed;
    WithFormat(destination.GetAttribute().mBitDepth.GetValue(), [&](auto b) {
        result = Convert<A, decltype(b)::value>(source, dynamic_cast<CFileSampleBuffer<decltype(b)::value>&>(destination));
    });
    return result;
}

template <int A, int B>
CFileSampleAttributeConverter::EError CFileSampleAttributeConverter::Convert(
    CFileSampleBuffer<A>& source, CFileSampleBuffer<B>& destination) {
    boost::shared_ptr<std::istream> const in = source.GetInputStream();
    boost::shared_ptr<std::ostream> const out = destination.GetOutputStream();
    if (!in || !out) {
        return eFailed;
    }
    EError const result = ConvertStreams<A, B>(source.GetAttribute(), *in, source.GetStreamPositionRange().mBegin,
        destination.GetAttribute().GetEndian(), *out);
    if (result != eConverted) {
        return result;
    }
    // Without its header the destination is no file.
    return destination.Finalize() ? eConverted : eFailed;
}

CFileSampleAttributeConverter::EError CFileSampleAttributeConverter::ConvertStreams(CSampleAttribute const& source,
    std::istream& in, std::int64_t dataBegin, GT::CEndianness::EEndian destinationEndian, std::ostream& out) {
    EError result = eFailed;
    WithFormat(source.mBitDepth.GetValue(), [&](auto a) {
        WithFormat(mBitDepth.GetValue(), [&](auto b) {
            result = ConvertStreams<decltype(a)::value, decltype(b)::value>(source, in, dataBegin, destinationEndian, out);
        });
    });
    return result;
}

} // namespace SL
