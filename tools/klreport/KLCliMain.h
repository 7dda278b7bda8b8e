// KLCliMain.h — the klreport program behind main(): the commands, their messages and exit statuses.
#pragma once
#include <atomic>
#include <ostream>
#include <string>
#include <vector>

// Runs klreport with the arguments after the program name. The library must be started
// (QuillonStartup). Never raises: every failure is a message on Err and exit status 2. Setting Stop
// (optional) stops a report run.
int KLCliMain(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err, bool ErrIsTerminal,
              const std::atomic<bool>* Stop = nullptr);
