/*
 * Keeps a file-level list of repeating periodicals in start order and drives each one through its
 * own Qt timer or through the test hook. StartRepeating adds an object once and starts or restarts
 * its timer; StopRepeating and the destructor take it off the list. Fire runs SpendTime only while
 * the object repeats.
 */
#include "UL/Linux/Periodical.h"

#include <algorithm>
#include <vector>

#include <QCoreApplication>
#include <QTimer>

#include "UL/Linux/Barrier.h"

namespace UL {

namespace {

std::vector<CPeriodical*>& Repeaters()
{
    static std::vector<CPeriodical*> sRepeaters;
    return sRepeaters;
}

void Forget(CPeriodical* periodical)
{
    auto& repeaters = Repeaters();
    repeaters.erase(std::remove(repeaters.begin(), repeaters.end(), periodical), repeaters.end());
}

} // namespace

CPeriodical::CPeriodical() : mRepeating(false), mInterval(0.0) {}

CPeriodical::~CPeriodical()
{
    Forget(this);
}

void CPeriodical::StartRepeating(double seconds)
{
    mInterval = seconds < 0.0 ? 0.0 : seconds;
    if (!mRepeating) {
        mRepeating = true;
        Repeaters().push_back(this);
    }
    // Timers need the application's event loop; without one the periodical
    // only ticks through the test hook.
    if (QCoreApplication::instance() == nullptr)
        return;
    if (!mTimer) {
        mTimer.reset(new QTimer);
        QObject::connect(mTimer.get(), &QTimer::timeout, [this] { Fire(); });
    }
    // Rounds to whole milliseconds: 0.0125 s gives 12.5+0.5 = 13 ms, and 0 fires on each turn of
    // the event loop.
    mTimer->start(static_cast<int>(mInterval * 1000.0 + 0.5));
}

void CPeriodical::StopRepeating()
{
    if (mTimer)
        mTimer->stop();
    if (mRepeating) {
        mRepeating = false;
        Forget(this);
    }
}

void CPeriodical::Fire()
{
    if (mRepeating)
        Guarded([this] { SpendTime(); });
}

int CPeriodical::TickRepeatersForTest()
{
    // Iterates over a copy because SpendTime may start or stop periodicals; each entry is checked
    // against the live list before it fires.
    std::vector<CPeriodical*> const order = Repeaters();
    int called = 0;
    for (CPeriodical* periodical : order) {
        auto const& now = Repeaters();
        if (std::find(now.begin(), now.end(), periodical) == now.end())
            continue;
        ++called;
        periodical->Fire();
    }
    return called;
}

} // namespace UL
