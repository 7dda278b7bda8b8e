/*
 * Keeps the steps in one list and runs them forwards at start-up and backwards at shut-down,
 * holding the lock throughout, so a step must not call these functions itself.
 */
#include "rtl/KLStartup.h"

#include "rtl/KLThreads.h"

#include <mutex>
#include <vector>

namespace {
struct TStepState {
    TKLStartupStep Step;
    bool Initialized = false;
};

std::mutex& StepsLock() {
    static std::mutex Lock;
    return Lock;
}
std::vector<TStepState>& Steps() {
    static std::vector<TStepState> List;
    return List;
}
}  // namespace

void KLAddStartupStep(TKLStartupStep Step) {
    std::lock_guard<std::mutex> Guard(StepsLock());
    Steps().push_back({std::move(Step), false});
}

void KLRunStartupSteps() {
    std::lock_guard<std::mutex> Guard(StepsLock());
    SetMainThreadID(std::this_thread::get_id());  // the thread that starts the library is the main one
    for (auto& State : Steps()) {
        if (State.Initialized) continue;
        if (State.Step.Initialize) State.Step.Initialize();
        // Set only after Initialize returns, so a step that threw is tried again by the next run
        // and is not finalised.
        State.Initialized = true;
    }
}

void KLRunShutdownSteps() {
    std::lock_guard<std::mutex> Guard(StepsLock());
    auto& List = Steps();
    for (auto It = List.rbegin(); It != List.rend(); ++It)
        if (It->Initialized && It->Step.Finalize) It->Step.Finalize();
    List.clear();
}
