#pragma once

// The real-device rig of the ALSA tests: a JACK server of the test's own
// (dummy driver, 44.1 kHz, 512-frame periods, a name of its own so that the
// server scripts/test shares is left alone) and a private ALSA configuration
// whose "default" plays into it.

#include <sys/types.h>

#include <chrono>
#include <string>

namespace QxTest {

// The test program's runtime folder: XDG_RUNTIME_DIR, else a private folder
// of the process's own, removed at exit when every test passed (else kept,
// and its place printed, for the logs in it).
std::string RuntimeFolder();

// A server name of this build and purpose: JACK keeps a few server slots for
// the machine, and a slot left by a server that died without leaving is given
// back only to a server of the same name. The name stays the same from run to
// run of the program (it follows XDG_RUNTIME_DIR, else the program's path).
std::string JackServerName(std::string const& purpose);

// Points ALSA (the stock configuration first, then the text) and libjack at
// the server; call before the first use of ALSA or libjack in the process.
void UseAlsaConfiguration(std::string const& server, std::string const& fileName, std::string const& text);

// True where scripts/test started its JACK server (QX_JACK_RUNNING=1): jackd
// works on this machine, and a rig server that cannot start is a fault.
bool JackWorksHere();

// Runs a shell command as a child that dies with the test process (SIGKILL),
// so that a test program cut off or killed leaves no server or client that
// would hold its name for the next run; 0 when it cannot start.
pid_t SpawnTiedToProcess(std::string const& command);

// Notes a test skipped for want of something the machine lacks (call it just
// before GTEST_SKIP): the program then exits with kSkippedForWant when nothing
// failed, which CTest shows as a skip and not as a pass.
int const kSkippedForWant = 77;
void NoteSkippedForWant();

// The server, started and ended by its own pid.
class CJackServer {
public:
    explicit CJackServer(std::string name) : mName(std::move(name)) {}
    ~CJackServer() { Kill(); }
    CJackServer(CJackServer const&) = delete;
    CJackServer& operator=(CJackServer const&) = delete;

    // Starts it (real-time first, else without) and waits for it with
    // jack_wait; false when it does not come up. Its output goes to log.
    bool Start(std::string const& log);

    // Ends the server as a user or a crash would, without its clients'
    // consent; SIGTERM lets it give its slot back (SIGKILL only when it does
    // not end).
    void Kill();
    // Ends it at once with SIGKILL, as a crash would; its slot waits for the
    // next server of the same name.
    void Crash();

    // When the last Start's jack_wait found the server accepting clients.
    std::chrono::steady_clock::time_point ReadySince() const { return mReady; }

private:
    std::string mName;
    pid_t mPid = 0;
    std::chrono::steady_clock::time_point mReady;
};

} // namespace QxTest

