#pragma once

// Helpers for tests that need audio files: a private temporary folder, running
// outside tools (sox, soxi, python) without a shell, file bytes, and a byte
// builder for hand-made chunk layouts.

#include <cstdint>
#include <string>
#include <vector>

namespace QxTest {

typedef std::vector<unsigned char> CBytes;

// A fresh folder made with mkdtemp under the temporary directory ($TMPDIR or
// the system's); removed with its contents on destruction.
class CTempFolder {
public:
    CTempFolder();
    ~CTempFolder();
    CTempFolder(CTempFolder const&) = delete;
    CTempFolder& operator=(CTempFolder const&) = delete;

    std::string const& Path() const { return mPath; }
    // The path of a file of that name inside the folder.
    std::string File(std::string const& name) const;

private:
    std::string mPath;
};

// Runs argv[0] (looked up on PATH) with the arguments, no shell involved.
// Returns the exit status, or -1 when the program could not be run. The
// program's standard output and error are captured when asked for.
int RunProgram(std::vector<std::string> const& argv, std::string* out = nullptr, std::string* err = nullptr);

// Whether a program can be found on PATH.
bool HasProgram(std::string const& name);

// sox with the arguments; true when it exits with 0 (its messages are dropped).
bool Sox(std::vector<std::string> const& args);

// soxi with the arguments; its standard output with trailing blanks removed,
// or an empty text when it fails.
std::string Soxi(std::vector<std::string> const& args);

// /usr/bin/python3 -c script args...; its standard output, or an empty text
// with ok false when it fails.
std::string Python(std::string const& script, std::vector<std::string> const& args, bool* ok = nullptr);

CBytes ReadFile(std::string const& path);
bool WriteFile(std::string const& path, CBytes const& bytes);

// Builds byte layouts by hand.
class CByteBuilder {
public:
    CByteBuilder& Tag(char const* fourCharacters);
    CByteBuilder& Text(std::string const& text);
    CByteBuilder& U8(unsigned value);
    CByteBuilder& Fill(std::size_t count, unsigned char value);
    CByteBuilder& U16LE(std::uint32_t value);
    CByteBuilder& U32LE(std::uint32_t value);
    CByteBuilder& U16BE(std::uint32_t value);
    CByteBuilder& U32BE(std::uint32_t value);
    CByteBuilder& Bytes(CBytes const& bytes);
    // Overwrites four bytes at an offset (for sizes known only at the end).
    CByteBuilder& PatchU32LE(std::size_t offset, std::uint32_t value);
    CByteBuilder& PatchU32BE(std::size_t offset, std::uint32_t value);

    std::size_t Size() const { return mBytes.size(); }
    CBytes const& Get() const { return mBytes; }
    std::string Str() const { return std::string(mBytes.begin(), mBytes.end()); }

private:
    CBytes mBytes;
};

// The bytes of a string (e.g. an ostringstream's contents).
CBytes ToBytes(std::string const& text);

// Runs a seed script (/usr/bin/python3 script folder) into a fresh folder and
// returns the contents of every file it wrote, in name order; empty when the
// script fails.
std::vector<CBytes> GenerateSeeds(std::string const& script);

// A few deterministic mutations of a seed for replaying fuzz harnesses:
// truncations, flipped bytes, and size fields set to extreme values.
std::vector<CBytes> MutationsOf(CBytes const& seed);

// Runs every seed that the script under Fuzz/seeds/ writes, and the mutations
// of each, through a fuzz harness's entry point, expecting 0 from each run.
void ReplaySeeds(std::string const& seedScript, int (*entry)(std::uint8_t const*, std::size_t));

}  // namespace QxTest
