/*
 * Implements the audio test helpers: a self-removing temporary folder, a process runner that
 * spawns a program without a shell and drains its output and error pipes, and wrappers over it for
 * sox, soxi and python3. It also provides whole-file byte I/O, a chainable byte builder and
 * fuzz-seed replay. ReplaySeeds ties most of these together. GenerateSeeds runs a seed script into
 * a CTempFolder through RunProgram and reads back each file; MutationsOf then derives variants,
 * and every buffer goes through the harness entry point.
 */
#include "SL/Com/File/AudioFixtureSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

extern char** environ;

namespace QxTest {

CTempFolder::CTempFolder()
{
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern is copied into a writable,
    // null-terminated buffer; a failure throws rather than leaving mPath empty.
    std::string pattern = (std::filesystem::temp_directory_path() / "qx-audio-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    mPath = buffer.data();
}

CTempFolder::~CTempFolder()
{
    // The error_code overload keeps remove_all from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
}

std::string CTempFolder::File(std::string const& name) const
{
    return (std::filesystem::path(mPath) / name).string();
}

int RunProgram(std::vector<std::string> const& argv, std::string* out, std::string* err)
{
    if (argv.empty()) {
        return -1;
    }
    int outPipe[2];
    int errPipe[2];
    // O_CLOEXEC keeps the pipe ends out of the child except where dup2 installs the write ends as
    // its descriptors 1 and 2.
    if (::pipe2(outPipe, O_CLOEXEC) != 0) {
        return -1;
    }
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);

    std::vector<char*> args;
    for (std::string const& a : argv) {
        // The pointers stay valid through the spawn because argv outlives it; the list must end
        // with nullptr.
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    // After spawning, the parent drops its write ends; while it held them, read would never see
    // end of file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (spawned != 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        return -1;
    }
    // Read both pipes until the program closes them.
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    // Both pipes are read together, so a child that fills one pipe while the parent waits on the
    // other cannot block.
    int open = 2;
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                char buffer[4096];
                // A hang-up with no data makes read return 0, which closes that pipe; a read error
                // other than EINTR closes it as well. Output with a null destination is still read
                // and discarded.
                const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
                if (n > 0) {
                    std::string* into = i == 0 ? out : err;
                    if (into != nullptr) {
                        into->append(buffer, static_cast<std::size_t>(n));
                    }
                } else if (n == 0 || errno != EINTR) {
                    ::close(fds[i].fd);
                    fds[i].fd = -1;
                    --open;
                }
            }
        }
    }
    int status = 0;
    // Reaping is retried across EINTR; a child ended by a signal is reported as -1, like a spawn
    // failure.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    if (!WIFEXITED(status)) {
        return -1;
    }
    // A program that itself exits with 127 is also reported as -1.
    const int code = WEXITSTATUS(status);
    // posix_spawnp reports a missing program as exit status 127.
    return code == 127 ? -1 : code;
}

bool HasProgram(std::string const& name)
{
    // Splits PATH on ':' and tests each directory for an executable of that name. Empty entries,
    // such as the middle one in "/usr/bin::/bin", are skipped rather than taken as the current
    // directory. A trailing colon yields a final empty entry because start may equal the length.
    char const* path = std::getenv("PATH");
    if (path == nullptr) {
        return false;
    }
    std::string const all(path);
    std::size_t start = 0;
    while (start <= all.size()) {
        const std::size_t end = all.find(':', start);
        std::string const dir = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && ::access((std::filesystem::path(dir) / name).c_str(), X_OK) == 0) {
            return true;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return false;
}

bool Sox(std::vector<std::string> const& args)
{
    // Standard output and error both go into the same discarded string.
    std::vector<std::string> argv(1, "sox");
    argv.insert(argv.end(), args.begin(), args.end());
    std::string ignored;
    return RunProgram(argv, &ignored, &ignored) == 0;
}

std::string Soxi(std::vector<std::string> const& args)
{
    std::vector<std::string> argv(1, "soxi");
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    std::string err;
    if (RunProgram(argv, &out, &err) != 0) {
        return std::string();
    }
    // Trims trailing newlines, spaces and carriage returns, so "44100\n" gives "44100".
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ' || out.back() == '\r')) {
        out.pop_back();
    }
    return out;
}

std::string Python(std::string const& script, std::vector<std::string> const& args, bool* ok)
{
    std::vector<std::string> argv;
    // With -c the script text is the program, and the later arguments reach it as sys.argv[1:].
    argv.push_back("/usr/bin/python3");
    argv.push_back("-c");
    argv.push_back(script);
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    std::string err;
    const bool good = RunProgram(argv, &out, &err) == 0;
    if (ok != nullptr) {
        *ok = good;
    }
    return good ? out : std::string();
}

CBytes ReadFile(std::string const& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    // A file that cannot be opened yields an empty result; the extra parentheses keep the line
    // from parsing as a function declaration.
    return CBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool WriteFile(std::string const& path, CBytes const& bytes)
{
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // False when the file could not be opened or the write failed.
    return static_cast<bool>(out);
}

CByteBuilder& CByteBuilder::Tag(char const* fourCharacters)
{
    // Copies exactly four characters, so the argument must hold at least four.
    for (int i = 0; i < 4; ++i) {
        mBytes.push_back(static_cast<unsigned char>(fourCharacters[i]));
    }
    return *this;
}

CByteBuilder& CByteBuilder::Text(std::string const& text)
{
    mBytes.insert(mBytes.end(), text.begin(), text.end());
    return *this;
}

CByteBuilder& CByteBuilder::U8(unsigned value)
{
    mBytes.push_back(static_cast<unsigned char>(value));
    return *this;
}

CByteBuilder& CByteBuilder::Fill(std::size_t count, unsigned char value)
{
    mBytes.insert(mBytes.end(), count, value);
    return *this;
}

CByteBuilder& CByteBuilder::U16LE(std::uint32_t value)
{
    // Low byte first: 0x1234 appends 34 12, and U32LE(0x12345678) appends 78 56 34 12 through two
    // U16LE calls.
    return U8(value & 0xFF).U8((value >> 8) & 0xFF);
}

CByteBuilder& CByteBuilder::U32LE(std::uint32_t value)
{
    return U16LE(value & 0xFFFF).U16LE(value >> 16);
}

CByteBuilder& CByteBuilder::U16BE(std::uint32_t value)
{
    // High byte first: 0x1234 appends 12 34.
    return U8((value >> 8) & 0xFF).U8(value & 0xFF);
}

CByteBuilder& CByteBuilder::U32BE(std::uint32_t value)
{
    return U16BE(value >> 16).U16BE(value & 0xFFFF);
}

CByteBuilder& CByteBuilder::Bytes(CBytes const& bytes)
{
    mBytes.insert(mBytes.end(), bytes.begin(), bytes.end());
    return *this;
}

CByteBuilder& CByteBuilder::PatchU32LE(std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        // at() throws std::out_of_range when the four bytes would run past the end; it never grows
        // the buffer.
        mBytes.at(offset + i) = static_cast<unsigned char>(value >> (8 * i));
    }
    return *this;
}

CByteBuilder& CByteBuilder::PatchU32BE(std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        mBytes.at(offset + i) = static_cast<unsigned char>(value >> (8 * (3 - i)));
    }
    return *this;
}

CBytes ToBytes(std::string const& text)
{
    return CBytes(text.begin(), text.end());
}

std::vector<CBytes> GenerateSeeds(std::string const& script)
{
    CTempFolder folder;
    // The script gets a path inside the temporary folder as its one argument; the folder and all
    // it wrote go away when folder is destroyed on return.
    std::string const out = folder.File("seeds");
    std::string ignored;
    if (RunProgram({"/usr/bin/python3", script, out}, &ignored, &ignored) != 0) {
        return std::vector<CBytes>();
    }
    std::vector<std::string> names;
    for (auto const& entry : std::filesystem::directory_iterator(out)) {
        names.push_back(entry.path().string());
    }
    // Sorting by name makes the seed order repeatable across file systems.
    std::sort(names.begin(), names.end());
    std::vector<CBytes> seeds;
    for (std::string const& name : names) {
        seeds.push_back(ReadFile(name));
    }
    return seeds;
}

std::vector<CBytes> MutationsOf(CBytes const& seed)
{
    std::vector<CBytes> out;
    // Truncations at every header boundary of interest and a few odd places.
    for (std::size_t cut : {std::size_t(0), std::size_t(3), std::size_t(8), std::size_t(11), std::size_t(12),
                            std::size_t(19), std::size_t(20), seed.size() / 2, seed.size() - 1}) {
        // The guard drops cuts at or past the end, so a seed shorter than 20 bytes gets fewer
        // truncations. An empty seed gets none: seed.size() - 1 wraps, but the wrapped value fails
        // the check.
        if (cut < seed.size()) {
            out.push_back(CBytes(seed.begin(), seed.begin() + static_cast<std::ptrdiff_t>(cut)));
        }
    }
    // Flipped bytes across the file.
    const std::size_t step = seed.size() / 16 + 1;
    for (std::size_t i = 0; i < seed.size(); i += step) {
        CBytes flipped = seed;
        flipped[i] ^= 0xFF;
        out.push_back(flipped);
    }
    // Every four-byte window in the first 64 bytes set to extreme sizes.
    for (std::size_t i = 4; i + 4 <= seed.size() && i < 64; i += 4) {
        for (std::uint32_t value : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
            CBytes sized = seed;
            for (int k = 0; k < 4; ++k) {
                sized[i + k] = static_cast<unsigned char>(value >> (8 * k));
            }
            out.push_back(sized);
        }
    }
    return out;
}

void ReplaySeeds(std::string const& seedScript, int (*entry)(std::uint8_t const*, std::size_t))
{
    // QX_SOURCE_DIR locates the seed scripts in the source tree.
    std::vector<CBytes> const seeds = GenerateSeeds(std::string(QX_SOURCE_DIR) + "/Fuzz/seeds/" + seedScript);
    // An empty list means the script failed; asserting here keeps the test from passing with no
    // runs.
    ASSERT_FALSE(seeds.empty()) << seedScript;
    std::size_t runs = 0;
    for (CBytes const& seed : seeds) {
        EXPECT_EQ(0, entry(seed.data(), seed.size()));
        ++runs;
        for (CBytes const& mutation : MutationsOf(seed)) {
            EXPECT_EQ(0, entry(mutation.data(), mutation.size()));
            ++runs;
        }
    }
    // More runs than seeds shows that mutations were produced and replayed.
    EXPECT_GT(runs, seeds.size());
}

}  // namespace QxTest
