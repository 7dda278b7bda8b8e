// KLReportGenerator.h — the report generator component and the report run.
//
// A generator rewrites a template document in place into the report: synchronously, or in a worker
// thread of its own. It owns its customisable texts, its variables and, for one run, the run session
// and the expression calculator. Execute runs DoExecute, which walks the document with
// KLReportEnumItems (KLReportFieldCodes.h); each item goes to one of the generator's steps (the
// protected virtuals below), whose bodies call the modules: field kinds, commands and scripts, the
// document repeated per root record, the table pass and the cells. The modules reach the run side of
// the generator through TKLReportRun (KLReportRun.h), which the session hands out.
//
// Conventions of the report road: every operation returns a [[nodiscard]] proceed flag (false: an
// event handler asked to stop; every caller returns false at once after its clean-up); whether an
// operation worked is a separate out-parameter (Ok), never the result. Problems go through ShowError
// with a code, a related object and a related text. A run never raises to its caller.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <typeinfo>

#include "KLReportTypes.h"  // TKLFieldHandle
#include "graphics/KLColors.h"
#include "rtl/KLComponent.h"
#include "rtl/KLPersistent.h"
#include "rtl/KLStringList.h"
#include "rtl/KLUnicode.h"
#include "rtl/Variant.h"
#include "KLReportGeneratorErrors.h"
#include "KLReportPlugins.h"  // TKLReportFieldType
#include "KLReportTruthRule.h"

class IKLCrossTabGeneration;
class TCustomKalamos;
class TCustomKLData;
class TKLExpressionCalculator;
class TKLReportDataProvider;
class TKLReportGenerationSession;
class TKLReportGeneratorThread;
class TKLReportQueryProcessor;
class TKLReportTableCellData;
class TKLReportTableItemInfo;
class TKLTableCellData;
class TKLRowGenerationCustomRule;

// The generator's customisable texts, by index.
enum TKLReportGeneratorTextItem {
    klrgtiUnknownVariable,
    klrgtiInvalidVariableValue,
    klrgtiUnknownTableGenerationRule,
    klrgtiUnknownField,
    klrgtiInvalidFieldValue,
    klrgtiUnsupportedFieldType,
    klrgtiTypeOrFormatError,
    klrgtiErrorInExpression,
    klrgtiKLF,
    klrgtiTrue,
    klrgtiFalse,
    klrgtiInvalidFunctionResult
};
constexpr int KLReportGeneratorTextCount = 12;
static_assert(klrgtiInvalidFunctionResult + 1 == KLReportGeneratorTextCount);

// The twelve texts: error texts with one "%s" (filled by GetErrorText), the native-format type word,
// the extra truth words and the text of an aggregate that cannot be computed. Only texts that differ
// from their defaults are streamed.
class TKLReportGeneratorTexts : public TPersistent {
    KL_DECLARE_CLASS(TKLReportGeneratorTexts, TPersistent)
public:
    TKLReportGeneratorTexts();

    void Assign(const TPersistent& Source) override;
    static UnicodeString GetInitialText(TKLReportGeneratorTextItem Item);
    // Index is a TKLReportGeneratorTextItem ordinal; out of range reads empty and writes nothing.
    const UnicodeString& GetText(int Index) const;
    void SetText(int Index, const UnicodeString& Value);
    bool StoreText(int Index) const;

private:
    std::array<UnicodeString, KLReportGeneratorTextCount> FTexts;
};

enum TKLReportGeneratorEventId { klrgeOnDataQueryProgress, klrgeOnError };
// A set of TKLReportGeneratorEventId (bit 1 << id).
using TKLReportGeneratorEventIds = unsigned;
constexpr TKLReportGeneratorEventIds KLReportEventIds(TKLReportGeneratorEventId Id) {
    return 1u << Id;
}

enum TKLReportProgressStep {
    klrpsExecutingQuery,  // a data query is about to be opened
    klrpsApplying,        // records are being applied; Percent is meaningful (-1: count unknown)
    klrpsFinished         // the records of a query are done
};

// The arguments of one event call parked for a call on the main thread.
struct TKLReportGeneratorEventData {
    TKLReportGeneratorEventId EventID = klrgeOnError;
    TKLRowGenerationCustomRule* Rule = nullptr;
    TKLReportTableCellData* Cell = nullptr;
    TKLReportProgressStep Step = klrpsExecutingQuery;
    int Level = 0;
    int Percent = 0;
    TKLReportGeneratorError ErrorCode = klrgeInternalError;
    TObject* RelatedObject = nullptr;
    UnicodeString ErrorMessage;
    bool Proceed = true;
};

// The related object of klrgeInternalError: an exception that ended the run (the platform's
// exceptions are no TObject, so the run hands over this record of one).
class TKLReportRunException : public TObject {
public:
    explicit TKLReportRunException(UnicodeString AMessage) : Message(std::move(AMessage)) {}
    UnicodeString Message;
};

class TCustomKLReportGenerator;

// Events. Sender is the generator; Session is the run's TKLReportGenerationSession.
// A processor given by OnCreateQueryProcessor belongs to the run.
using TKLCreateQueryProcessorEvent =
    std::function<void(TCustomKLReportGenerator* Sender, const UnicodeString& DataQuery,
                       std::unique_ptr<TKLReportQueryProcessor>& QueryProcessor)>;
using TKLProcessRecordEvent = std::function<void(
    TCustomKLReportGenerator* Sender, const UnicodeString& DataQuery, TKLRowGenerationCustomRule* Rule,
    TKLReportTableCellData* Cell, TKLReportGenerationSession* Session, int RecNo,
    TKLReportQueryProcessor* QueryProcessor)>;
using TKLRuleFinishedEvent =
    std::function<void(TCustomKLReportGenerator* Sender, const UnicodeString& DataQuery,
                       TKLRowGenerationCustomRule* Rule, TKLReportGenerationSession* Session, int FirstRow,
                       int RowCount, TKLReportQueryProcessor* QueryProcessor)>;
using TKLDataQueryProgressEvent = std::function<void(
    TCustomKLReportGenerator* Sender, TKLRowGenerationCustomRule* Rule, TKLReportTableCellData* Cell,
    TKLReportProgressStep Step, int Level, int Percent, bool& Proceed)>;
using TKLReportGeneratorErrorEvent =
    std::function<void(TCustomKLReportGenerator* Sender, TKLReportGeneratorError ErrorCode,
                       const UnicodeString& RelatedText, TObject* RelatedObject, bool& Proceed)>;
using TKLReportGeneratorGetFieldEvent =
    std::function<void(TCustomKLReportGenerator* Sender, const UnicodeString& QueryProcessorName,
                       const UnicodeString& FieldName, TKLReportGenerationSession* Session)>;
using TKLReportGeneratedEvent = std::function<void(TObject* Sender, bool Res)>;

class TCustomKLReportGenerator : public TComponent, public IKLReportTruthRule {
    KL_DECLARE_CLASS(TCustomKLReportGenerator, TComponent)
public:
    explicit TCustomKLReportGenerator(TComponent* AOwner);
    // Waits for a run that is going (OnGenerated included), then frees the variables and texts. A
    // generator must not be freed from inside its own event handlers.
    ~TCustomKLReportGenerator() override;

    // Starts a run over the document. False when a run of this generator is going already (nothing
    // changes). Synchronous: the run's result, after OnGenerated. Threaded: true once the worker has
    // started; the result comes through OnGenerated on the main thread, which must run the calls the
    // worker hands over meanwhile (Wait, or CheckSynchronize in its event loop).
    bool Execute(TCustomKalamos& Kalamos, bool InThread);
    bool Execute(TCustomKLData& KLData, bool InThread);
    // Returns when no run is going, running the calls the worker hands to the main thread meanwhile.
    // Called from the run's own thread or handlers it returns at once.
    void Wait();
    // True from the start of Execute until OnGenerated has returned.
    bool Generating() const { return FGenerating.load(); }
    void ClearVariables();

    // The truth rule, with the run's true and false texts.
    bool EvaluateVariant(const Variant& V, bool& Value) const override;
    bool EvaluateString(const UnicodeString& S, bool& Value) const override;

    // Every "{" doubled: a query stored so reaches its processor unchanged.
    static UnicodeString EscapeDataQuery(const UnicodeString& S);
    // Every "}" and double quote doubled: for a query written as the first argument of "query".
    static UnicodeString EscapeDataQueryForQueryFunction(const UnicodeString& S);
    // Text with its first "%s" replaced by "{" + Code + "}"; nothing else in Text is interpreted.
    static UnicodeString GetErrorText(const UnicodeString& Text, const UnicodeString& Code);

    // --- published settings
    TKLReportGeneratorTexts& Texts() { return *FTexts; }
    const TKLReportGeneratorTexts& Texts() const { return *FTexts; }
    void SetTexts(const TKLReportGeneratorTexts& Value) { FTexts->Assign(Value); }
    // "name=value" lines; the list owns the objects attached to them.
    TStringList& Variables() { return *FVariables; }
    const TStringList& Variables() const { return *FVariables; }
    // Replaces the variables by Value's lines. Attached objects move into this list: Value keeps its
    // lines without objects, so no object is ever owned by two lists.
    void SetVariables(TStrings& Value);
    // The colour of error texts written into the report (red).
    static constexpr TColor DefaultErrorColor = 255;
    TColor ErrorColor = DefaultErrorColor;
    // The events a threaded run hands to the main thread.
    static constexpr TKLReportGeneratorEventIds DefaultSynchronizedEvents =
        KLReportEventIds(klrgeOnDataQueryProgress) | KLReportEventIds(klrgeOnError);
    TKLReportGeneratorEventIds SynchronizedEvents = DefaultSynchronizedEvents;
    // Whether the run's event handlers read the document being filled (the default). While a run fills
    // the codes of a text item it keeps the item's unread rest outside the document and puts it back
    // before each event, so that a handler sees the whole document; with false the handlers are called
    // as they are, which a caller whose handlers only count, print or answer whether to go on can set:
    // many errors in one paragraph then cost no more than many values. Such a handler must not read or
    // change the document.
    bool HandlersReadDocument = true;

    // A flag read at every item, record and query a run comes to: once it is true the run stops there, as
    // if an event had answered not to proceed. Any thread, or a signal handler, may set it. Not owned;
    // nil (the default): no flag.
    void SetStopFlag(const std::atomic<bool>* Flag) { FStopFlag = Flag; }
    bool StopRequested() const { return FStopFlag && FStopFlag->load(); }

    TKLProcessRecordEvent OnProcessRecord;
    TKLRuleFinishedEvent OnRuleFinished;
    TKLDataQueryProgressEvent OnDataQueryProgress;
    TKLReportGeneratorErrorEvent OnError;
    TKLReportGeneratorGetFieldEvent OnGetField;
    TKLReportGeneratedEvent OnGenerated;

    // The data provider for queries without prefix (TKLReportGenerator publishes it).
    TKLReportDataProvider* DataProvider() const { return FDataProvider; }
    void SetDataProvider(TKLReportDataProvider* Value);
    TKLCreateQueryProcessorEvent OnCreateQueryProcessor;

    // --- field codes without a document
    // Evaluates a field code to an integer, float or Boolean value, as the values that drive cell
    // visualizers are (KLReportFieldKinds.h); Session is a session of this generator. Ok tells whether
    // V holds a usable value; problems are reported through OnError. The proceed flag.
    [[nodiscard]] bool CalculateValueString(const UnicodeString& Code, TKLReportGenerationSession& Session,
                                            Variant& V, bool& Ok);
    // The type-and-format rules of field codes (KLReportFieldFormat.h); they use no run state.
    [[nodiscard]] static bool DoExtractTypeAndFormat(UnicodeString& S, UnicodeString& TypeWord,
                                                     UnicodeString& Format);
    [[nodiscard]] static bool AdjustFieldTypes(TKLReportFieldType& SourceType,
                                               TKLReportFieldType& RequestedType);
    [[nodiscard]] static bool CanBeConvertedToText(TKLReportQueryProcessor& QueryProcessor,
                                                   TKLFieldHandle Field);

    // How report tables with cross-tab levels are generated (KLReportCrossTabGeneration.h); the
    // library's implementation from construction on. Not to be replaced while a run is going.
    IKLCrossTabGeneration& CrossTabGeneration() const { return *FCrossTabGeneration; }
    // Installs Value (nil puts the library's implementation back).
    void SetCrossTabGeneration(std::unique_ptr<IKLCrossTabGeneration> Value);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

    // --- the steps of a run, one per kind of work, each done by its module. A generator class may
    // override a step to do that kind of work its own way; the run calls them through TKLReportRun.
    // Such a class calls Wait in its own destructor, as a threaded run calls the steps until it ends.
    // One field code, handed to the module of its kind (KLReportFieldKinds.h, KLReportCommands.h;
    // TKLReportRun::DoInsertField tells the arguments).
    [[nodiscard]] virtual bool DoInsertField(TCustomKLData* KLData, int& ItemNo, int& Pos,
                                             const UnicodeString& Code, TKLReportGenerationSession& Session,
                                             UnicodeString& S, bool& ItemDeleted);
    // A script (KLReportCommands.h); Ok tells whether it ran to its end.
    [[nodiscard]] virtual bool ExecuteScript(const TStrings* Script, TKLReportGenerationSession& Session,
                                             bool& Ok);
    // The whole run of a root document whose settings hold a root data query (KLReportRootQuery.h).
    [[nodiscard]] virtual bool ProcessMainDataQuery(TCustomKalamos& Control,
                                                    TKLReportGenerationSession& Session);
    // The pass over the report table at ItemNo of KLData (KLReportTableGeneration.h).
    [[nodiscard]] virtual bool TablePass(TCustomKLData& KLData, int& ItemNo, TKLReportTableItemInfo& Table,
                                         TKLReportGenerationSession& Session, bool& ItemDeleted);
    // A table cell's attributes, when the traversal enters its document (KLReportGeneratedCells.h).
    [[nodiscard]] virtual bool ProcessCellAttributes(TKLTableCellData& Cell,
                                                     TKLReportGenerationSession& Session);

private:
    friend class TKLReportRun;
    friend class TKLReportGeneratorThread;

    // --- the run side (in the run's thread), reached through TKLReportRun

    // The texts in force: during a run the copy taken when it started, otherwise Texts().
    const TKLReportGeneratorTexts& RunTexts() const;
    const UnicodeString& Text(TKLReportGeneratorTextItem Item) const { return RunTexts().GetText(Item); }
    // The run's calculator; nil outside a run.
    TKLExpressionCalculator* Calculator() const { return FCalculator.get(); }

    // Raises OnError; the handler's proceed answer (true without a handler).
    [[nodiscard]] bool ShowError(TKLReportGeneratorError ErrorCode, TObject* RelatedObject,
                                 const UnicodeString& RelatedText);
    // Raises OnDataQueryProgress; the handler's proceed answer (true without a handler).
    [[nodiscard]] bool ShowDataQueryProgress(TKLRowGenerationCustomRule* Rule, TKLReportTableCellData* Cell,
                                             TKLReportProgressStep Step, int Level, int Percent);
    // One step of the progress of a record loop, called after record RecNo (0-based) is applied. With
    // a known count it reports the share of records done, (RecNo + 1) * 100 div RecordCount, whenever
    // that share grows; with an unknown count -1 for the first record and every 1001st after it.
    // LastPercent starts at 0 (then ends at 100 and goes into the loop's klrpsFinished report),
    // StepCounter at 0. The rule is never passed on.
    [[nodiscard]] bool StepIt(TKLRowGenerationCustomRule* Rule, TKLReportTableCellData* Cell, int Level,
                              int& LastPercent, int& StepCounter, int64_t RecNo, int64_t RecordCount,
                              bool CountKnown);
    bool ShouldSyncronizeEvent(TKLReportGeneratorEventId EventId) const;

    // The one place where data queries become processors. DataQuery is the query as the template
    // writes it: the route (OnCreateQueryProcessor; a prefix of letters, "_" and "-" ended by ":";
    // "field:" for a nested processor from a field of an enclosing record; a registered prefix; or the
    // DataProvider for a query without prefix, a leading ":" dropped) is decided from this text, and
    // the field codes are replaced afterwards, in the part that follows the prefix, so that no data
    // value can choose a processor; a value that lands inside a quoted text of the query has its
    // single quotes doubled (ProcessDataQuery). ProcessedQuery (optional) receives the query with its codes
    // replaced (what OnCreateQueryProcessor and OnProcessRecord see). Result: the proceed flag; a nil
    // processor with true is no error here: the caller reports klrgeNoQueryProcessor itself.
    [[nodiscard]] bool CreateQueryProcessor(const UnicodeString& DataQuery,
                                            TKLReportGenerationSession& Session,
                                            std::unique_ptr<TKLReportQueryProcessor>& QueryProcessor,
                                            UnicodeString* ProcessedQuery = nullptr);
    // Raises OnGetField, then reads the field's current value (null for an empty field).
    Variant GetAsVariantFromQueryProcessor(TKLReportQueryProcessor& QueryProcessor, TKLFieldHandle Field,
                                           TKLReportGenerationSession& Session,
                                           const UnicodeString& QueryName, const UnicodeString& FieldName);
    // Writes an error text where a field code was. KLData nil (string mode): Msg goes into S at Pos
    // (1-based) and Pos moves past it. Otherwise Msg is inserted as text at (ItemNo, Pos) in
    // ErrorColor, and ItemNo and Pos end just after it.
    void InsertErrorMsg(TCustomKLData* KLData, int& ItemNo, int& Pos, const UnicodeString& Msg,
                        UnicodeString& S);

    // The run body: saves and changes the document's settings, creates the session and calculator,
    // processes the document and restores everything, whatever happens. Never raises.
    [[nodiscard]] bool DoExecute(TCustomKLData& KLData);
    void DoOnGenerated(bool Res);
    void DoThreadTerminate(TObject* Sender);

    std::unique_ptr<TStringList> FVariables;
    TKLReportDataProvider* FDataProvider = nullptr;
    std::unique_ptr<TKLReportGeneratorTexts> FTexts;
    std::unique_ptr<TKLReportGeneratorTexts> FRunTexts;  // the run's copy, from Execute to OnGenerated
    std::unique_ptr<TKLExpressionCalculator> FCalculator;
    std::unique_ptr<IKLCrossTabGeneration> FCrossTabGeneration;  // never nil
    std::atomic<bool> FGenerating{false};
    bool FResult = false;
    std::atomic<bool> FInOnGenerated{false};
    std::atomic<int> FInEvent{0};  // OnError or OnDataQueryProgress of a run is being called
    const std::atomic<bool>* FStopFlag = nullptr;
    TKLReportGeneratorEventData FEventData;
    std::atomic<TKLReportGeneratorThread*> FThread{nullptr};
    std::unique_ptr<TKLReportGeneratorThread> FOwnedThread;  // the worker object, joined when it ends

    // Calls the handler of D's event with its arguments; D.Proceed takes the answer.
    void CallEvent(TKLReportGeneratorEventData& D);
    bool RaiseEvent(TKLReportGeneratorEventData& Data);
    bool IsInRunThread() const;
};

// The generator as placed on forms: publishes OnCreateQueryProcessor and DataProvider.
class TKLReportGenerator : public TCustomKLReportGenerator {
    KL_DECLARE_CLASS(TKLReportGenerator, TCustomKLReportGenerator)
public:
    explicit TKLReportGenerator(TComponent* AOwner) : TCustomKLReportGenerator(AOwner) {}
};

// Whether Generator is the library's own class, none of whose steps an application overrides: only
// such a run takes the shortcuts that skip a step (a class of the application's may look at the
// document in the steps it overrides).
inline bool KLIsLibraryGenerator(const TCustomKLReportGenerator& Generator) {
    return typeid(Generator) == typeid(TKLReportGenerator);
}

// The prefix of data queries that takes a nested processor from a field of an enclosing record.
extern const char16_t* const KLRS_FieldPrefix;  // "field"

// Splits the route prefix off a data query: letters A-Z and a-z, "_" and "-" ended by ":". True
// with Prefix (as written) and Rest (after the colon) when there is one; a query beginning with ":"
// has an empty prefix. False (no prefix) otherwise.
bool KLReportSplitQueryPrefix(const UnicodeString& DataQuery, UnicodeString& Prefix, UnicodeString& Rest);
