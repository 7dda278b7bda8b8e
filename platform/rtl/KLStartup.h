// KLStartup.h — start-up and shut-down steps, run in dependency order.
//
// Nothing in the library works or throws in a static constructor. A module offers explicit
// initialisation and finalisation functions; the library's start-up routine adds them as steps here,
// each after the steps it depends on, and runs them. Shut-down runs the finalisations in reverse.
#pragma once
#include <functional>
#include <string>

struct TKLStartupStep {
    std::string Name;
    std::function<void()> Initialize;  // may be empty
    std::function<void()> Finalize;    // may be empty
};

// Adds a step; steps run in the order they were added.
void KLAddStartupStep(TKLStartupStep Step);
// Runs the initialisations not yet run, and makes the calling thread the main thread (KLThreads.h). An
// exception from a step stops the start-up and propagates to the caller of the library's start-up routine;
// the steps already run stay registered for shut-down.
void KLRunStartupSteps();
// Runs the finalisations of the steps that were initialised, in reverse order, and forgets all steps.
void KLRunShutdownSteps();
