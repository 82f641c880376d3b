#pragma once

// Periodicals: repeating idle tasks on the main thread. A periodical that
// repeats has SpendTime called every interval by a Qt timer, behind the
// exception barrier. Tests tick every repeating periodical at once with
// TickRepeatersForTest instead of waiting.

#include <memory>

class QTimer;

namespace UL {

class CPeriodical {
public:
    CPeriodical();
    virtual ~CPeriodical();

    CPeriodical(CPeriodical const&) = delete;
    CPeriodical& operator=(CPeriodical const&) = delete;

    // Repeats every interval (seconds; 0 means as often as the loop turns).
    // Starting again changes the interval.
    void StartRepeating(double seconds = 0.0);
    void StopRepeating();
    bool IsRepeating() const { return mRepeating; }
    double GetInterval() const { return mInterval; }

    virtual void SpendTime() = 0;

    // Calls SpendTime once on every periodical that repeats now, in the order
    // they started; answers how many were called. A periodical stopped or
    // destroyed by an earlier one's SpendTime is skipped.
    static int TickRepeatersForTest();

private:
    void Fire();

    bool mRepeating;
    double mInterval;
    std::unique_ptr<QTimer> mTimer;
};

} // namespace UL
