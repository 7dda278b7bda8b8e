/*
 * Runs worker threads and hands their calls to the main thread through one process-wide queue.
 * Synchronize and Queue post a TSyncCall, which CheckSynchronize takes off in posting order and
 * runs with the lock released; the record is shared, so a waiting poster reads its result there.
 * The queue's mutex guards the list, the wake flag and Done, while the main thread's id has its
 * own lock. Start leads to Run, which calls Execute, then DoTerminate, and only then marks the
 * thread finished.
 */
#include "rtl/KLThreads.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

KL_IMPLEMENT_CLASS(TThread, TObject) {}

namespace {
// One call posted to the main thread. A Synchronize call has a waiter; a queued one has none.
struct TSyncCall {
    std::function<void()> Method;
    bool Waited = false;
    bool Done = false;
    std::exception_ptr Error;
};

struct TSyncQueue {
    std::mutex Lock;
    std::condition_variable Posted;  // the main thread waits here for work
    std::condition_variable Ran;     // workers wait here for their call to be run
    std::deque<std::shared_ptr<TSyncCall>> Calls;
    // Remembers a wake that arrives before the main thread starts waiting, so it is not lost;
    // CheckSynchronize clears it.
    bool Woken = false;
};

TSyncQueue& SyncQueue() {
    static TSyncQueue Queue;
    return Queue;
}

std::mutex& MainIDLock() {
    static std::mutex Lock;
    return Lock;
}
std::thread::id GMainThreadID;

void Post(std::shared_ptr<TSyncCall> Call) {
    auto& Q = SyncQueue();
    {
        std::lock_guard<std::mutex> Guard(Q.Lock);
        Q.Calls.push_back(Call);
    }
    Q.Posted.notify_all();
}
}  // namespace

std::thread::id MainThreadID() {
    std::lock_guard<std::mutex> Guard(MainIDLock());
    // A default-constructed id means that none is set yet, so the first caller claims the role.
    if (GMainThreadID == std::thread::id()) GMainThreadID = std::this_thread::get_id();
    return GMainThreadID;
}

void SetMainThreadID(std::thread::id ID) {
    std::lock_guard<std::mutex> Guard(MainIDLock());
    GMainThreadID = ID;
}

bool IsMainThread() {
    return MainThreadID() == std::this_thread::get_id();
}

bool CheckSynchronize(int TimeoutMs) {
    if (!IsMainThread()) throw EThread(u"CheckSynchronize called from a thread other than the main thread");
    auto& Q = SyncQueue();
    std::unique_lock<std::mutex> Lock(Q.Lock);
    if (Q.Calls.empty() && TimeoutMs > 0)
        Q.Posted.wait_for(Lock, std::chrono::milliseconds(TimeoutMs),
                          [&] { return !Q.Calls.empty() || Q.Woken; });
    Q.Woken = false;
    bool Ran = false;
    while (!Q.Calls.empty()) {
        std::shared_ptr<TSyncCall> Call = Q.Calls.front();
        Q.Calls.pop_front();
        // Method runs without the lock, so it may itself post calls or pump the queue; calls added
        // meanwhile are run by this same loop.
        Lock.unlock();
        Ran = true;
        if (Call->Waited) {
            try {
                Call->Method();
            } catch (...) {
                Call->Error = std::current_exception();
            }
            Lock.lock();
            // Done changes under the lock, so a waiter cannot miss the notification between
            // testing it and going to sleep, and it sees Error once Done is true.
            Call->Done = true;
            Q.Ran.notify_all();
        } else {
            Call->Method();  // an exception leaves the rest queued
            Lock.lock();
        }
    }
    return Ran;
}

void WakeMainThread() {
    auto& Q = SyncQueue();
    {
        std::lock_guard<std::mutex> Guard(Q.Lock);
        Q.Woken = true;
    }
    Q.Posted.notify_all();
}

void Sleep(unsigned Milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
}

// ---- TThread ----

TThread::TThread(bool) {
    // Settles the main thread's id before a worker can ask for it and be taken for the main thread
    // itself.
    MainThreadID();
}

TThread::~TThread() {
    if (!FThread.joinable()) return;
    // A thread cannot join itself, and destroying a joinable std::thread ends the program, so the
    // handle is detached first.
    if (FThread.get_id() == std::this_thread::get_id()) {
        FThread.detach();  // freed by its own thread (FreeOnTerminate)
        return;
    }
    Terminate();
    Join();
}

void TThread::Start() {
    if (FStarted.exchange(true)) throw EThread(u"Cannot call Start on a running or terminated thread");
    std::lock_guard<std::mutex> Guard(FStartLock);  // Run waits until FThread is set
    FThread = std::thread([this] { Run(); });
    FThreadID = FThread.get_id();
}

void TThread::Run() {
    { std::lock_guard<std::mutex> Guard(FStartLock); }
    try {
        Execute();
    } catch (...) {
        FFatalException = std::current_exception();
    }
    try {
        DoTerminate();
    } catch (...) {
        if (!FFatalException) FFatalException = std::current_exception();
    }
    bool FreeSelf = FreeOnTerminate;
    FFinished = true;
    // Cuts short the timed wait in Join, which would otherwise last up to 10 ms more.
    WakeMainThread();
    if (FreeSelf) delete this;
}

void TThread::DoTerminate() {
    // Blocks the worker until the handler has run, so Finished is still false inside OnTerminate.
    if (OnTerminate) Synchronize(this, [this] { OnTerminate(this); });
}

int TThread::WaitFor() {
    if (FreeOnTerminate) throw EThread(u"Cannot wait for a thread that frees itself");
    if (FThread.joinable() && FThread.get_id() == std::this_thread::get_id())
        throw EThread(u"A thread cannot wait for itself");
    Join();
    return ReturnValue;
}

void TThread::Join() {
    if (!FThread.joinable()) return;
    if (IsMainThread())
        while (!FFinished) CheckSynchronize(10);
    FThread.join();
}

void TThread::Synchronize(TThread*, const std::function<void()>& Method) {
    if (IsMainThread()) {
        Method();
        return;
    }
    auto Call = std::make_shared<TSyncCall>();
    Call->Method = Method;
    Call->Waited = true;
    Post(Call);
    auto& Q = SyncQueue();
    std::unique_lock<std::mutex> Lock(Q.Lock);
    // All waiting workers share this condition variable, so each one checks its own call.
    Q.Ran.wait(Lock, [&] { return Call->Done; });
    if (Call->Error) std::rethrow_exception(Call->Error);
}

void TThread::Queue(TThread*, std::function<void()> Method) {
    if (IsMainThread()) {
        Method();
        return;
    }
    auto Call = std::make_shared<TSyncCall>();
    Call->Method = std::move(Method);
    Post(Call);
}
