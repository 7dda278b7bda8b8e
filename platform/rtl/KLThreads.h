// KLThreads.h — worker threads, and calls handed to the main thread.
//
// The main thread owns a queue of calls. A worker's Synchronize posts a call there and blocks until
// the main thread has run it; the main thread runs queued calls in CheckSynchronize (or while it
// waits for a thread in WaitFor). A program without an event loop must pump the queue, or a
// worker that synchronises waits for ever.
//
// The main thread is the one set by SetMainThreadID, or else the first thread that asks for it
// (making a TThread, CheckSynchronize, MainThreadID).
#pragma once
#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "rtl/KLExceptions.h"
#include "rtl/KLObject.h"

std::thread::id MainThreadID();
void SetMainThreadID(std::thread::id ID);
bool IsMainThread();

// Runs the calls posted to the main thread, waiting up to TimeoutMs for the first one when none is
// there; it returns as soon as work has been posted (or WakeMainThread was called). Returns true when
// a call ran. Raises EThread off the main thread. An exception from a call posted by Queue propagates
// (the rest stay queued); one from a Synchronize call goes back to the thread that posted it.
bool CheckSynchronize(int TimeoutMs = 0);
// Wakes a CheckSynchronize that is waiting.
void WakeMainThread();
// Sleeps the calling thread.
void Sleep(unsigned Milliseconds);

class TThread : public TObject {
    KL_DECLARE_CLASS(TThread, TObject)
public:
    // The thread never runs before Start: the object must be complete before Execute can run, so
    // CreateSuspended false means the same as true here.
    explicit TThread(bool CreateSuspended = true);
    // Terminates and waits for a running thread (pumping the main-thread queue meanwhile).
    ~TThread() override;
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    void Start();  // once; a second call raises EThread
    void Terminate() { FTerminated = true; }
    bool Terminated() const { return FTerminated; }
    bool Started() const { return FStarted; }
    bool Finished() const { return FFinished; }
    // Waits for the thread to end and returns ReturnValue. On the main thread it runs the queued
    // calls while waiting. Raises EThread for a thread that frees itself or waits for itself.
    int WaitFor();
    std::thread::id ThreadID() const { return FThreadID; }

    // Freed by its own thread once Execute and OnTerminate are done.
    bool FreeOnTerminate = false;
    // Run on the main thread once Execute has ended (through Synchronize).
    std::function<void(TObject* Sender)> OnTerminate;
    int ReturnValue = 0;
    // The exception Execute ended with, if any.
    std::exception_ptr FatalException() const { return FFatalException; }

    // Runs Method on the main thread and waits for it; on the main thread it runs at once.
    static void Synchronize(TThread* Thread, const std::function<void()>& Method);
    void Synchronize(const std::function<void()>& Method) { Synchronize(this, Method); }
    // Posts Method to the main thread without waiting (on the main thread it runs at once).
    static void Queue(TThread* Thread, std::function<void()> Method);

protected:
    virtual void Execute() = 0;
    virtual void DoTerminate();

private:
    void Run();
    void Join();  // pumps the main-thread queue while waiting, on the main thread

    std::mutex FStartLock;
    std::thread FThread;
    std::thread::id FThreadID;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FStarted{false};
    std::atomic<bool> FFinished{false};
    std::exception_ptr FFatalException;
};
