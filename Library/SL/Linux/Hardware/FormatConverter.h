#pragma once

// The converter of the audio hardware layer: turns interleaved linear PCM of
// one stream description into another. Sample formats: 8-bit (unsigned unless
// the signed flag is set), 16-, 24- (packed, three bytes) and 32-bit signed
// integers, 32- and 64-bit floats, either byte order (the big-endian flag).
// Channels: N to N, 1 to 2 (the channel twice) and 2 to 1 (their mean). Rates:
// any positive finite pair, resampled by libsamplerate: its callback
// interface for a played stream, its block interface for a continuous source
// (a device's input), whose cycles must join without seams.
//
// Pull style: FillComplexBuffer asks the caller's input procedure for source
// frames whenever it needs some. The procedure points the buffer list at its
// data (which stays valid until the next call) and sets the packet count:
// - a count above 0 with status 0: data;
// - 0 with status 0: the source has ended; the fill ends (a resampler gives
//   out what it still holds first, over as many fills as that takes, then
//   fills give nothing until the source has more, which starts it afresh);
// - a nonzero status: no data now; the fill ends and answers that status (a
//   played stream's resampler takes it as the end, as above).
// The conversion itself allocates nothing: its blocks are made by Create.

#include <cstdint>
#include <memory>
#include <vector>

#include "SL/Linux/Hardware/AudioHardware.h"

namespace AudioHardware {

class CFormatConverter;

typedef OSStatus (*FormatConverterInputProc)(CFormatConverter& converter, std::uint32_t& packets,
                                             AudioBufferList& data, void* user);

class CFormatConverter {
public:
    // 0 and a converter, or kAudioConverterFormatNotSupported ('fmt?') for a
    // description it cannot serve: not linear PCM, frames per packet other
    // than 1, no channel, a rate that is not positive and finite, a sample
    // size or a frame size it does not know, or a channel pair other than
    // N to N, 1 to 2 and 2 to 1.
    static OSStatus Create(AudioStreamBasicDescription const& source, AudioStreamBasicDescription const& destination,
                           std::unique_ptr<CFormatConverter>& converter);
    ~CFormatConverter();

    CFormatConverter(CFormatConverter const&) = delete;
    CFormatConverter& operator=(CFormatConverter const&) = delete;

    // Writes up to `frames` destination frames (fewer when the output block
    // holds fewer) into the first buffer of `output` and sets `frames` to the
    // number written; see above for how the source ends a fill.
    OSStatus FillComplexBuffer(FormatConverterInputProc proc, void* user, std::uint32_t& frames,
                               AudioBufferList* output);

    // Forgets held source data and the resampler's history.
    void Reset();
    // A continuous source (a device's input, handed over cycle by cycle)
    // never ends: a fill that finds no more source data stops there and the
    // resampler keeps its history for the next fill. Off by default (a
    // played stream ends, and the resampler then gives out what it holds).
    void SetContinuousSource(bool continuous) { mContinuous = continuous; }
    // Forgets source data handed over but not converted yet (data that is
    // valid only during the fill that received it).
    void DiscardPendingInput();

    AudioStreamBasicDescription const& GetSourceFormat() const { return mSource; }
    AudioStreamBasicDescription const& GetDestinationFormat() const { return mDestination; }
    bool IsResampling() const { return mResampler != nullptr; }

    // The converter has no settable properties: every query answers
    // kAudioConverterPropertyNotSupported.
    OSStatus GetPropertyInfo(PropertyID property, std::uint32_t& size, bool& writable) const;
    OSStatus GetProperty(PropertyID property, std::uint32_t& size, void* data) const;
    OSStatus SetProperty(PropertyID property, std::uint32_t size, void const* data);

    // Sample layouts it knows.
    enum EKind { eUnsigned8, eSigned8, eSigned16, eSigned24, eSigned32, eFloat32, eFloat64 };
    struct CLayout {
        EKind mKind;
        bool mIsBigEndian;
        std::uint32_t mChannels;
        std::uint32_t mBytesPerSample;
        std::uint32_t mBytesPerFrame;
    };
    // False for a description the converter cannot serve (see Create).
    static bool ToLayout(AudioStreamBasicDescription const& format, CLayout& layout);

private:
    CFormatConverter(AudioStreamBasicDescription const& source, AudioStreamBasicDescription const& destination,
                     CLayout const& sourceLayout, CLayout const& destinationLayout);

    // Asks the input procedure for up to `wanted` source frames.
    bool Pull(std::uint32_t wanted);
    // One step of a continuous source's resampling: up to `wanted` frames
    // into `out`; false when no source data is left for now.
    bool ResampleStream(std::uint32_t wanted, unsigned char* out, std::uint32_t& made);
    static long ResamplerCallback(void* self, float** data);

    AudioStreamBasicDescription mSource;
    AudioStreamBasicDescription mDestination;
    CLayout mSourceLayout;
    CLayout mDestinationLayout;
    bool mIsCopy;                  // same layout but for byte order, same rate
    void* mResampler = nullptr;    // the libsamplerate state when the rates differ (callback interface)
    void* mStreamResampler = nullptr; // the same for a continuous source (block interface)
    bool mContinuous = false;
    std::uint32_t mDecodedStart = 0;  // continuous source: decoded frames not yet resampled
    std::uint32_t mDecodedFrames = 0;
    double mRatio = 1.0;           // destination rate / source rate
    std::vector<float> mDecoded;   // source frames in destination channels
    std::vector<float> mResampled; // resampled frames in destination channels

    // The fill in progress.
    FormatConverterInputProc mProc = nullptr;
    void* mUser = nullptr;
    OSStatus mPullStatus = 0;                 // status of the last pull
    bool mEnded = false;                      // the last pull found the end of the source
    bool mResamplerEnded = false;             // the resampler was told the input ended
    bool mResamplerDrained = false;           // ... and has given out all it held
    unsigned char const* mPending = nullptr;  // source data not yet converted
    std::uint32_t mPendingFrames = 0;
};

} // namespace AudioHardware
