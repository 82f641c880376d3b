#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "SL/Com/File/IffChunk.h"

namespace SL {

// The chunks of an AIFF file; all big-endian.
class CFormAiffFileChunks {
public:
    // "FORM" of form type "AIFF".
    class CFormAiffChunk : public CIffContainerChunk {
    public:
        static const CFourCharacterCode sId;
        static const CFourCharacterCode sFormType;

        // Makes every chunk of this set ("SSND" bytes loaded or left in the
        // file by the flag); nothing for any other id.
        class CDefaultChunkFactory : public CIffContainerChunk::IChunkFactory {
        public:
            explicit CDefaultChunkFactory(bool loadsData);
            virtual ~CDefaultChunkFactory();
            virtual std::unique_ptr<CIffChunk> Create(CFourCharacterCode const& id);

        private:
            bool mLoadsData;
        };

        explicit CFormAiffChunk(boost::shared_ptr<CIffContainerChunk::IChunkFactory> factory);
        virtual ~CFormAiffChunk();
    };

    // "COMM": 18 bytes.
    class CCommonChunk : public CIffChunk {
    public:
        static const CFourCharacterCode sId;

        CCommonChunk();
        virtual ~CCommonChunk();
        virtual bool ReadBody(std::istream& stream);
        virtual bool WriteBody(std::ostream& stream);

        std::int16_t mChannelCount;
        std::uint32_t mSampleFrameCount;
        std::int16_t mSampleSize;
        long double mSampleRate;
    };

    // "SSND": offset and block size, then the sample bytes. The offset and
    // block size are carried, not applied.
    class CSoundDataChunk : public CIffDataChunk {
    public:
        static const CFourCharacterCode sId;

        explicit CSoundDataChunk(bool loaded);
        virtual ~CSoundDataChunk();
        virtual bool ReadBody(std::istream& stream);
        virtual bool WriteBody(std::ostream& stream);
        virtual std::int64_t GetReadSize() const;

        std::uint32_t mOffset;
        std::uint32_t mBlockSize;
    };

    // "MARK": a count, then markers.
    class CMarkerChunk : public CIffChunk {
    public:
        static const CFourCharacterCode sId;

        class CPString {
        public:
            CPString() : mLength(0) {}
            std::uint8_t mLength;
            std::string mText;
        };

        class CMarker {
        public:
            CMarker() : mId(0), mPosition(0) {}
            std::int16_t mId;
            std::uint32_t mPosition;
            CPString mName;
        };

        CMarkerChunk();
        virtual ~CMarkerChunk();
        virtual bool ReadBody(std::istream& stream);
        // A name longer than 255 bytes is written cut to 255.
        virtual bool WriteBody(std::ostream& stream);

        std::uint16_t mMarkerCount;
        std::vector<CMarker> mMarkers;
    };

    // "INST": 20 bytes.
    class CInstrumentChunk : public CIffChunk {
    public:
        static const CFourCharacterCode sId;

        class CFields {
        public:
            CFields();
            char mBaseNote;
            char mDetune;
            char mLowNote;
            char mHighNote;
            char mLowVelocity;
            char mHighVelocity;
            std::int16_t mGain;
            std::int16_t mSustainLoopPlayMode;
            std::int16_t mSustainLoopBeginMarkerId;
            std::int16_t mSustainLoopEndMarkerId;
            std::int16_t mReleaseLoopPlayMode;
            std::int16_t mReleaseLoopBeginMarkerId;
            std::int16_t mReleaseLoopEndMarkerId;
        };

        CInstrumentChunk();
        virtual ~CInstrumentChunk();
        virtual bool ReadBody(std::istream& stream);
        virtual bool WriteBody(std::ostream& stream);

        CFields mFields;
    };

    // "MIDI": recognised, its contents dropped.
    class CMidiDataChunk : public CIffChunk {
    public:
        static const CFourCharacterCode sId;

        CMidiDataChunk();
        virtual ~CMidiDataChunk();
        virtual bool ReadBody(std::istream& stream);
        virtual bool WriteBody(std::ostream& stream);
    };

    // "AESD": recognised, its contents dropped.
    class CAudioRecordingChunk : public CIffChunk {
    public:
        static const CFourCharacterCode sId;

        CAudioRecordingChunk();
        virtual ~CAudioRecordingChunk();
        virtual bool ReadBody(std::istream& stream);
        virtual bool WriteBody(std::ostream& stream);
    };

    // "APPL": a signature, then data bytes, always held in memory.
    class CApplicationSpecificChunk : public CIffDataChunk {
    public:
        static const CFourCharacterCode sId;

        CApplicationSpecificChunk();
        virtual ~CApplicationSpecificChunk();
        virtual bool ReadBody(std::istream& stream);
        virtual bool WriteBody(std::ostream& stream);
        virtual std::int64_t GetReadSize() const;

        CFourCharacterCode mApplicationSignature;
    };

    // "COMT": a count, then comments.
    class CCommentsChunk : public CIffChunk {
    public:
        static const CFourCharacterCode sId;

        class CComment {
        public:
            CComment() : mTimeStamp(0), mMarkerId(0), mLength(0) {}
            std::uint32_t mTimeStamp;
            std::int16_t mMarkerId;
            std::uint16_t mLength;
            std::string mText;
        };

        CCommentsChunk();
        virtual ~CCommentsChunk();
        virtual bool ReadBody(std::istream& stream);
        // A text longer than 65535 bytes is written cut to 65535.
        virtual bool WriteBody(std::ostream& stream);

        std::uint16_t mCommentCount;
        std::vector<CComment> mComments;
    };

    // "NAME", "AUTH", "(c) " and "ANNO": the body is the text.
    class CTextChunk : public CIffChunk {
    public:
        static const CFourCharacterCode sNameId;
        static const CFourCharacterCode sAuthorId;
        static const CFourCharacterCode sCopyrightId;
        static const CFourCharacterCode sAnnotationId;

        explicit CTextChunk(CFourCharacterCode const& id);
        virtual ~CTextChunk();
        virtual bool ReadBody(std::istream& stream);
        virtual bool WriteBody(std::ostream& stream);

        std::string mText;
    };
};

}  // namespace SL
