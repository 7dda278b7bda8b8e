/*
 * Runs one klreport command and turns its outcome into an exit status. KLCliMain parses the
 * arguments and Dispatch picks the command; failures travel as exceptions up to KLCliMain, which
 * prints them on Err and answers klcesFailed. Dumps and help go to Out and warnings to Err, so the
 * output can be piped without them.
 */
#include "KLCliMain.h"

#include <cerrno>
#include <cstring>
#include <exception>

#include "kalamos/KLControl.h"
#include "kalamos/KLDump.h"
#include "KLCliArguments.h"
#include "KLCliFormats.h"
#include "KLCliLoad.h"
#include "KLCliRun.h"
#include "KLCliSave.h"
#include "KLCliWarnings.h"
#include "KLCliWizard.h"

namespace {

int Dump(const TKLCliArguments& Args, std::ostream& Out) {
    TCustomKalamos Control(nullptr);
    KLCliLoadDocument(Control, Args.Input);
    Out << KLDumpDocument(Control.GetKLData());
    return klcesMade;
}

int Convert(const TKLCliArguments& Args, std::ostream& Err, const std::atomic<bool>* Stop) {
    // Checked before the source is loaded, so a target of an unsuitable format is refused before
    // any work is done.
    KLCliCheckWritableFormat(Args.Output);
    TCustomKalamos Control(nullptr);
    KLCliLoadDocument(Control, Args.Input);
    // The warnings do not change the status; the document is still saved.
    for (const std::string& Line : KLCliSplitCodeWarnings(Control.GetKLData()))
        Err << "klreport: warning: " << Line << '\n';
    if (std::string Line = KLCliReportContentWarning(Control.GetKLData(), Args.Output); !Line.empty())
        Err << "klreport: warning: " << Line << '\n';
    // The last look at a stop request in this function; it comes before saving, so the message
    // that nothing was written holds. Stop may be null.
    if (Stop && Stop->load()) throw EKLCliError("interrupted; nothing was written");
    KLCliSaveDocument(Control, Args.Output);
    return klcesMade;
}

int Dispatch(const TKLCliArguments& Args, std::ostream& Out, std::ostream& Err, bool ErrIsTerminal,
             const std::atomic<bool>* Stop) {
    switch (Args.Command) {
        case klccHelp:
            Out << KLCliUsageText();
            return klcesMade;
        case klccVersion:
            Out << KLCliVersionText();
            return klcesMade;
        case klccDump:
            return Dump(Args, Out);
        case klccConvert:
            return Convert(Args, Err, Stop);
        case klccRun:
            return KLCliRunReport(Args, Out, Err, ErrIsTerminal, Stop);
        case klccWizard:
            return KLCliRunWizard(Args.Wizard, Args.DataBase, Args.Output, Out);
        // A successful parse always sets a command, so this value is not expected here; it ends in
        // klcesFailed.
        case klccNone:
            break;
    }
    return klcesFailed;
}

}  // namespace

int KLCliMain(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err, bool ErrIsTerminal,
              const std::atomic<bool>* Stop) {
    TKLCliArguments Parsed;
    std::string Error;
    if (!KLCliParseArguments(Args, Parsed, Error)) {
        Err << "klreport: " << Error << " (try klreport --help)\n";
        return klcesFailed;
    }
    try {
        int Status = Dispatch(Parsed, Out, Err, ErrIsTerminal, Stop);
        // Cleared so that the reason printed below comes from the flush and not from an earlier
        // call.
        errno = 0;
        Out.flush();
        // A report or a dump that did not all reach standard output (a full disk, a closed pipe) failed.
        if (!Out)
            throw EKLCliError(std::string("cannot write to standard output") +
                              (errno ? std::string(": ") + std::strerror(errno) : std::string()));
        return Status;
    } catch (const EKLCliError& E) {
        // The text of an EKLCliError is meant for the user and is printed as it is. Its handler
        // must stay ahead of the one for std::exception, its base, or it would be shown as an
        // unexpected failure.
        Err << "klreport: " << E.what() << '\n';
    } catch (const std::exception& E) {
        Err << "klreport: unexpected failure: " << E.what() << '\n';
    } catch (...) {
        Err << "klreport: unexpected failure\n";
    }
    return klcesFailed;
}
