/*
 * Turns the words of the command line into one record and holds the help and version texts.
 * KLCliParseArguments reads the command word and picks the parser for the rest. The parsers for
 * run, dump and convert share a reader that keeps the position and stores the error, so they stop
 * at the first mistake by returning what Fail returns. The wizard command goes to a parser of its
 * own. After a false result the record can be half filled, and only the error text counts.
 */
#include "KLCliArguments.h"

#include <algorithm>

#include "QuillonVersion.h"
#include "kalamosactions/KLALanguages.h"

namespace {

// "NAME=VALUE" split at the first "="; false when there is no "=" or no name.
bool SplitAssignment(const std::string& Text, std::pair<std::string, std::string>& Result) {
    size_t Eq = Text.find('=');
    // An equals sign at position 0 means an empty name, which is refused; an empty value is
    // accepted. "A=B=C" gives the name A and the value B=C, so SQL with its own equals signs stays
    // whole.
    if (Eq == std::string::npos || Eq == 0) return false;
    Result = {Text.substr(0, Eq), Text.substr(Eq + 1)};
    return true;
}

// The languages whose texts are registered, in alphabetical order, comma-separated.
std::string RegisteredLanguages() {
    std::vector<std::string> Names;
    // Keeps the names that have message texts, the same test ParseRun applies to --language, so
    // the list offers just what that option accepts.
    for (int I = 0; I < KLA_GetLanguageCount(); ++I)
        if (KLA_GetLanguageQNMessagesOf(KLA_GetLanguageName(I)))
            Names.push_back(UnicodeToUTF8(KLA_GetLanguageName(I)));
    std::sort(Names.begin(), Names.end());
    std::string List;
    for (const std::string& Name : Names) List += (List.empty() ? "" : ", ") + Name;
    return List;
}

// A lone "-" is too short to count as an option and is taken as a file name.
bool IsOption(const std::string& Arg) {
    return Arg.size() > 1 && Arg[0] == '-';
}

// Walks once through the arguments and reports through the caller's error string. It holds
// references to both, so the vector and the string must outlive it; FPos is the index of the next
// unread argument.
class TArgumentReader {
public:
    TArgumentReader(const std::vector<std::string>& Args, std::string& Error) : FArgs(Args), FError(Error) {}

    bool AtEnd() const { return FPos >= FArgs.size(); }
    // The caller must have seen AtEnd return false, since the index is not tested here. The
    // reference points into the caller's vector and stays valid as the reader moves on.
    const std::string& Next() { return FArgs[FPos++]; }
    // The value of the option just read; false (with the error) when none follows.
    bool Value(const std::string& Option, std::string& Result) {
        if (AtEnd()) return Fail("option " + Option + " needs a value");
        Result = Next();
        return true;
    }
    bool Fail(const std::string& Message) {
        FError = Message;
        return false;
    }

private:
    const std::vector<std::string>& FArgs;
    std::string& FError;
    size_t FPos = 0;
};

// Fills the record for the run command. Options and the template may come in any order: words that
// are not options are collected and counted after the loop. A repeated single-value option keeps
// its last value, while --query and --var add to their lists.
bool ParseRun(TArgumentReader& Reader, TKLCliArguments& R) {
    std::vector<std::string> Files;
    while (!Reader.AtEnd()) {
        std::string Arg = Reader.Next();
        std::string Value;
        if (!IsOption(Arg)) {
            Files.push_back(Arg);
        } else if (Arg == "-o" || Arg == "--output") {
            if (!Reader.Value(Arg, R.Output)) return false;
            // An empty argument passes Value but is refused here, because an empty Output stands
            // for standard output.
            if (R.Output.empty()) return Reader.Fail("option " + Arg + " needs a file name");
        } else if (Arg == "--db") {
            if (!Reader.Value(Arg, R.DataBase)) return false;
            if (R.DataBase.empty()) return Reader.Fail("option --db needs a file name");
        } else if (Arg == "--query" || Arg == "--var") {
            if (!Reader.Value(Arg, Value)) return false;
            std::pair<std::string, std::string> Item;
            if (!SplitAssignment(Value, Item)) return Reader.Fail("option " + Arg + " needs NAME=VALUE");
            (Arg == "--query" ? R.Queries : R.Variables).push_back(std::move(Item));
        } else if (Arg == "--root-query") {
            if (!Reader.Value(Arg, R.RootQuery)) return false;
            // The flag records that the option was given, even with an empty query name, which
            // RootQuery by itself could not show.
            R.HasRootQuery = true;
        } else if (Arg == "--language") {
            if (!Reader.Value(Arg, R.Language)) return false;
            // Tested while parsing, so a misspelt name ends the command before a report is begun.
            if (!KLA_GetLanguageQNMessagesOf(UTF8ToUnicode(R.Language)))
                return Reader.Fail("unknown language \"" + R.Language + "\"; the languages are " +
                                   RegisteredLanguages());
        } else if (Arg == "--page-breaks") {
            R.PageBreaks = true;
        } else if (Arg == "--threaded") {
            R.Threaded = true;
        } else if (Arg == "--quiet" || Arg == "-q") {
            R.Quiet = true;
        } else {
            return Reader.Fail("unknown option " + Arg);
        }
    }
    if (Files.empty()) return Reader.Fail("run needs a template file");
    if (Files.size() > 1) return Reader.Fail("run takes one template file, got also " + Files[1]);
    R.Input = Files[0];
    return true;
}

// Commands that take exactly Count file names and no options.
bool ParseFiles(TArgumentReader& Reader, const char* Command, size_t Count, std::vector<std::string>& Files) {
    // The words are all read before the count is checked, so an unknown option is reported ahead
    // of a missing or extra file name.
    while (!Reader.AtEnd()) {
        const std::string& Arg = Reader.Next();
        if (IsOption(Arg)) return Reader.Fail(std::string("unknown option ") + Arg + " for " + Command);
        Files.push_back(Arg);
    }
    // The wording fits the two counts in use, 1 for dump and 2 for convert; another count would
    // need its own text here.
    if (Files.size() != Count)
        return Reader.Fail(std::string(Command) +
                           (Count == 1 ? " needs one file name" : " needs an input and an output file"));
    return true;
}

}  // namespace

bool KLCliParseArguments(const std::vector<std::string>& Args, TKLCliArguments& Result, std::string& Error) {
    // The record is reset first, so a reused one carries nothing over from an earlier parse.
    Result = TKLCliArguments();
    Error.clear();
    TArgumentReader Reader(Args, Error);
    if (Reader.AtEnd()) return Reader.Fail("no command given");
    const std::string Command = Reader.Next();
    if (Command == "--help" || Command == "-h" || Command == "help") {
        Result.Command = klccHelp;
        return true;
    }
    if (Command == "--version") {
        Result.Command = klccVersion;
        return true;
    }
    std::vector<std::string> Files;
    if (Command == "run") {
        Result.Command = klccRun;
        return ParseRun(Reader, Result);
    }
    if (Command == "wizard") {
        Result.Command = klccWizard;
        // The wizard parser gets the full argument list and the index 1, just past the command
        // word, instead of the reader. Its database and output go into the same fields that run
        // uses.
        return KLCliParseWizardArguments(Args, 1, Result.Wizard, Result.DataBase, Result.Output, Error);
    }
    if (Command == "dump") {
        Result.Command = klccDump;
        if (!ParseFiles(Reader, "dump", 1, Files)) return false;
        Result.Input = Files[0];
        return true;
    }
    if (Command == "convert") {
        Result.Command = klccConvert;
        if (!ParseFiles(Reader, "convert", 2, Files)) return false;
        Result.Input = Files[0];
        Result.Output = Files[1];
        return true;
    }
    return Reader.Fail("unknown command " + Command);
}

// The options and formats in this text are written by hand, so a change in the parsers or in the
// known extensions has to be repeated here.
const char* KLCliUsageText() {
    return "Usage:\n"
           "  klreport run TEMPLATE [-o OUTPUT] [--db FILE.sqlite] [--query NAME=SQL]...\n"
           "               [--root-query QUERY] [--var NAME=VALUE]... [--language NAME]\n"
           "               [--page-breaks] [--threaded] [--quiet]\n"
           "  klreport wizard --db FILE.sqlite --table NAME [--type TYPE] [--direction right|below]\n"
           "                  [--field NAME]... [--link FIELD=TABLE:FIELD]... [--cards N]\n"
           "                  [--table NAME ...]... [--title TEXT] [--table-header TEXT]\n"
           "                  [--footer TEXT] [--page-breaks] [-o TEMPLATE.klf]\n"
           "  klreport dump FILE\n"
           "  klreport convert INPUT OUTPUT\n"
           "  klreport --help\n"
           "  klreport --version\n"
           "\n"
           "run      makes a report from TEMPLATE (.klf, .txt, .md, .html, .rtf, .docx;\n"
           "         other names by content).\n"
           "  -o OUTPUT          where the report goes; the format follows the extension\n"
           "                     (.klf, .txt, .html, .rtf, .docx, .pdf; .png writes NAME-1.png,\n"
           "                     NAME-2.png, ... one per page); without it, text on standard output\n"
           "  --db FILE          a SQLite database, opened read-only, answers the data queries\n"
           "  --query NAME=SQL   names a query of your own SQL (one read-only statement)\n"
           "  --root-query Q     repeats the document once per record of the query Q\n"
           "  --var NAME=VALUE   sets a report variable\n"
           "  --language NAME    the language of the texts the run writes (error texts, true and\n"
           "                     false), e.g. Catalan\n"
           "  --page-breaks      starts each copy of a repeated document on a new page\n"
           "  --threaded         runs the report in a worker thread\n"
           "  --quiet            no progress bar\n"
           "wizard   writes a report template from the tables of a SQLite database: each --table\n"
           "         starts a level, the detail of the level before it, with its options after it\n"
           "  --type TYPE        text, table (the default), column, cards, paragraph, or columns\n"
           "                     (further columns of the table above)\n"
           "  --direction D      under a table: the detail at the right side (the default) or below\n"
           "  --field NAME       a field to show, in order; without it, all fields\n"
           "  --link F=T:G       the detail's field F equals field G of the upper level's table T\n"
           "  --cards N          cards per row (1 to 6, default 3)\n"
           "  --title, --table-header, --footer TEXT  the report's title, the title row of its\n"
           "                     first table, and its footer (default {=CurDate()})\n"
           "  --page-breaks      a page break between the records of a first level of type text\n"
           "  -o TEMPLATE.klf    where the template goes; without it, standard output\n"
           "dump     prints the canonical structure of a document\n"
           "convert  converts a document between the formats above\n"
           "\n"
           "Exit status: 0 the report was made; 1 the report was made but the run reported errors;\n"
           "2 the run was stopped or could not start.\n";
}

const char* KLCliVersionText() {
    return "klreport (Quillon) " QUILLON_VERSION_STRING "\n";
}
