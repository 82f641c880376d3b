/*
 * Tests for the thread wrapper that runs an IRunnable task. A thread is created from a task,
 * started at most once, asked to stop through a termination flag the task polls, and joined when
 * destroyed. Priority can be requested before or during a run, and a refused raise leaves the
 * thread at normal scheduling. Sleep's millisecond-to-timespec conversion and the 31-bit clock in
 * 1024-microsecond units are also checked.
 */
#include "GT/Linux/Thread.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace {

// Polls the termination flag every 10 ms, as the buffering thread does.
class CPollingTask : public GT::IRunnable {
public:
    // Bind must come before Start, since Run dereferences mThread.
    void Bind(GT::AThread* thread) { mThread = thread; }
    void Run() override
    {
        mIsCurrent.store(mThread->IsCurrentThread());
        mStarted.store(true);
        while (!mThread->GetTerminationFlag()) {
            mPasses.fetch_add(1);
            GT::Sleep(10);
        }
    }
    GT::AThread* mThread = nullptr;
    std::atomic<bool> mStarted{false};
    std::atomic<bool> mIsCurrent{false};
    std::atomic<int> mPasses{0};
};

class CCountingTask : public GT::IRunnable {
public:
    void Run() override { mRuns.fetch_add(1); }
    std::atomic<int> mRuns{0};
};

class CThrowingTask : public GT::IRunnable {
public:
    void Run() override
    {
        mEntered.store(true);
        throw std::runtime_error("task failed");
    }
    std::atomic<bool> mEntered{false};
};

// Records the scheduling the task found itself running with.
class CSchedulingProbe : public GT::IRunnable {
public:
    void Run() override
    {
        sched_param param{};
        // Reads this thread's own policy; getpriority with a thread id gives the per-thread nice
        // value, and errno is cleared because -1 is also a valid nice value.
        pthread_getschedparam(pthread_self(), &mPolicy, &param);
        errno = 0;
        mNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    }
    int mPolicy = -1;
    int mNice = 0;
};

// Polls the termination flag every 10 ms and notes on every pass the
// scheduling policy and nice value it runs with.
class CSchedulingPollingTask : public GT::IRunnable {
public:
    void Bind(GT::AThread* thread) { mThread = thread; }
    void Run() override
    {
        Note();
        mStarted.store(true);
        while (!mThread->GetTerminationFlag()) {
            GT::Sleep(10);
            Note();
        }
    }
    // Waits until the task has made that many more passes (5 s at most).
    void WaitForPasses(int count)
    {
        // The target is relative to the current count, so the wait only ends after passes made
        // after the caller's change.
        int const target = mPasses.load() + count;
        for (int i = 0; i < 500 && mPasses.load() < target; ++i)
            GT::Sleep(10);
    }
    GT::AThread* mThread = nullptr;
    std::atomic<bool> mStarted{false};
    std::atomic<int> mPolicy{-1};
    std::atomic<int> mNice{0};
    std::atomic<int> mPasses{0};

private:
    void Note()
    {
        sched_param param{};
        int policy = -1;
        pthread_getschedparam(pthread_self(), &policy, &param);
        errno = 0;
        mNice.store(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())));
        mPolicy.store(policy);
        mPasses.fetch_add(1);
    }
};

// Gives up after 500 polls of 10 ms (5 s) without failing; the later expectations report the
// timeout.
void WaitUntil(std::atomic<bool> const& flag)
{
    for (int i = 0; i < 500 && !flag.load(); ++i)
        GT::Sleep(10);
}

void WaitUntilDead(GT::AThread const& thread)
{
    for (int i = 0; i < 500 && thread.IsAlive(); ++i)
        GT::Sleep(10);
}

} // namespace

TEST(Thread, StartTerminateJoin)
{
    CPollingTask task;
    std::unique_ptr<GT::AThread> thread = GT::CThreadFactory::Create(task);
    task.Bind(thread.get());
    EXPECT_FALSE(thread->IsAlive());
    EXPECT_FALSE(thread->GetTerminationFlag());
    thread->Start();
    EXPECT_TRUE(thread->IsAlive());
    WaitUntil(task.mStarted);
    EXPECT_TRUE(task.mIsCurrent.load());
    EXPECT_FALSE(thread->IsCurrentThread());  // asked from the owner's thread
    thread->SetTerminationFlag();
    EXPECT_TRUE(thread->GetTerminationFlag());
    // Destroying the thread joins it, so mPasses is final when read.
    thread.reset();  // joins
    EXPECT_GE(task.mPasses.load(), 1);
}

TEST(Thread, NeverStartedDestroysAtOnce)
{
    CCountingTask task;
    {
        GT::CThread thread(task);
        EXPECT_FALSE(thread.IsAlive());
        EXPECT_FALSE(thread.IsCurrentThread());
    }
    EXPECT_EQ(0, task.mRuns.load());
}

TEST(Thread, FinishedBodyIsStillJoinedAndNotAlive)
{
    CCountingTask task;
    GT::CThread thread(task);
    thread.Start();
    WaitUntilDead(thread);
    EXPECT_FALSE(thread.IsAlive());
    EXPECT_EQ(1, task.mRuns.load());
    // A thread that already ran does not run its task again.
    thread.Start();  // at most once: a second call starts nothing
    WaitUntilDead(thread);
    EXPECT_EQ(1, task.mRuns.load());
}

TEST(Thread, ThrowingTaskEndsNormally)
{
    CThrowingTask task;
    // The task's exception must not end the process; the thread just finishes.
    GT::CThread thread(task);
    thread.Start();
    WaitUntil(task.mEntered);
    WaitUntilDead(thread);
    EXPECT_FALSE(thread.IsAlive());
}

TEST(Thread, PriorityLevels)
{
    CCountingTask task;
    GT::CThread thread(task);
    EXPECT_EQ(GT::CThread::kNormalPriority, thread.GetRequestedPriority());
    // 5 requests the raised level, 3 is not a level and is ignored, and 0 goes back to normal and
    // clears the time constraints.
    thread.SetPriority(5);
    EXPECT_EQ(GT::CThread::kRaisedPriority, thread.GetRequestedPriority());
    thread.SetPriority(3);  // not a level: ignored
    EXPECT_EQ(GT::CThread::kRaisedPriority, thread.GetRequestedPriority());
    thread.SetTimeConstraintsInMs(10, 2, 5, true);
    EXPECT_TRUE(thread.IsTimeConstraintsSet());
    thread.SetPriority(0);
    EXPECT_FALSE(thread.IsTimeConstraintsSet());
    EXPECT_EQ(GT::CThread::kNormalPriority, thread.GetRequestedPriority());
}

TEST(Thread, RaisedLevelRunsAtLeastAsHighAsNormal)
{
    // Whether the raise succeeds depends on the process's rights; when it
    // is refused the thread still runs, at normal priority.
    errno = 0;
    int const baseNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    CSchedulingProbe raised;
    {
        // Leaving the scope joins the thread, so the probe's fields are written before they are
        // checked.
        GT::CThread thread(raised);
        thread.SetPriority(5);  // before Start: applied when the thread starts
        thread.Start();
    }
    // Either the real-time policy was granted or the nice value is no worse than the test thread's
    // own.
    EXPECT_TRUE(raised.mPolicy == SCHED_RR || raised.mNice <= baseNice);

    CSchedulingProbe normal;
    {
        GT::CThread thread(normal);
        thread.SetPriority(0);
        thread.Start();
    }
    EXPECT_EQ(SCHED_OTHER, normal.mPolicy);
    EXPECT_EQ(baseNice, normal.mNice);
}

TEST(Thread, PriorityChangedWhileRunning)
{
    // The running task notes the scheduling it finds on every pass. Raising
    // may be refused (then the thread stays normal); going back to normal is
    // always allowed and must show.
    errno = 0;
    int const baseNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    CSchedulingPollingTask task;
    GT::CThread thread(task);
    task.Bind(&thread);
    thread.Start();
    WaitUntil(task.mStarted);

    thread.SetPriority(5);
    EXPECT_EQ(GT::CThread::kRaisedPriority, thread.GetRequestedPriority());
    task.WaitForPasses(2);
    EXPECT_TRUE(task.mPolicy.load() == SCHED_RR || task.mNice.load() <= baseNice);

    thread.SetPriority(0);
    EXPECT_EQ(GT::CThread::kNormalPriority, thread.GetRequestedPriority());
    task.WaitForPasses(2);
    EXPECT_EQ(SCHED_OTHER, task.mPolicy.load());
    EXPECT_EQ(baseNice, task.mNice.load());
    thread.SetTerminationFlag();
}

TEST(Sleep, IntervalSplitsSecondsAndNanoseconds)
{
    struct Case {
        std::int32_t timeout;
        time_t seconds;
        long nanoseconds;
    };
    // 1500 ms gives 1 s and 500000000 ns; negative timeouts clamp to zero; INT32_MAX gives 2147483
    // s and 647000000 ns without overflow.
    Case const cases[] = {
        {1500, 1, 500000000L}, {0, 0, 0}, {999, 0, 999000000L}, {1000, 1, 0}, {-5, 0, 0},
        {2147483647, 2147483, 647000000L},
    };
    for (Case const& c : cases) {
        timespec const interval = GT::ToSleepInterval(c.timeout);
        EXPECT_EQ(c.seconds, interval.tv_sec) << c.timeout;
        EXPECT_EQ(c.nanoseconds, interval.tv_nsec) << c.timeout;
    }
}

TEST(Sleep, SleepsAtLeastTheTimeout)
{
    auto const before = std::chrono::steady_clock::now();
    GT::Sleep(20);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(20));
}

TEST(Clock, CountsIn1024MicrosecondUnitsWithin31Bits)
{
    std::uint32_t const first = GT::GetCurrentTimeA();
    EXPECT_EQ(0u, first & 0x80000000u);
    GT::Sleep(30);
    std::uint32_t const second = GT::GetCurrentTimeH();
    EXPECT_EQ(0u, second & 0x80000000u);
    // Masking to 31 bits keeps the difference right across a wrap of the counter.
    std::uint32_t const elapsed = (second - first) & 0x7FFFFFFFu;
    EXPECT_GE(elapsed, 29u);  // 30 ms is about 29.3 units
}
