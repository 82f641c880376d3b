#pragma once

// The linear-PCM stream description with its translations to and from a
// sample attribute, and the format converter through which a transaction
// feeds a device (or drains one) via one intermediate buffer of its own.

#include <cstdint>
#include <memory>

#include "SL/Com/Model/SampleAttribute.h"
#include "SL/Linux/CaAudioHardware.h"
#include "SL/Linux/Hardware/FormatConverter.h"

namespace CoreAudio {

class CAudioStreamDesc : public AudioStreamBasicDescription {
public:
    // All zero.
    CAudioStreamDesc();
    CAudioStreamDesc(AudioStreamBasicDescription const& description);
    // The device's stream format on the side; all zero when it cannot be read.
    CAudioStreamDesc(CDevice const& device, bool isInput);
    CAudioStreamDesc(std::uint32_t deviceId, bool isInput);

    // Reads the device's stream format; on failure keeps what it held.
    OSStatus Init(std::uint32_t deviceId, bool isInput);

    // Linear PCM of the attribute: rate, channels, bits; packed, float for
    // the float formats; the big-endian flag for a big-endian attribute of
    // more than one byte per sample (so that the converter swaps).
    void SetAttribute(SL::CSampleAttribute const& attribute);
    // The attribute's rate, channels and format (8 bits read as unsigned);
    // false for a format other than linear PCM. Throws the bit depth's range
    // error for a size the sound model does not know.
    bool GetAttribute(SL::CSampleAttribute& attribute) const;

    std::uint32_t BytesPerFrame() const { return mBytesPerFrame; }
};

class CConverter {
public:
    // Puts up to `frames` source frames into `buffer`, sets `frames` to the
    // number put there; false when it has nothing to say.
    typedef bool (*Callback)(std::uint32_t& frames, void* buffer, void* user);

    CConverter(Callback callback, void* user);
    ~CConverter();
    CConverter(CConverter const&) = delete;
    CConverter& operator=(CConverter const&) = delete;

    // Disposes a converter held, then makes one; 'fmt?' without asking the
    // hardware layer when either side's frames per packet is not 1.
    OSStatus Create(AudioStreamBasicDescription const& source, AudioStreamBasicDescription const& destination);
    OSStatus Dispose();

    // Buffers only grow; true when a buffer exists.
    bool AllocateSourceBuffer(std::uint32_t frames);
    bool AllocateDestinationBuffer(std::uint32_t frames);
    void ReleaseBuffer();

    // Output conversion: pulls source frames through the callback into the
    // buffer and converts them into `output`; `frames` in: wanted, out:
    // written. A callback that answers true with 0 frames ends the fill
    // early with success.
    OSStatus FillComplexBuffer(std::uint32_t& frames, AudioBufferList* output);
    // Input conversion: converts `frames` frames of the ready input list
    // into the buffer; `frames` out: destination frames written.
    OSStatus CopyToBuffer(AudioBufferList const* input, std::uint32_t& frames);
    // The older single-buffer call: fills up to `bytes` of `output`.
    OSStatus FillBuffer(std::uint32_t& bytes, void* output);

    OSStatus GetPropertyInfo(std::uint32_t property, std::uint32_t& size, bool& writable) const;
    OSStatus GetProperty(std::uint32_t property, std::uint32_t& size, void* data) const;
    OSStatus SetProperty(std::uint32_t property, std::uint32_t size, void const* data) const;
    bool HasProperty(std::uint32_t property) const;

    bool IsCreated() const { return mConverter != nullptr; }
    unsigned char* GetBuffer() const { return mBuffer.get(); }
    std::uint32_t GetBufferSize() const { return mBufferSize; }
    CAudioStreamDesc const& GetSourceFormat() const { return mSourceFormat; }
    CAudioStreamDesc const& GetDestinationFormat() const { return mDestinationFormat; }

    // Input procedures given to the hardware layer's converter.
    static OSStatus ConverterComplexCallback(AudioHardware::CFormatConverter& converter, std::uint32_t& packets,
                                             AudioBufferList& data, void* user);
    static OSStatus ConverterComplexCallbackToCopy(AudioHardware::CFormatConverter& converter,
                                                   std::uint32_t& packets, AudioBufferList& data, void* feed);

private:
    bool Allocate(std::uint32_t frames, std::uint32_t bytesPerFrame, char const* name);

    std::unique_ptr<AudioHardware::CFormatConverter> mConverter;
    std::unique_ptr<unsigned char[]> mBuffer;
    std::uint32_t mBufferSize;
    CAudioStreamDesc mSourceFormat;
    CAudioStreamDesc mDestinationFormat;
    Callback const mCallback;
    void* const mUser;
};

} // namespace CoreAudio
