// KLOrderedWork.h — jobs done on a few threads and taken back in the order they were given: the
// threads take the next job not started, the giver takes the oldest one once it is done. At most one job
// more than the threads is in flight, so that a fast giver does not pile up work in memory.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

template <class TJob>
class TKLOrderedWork {
public:
    // Starts Count threads that call Work on each job; Work must not raise (a failure is marked on the
    // job). Raises std::system_error when a thread cannot be started; those started are stopped first.
    TKLOrderedWork(int Count, std::function<void(TJob&)> Work) : FWork(std::move(Work)) {
        try {
            for (int i = 0; i < Count; ++i) FThreads.emplace_back([this] { Serve(); });
        } catch (...) {
            StopAll();
            throw;
        }
    }
    ~TKLOrderedWork() { StopAll(); }
    TKLOrderedWork(const TKLOrderedWork&) = delete;
    TKLOrderedWork& operator=(const TKLOrderedWork&) = delete;

    // Queues a job; with enough in flight, first waits for the oldest and answers it (else null).
    std::unique_ptr<TJob> Submit(std::unique_ptr<TJob> Job) {
        std::unique_ptr<TJob> Oldest;
        if (FJobs.size() > FThreads.size()) Oldest = TakeOldest();
        {
            std::lock_guard<std::mutex> G(FLock);
            FJobs.push_back({std::move(Job), false});
        }
        FWorkReady.notify_one();
        return Oldest;
    }

    // Waits for the oldest job in flight to be done and takes it out; null when none is in flight.
    std::unique_ptr<TJob> TakeOldest() {
        std::unique_lock<std::mutex> G(FLock);
        if (FJobs.empty()) return nullptr;
        FJobDone.wait(G, [this] { return FJobs.front().Done; });
        std::unique_ptr<TJob> Job = std::move(FJobs.front().Job);
        FJobs.pop_front();
        --FNextToStart;
        return Job;
    }

private:
    struct TEntry {
        std::unique_ptr<TJob> Job;
        bool Done;
    };

    void Serve() {
        std::unique_lock<std::mutex> G(FLock);
        while (true) {
            FWorkReady.wait(G, [this] { return FStop || FNextToStart < FJobs.size(); });
            if (FStop) return;
            // Stays in place: a deque's elements do not move as others are added, and this one is not
            // taken out before it is done.
            TEntry& E = FJobs[FNextToStart++];
            G.unlock();
            FWork(*E.Job);
            G.lock();
            E.Done = true;
            FJobDone.notify_all();
        }
    }

    void StopAll() {
        {
            std::lock_guard<std::mutex> G(FLock);
            FStop = true;
        }
        FWorkReady.notify_all();
        for (std::thread& T : FThreads) T.join();
        FThreads.clear();
    }

    std::function<void(TJob&)> FWork;
    std::mutex FLock;
    std::condition_variable FWorkReady, FJobDone;
    std::deque<TEntry> FJobs;  // in the order given
    size_t FNextToStart = 0;   // index in FJobs
    bool FStop = false;
    std::vector<std::thread> FThreads;
};
