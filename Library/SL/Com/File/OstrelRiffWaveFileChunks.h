#pragma once

#include <cstdint>
#include <memory>

#include <boost/shared_ptr.hpp>

#include "SL/Com/File/IffChunk.h"
#include "SL/Com/File/RiffWaveFileChunks.h"

namespace SL {
namespace VARN {

// The maker's own chunks inside WAV files; all little-endian.
class COstrelRiffWaveFileChunks {
public:
    // "OSFF" of form type "WAVE": stands in a file where "RIFF" would.
    class COstrelRiffWaveChunk : public CIffContainerChunk {
    public:
        static const CFourCharacterCode sId;
        static const CFourCharacterCode sFormType;

        // Makes "OSTL" and whatever the WAV default factory makes.
        class CDefaultChunkFactory : public CRiffWaveFileChunks::CRiffWaveChunk::CDefaultChunkFactory {
        public:
            explicit CDefaultChunkFactory(bool loadsData);
            virtual ~CDefaultChunkFactory();
            virtual std::unique_ptr<CIffChunk> Create(CFourCharacterCode const& id);
        };

        explicit COstrelRiffWaveChunk(boost::shared_ptr<CIffContainerChunk::IChunkFactory> factory);
        virtual ~COstrelRiffWaveChunk();
    };

    // "OSTL" of form type "osif": stands among the children of a WAV file.
    class COstrelChunk : public CIffContainerChunk {
    public:
        static const CFourCharacterCode sId;
        static const CFourCharacterCode sFormType;

        // Makes "qzmc" and "qzfs"; nothing for any other id.
        class CDefaultChunkFactory : public CIffContainerChunk::IChunkFactory {
        public:
            CDefaultChunkFactory();
            virtual ~CDefaultChunkFactory();
            virtual std::unique_ptr<CIffChunk> Create(CFourCharacterCode const& id);
        };

        explicit COstrelChunk(boost::shared_ptr<CIffContainerChunk::IChunkFactory> factory);
        virtual ~COstrelChunk();
    };

    // "qzmc": one fixed record of 184 bytes. Its fields have no known meaning
    // and are named by their offset in the body.
    class CQzmcChunk : public CIffChunk {
    public:
        static const CFourCharacterCode sId;
        enum { eBodySize = 184 };

        CQzmcChunk();
        virtual ~CQzmcChunk();
        virtual bool ReadBody(std::istream& stream);
        virtual bool WriteBody(std::ostream& stream);

        unsigned char mBytes0[16];
        std::uint32_t mWords16[7];
        unsigned char mBytes44[128];
        std::uint8_t mBytes172[4];
        std::int8_t mValue176;
        std::uint8_t mValue177;
        std::uint16_t mValue178;
        std::uint8_t mValue180;
        std::uint8_t mValue181;
        std::uint16_t mValue182;
    };

    // "qzfs": one fixed record of 416 bytes, fields named by offset.
    class CQzfsChunk : public CIffChunk {
    public:
        static const CFourCharacterCode sId;
        enum { eBodySize = 416 };

        CQzfsChunk();
        virtual ~CQzfsChunk();
        virtual bool ReadBody(std::istream& stream);
        virtual bool WriteBody(std::ostream& stream);

        std::uint8_t mValue0;
        std::uint8_t mValue1;
        std::uint8_t mValue2;
        std::int8_t mValue3;
        std::uint32_t mWords4[3];
        unsigned char mBytes16[400];
    };
};

}  // namespace VARN
}  // namespace SL
