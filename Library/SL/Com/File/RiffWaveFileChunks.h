#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "SL/Com/File/IffChunk.h"

namespace SL {

// The chunks of a RIFF WAVE file; all little-endian.
class CRiffWaveFileChunks {
public:
    // "RIFF" of form type "WAVE".
    class CRiffWaveChunk : public CIffContainerChunk {
    public:
        static const CFourCharacterCode sId;
        static const CFourCharacterCode sFormType;

        // Makes "fmt ", "data" (bytes loaded or left in the file by the flag),
        // "smpl" and "fact"; nothing for any other id.
        class CDefaultChunkFactory : public CIffContainerChunk::IChunkFactory {
        public:
            explicit CDefaultChunkFactory(bool loadsData);
            virtual ~CDefaultChunkFactory();
            virtual std::unique_ptr<CIffChunk> Create(CFourCharacterCode const& id);

        private:
            bool mLoadsData;
        };

        explicit CRiffWaveChunk(boost::shared_ptr<CIffContainerChunk::IChunkFactory> factory);
        virtual ~CRiffWaveChunk();
    };

    // "fmt ": 16 or more bytes read, 18 written.
    class CFormatChunk : public CIffChunk {
    public:
        static const CFourCharacterCode sId;

        CFormatChunk();
        virtual ~CFormatChunk();
        virtual bool ReadBody(std::istream& stream);
        virtual bool WriteBody(std::ostream& stream);

        std::uint16_t mFormatTag;
        std::uint16_t mChannelCount;
        std::uint32_t mSampleRate;
        std::uint32_t mAverageBytesPerSecond;
        std::uint16_t mBlockAlign;
        std::uint16_t mBitsPerSample;
        std::uint16_t mExtensionSize;
    };

    // "data": the raw sample bytes.
    class CDataChunk : public CIffDataChunk {
    public:
        static const CFourCharacterCode sId;

        explicit CDataChunk(bool loaded);
        virtual ~CDataChunk();
    };

    // "smpl": 36 bytes of counters, 24 bytes per loop, then sampler data.
    class CSamplerChunk : public CIffChunk {
    public:
        static const CFourCharacterCode sId;

        class CSampleLoop {
        public:
            enum EType : std::uint32_t { eForward = 0, eAlternating = 1, eBackward = 2 };

            CSampleLoop();

            std::uint32_t mCuePointId;
            EType mType;
            std::uint32_t mStart;
            std::uint32_t mEnd;
            std::uint32_t mFraction;
            std::uint32_t mPlayCount;
        };

        CSamplerChunk();
        virtual ~CSamplerChunk();
        virtual bool ReadBody(std::istream& stream);
        // The loop count and sampler data size written are those of the loops
        // and bytes held.
        virtual bool WriteBody(std::ostream& stream);

        std::uint32_t mManufacturer;
        std::uint32_t mProduct;
        std::uint32_t mSamplePeriod;
        std::uint32_t mMidiUnityNote;
        std::uint32_t mMidiPitchFraction;
        std::uint32_t mSmpteFormat;
        std::uint32_t mSmpteOffset;
        std::uint32_t mLoopCount;
        std::uint32_t mSamplerDataSize;
        std::vector<CSampleLoop> mLoops;
        std::vector<unsigned char> mSamplerData;
    };

    // "fact": the length in frames.
    class CFactChunk : public CIffChunk {
    public:
        static const CFourCharacterCode sId;

        CFactChunk();
        virtual ~CFactChunk();
        virtual bool ReadBody(std::istream& stream);
        virtual bool WriteBody(std::ostream& stream);

        std::uint32_t mFrameLength;
    };
};

}  // namespace SL
