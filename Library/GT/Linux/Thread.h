#pragma once

#include <pthread.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>

namespace GT {

// A task that runs on its own thread. A long-running task polls its thread's
// termination flag and returns once it is set.
class IRunnable {
public:
    virtual ~IRunnable() = default;
    virtual void Run() = 0;
};

// Abstract thread: runs one task, carries the cooperative stop request.
class AThread {
public:
    explicit AThread(IRunnable& target) : mTarget(target), mTerminationFlag(false) {}
    AThread(AThread const&) = delete;
    AThread& operator=(AThread const&) = delete;
    virtual ~AThread() = default;

    virtual void SetPriority(int priority) = 0;
    virtual bool IsAlive() const = 0;
    virtual void Start() = 0;
    // The flag only ever goes from false to true.
    virtual void SetTerminationFlag() { mTerminationFlag.store(true, std::memory_order_release); }
    virtual bool GetTerminationFlag() const { return mTerminationFlag.load(std::memory_order_acquire); }
    virtual bool IsCurrentThread() const = 0;

protected:
    IRunnable& mTarget;
    std::atomic<bool> mTerminationFlag;
};

// A POSIX thread running one task at one of two priority levels:
// 0 (normal) and 5 (raised, for the buffering thread). The raised level is
// attempted as a real-time round-robin policy, then as a better nice value;
// when the process may do neither, the thread silently keeps normal priority.
// The destructor joins a started thread (it does not set the termination
// flag: the owner sets it first).
class CThread : public AThread {
public:
    explicit CThread(IRunnable& target);
    ~CThread() override;

    void SetPriority(int priority) override;
    bool IsAlive() const override;
    void Start() override;
    bool IsCurrentThread() const override;

    // Time-constraint (periodic real-time) scheduling has no portable
    // equivalent here; the values are kept and the thread then runs at the
    // raised level.
    void SetTimeConstraints(std::uint32_t period, std::uint32_t computation, std::uint32_t constraint,
                            bool isPreemptible);
    void SetTimeConstraintsInNanoseconds(std::uint64_t period, std::uint64_t computation, std::uint64_t constraint,
                                         bool isPreemptible);
    void SetTimeConstraintsInMs(std::uint32_t period, std::uint32_t computation, std::uint32_t constraint,
                                bool isPreemptible);

    // The requested platform priority: 31 for level 0, 104 for level 5.
    int GetRequestedPriority() const;
    bool IsTimeConstraintsSet() const;

    enum { kNormalPriority = 31, kRaisedPriority = 104 };

private:
    static void* Body(void* self);
    void ApplyScheduling(pthread_t handle, pid_t tid) const;

    mutable std::mutex mMutex;            // guards the fields below
    pthread_t mThread{};                  // valid while mJoinable
    bool mJoinable = false;               // a thread was created and is not joined yet
    pid_t mTid = 0;                       // kernel id of the running thread, 0 while none
    bool mIsTimeConstraintsSet = false;
    std::uint32_t mPeriod = 0;
    std::uint32_t mComputation = 0;
    std::uint32_t mConstraint = 0;
    bool mIsPreemptible = false;
    int mBaseThreadPriority = 0;          // nice value of the constructing thread
    int mPriority = kNormalPriority;
    std::atomic<bool> mIsAlive{false};
};

class CThreadFactory {
public:
    // A new thread for the task, not yet started.
    static std::unique_ptr<AThread> Create(IRunnable& target);
};

// Suspends the calling thread for timeout milliseconds (a negative timeout
// does not sleep). An interrupted sleep is not resumed.
void Sleep(std::int32_t timeout);

// The interval that Sleep hands to nanosleep.
timespec ToSleepInterval(std::int32_t timeout);

// Free-running clock in units of 1.024 ms (microseconds since system start
// shifted right by 10), kept to 31 bits; it wraps after about 25 days.
std::uint32_t GetCurrentTimeA();
std::uint32_t GetCurrentTimeH();

} // namespace GT
