// klreport — makes reports from templates at the command line; see USAGE.md.
#include <unistd.h>

#include <exception>
#include <iostream>

#include "KLCliMain.h"
#include "QuillonStartup.h"

int main(int argc, char** argv) {
    try {
        QuillonStartup();
    } catch (const std::exception& E) {
        std::cerr << "klreport: the library could not start: " << E.what() << '\n';
        return 2;
    }
    const std::vector<std::string> Args(argv + 1, argv + argc);
    const int Status = KLCliMain(Args, std::cout, std::cerr, isatty(STDERR_FILENO) != 0);
    QuillonShutdown();
    return Status;
}
