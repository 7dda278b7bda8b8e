// Worker threads and the main-thread queue.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "rtl/KLThreads.h"

namespace {
// A thread whose body is a callable.
class TLambdaThread : public TThread {
public:
    explicit TLambdaThread(std::function<void(TLambdaThread&)> Body) : FBody(std::move(Body)) {}
    ~TLambdaThread() override {
        // Lets a test see the destruction of a thread that frees itself, when the object can no
        // longer be asked.
        if (Destroyed) *Destroyed = true;
    }
    std::atomic<bool>* Destroyed = nullptr;
    using TThread::Terminated;

protected:
    // Hands the thread to the callable so that the body can reach Synchronize, ReturnValue and
    // Terminated.
    void Execute() override { FBody(*this); }

private:
    std::function<void(TLambdaThread&)> FBody;
};
}  // namespace

TEST(Threads, SynchronizeRunsOnTheMainThreadWhileItPumps) {
    // Must come before the worker starts: this thread is the one that will run the synchronized
    // calls.
    SetMainThreadID(std::this_thread::get_id());
    std::vector<int> Order;  // touched only on the main thread
    std::vector<bool> OnMain;
    TLambdaThread T([&](TLambdaThread& Self) {
        for (int I = 0; I < 3; ++I)
            Self.Synchronize([&, I] {
                Order.push_back(I);
                OnMain.push_back(IsMainThread());
            });
        Self.ReturnValue = 7;
    });
    T.OnTerminate = [&](TObject* Sender) {
        Order.push_back(99);
        OnMain.push_back(IsMainThread());
        EXPECT_EQ(Sender, &T);
    };
    T.Start();
    // Nothing else pumps here, so WaitFor itself has to run the queued calls. If it merely
    // blocked, the worker would wait in Synchronize forever.
    EXPECT_EQ(T.WaitFor(), 7);
    // 99 comes last because OnTerminate runs after the body has ended.
    EXPECT_EQ(Order, (std::vector<int>{0, 1, 2, 99}));
    EXPECT_EQ(OnMain, (std::vector<bool>{true, true, true, true}));
    // A thread object runs once; a second Start is refused even after it has finished.
    EXPECT_THROW(T.Start(), EThread);
}

TEST(Threads, CheckSynchronizeWakesWhenWorkIsPosted) {
    SetMainThreadID(std::this_thread::get_id());
    std::atomic<bool> Ran{false};
    TLambdaThread T([&](TLambdaThread& Self) {
        // Gives the main thread time to be waiting already when the call is posted.
        Sleep(20);
        TThread::Queue(&Self, [&] { Ran = true; });
    });
    T.Start();
    // A long timeout: each call returns as soon as something is posted, not at the timeout.
    while (!Ran) CheckSynchronize(600000);
    T.WaitFor();
    EXPECT_FALSE(CheckSynchronize(0));
}

TEST(Threads, ErrorsOfSynchronizedCallsGoBackToTheWorker) {
    SetMainThreadID(std::this_thread::get_id());
    bool Caught = false;
    TLambdaThread T([&](TLambdaThread& Self) {
        try {
            Self.Synchronize([] { throw EKalamosError(u"boom"); });
        } catch (const EKalamosError&) {
            Caught = true;
        }
        EXPECT_THROW(CheckSynchronize(0), EThread);  // only the main thread pumps
        // An exception that leaves Execute is kept in FatalException; WaitFor still returns
        // normally.
        throw EConvertError(u"unhandled");
    });
    T.Start();
    T.WaitFor();
    EXPECT_TRUE(Caught);
    ASSERT_TRUE(T.FatalException());
    EXPECT_THROW(std::rethrow_exception(T.FatalException()), EConvertError);
}

TEST(Threads, TerminateAndFreeOnTerminate) {
    SetMainThreadID(std::this_thread::get_id());
    TLambdaThread Looping([](TLambdaThread& Self) {
        while (!Self.Terminated()) Sleep(1);
    });
    Looping.Start();
    // Terminate only asks; the loop ends because the body polls Terminated.
    Looping.Terminate();
    Looping.WaitFor();
    EXPECT_TRUE(Looping.Finished());

    std::atomic<bool> Destroyed{false};
    bool Terminated = false;
    auto* Self = new TLambdaThread([](TLambdaThread&) {});
    Self->Destroyed = &Destroyed;
    Self->FreeOnTerminate = true;
    Self->OnTerminate = [&](TObject*) { Terminated = true; };
    // A thread that frees itself cannot be waited for, as the object may vanish during the wait.
    EXPECT_THROW(Self->WaitFor(), EThread);
    // From here on Self may be deleted, so the loop below watches the local flag instead of the
    // pointer.
    Self->Start();
    while (!Destroyed) CheckSynchronize(10);
    EXPECT_TRUE(Terminated);
}
