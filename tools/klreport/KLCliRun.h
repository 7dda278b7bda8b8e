// KLCliRun.h — "klreport run": a template, a SQLite database and the user's settings through the
// report generator into a report file or standard output.
#pragma once
#include <atomic>
#include <ostream>

#include "KLCliArguments.h"

// Exit statuses of klreport.
enum TKLCliExitStatus { klcesMade = 0, klcesMadeWithErrors = 1, klcesFailed = 2 };

// Runs the report the arguments describe. The run's errors are listed on Err as they come; the progress
// bar is drawn on Err when ProgressBar is set. Once Stop (optional) is set, the run is stopped at its
// next progress or error report (the program sets it on an interrupt). Raises EKLCliError when the run cannot
// start (template, database, queries, output format) or the report cannot be written; otherwise answers
// klcesMade, or klcesMadeWithErrors when the run reported errors, or klcesFailed when the run was stopped.
TKLCliExitStatus KLCliRunReport(const TKLCliArguments& Args, std::ostream& Out, std::ostream& Err,
                                bool ProgressBar, const std::atomic<bool>* Stop = nullptr);
