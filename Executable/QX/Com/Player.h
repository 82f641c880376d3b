#pragma once

// Audition on the default audio output: one WAV or AIFF file, or the one or
// two Vorc files of a QX-310 or QX-720 pad (with or without lo-fi). Every play
// request builds a source iterator, wraps it in a fixed chain (ring buffering
// on a background thread, mono to stereo, conversion to 32-bit float) and
// hands the result to the output device, which streams it on its own thread.
//
// The player keeps no iterator and no playing flag: the device's current run
// owns the chain from Play until the next Play or Stop, and the player is
// playing exactly while the device streams. A run that has reached its end
// keeps its chain (the open source file and the buffering thread) until the
// next Play or Stop; Stop on an ended run releases it and reports nothing.
//
// Every failure is reported as "Playback failed." through the domain; the
// player throws nothing of its own. All operations run on the main thread.

#include <cstdint>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "GT/Com/Event.h"
#include "SL/Com/Buffer/SampleIterator.h"
#include "SL/Com/Audio/AudioDevice.h"

namespace QX {

class CPlayer : public GT::IObservable {
public:
    // Priority of the buffering thread of every playback.
    enum { BufferingThreadPriority = 5 };

    // Binds the player to the facade's default output device; both buffer
    // times are 0 until the domain sets them.
    explicit CPlayer(boost::shared_ptr<SL::IAudioDeviceFacade> facade);
    // Releases the observers, the device and the facade; does not stop a
    // playback (the domain stops the player first).
    ~CPlayer() override;

    CPlayer(CPlayer const&) = delete;
    CPlayer& operator=(CPlayer const&) = delete;

    // Stops a playing device (a refusal is reported and the binding goes on),
    // then takes the facade's default output device. The device buffer time
    // is passed on only by SetDeviceBufferTime.
    void SetDeviceFacade(boost::shared_ptr<SL::IAudioDeviceFacade> facade);
    // Stores the time and hands it to the device's buffer factory.
    void SetDeviceBufferTime(double seconds);
    void SetRingBufferTime(double seconds) { mRingBufferTime = seconds; }
    double GetRingBufferTime() const { return mRingBufferTime; }
    double GetDeviceBufferTime() const { return mDeviceBufferTime; }

    // Plays a WAV or AIFF file. Ignored while playing.
    void PlayLinearWave(std::string const& path);
    // Plays a pad's Vorc files (one per channel, left first); a negative
    // frame count plays as many frames as the first file holds. Ignored
    // while playing.
    void PlayVorcWave(std::vector<std::string> const& paths, bool lofi, std::int32_t frames);
    bool IsPlaying() const;
    // Stops the device and releases its run; nothing is reported for an idle
    // device or a run that has already ended.
    void Stop();

    // Registers a play observer (held weakly; once only).
    void AddView(boost::shared_ptr<GT::IMvcObserver> observer);
    // Calls every live observer's Update with this player (a CPlayer*) and
    // two empty values, on the calling thread.
    void NotifyViews();

    // The source iterator of a WAV or AIFF file; empty when the file cannot be
    // opened or is neither.
    boost::shared_ptr<SL::IInputSampleIterator> CreateLinearWaveIterator(std::string const& path);
    // The source iterator of a pad's Vorc files, lo-fi decorated when asked;
    // empty when a file cannot be opened or the first file is too short.
    boost::shared_ptr<SL::IInputSampleIterator> CreateVorcWaveIterator(std::vector<std::string> const& paths,
                                                                       bool lofi, std::int32_t frames);
    // Ring buffering (the thread starts and the ring is filled once before
    // this returns), stereo for a mono source, then conversion to 32-bit
    // float. Empty for a source that cannot be played this way: none, a
    // format outside the seven integer and float formats, fewer than one
    // channel, a rate that is not a positive finite number, or a ring that
    // cannot be made.
    boost::shared_ptr<SL::IInputSampleIterator> Decorate(boost::shared_ptr<SL::IInputSampleIterator> source);

    bool ClassInvariant() const { return mDeviceFacade && mOutDevice; }

private:
    // Decorates and starts the source; reports a failure.
    void Play(boost::shared_ptr<SL::IInputSampleIterator> const& source, bool checkAvailable);

    double mRingBufferTime;
    double mDeviceBufferTime;
    boost::shared_ptr<SL::IAudioDeviceFacade> mDeviceFacade;
    boost::shared_ptr<SL::IAudioOutDevice> mOutDevice;
    boost::shared_ptr<GT::CMvcObservableComponent> mObservers;
};

} // namespace QX
