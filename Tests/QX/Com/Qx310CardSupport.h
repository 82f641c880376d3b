#pragma once

// Fixtures for the QX-310 side: Vorc files written and read with the sound
// library's own Vorc iterators (not the domain's factory), QX-310 cards laid
// out by hand (23-byte pad records, Vorc files, pattern files) and whole-tree
// snapshots for before/after comparisons.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace QxTest {

typedef std::vector<short> CSamples;

// A deterministic tone with a little noise, within +-amplitude.
CSamples TestTone(int frames, double cyclesPerFrame, double amplitude, unsigned seed);

// One mono Vorc file coded at the given width (4 to 8 bits per sample).
bool WriteVorcFile(std::string const& path, CSamples const& samples, int bits);
// Decodes `frames` samples of one mono Vorc file; empty when it cannot be read.
CSamples DecodeVorcFile(std::string const& path, int bits, std::int32_t frames);

// One QX-310 pad-information record (23 bytes, big-endian), field by field.
struct CQx310Record {
    std::uint32_t mLoopStart = 0;
    std::uint32_t mLoopEnd = 0;
    std::uint32_t mEnd = 0;
    std::uint8_t mLofi = 0;
    std::uint8_t mStereo = 0;
    std::uint8_t mSwitch = 0;
    std::uint8_t mFlag1 = 0;
    std::uint8_t mFlag2 = 0;
    std::uint8_t mLevel = 127;
    std::uint16_t mTempo1 = 1020;
    std::uint8_t mSelector = 0;
    std::uint16_t mTempo2 = 1020;
};
std::string Qx310RecordBytes(CQx310Record const& record);

// A QX-310 pad as the tests lay it out: its record and its channels' samples
// (one entry for mono, two for stereo), stored at the lo-fi width when the
// record says lo-fi.
struct CQx310Pad {
    int mBank = 0;   // 0 .. 7 (bank letters C .. J)
    int mPad = 0;    // 0 .. 11
    CQx310Record mRecord;
    std::vector<CSamples> mChannels;
};

// Writes <volume>/OSTREL/QX310/TRLINFO0.QXD (96 records, default records
// for the pads not given) and the pads' Vorc files SMPxxxxL.QXD and
// SMPxxxxR.QXD.
bool WriteQx310Card(std::string const& volume, std::vector<CQx310Pad> const& pads);

// Every item below the folder (links not followed), by path relative to the
// folder: a file's size and hash, "<dir>" for a folder, "-> target" for a
// link.
std::map<std::string, std::string> SnapshotTree(std::string const& folder);

void WriteBytes(std::string const& path, std::string const& bytes);
std::string ReadBytes(std::string const& path);

// 16-bit samples as little-endian bytes, and back (an odd last byte dropped).
std::string RawBytes(CSamples const& interleaved);
CSamples FromRaw(std::string const& raw);
// Two channels of equal length as one interleaved stream, left first.
CSamples Interleave(CSamples const& left, CSamples const& right);

} // namespace QxTest
