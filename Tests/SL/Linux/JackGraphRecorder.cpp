// A JACK client that records what reaches the graph, for the rig tests and
// the audition benchmark. It runs as a process of its own: a client of the
// process under test would share its libjack, which frees that process's
// clients of a server that went away when the next client opens.
//
//     qx-jack-graph-recorder server client-name output-file
//
// Registers the input ports in_1 and in_2 on the named server and appends one
// line per cycle that carries a sounding (nonzero) frame:
//
//     time-ns sounding-frames repeat first-sounding
//
// time-ns is the time stamp of the cycle (when the server began it) on the
// monotonic clock, as std::chrono's steady clock reads it; repeat is 1 when
// the cycle equals the one before it on both ports; first-sounding is the
// index of the cycle's first sounding frame. Each time it writes out, it
// also appends
//
//     time-ns 0 0 0
//
// with the time stamp of the latest cycle it has seen: every sounding cycle up
// to it is in the file (a loaded machine may delay the writing). The output
// file exists once the client is active. Ends on SIGTERM, SIGINT or when the
// server goes away.

#include <jack/jack.h>
#include <jack/ringbuffer.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

struct CRecord {
    std::int64_t mNanoseconds;
    std::uint32_t mSounding;
    std::uint32_t mRepeat;
    std::uint32_t mFirstSounding;
};

std::atomic<bool> sQuit{false};
std::atomic<bool> sServerGone{false};
jack_client_t* sClient = nullptr;
jack_port_t* sPorts[2] = {nullptr, nullptr};
std::vector<float> sPrevious[2];
jack_ringbuffer_t* sRing = nullptr;
std::atomic<std::uint64_t> sLost{0};
std::atomic<std::int64_t> sLatestCycle{0};

int Process(jack_nframes_t frames, void*)
{
    float const* in[2];
    for (int channel = 0; channel < 2; ++channel)
        in[channel] = static_cast<float const*>(jack_port_get_buffer(sPorts[channel], frames));
    std::uint32_t sounding = 0;
    std::uint32_t first = 0;
    for (jack_nframes_t f = 0; f < frames; ++f) {
        if (in[0][f] != 0.0f || in[1][f] != 0.0f) {
            if (sounding == 0)
                first = f;
            ++sounding;
        }
    }
    bool same = true;
    for (int channel = 0; channel < 2; ++channel) {
        std::vector<float>& previous = sPrevious[channel];
        same = same && previous.size() >= frames && std::memcmp(previous.data(), in[channel], frames * 4) == 0;
        if (previous.size() >= frames)
            std::memcpy(previous.data(), in[channel], frames * 4);
    }
    // JACK's clock need not be the steady clock (it may be the raw
    // monotonic one, which runs apart from it by what NTP slews): the
    // cycle's start is taken as now on the steady clock less the time since
    // the cycle began on JACK's clock.
    std::int64_t const now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    jack_time_t const jackNow = jack_get_time();
    jack_nframes_t cycleFrame = 0;
    jack_time_t cycleStart = 0;
    jack_time_t nextStart = 0;
    float period = 0.0f;
    std::int64_t stamp = now;
    if (jack_get_cycle_times(sClient, &cycleFrame, &cycleStart, &nextStart, &period) == 0 && cycleStart <= jackNow)
        stamp = now - static_cast<std::int64_t>(jackNow - cycleStart) * 1000;
    if (sounding == 0) {
        sLatestCycle = stamp;
        return 0;
    }
    CRecord const record{stamp, sounding, same ? 1u : 0u, first};
    if (jack_ringbuffer_write_space(sRing) >= sizeof record)
        jack_ringbuffer_write(sRing, reinterpret_cast<char const*>(&record), sizeof record);
    else
        ++sLost;
    sLatestCycle = stamp;
    return 0;
}

void Shutdown(void*)
{
    sServerGone = true;
    sQuit = true;
}

void Quit(int)
{
    sQuit = true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s server client-name output-file\n", argv[0]);
        return 2;
    }
    signal(SIGTERM, &Quit);
    signal(SIGINT, &Quit);
    jack_status_t status{};
    jack_client_t* const client = jack_client_open(argv[2], static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status, argv[1]);
    sClient = client;
    if (client == nullptr) {
        std::fprintf(stderr, "no JACK server %s\n", argv[1]);
        return 1;
    }
    // Room for the longest period JACK allows.
    for (std::vector<float>& previous : sPrevious)
        previous.assign(8192, 0.0f);
    sRing = jack_ringbuffer_create(sizeof(CRecord) * 65536);
    sPorts[0] = jack_port_register(client, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    sPorts[1] = jack_port_register(client, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    std::string const partial = std::string(argv[3]) + ".part";
    std::FILE* const out = std::fopen(partial.c_str(), "w");
    if (sRing == nullptr || sPorts[0] == nullptr || sPorts[1] == nullptr || out == nullptr ||
        jack_set_process_callback(client, &Process, nullptr) != 0) {
        std::fprintf(stderr, "the recorder could not be set up\n");
        return 1;
    }
    jack_on_shutdown(client, &Shutdown, nullptr);
    if (jack_activate(client) != 0) {
        std::fprintf(stderr, "the recorder could not be activated\n");
        return 1;
    }
    // The file appears under its name once the ports are there.
    if (std::rename(partial.c_str(), argv[3]) != 0) {
        std::fprintf(stderr, "the output file could not be named\n");
        return 1;
    }
    bool failed = false;
    std::int64_t written = 0;
    for (bool last = false; !last;) {
        last = sQuit.load();
        // Read before the records: the cycles up to it are in the ring.
        std::int64_t const latest = sLatestCycle.load();
        CRecord record;
        while (jack_ringbuffer_read_space(sRing) >= sizeof record) {
            jack_ringbuffer_read(sRing, reinterpret_cast<char*>(&record), sizeof record);
            if (std::fprintf(out, "%lld %u %u %u\n", static_cast<long long>(record.mNanoseconds), record.mSounding,
                             record.mRepeat, record.mFirstSounding) < 0)
                failed = true;
        }
        if (latest != written) {
            written = latest;
            if (std::fprintf(out, "%lld 0 0 0\n", static_cast<long long>(latest)) < 0)
                failed = true;
        }
        if (std::fflush(out) != 0)
            failed = true;
        if (!last)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A client of a server that went away is left as it is: libjack has
    // nothing to end it with.
    if (!sServerGone.load()) {
        jack_deactivate(client);
        jack_client_close(client);
    }
    if (sLost.load() > 0) {
        std::fprintf(stderr, "%llu cycles were not recorded\n", static_cast<unsigned long long>(sLost.load()));
        failed = true;
    }
    if (std::fclose(out) != 0)
        failed = true;
    return failed ? 1 : 0;
}
