// KLCliArguments.h — the command line of klreport, parsed into one record.
//
//   klreport run TEMPLATE [-o OUTPUT] [--db FILE] [--query NAME=SQL]... [--root-query QUERY]
//                [--var NAME=VALUE]... [--language NAME] [--page-breaks] [--threaded] [--quiet]
//   klreport wizard --db FILE --table NAME [level options]... [-o TEMPLATE.klf] (see KLCliWizard.h)
//   klreport dump FILE
//   klreport convert INPUT OUTPUT
//   klreport --help
//   klreport --version
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "KLCliWizard.h"

enum TKLCliCommand { klccNone, klccHelp, klccVersion, klccRun, klccDump, klccConvert, klccWizard };

struct TKLCliArguments {
    TKLCliCommand Command = klccNone;
    std::string Input;   // the template (run), the document (dump), the source (convert)
    std::string Output;  // -o (run) or the target (convert); empty: standard output
    std::string DataBase;
    std::vector<std::pair<std::string, std::string>> Queries;    // --query NAME=SQL, in order
    std::vector<std::pair<std::string, std::string>> Variables;  // --var NAME=VALUE, in order
    std::string RootQuery;
    std::string Language;  // --language: a registered language name; empty: the texts as they are
    bool HasRootQuery = false;
    bool PageBreaks = false;  // --page-breaks: a page break before each copy of the document
    bool Threaded = false;
    bool Quiet = false;
    TKLCliWizardArguments Wizard;  // wizard: the levels and texts (its database and output above)
};

// Parses the arguments after the program name. False with a one-line Error for anything it does not
// accept (an unknown command or option, a missing value, a missing or extra file name, NAME=VALUE
// without a name, a language that has no registered texts: the error lists the languages that have).
bool KLCliParseArguments(const std::vector<std::string>& Args, TKLCliArguments& Result, std::string& Error);

// The text of --help.
const char* KLCliUsageText();

// The line of --version: the program, the library and its version.
const char* KLCliVersionText();
