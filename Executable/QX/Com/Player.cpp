/*
 * Turns a play request into a chain of iterators and starts it on the output device.
 * PlayLinearWave and PlayVorcWave build a source, Play checks that a device is bound, Decorate
 * wraps the source through the per-format factories below, and the device's Play takes the result.
 * The factories switch on a runtime format to pick a template instantiation, so a format that
 * QX_FOR_EACH_REAL_SAMPLE_FORMAT does not list ends as an empty pointer and a reported failure.
 * mOutDevice comes from mDeviceFacade and is released before the facade is replaced or dropped.
 */
#include "QX/Com/Player.h"

#include <boost/any.hpp>
#include <boost/make_shared.hpp>

#include "QX/Com/Domain.h"
#include "QX/Com/SampleIteratorLofiDecorator.h"
#include "QX/Com/VorcFileSampleIteratorFactory.h"
#include "SL/Com/Buffer/SampleIteratorBitDepthConvertDecorator.h"
#include "SL/Com/Buffer/SampleIteratorRingBufferingDecorator.h"
#include "SL/Com/Buffer/SampleIteratorStereoDecorator.h"
#include "SL/Com/File/FileSampleIteratorFactory.h"
#include "SL/Com/Model/BitDepth.h"

namespace QX {

namespace {

typedef boost::shared_ptr<SL::IInputSampleIterator> CIteratorPtr;

// The per-format factories of the decoration chain: one switch over the seven
// integer and float formats each, answering empty for any other format.

CIteratorPtr CreateRingBufferingVariation(CIteratorPtr const& source, double ringTime, int priority)
{
    // Each QX_CASE expansion turns the runtime format into the matching template argument, so the
    // decorator is made for the format the source already has.
    switch (source->GetAttribute().mBitDepth.GetValue()) {
#define QX_CASE(N)                                                                                           \
    case N:                                                                                                  \
        return SL::CSampleIteratorRingBufferingDecorator<N>::Create(source, ringTime, priority);
        QX_FOR_EACH_REAL_SAMPLE_FORMAT(QX_CASE)
#undef QX_CASE
    default:
        // An empty pointer is how Decorate learns that the format is not one of the listed ones.
        return CIteratorPtr();
    }
}

CIteratorPtr CreateStereoVariation(CIteratorPtr const& source)
{
    switch (source->GetAttribute().mBitDepth.GetValue()) {
#define QX_CASE(N)                                                                                           \
    case N:                                                                                                  \
        return boost::make_shared<SL::CSampleIteratorStereoDecorator<N>>(source);
        QX_FOR_EACH_REAL_SAMPLE_FORMAT(QX_CASE)
#undef QX_CASE
    default:
        return CIteratorPtr();
    }
}

// Conversion to the target format B from whatever format the source has.
template <int B>
CIteratorPtr CreateBitDepthConvertVariationTo(CIteratorPtr const& source)
{
    // This is the second level of a double dispatch: CreateBitDepthConvertVariation fixes B from
    // the target, and this switch fixes A from the source. A decorator is therefore instantiated
    // for every listed pair, including A equal to B when the source already has the target format.
    switch (source->GetAttribute().mBitDepth.GetValue()) {
#define QX_CASE(A)                                                                                           \
    case A:                                                                                                  \
        return boost::make_shared<SL::CSampleIteratorBitDepthConvertDecorator<A, B>>(source);
        QX_FOR_EACH_REAL_SAMPLE_FORMAT(QX_CASE)
#undef QX_CASE
    default:
        return CIteratorPtr();
    }
}

CIteratorPtr CreateBitDepthConvertVariation(CIteratorPtr const& source, SL::CBitDepth const& target)
{
    switch (target.GetValue()) {
#define QX_CASE(B)                                                                                           \
    case B:                                                                                                  \
        return CreateBitDepthConvertVariationTo<B>(source);
        QX_FOR_EACH_REAL_SAMPLE_FORMAT(QX_CASE)
#undef QX_CASE
    default:
        return CIteratorPtr();
    }
}

// Every failure path in this file goes through this one report, so each failure carries the same
// error code.
void ReportFailure() { CDomain::HandleError(eCodePlaybackFailed); }

} // namespace

CPlayer::CPlayer(boost::shared_ptr<SL::IAudioDeviceFacade> facade)
    : mRingBufferTime(0.0),
      mDeviceBufferTime(0.0),
      mObservers(boost::make_shared<GT::CMvcObservableComponent>())
{
    // This runs while mOutDevice is still empty, so no stop is tried on the first binding.
    SetDeviceFacade(facade);
}

CPlayer::~CPlayer()
{
    // Released in the same order as in SetDeviceFacade: the device before the facade.
    mObservers.reset();
    mOutDevice.reset();
    mDeviceFacade.reset();
}

void CPlayer::SetDeviceFacade(boost::shared_ptr<SL::IAudioDeviceFacade> facade)
{
    if (mOutDevice && mOutDevice->IsPlaying() && !mOutDevice->Stop()) {
        ReportFailure();
    }
    // The device refers to the facade that made it, so it goes first.
    mOutDevice.reset();
    mDeviceFacade = facade;
    // An empty facade leaves the player without a device, and Play then reports a failure at once.
    if (mDeviceFacade) {
        std::unique_ptr<SL::IAudioOutDevice> device =
            mDeviceFacade->CreateOutDevice(mDeviceFacade->GetDefaultOutDeviceName());
        // If the facade returns no device, mOutDevice stays empty and every later play reports a
        // failure.
        mOutDevice.reset(device.release());
    }
}

void CPlayer::SetDeviceBufferTime(double seconds)
{
    mDeviceBufferTime = seconds;
    // The buffer factory is reachable only on a CAudioDeviceBase; with another kind of device, or
    // none, the time is only stored.
    SL::CAudioDeviceBase* const base = dynamic_cast<SL::CAudioDeviceBase*>(mOutDevice.get());
    if (base && base->GetBufferFactory()) {
        base->GetBufferFactory()->SetBufferTime(seconds);
    }
}

bool CPlayer::IsPlaying() const { return mOutDevice && mOutDevice->IsPlaying(); }

void CPlayer::Stop()
{
    if (mOutDevice && !mOutDevice->Stop()) {
        ReportFailure();
    }
}

void CPlayer::PlayLinearWave(std::string const& path)
{
    if (IsPlaying()) {
        return;
    }
    // The same source CreateLinearWaveIterator makes.
    CIteratorPtr const source = SL::CFileSampleIteratorFactory().Create(path);
    if (!source) {
        ReportFailure();
        return;
    }
    // True here, so the decorated format is checked with IsAvailable before the device is asked to
    // play.
    Play(source, true);
}

void CPlayer::PlayVorcWave(std::vector<std::string> const& paths, bool lofi, std::int32_t frames)
{
    if (IsPlaying()) {
        return;
    }
    CIteratorPtr const source = CreateVorcWaveIterator(paths, lofi, frames);
    if (!source) {
        ReportFailure();
        return;
    }
    // The device's Play refuses a format it cannot take.
    Play(source, false);
}

void CPlayer::Play(CIteratorPtr const& source, bool checkAvailable)
{
    if (!mOutDevice) {
        ReportFailure();
        return;
    }
    CIteratorPtr const decorated = Decorate(source);
    if (!decorated) {
        ReportFailure();
        return;
    }
    // The check looks at the decorated attribute, after stereo widening and conversion to float,
    // not at the file's own format.
    if (checkAvailable && !mOutDevice->IsAvailable(decorated->GetAttribute())) {
        ReportFailure();
        return;
    }
    if (!mOutDevice->Play(decorated)) {
        ReportFailure();
    }
}

CIteratorPtr CPlayer::CreateLinearWaveIterator(std::string const& path)
{
    return SL::CFileSampleIteratorFactory().Create(path);
}

CIteratorPtr CPlayer::CreateVorcWaveIterator(std::vector<std::string> const& paths, bool lofi, std::int32_t frames)
{
    // lofi goes to the factory and, when a source is made, also adds the decorator wrapped around
    // it.
    CIteratorPtr source = CVorcFileSampleIteratorFactory().CreateInput(paths, lofi, frames);
    if (source && lofi) {
        source = boost::make_shared<CSampleIteratorLofiDecorator>(source);
    }
    return source;
}

CIteratorPtr CPlayer::Decorate(CIteratorPtr source)
{
    if (!source) {
        return CIteratorPtr();
    }
    // Refuses what cannot be buffered (no channel, a rate that is no positive
    // finite number) and any format outside the seven.
    CIteratorPtr decorated = CreateRingBufferingVariation(source, mRingBufferTime, BufferingThreadPriority);
    if (!decorated) {
        return CIteratorPtr();
    }
    // Only a source with exactly one channel is widened; two or more channels pass through
    // unchanged.
    if (decorated->GetAttribute().mChannelCount == 1) {
        decorated = CreateStereoVariation(decorated);
    }
    // The result is empty when the buffered format is not among those listed, and Play reports
    // that.
    return CreateBitDepthConvertVariation(decorated, SL::CBitDepth::Float32);
}

void CPlayer::AddView(boost::shared_ptr<GT::IMvcObserver> observer)
{
    mObservers->AddObserver(observer, 0);
}

// The player is passed as a boost::any holding a CPlayer*, so an observer must any_cast to that
// exact pointer type.
void CPlayer::NotifyViews() { mObservers->NotifyObservers(boost::any(this), boost::any(), boost::any()); }

} // namespace QX
