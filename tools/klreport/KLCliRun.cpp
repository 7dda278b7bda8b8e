#include "KLCliRun.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "kalamos/KLControl.h"
#include "kalamosactions/KLAControlPanel.h"
#include "rtl/KLExceptions.h"
#include "KLCliErrors.h"
#include "KLCliFormats.h"
#include "KLCliLoad.h"
#include "KLCliProgress.h"
#include "KLCliSave.h"
#include "KLCliWarnings.h"
#include "KLReportDocObject.h"
#include "KLReportGenerator.h"
#include "KLReportLocalize.h"
#include "KLReportSQLiteDataProvider.h"

namespace {

// The database with the user's named queries; nil without --db.
std::unique_ptr<TKLReportSQLiteDataProvider> OpenDataBase(const TKLCliArguments& Args) {
    if (Args.DataBase.empty()) {
        if (!Args.Queries.empty()) throw EKLCliError("--query needs a database (--db FILE)");
        return nullptr;
    }
    auto Provider = std::make_unique<TKLReportSQLiteDataProvider>(nullptr);
    // Looked at before opening: a missing file gets a plain message, nothing is ever created, and a pipe
    // or a device is never opened (it would block or be read for ever).
    KLCliCheckRegularFile(Args.DataBase);
    try {
        Provider->Open(UTF8ToUnicode(Args.DataBase));
    } catch (const Exception& E) {
        throw EKLCliError("cannot open database " + Args.DataBase + ": " + E.what());
    }
    for (const auto& [Name, SQL] : Args.Queries) {
        try {
            Provider->AddQuery(UTF8ToUnicode(Name), UTF8ToUnicode(SQL));
        } catch (const Exception& E) {
            throw EKLCliError("query " + Name + " is refused: " + E.what());
        }
    }
    return Provider;
}

// Sets NAME=VALUE, the last setting of a name winning; an empty value is kept (SetValue would delete it).
void SetVariable(TStringList& Variables, const std::string& Name, const std::string& Value) {
    const UnicodeString Line = UTF8ToUnicode(Name + "=" + Value);
    const int Index = Variables.IndexOfName(UTF8ToUnicode(Name));
    if (Index >= 0)
        Variables.Put(Index, Line);
    else
        Variables.Add(Line);
}

// Puts the texts of a language into a generator and the error tables for one run; the error tables get
// their former texts back when the run is over, so that a caller in the same process keeps its own.
class TKLCliRunLanguage {
public:
    TKLCliRunLanguage(const std::string& Language, TKLReportGenerator& Generator)
        : FActive(!Language.empty()) {
        if (!FActive) return;
        {
            std::shared_lock Hold(KLReportErrorTextsLock());
            FSaved = {KLReportGeneratorErrorTypeStr, KLReportGeneratorErrorStr, KLReportParserErrorStr,
                      KLReportExprEvalErrorStr};
        }
        TKLAControlPanel Panel(nullptr);
        Panel.SetLanguage(UTF8ToUnicode(Language));
        QNA_LocalizeReportGenerator(&Generator, &Panel);
        QNA_LocalizeErrorMessages(&Panel);
    }
    ~TKLCliRunLanguage() {
        if (!FActive) return;
        std::unique_lock Hold(KLReportErrorTextsLock());
        KLReportGeneratorErrorTypeStr = FSaved.Types;
        KLReportGeneratorErrorStr = FSaved.Errors;
        KLReportParserErrorStr = FSaved.Parser;
        KLReportExprEvalErrorStr = FSaved.Eval;
    }
    TKLCliRunLanguage(const TKLCliRunLanguage&) = delete;
    TKLCliRunLanguage& operator=(const TKLCliRunLanguage&) = delete;

private:
    struct TSavedTexts {
        TKLReportGeneratorErrorTypeStr Types;
        TKLReportGeneratorErrorStr Errors;
        TKLReportParserErrorStr Parser;
        TKLReportExprEvalErrorStr Eval;
    };
    bool FActive;
    TSavedTexts FSaved;
};

// For a data query that names no table, view or query of the database: what the database has.
std::string UnknownNameHint(TKLReportSQLiteDataProvider* Provider, const UnicodeString& DataQuery) {
    if (!Provider) return std::string();
    const UnicodeString Name = Trim(DataQuery.substr(0, DataQuery.find(u',')));
    TStringList Names;
    Provider->GetTableList(Names);
    std::string Known;
    for (int I = 0; I < Names.Count(); ++I) {
        if (SameText(Names.Strings(I), Name)) return std::string();  // the name is known: its use failed
        Known += (Known.empty() ? "" : ", ") + UnicodeToUTF8(Names.Strings(I));
    }
    return "; nothing is named " + UnicodeToUTF8(Name) +
           (Known.empty() ? "; the database has no tables" : "; the database has " + Known);
}

// An output that would overwrite the database, named directly or through a link, is refused.
void CheckOutputIsNotTheDataBase(const TKLCliArguments& Args) {
    std::error_code Ec;
    if (!Args.Output.empty() && !Args.DataBase.empty() &&
        std::filesystem::equivalent(Args.Output, Args.DataBase, Ec))
        throw EKLCliError("cannot write " + Args.Output + ": it is the database " + Args.DataBase);
}

}  // namespace

TKLCliExitStatus KLCliRunReport(const TKLCliArguments& Args, std::ostream& Out, std::ostream& Err,
                                bool ProgressBar, const std::atomic<bool>* Stop) {
    if (!Args.Output.empty()) KLCliCheckWritableFormat(Args.Output);
    CheckOutputIsNotTheDataBase(Args);
    TCustomKalamos Control(nullptr);
    KLCliLoadDocument(Control, Args.Input);
    for (const std::string& Line : KLCliSplitCodeWarnings(Control.GetKLData()))
        Err << "klreport: warning: " << Line << '\n';
    std::unique_ptr<TKLReportSQLiteDataProvider> Provider = OpenDataBase(Args);
    auto Proceeding = [Stop] { return !(Stop && Stop->load()); };
    // An interrupt also stops a query while it runs, however slow or endless it is.
    if (Provider && Stop) Provider->Connection()->SetProgressHandler(Proceeding);
    if (Args.HasRootQuery) KLReportSetRootDataQuery(Control, UTF8ToUnicode(Args.RootQuery), false);
    if (Args.PageBreaks) KLReportSetPageBreaksBetweenCopies(Control, true, false);

    TKLReportGenerator Generator(nullptr);
    Generator.SetDataProvider(Provider.get());
    Generator.SetStopFlag(Stop);
    for (const auto& [Name, Value] : Args.Variables) SetVariable(Generator.Variables(), Name, Value);
    TKLCliRunLanguage Language(Args.Language, Generator);

    TKLCliProgressBar Progress(Err, ProgressBar && !Args.Quiet);
    int ErrorCount = 0;
    bool Result = false;
    Generator.OnDataQueryProgress = [&](TCustomKLReportGenerator*, TKLRowGenerationCustomRule*,
                                        TKLReportTableCellData*, TKLReportProgressStep Step, int Level,
                                        int Percent, bool& Proceed) {
        Progress.Update(Step, Level, Percent);
        Proceed = Proceeding();
    };
    Generator.OnError = [&](TCustomKLReportGenerator*, TKLReportGeneratorError Code,
                            const UnicodeString& RelatedText, TObject* RelatedObject, bool& Proceed) {
        ++ErrorCount;
        Progress.Interrupt();
        Err << "klreport: " << KLCliErrorLine(Code, RelatedText, RelatedObject)
            << (Code == klrgeNoQueryProcessor ? UnknownNameHint(Provider.get(), RelatedText) : std::string())
            << '\n';
        Proceed = Proceeding();
    };
    Generator.OnGenerated = [&](TObject*, bool Res) { Result = Res; };
    Generator.HandlersReadDocument = false;  // the handlers above print and count only

    if (Generator.Execute(Control, Args.Threaded) && Args.Threaded) Generator.Wait();
    Progress.Finish();
    // A run interrupted at any point writes nothing, whether or not the run saw the interrupt.
    if (!Result || !Proceeding()) {
        Err << "klreport: the report run was stopped; no report was written\n";
        return klcesFailed;
    }
    if (Args.Output.empty())
        Out << KLCliDocumentText(Control);
    else
        KLCliSaveDocument(Control, Args.Output);
    return ErrorCount > 0 ? klcesMadeWithErrors : klcesMade;
}
