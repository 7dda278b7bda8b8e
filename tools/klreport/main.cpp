// klreport — makes reports from templates at the command line; see USAGE.md.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <exception>
#include <iostream>

#include "KLCliMain.h"
#include "QuillonStartup.h"

namespace {

// Set by an interrupt (Ctrl-C) or SIGTERM: the run stops at its next step and nothing is written. The
// handler serves once: a second interrupt ends the program at once.
std::atomic<bool> StopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnInterrupt(int) {
    StopRequested.store(true);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        QuillonStartup();
    } catch (const std::exception& E) {
        std::cerr << "klreport: the library could not start: " << E.what() << '\n';
        return 2;
    }
    struct sigaction Action = {};
    Action.sa_handler = OnInterrupt;
    Action.sa_flags = SA_RESETHAND;
    sigemptyset(&Action.sa_mask);
    sigaction(SIGINT, &Action, nullptr);
    sigaction(SIGTERM, &Action, nullptr);

    const std::vector<std::string> Args(argv + 1, argv + argc);
    const int Status = KLCliMain(Args, std::cout, std::cerr, isatty(STDERR_FILENO) != 0, &StopRequested);
    QuillonShutdown();
    return Status;
}
