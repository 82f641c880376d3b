/*
 * Runs one task on a POSIX thread and maps the two priority levels and the time constraints onto
 * Linux scheduling. Start creates the thread. Body records the kernel thread id and applies the
 * scheduling before it runs the task. SetPriority and SetTimeConstraints reapply the scheduling at
 * once when the thread is already running. mMutex guards the shared fields, while mIsAlive is
 * atomic so IsAlive can read it without the lock.
 */
#include "GT/Linux/Thread.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace GT {

namespace {

// Nice steps the raised level gains when real-time scheduling is refused.
constexpr int kRaisedNiceStep = 5;

int ReadNice(pid_t tid)
{
    // getpriority can legitimately return -1, so errno is cleared first. Only -1 with errno set
    // counts as a failure, and it is read as nice 0.
    errno = 0;
    int const nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    return (nice == -1 && errno != 0) ? 0 : nice;
}

std::uint32_t ClampToUnits(std::uint64_t nanoseconds)
{
    // One absolute time unit is one nanosecond here.
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(nanoseconds > kMax ? kMax : nanoseconds);
}

} // namespace

CThread::CThread(IRunnable& target) : AThread(target)
{
    // On Linux the nice value of the calling thread stands in for the
    // scheduling base priority.
    mBaseThreadPriority = ReadNice(gettid());
}

CThread::~CThread()
{
    pthread_t handle{};
    bool joinable = false;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        joinable = mJoinable;
        handle = mThread;
        mJoinable = false;
    }
    // The handle is taken and mJoinable cleared under the lock, but the join happens outside it,
    // because Body takes mMutex again before it ends.
    if (!joinable)
        return;
    if (pthread_equal(handle, pthread_self()))
        pthread_detach(handle);  // destroyed by its own task: joining would deadlock
    else
        pthread_join(handle, nullptr);
}

void CThread::SetPriority(int priority)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Only levels 0 and 5 are known, and any other value leaves the request unchanged. Setting a
    // level drops any time constraints set before.
    if (priority == 0)
        mPriority = kNormalPriority;
    else if (priority == 5)
        mPriority = kRaisedPriority;
    else
        return;
    mIsTimeConstraintsSet = false;
    // Until the thread has recorded its id, nothing is applied here; Body applies the stored
    // request when the thread starts.
    if (mJoinable && mTid != 0)
        ApplyScheduling(mThread, mTid);
}

bool CThread::IsAlive() const
{
    return mIsAlive.load(std::memory_order_acquire);
}

void CThread::Start()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mJoinable)
        return;
    // mIsAlive is set before the thread exists, so Body's final false cannot be overwritten by it.
    // A failed create undoes the flag.
    mIsAlive.store(true, std::memory_order_release);
    pthread_t handle{};
    if (pthread_create(&handle, nullptr, &CThread::Body, this) != 0) {
        mIsAlive.store(false, std::memory_order_release);
        return;
    }
    mThread = handle;
    mJoinable = true;
}

bool CThread::IsCurrentThread() const
{
    if (!IsAlive())
        return false;
    std::lock_guard<std::mutex> lock(mMutex);
    return mTid != 0 && mTid == gettid();
}

void CThread::SetTimeConstraints(std::uint32_t period, std::uint32_t computation, std::uint32_t constraint,
                                 bool isPreemptible)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mPeriod = period;
    mComputation = computation;
    mConstraint = constraint;
    mIsPreemptible = isPreemptible;
    mIsTimeConstraintsSet = true;
    if (mJoinable && mTid != 0)
        ApplyScheduling(mThread, mTid);
}

void CThread::SetTimeConstraintsInNanoseconds(std::uint64_t period, std::uint64_t computation,
                                              std::uint64_t constraint, bool isPreemptible)
{
    SetTimeConstraints(ClampToUnits(period), ClampToUnits(computation), ClampToUnits(constraint), isPreemptible);
}

void CThread::SetTimeConstraintsInMs(std::uint32_t period, std::uint32_t computation, std::uint32_t constraint,
                                     bool isPreemptible)
{
    constexpr std::uint64_t kNsPerMs = 1000000;
    // The milliseconds are widened to 64 bits before multiplying, so 5000 ms gives 5,000,000,000
    // ns, which is then clamped to the 32-bit maximum.
    SetTimeConstraintsInNanoseconds(period * kNsPerMs, computation * kNsPerMs, constraint * kNsPerMs,
                                    isPreemptible);
}

int CThread::GetRequestedPriority() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mPriority;
}

bool CThread::IsTimeConstraintsSet() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mIsTimeConstraintsSet;
}

// Called with mMutex held. Failures are not reported: the thread keeps
// whatever scheduling it had.
void CThread::ApplyScheduling(pthread_t handle, pid_t tid) const
{
    // Level 5 maps to 104 and level 0 to 31, so the threshold of 64 separates the two. Time
    // constraints always mean the raised level.
    bool const raised = mIsTimeConstraintsSet || mPriority >= 64;
    if (raised) {
        sched_param param{};
        // The lowest round-robin priority is used; a negative result marks an error and skips the
        // attempt. On fallback, a base nice of 0 becomes nice -5.
        param.sched_priority = sched_get_priority_min(SCHED_RR);
        if (param.sched_priority >= 0 && pthread_setschedparam(handle, SCHED_RR, &param) == 0)
            return;
        // Without real-time rights, try a better nice value (allowed within
        // RLIMIT_NICE or with CAP_SYS_NICE).
        setpriority(PRIO_PROCESS, static_cast<id_t>(tid), mBaseThreadPriority - kRaisedNiceStep);
        return;
    }
    int policy = SCHED_OTHER;
    sched_param current{};
    // At the normal level, the policy is reset to SCHED_OTHER and the nice value to the base,
    // which undoes an earlier raise.
    if (pthread_getschedparam(handle, &policy, &current) == 0 && policy != SCHED_OTHER) {
        sched_param param{};
        param.sched_priority = 0;
        pthread_setschedparam(handle, SCHED_OTHER, &param);
    }
    if (ReadNice(tid) != mBaseThreadPriority)
        setpriority(PRIO_PROCESS, static_cast<id_t>(tid), mBaseThreadPriority);
}

void* CThread::Body(void* argument)
{
    CThread* const self = static_cast<CThread*>(argument);
    {
        // The thread takes its own handle rather than relying on the creator
        // having stored it already.
        std::lock_guard<std::mutex> lock(self->mMutex);
        self->mTid = gettid();
        self->ApplyScheduling(pthread_self(), self->mTid);
    }
    try {
        self->mTarget.Run();
    } catch (...) {
        // A task's exception ends the thread normally.
    }
    {
        std::lock_guard<std::mutex> lock(self->mMutex);
        self->mTid = 0;
    }
    self->mIsAlive.store(false, std::memory_order_release);
    return nullptr;
}

std::unique_ptr<AThread> CThreadFactory::Create(IRunnable& target)
{
    return std::unique_ptr<AThread>(new CThread(target));
}

timespec ToSleepInterval(std::int32_t timeout)
{
    timespec interval{};
    if (timeout <= 0)
        return interval;
    // For example, 1500 ms gives 1 s and 500,000,000 ns.
    interval.tv_sec = static_cast<time_t>(timeout / 1000);
    interval.tv_nsec = static_cast<long>(timeout % 1000) * 1000000L;
    return interval;
}

void Sleep(std::int32_t timeout)
{
    timespec const interval = ToSleepInterval(timeout);
    if (interval.tv_sec == 0 && interval.tv_nsec == 0)
        return;
    nanosleep(&interval, nullptr);
}

std::uint32_t GetCurrentTimeA()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::uint64_t const microseconds =
        static_cast<std::uint64_t>(now.tv_sec) * 1000000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
    // Dropping ten bits gives units of 1024 µs, so one second (1,000,000 µs) reads as 976. The
    // mask keeps the value within 31 bits.
    return static_cast<std::uint32_t>((microseconds >> 10) & 0x7FFFFFFFu);
}

std::uint32_t GetCurrentTimeH()
{
    return GetCurrentTimeA();
}

} // namespace GT
