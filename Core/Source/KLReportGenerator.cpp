// KLReportGenerator.cpp — the generator component, the run, its thread and its events.
#include "KLReportGenerator.h"

#include <exception>
#include <thread>

#include "kalamos/KLControl.h"
#include "kalamos/KLData.h"
#include "kalamos/KLEdit.h"
#include "rtl/KLStrings.h"
#include "rtl/KLThreads.h"
#include "KLReportCalculatorCallbacks.h"
#include "KLReportCommands.h"
#include "KLReportCrossTabGeneration.h"
#include "KLReportDataProvider.h"
#include "KLReportDocObject.h"
#include "KLReportExprCalculator.h"
#include "KLReportFieldCodes.h"
#include "KLReportFieldFormat.h"
#include "KLReportFieldKinds.h"
#include "KLReportFieldInsert.h"
#include "KLReportGeneratedCells.h"
#include "KLReportGenerationSession.h"
#include "KLReportPlugins.h"
#include "KLReportRootQuery.h"
#include "KLReportRun.h"
#include "KLReportTable.h"
#include "KLReportTableGeneration.h"

// Turns a template document into a report in place and manages the life of that run: starting it
// on the calling thread or a worker, raising its events and putting back the document settings it
// changed. Execute claims the generator through FGenerating, copies the texts and has DoExecute do
// the work, directly or from the worker's own Execute; DoOnGenerated then ends either kind of run
// and releases the claim. DoExecute sets up the session and calculator and walks the document, and
// the modules come back through the step methods, CreateQueryProcessor and the event methods. A
// false result from these travels upwards as a request to stop. The worker and the main thread
// share FThread, FEventData and FResult, so the order in which these are written and read matters.
const char16_t* const KLRS_FieldPrefix = u"field";

namespace {

// Native-format options a run switches off while it works (and puts back afterwards): content the
// run copies through the native format carries no background, style sheets or document objects.
constexpr uint32_t KLReportRunClearedOptions =
    klfoSaveBack | klfoSaveTextStyles | klfoSaveParaStyles | klfoSaveDocProperties;
// Pins the combined bits, so that a change to the value of one of these flags stops the build
// instead of silently changing which options a run clears.
static_assert(KLReportRunClearedOptions == 0x3A00);

// Indexed by TKLReportGeneratorTextItem, so the entries must stand in the order of that enum, not
// in the published order used for streaming. ErrorInExpression, for example, is entry 7 here but
// comes last there.
const char16_t* const KLRS_DefaultTexts[] = {
    u"Unknown variable \"%s\"",
    u"Invalid value in variable \"%s\"",
    u"Unknown rule \"%s\"",
    u"Unknown field \"%s\"",
    u"Invalid or unsupported value in field \"%s\"",
    u"Type of field \"%s\" is not supported",
    u"Wrong type or format in %s",
    u"Error in expression",
    u"klf",
    u"true",
    u"false",
    u"\u2013",
};
// Catches a missing or extra entry only; two swapped entries would still compile and give each
// item the other's text.
static_assert(std::size(KLRS_DefaultTexts) == KLReportGeneratorTextCount);

// The one range check behind GetText, SetText, StoreText and GetInitialText, which take plain
// ordinals.
bool IsValidTextIndex(int Index) {
    return Index >= 0 && Index < KLReportGeneratorTextCount;
}

// Digits, spaces and quotes are left out on purpose of the rule: "db2:x" has no prefix, because
// the scan in KLReportSplitQueryPrefix stops at the "2".
bool IsPrefixChar(char16_t C) {
    return (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z') || C == u'_' || C == u'-';
}

// The text of an exception that ended a run.
UnicodeString ExceptionText(const std::exception_ptr& E) {
    // Rethrowing is how the stored exception gets its type back. E must hold an exception;
    // DoExecute calls this only after checking that it does.
    try {
        std::rethrow_exception(E);
    } catch (const Exception& X) {
        return X.Message();
    } catch (const std::exception& X) {
        // what() returns bytes, which are read as UTF-8 here, while the library's own Exception
        // already carries a Unicode message.
        return UTF8ToUnicode(X.what());
    } catch (...) {
        return u"Unknown exception";
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Texts

KL_IMPLEMENT_CLASS(TKLReportGeneratorTexts, TPersistent) {
    // Published order (the streaming order): ErrorInExpression comes last.
    static const std::pair<const char*, TKLReportGeneratorTextItem> Published[] = {
        {"ErrorUnknownVariable", klrgtiUnknownVariable},
        {"ErrorInvalidVariableValue", klrgtiInvalidVariableValue},
        {"ErrorUnknownTableGenerationRule", klrgtiUnknownTableGenerationRule},
        {"ErrorUnknownField", klrgtiUnknownField},
        {"ErrorInvalidFieldValue", klrgtiInvalidFieldValue},
        {"ErrorUnsupportedFieldType", klrgtiUnsupportedFieldType},
        {"ErrorFieldTypeOrFormat", klrgtiTypeOrFormatError},
        {"KLF", klrgtiKLF},
        {"TrueText", klrgtiTrue},
        {"FalseText", klrgtiFalse},
        {"InvalidFunctionResult", klrgtiInvalidFunctionResult},
        {"ErrorInExpression", klrgtiErrorInExpression},
    };
    // One loop registers a getter, a setter and a stored test per text, so a new text needs an
    // enum item, a default and a line in the table above.
    for (const auto& [Name, Index] : Published) {
        // A plain int for the lambdas to capture by value: they are called long after the loop
        // variables are gone, and a structured binding cannot be captured in C++17.
        const int I = Index;
        P.Prop(
             Name, [I](const TKLReportGeneratorTexts& T) { return T.GetText(I); },
             [I](TKLReportGeneratorTexts& T, const UnicodeString& V) { T.SetText(I, V); })
            .Stored([I](const TKLReportGeneratorTexts& T) { return T.StoreText(I); });
    }
}

// Every text starts at its default, so StoreText answers false for all of them until one is
// changed.
TKLReportGeneratorTexts::TKLReportGeneratorTexts() {
    for (int I = 0; I < KLReportGeneratorTextCount; ++I)
        FTexts[I] = GetInitialText(static_cast<TKLReportGeneratorTextItem>(I));
}

// Copies all the texts at once. Execute uses this to take the run's copy; a source of another
// class is left to the base class.
void TKLReportGeneratorTexts::Assign(const TPersistent& Source) {
    if (auto* Other = dynamic_cast<const TKLReportGeneratorTexts*>(&Source)) {
        FTexts = Other->FTexts;
        return;
    }
    TPersistent::Assign(Source);
}

UnicodeString TKLReportGeneratorTexts::GetInitialText(TKLReportGeneratorTextItem Item) {
    return IsValidTextIndex(Item) ? UnicodeString(KLRS_DefaultTexts[Item]) : UnicodeString();
}

// Returns a reference, so the out-of-range case needs a static empty string that outlives the
// call.
const UnicodeString& TKLReportGeneratorTexts::GetText(int Index) const {
    static const UnicodeString Empty;
    return IsValidTextIndex(Index) ? FTexts[Index] : Empty;
}

void TKLReportGeneratorTexts::SetText(int Index, const UnicodeString& Value) {
    if (IsValidTextIndex(Index)) FTexts[Index] = Value;
}

// Compares with the default rather than keeping a "changed" flag, so setting a text back to its
// default also takes it out of the stream.
bool TKLReportGeneratorTexts::StoreText(int Index) const {
    return IsValidTextIndex(Index) &&
           FTexts[Index] != GetInitialText(static_cast<TKLReportGeneratorTextItem>(Index));
}

// ---------------------------------------------------------------------------------------------------
// The worker thread of a threaded run

class TKLReportGeneratorThread : public TThread {
public:
    // Created suspended: OnTerminate is set here and FOwnedThread is assigned in the generator's
    // Execute before Start lets the worker run. Wait depends on this, since it takes a going run
    // without FOwnedThread for a synchronous one.
    TKLReportGeneratorThread(TCustomKLReportGenerator& Generator, TCustomKLData& KLData)
        : TThread(true), FGenerator(Generator), FKLData(KLData) {
        OnTerminate = [this](TObject* Sender) { FGenerator.DoThreadTerminate(Sender); };
    }

protected:
    void Execute() override {
        // FThread names the worker just while DoExecute runs. IsInRunThread, and through it the
        // choice between a direct and a synchronized event call, relies on it being set before the
        // first event.
        FGenerator.FThread.store(this);
        // Stored before the thread ends, because DoThreadTerminate reads FResult afterwards to
        // pass it to OnGenerated.
        FGenerator.FResult = FGenerator.DoExecute(FKLData);
        FGenerator.FThread.store(nullptr);
    }

private:
    // Both are plain references: the generator and the document must outlive the worker. The
    // generator's destructor waits for the run; the document is the caller's to keep.
    TCustomKLReportGenerator& FGenerator;
    TCustomKLData& FKLData;
};

// ---------------------------------------------------------------------------------------------------
// The generator

KL_IMPLEMENT_CLASS(TCustomKLReportGenerator, TComponent) {
    // The provider is a reference to another component, set through SetDataProvider so that
    // loading it also registers the free notification.
    P.Prop("DataProvider", &TCustomKLReportGenerator::DataProvider,
           &TCustomKLReportGenerator::SetDataProvider);
    P.Object("Texts", [](TCustomKLReportGenerator& G) -> TKLReportGeneratorTexts& { return G.Texts(); });
    P.Object("Variables", [](TCustomKLReportGenerator& G) -> TStringList& { return G.Variables(); });
    // The defaults given here must match the initial values of the members, or an untouched
    // property would be streamed, or a changed one lost.
    P.Prop("ErrorColor", &TCustomKLReportGenerator::ErrorColor).Default(DefaultErrorColor);
    P.Prop("SynchronizedEvents", &TCustomKLReportGenerator::SynchronizedEvents)
        .Default(DefaultSynchronizedEvents);
}

// Adds no properties of its own; what it publishes is inherited from the registration above.
KL_IMPLEMENT_CLASS(TKLReportGenerator, TCustomKLReportGenerator) {}

TCustomKLReportGenerator::TCustomKLReportGenerator(TComponent* AOwner)
    : TComponent(AOwner),
      FVariables(std::make_unique<TStringList>(true)),
      FTexts(std::make_unique<TKLReportGeneratorTexts>()),
      FCrossTabGeneration(KLCreateCrossTabGeneration()) {}

TCustomKLReportGenerator::~TCustomKLReportGenerator() {
    // Must come first: the worker uses the variables, the texts and the provider until the run has
    // ended. After it, the thread object goes while the members it refers to still exist.
    Wait();
    FOwnedThread.reset();
    ClearVariables();
    // Withdraws the free notification, so that a provider living longer than the generator does
    // not keep a pointer to it.
    SetDataProvider(nullptr);
}

bool TCustomKLReportGenerator::CalculateValueString(const UnicodeString& Code,
                                                    TKLReportGenerationSession& Session, Variant& V,
                                                    bool& Ok) {
    // The leading "::" picks the module's free function. Unqualified, the name would find this
    // method, which hides it.
    return ::CalculateValueString(Session.Run(), Code, Session, V, Ok);
}

bool TCustomKLReportGenerator::DoExtractTypeAndFormat(UnicodeString& S, UnicodeString& TypeWord,
                                                      UnicodeString& Format) {
    // Without "::" this would call itself endlessly, as the method and the free function take the
    // same arguments. The same holds for the next two methods.
    return ::DoExtractTypeAndFormat(S, TypeWord, Format);
}

bool TCustomKLReportGenerator::AdjustFieldTypes(TKLReportFieldType& SourceType,
                                                TKLReportFieldType& RequestedType) {
    return ::AdjustFieldTypes(SourceType, RequestedType);
}

bool TCustomKLReportGenerator::CanBeConvertedToText(TKLReportQueryProcessor& QueryProcessor,
                                                    TKLFieldHandle Field) {
    return ::CanBeConvertedToText(QueryProcessor, Field);
}

void TCustomKLReportGenerator::SetCrossTabGeneration(std::unique_ptr<IKLCrossTabGeneration> Value) {
    // Null is replaced by a fresh library implementation, which keeps FCrossTabGeneration non-null
    // for CrossTabGeneration, where it is dereferenced unchecked.
    FCrossTabGeneration = Value ? std::move(Value) : KLCreateCrossTabGeneration();
}

bool TCustomKLReportGenerator::Execute(TCustomKalamos& Kalamos, bool InThread) {
    return Execute(Kalamos.GetKLData(), InThread);
}

bool TCustomKLReportGenerator::Execute(TCustomKLData& KLData, bool InThread) {
    bool Expected = false;
    // Test and set in one atomic step: if two threads call Execute together, one gets the claim
    // and the other returns false without touching anything of the going run.
    if (!FGenerating.compare_exchange_strong(Expected, true)) return false;
    // The run reads its own copy of the texts, so that changing them meanwhile cannot race with it.
    FRunTexts = std::make_unique<TKLReportGeneratorTexts>();
    FRunTexts->Assign(*FTexts);
    FOwnedThread.reset();  // the worker of an earlier run, ended already
    if (!InThread) {
        // The whole run happens on the calling thread. FThread stays null, so its events are
        // called directly, and DoOnGenerated releases the claim before the result is returned.
        const bool Result = DoExecute(KLData);
        DoOnGenerated(Result);
        return Result;
    }
    try {
        // Starts from failure, so a result left by an earlier run cannot be reported for this one.
        FResult = false;
        FOwnedThread = std::make_unique<TKLReportGeneratorThread>(*this, KLData);
        FOwnedThread->Start();
    } catch (...) {
        // No worker: the run did not start; the generator stays usable.
        FOwnedThread.reset();
        // Undoes the claim by hand, since DoOnGenerated is not reached on this path and
        // OnGenerated is not raised. The copy goes before the flag, as in DoOnGenerated.
        FRunTexts.reset();
        FGenerating = false;
        return false;
    }
    // Means that the worker was started, not that the report succeeded; that answer comes later
    // with OnGenerated.
    return true;
}

bool TCustomKLReportGenerator::IsInRunThread() const {
    // Loaded once into a local, because the worker may clear FThread between the null test and the
    // use. The object itself stays alive in FOwnedThread.
    TKLReportGeneratorThread* Thread = FThread.load();
    return Thread && Thread->ThreadID() == std::this_thread::get_id();
}

void TCustomKLReportGenerator::Wait() {
    // From inside the run (its thread, or a handler of a synchronous run, or OnGenerated) waiting
    // could never end.
    if (FInOnGenerated || FInEvent > 0 || IsInRunThread() || (FGenerating && !FOwnedThread)) return;
    // FGenerating falls in DoOnGenerated, which a threaded run reaches through a call on the main
    // thread. So the main thread has to keep serving such calls here; merely sleeping would leave
    // the worker and this loop waiting for each other. Other threads can just poll.
    while (FGenerating) {
        if (IsMainThread())
            CheckSynchronize(300);
        else
            Sleep(10);
    }
}

void TCustomKLReportGenerator::DoOnGenerated(bool Res) {
    // Lets Wait return at once when the handler calls it; FGenerating is still true at this point,
    // so the loop there would not end.
    FInOnGenerated = true;
    try {
        // The claim is still held, so Execute called from this handler returns false. The run's
        // copy of the texts is also still in force.
        if (OnGenerated) OnGenerated(this, Res);
    } catch (...) {
        // The run has ended; an exception of the handler must not leave the generator running.
    }
    FInOnGenerated = false;
    // Freed before FGenerating is cleared: once the flag is down another thread may start a run
    // and create its own FRunTexts, which a later reset would destroy.
    FRunTexts.reset();
    FGenerating = false;
}

void TCustomKLReportGenerator::DoThreadTerminate(TObject*) {
    // The worker has left DoExecute by now, so FResult is final.
    DoOnGenerated(FResult);
}

void TCustomKLReportGenerator::ClearVariables() {
    if (FVariables) FVariables->Clear();
}

void TCustomKLReportGenerator::SetVariables(TStrings& Value) {
    // The objects move: they belong to this list only.
    KLReportMoveVariables(Value, *FVariables);
}

void TCustomKLReportGenerator::SetDataProvider(TKLReportDataProvider* Value) {
    // Setting the same provider again must not disturb its registration. For a real change the old
    // provider is left before the new one is joined, and null simply detaches.
    if (Value == FDataProvider) return;
    if (FDataProvider) FDataProvider->RemoveFreeNotification(this);
    FDataProvider = Value;
    if (FDataProvider) FDataProvider->FreeNotification(this);
}

void TCustomKLReportGenerator::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // The provider is not owned and may be freed first. Clearing the pointer turns later queries
    // without a prefix into "no processor" instead of using a dead object.
    if (Operation == opRemove && AComponent == FDataProvider) FDataProvider = nullptr;
}

const TKLReportGeneratorTexts& TCustomKLReportGenerator::RunTexts() const {
    // The copy exists from Execute until OnGenerated has returned, so a change to Texts() during a
    // run takes effect with the next one.
    return FRunTexts ? *FRunTexts : *FTexts;
}

bool TCustomKLReportGenerator::EvaluateVariant(const Variant& V, bool& Value) const {
    // The truth words go through RunTexts, so within one run the same value is judged by the same
    // words even if TrueText or FalseText is edited meanwhile.
    return KLReportEvaluateVariant(V, Text(klrgtiTrue), Text(klrgtiFalse), Value);
}

bool TCustomKLReportGenerator::EvaluateString(const UnicodeString& S, bool& Value) const {
    return KLReportEvaluateString(S, Text(klrgtiTrue), Text(klrgtiFalse), Value);
}

UnicodeString TCustomKLReportGenerator::EscapeDataQuery(const UnicodeString& S) {
    return KLReportEscapeDataQuery(S);
}

UnicodeString TCustomKLReportGenerator::EscapeDataQueryForQueryFunction(const UnicodeString& S) {
    return KLReportEscapeDataQueryForQueryFunction(S);
}

// ---------------------------------------------------------------------------------------------------
// Events

bool TCustomKLReportGenerator::ShouldSyncronizeEvent(TKLReportGeneratorEventId EventId) const {
    // Both conditions are needed: the event must be in the set, and the caller must be the worker.
    // In a synchronous run IsInRunThread is false, so the set has no effect.
    return (SynchronizedEvents & KLReportEventIds(EventId)) != 0 && IsInRunThread();
}

void TCustomKLReportGenerator::CallEvent(TKLReportGeneratorEventData& D) {
    // Counts the handler call for Wait and lowers the count in its destructor, so a handler that
    // raises does not leave it stuck above zero.
    struct TInEvent {
        std::atomic<int>& Count;
        explicit TInEvent(std::atomic<int>& C) : Count(C) { ++Count; }
        ~TInEvent() { --Count; }
    } InEvent(FInEvent);
    // With no handler nothing is called and Proceed keeps the true that RaiseEvent gave it. A
    // progress event without a handler does not fall through to OnError.
    if (D.EventID == klrgeOnDataQueryProgress) {
        if (OnDataQueryProgress)
            OnDataQueryProgress(this, D.Rule, D.Cell, D.Step, D.Level, D.Percent, D.Proceed);
    } else if (OnError) {
        OnError(this, D.ErrorCode, D.ErrorMessage, D.RelatedObject, D.Proceed);
    }
}

bool TCustomKLReportGenerator::RaiseEvent(TKLReportGeneratorEventData& Data) {
    // Preset, so that a handler which ignores the parameter lets the run go on.
    Data.Proceed = true;
    if (ShouldSyncronizeEvent(Data.EventID)) {
        // One slot is enough, because Synchronize holds the worker until the main thread has made
        // the call. The answer is therefore read from FEventData; the caller's Data keeps its
        // preset value.
        FEventData = Data;
        TThread::Synchronize(FThread.load(), [this] { CallEvent(FEventData); });
        return FEventData.Proceed;
    }
    CallEvent(Data);
    return Data.Proceed;
}

bool TCustomKLReportGenerator::ShowError(TKLReportGeneratorError ErrorCode, TObject* RelatedObject,
                                         const UnicodeString& RelatedText) {
    // Returns early, so that without a handler no arguments are copied and the worker does not
    // wait for the main thread.
    if (!OnError) return true;
    TKLReportGeneratorEventData D;
    D.EventID = klrgeOnError;
    D.ErrorCode = ErrorCode;
    D.RelatedObject = RelatedObject;
    D.ErrorMessage = RelatedText;
    return RaiseEvent(D);
}

bool TCustomKLReportGenerator::ShowDataQueryProgress(TKLRowGenerationCustomRule* Rule,
                                                     TKLReportTableCellData* Cell, TKLReportProgressStep Step,
                                                     int Level, int Percent) {
    // Tested before the handler, so that the stop flag works in a run with no OnDataQueryProgress.
    if (StopRequested()) return false;
    if (!OnDataQueryProgress) return true;
    TKLReportGeneratorEventData D;
    D.EventID = klrgeOnDataQueryProgress;
    D.Rule = Rule;
    D.Cell = Cell;
    D.Step = Step;
    D.Level = Level;
    D.Percent = Percent;
    return RaiseEvent(D);
}

bool TCustomKLReportGenerator::StepIt(TKLRowGenerationCustomRule*, TKLReportTableCellData* Cell, int Level,
                                      int& LastPercent, int& StepCounter, int64_t RecNo, int64_t RecordCount,
                                      bool CountKnown) {
    // Tested at each record, because most calls report nothing and would otherwise not reach the
    // test in ShowDataQueryProgress.
    if (StopRequested()) return false;
    if (CountKnown) {
        // Keeps the division below from dividing by zero; a known count of zero has no share to
        // report.
        if (RecordCount <= 0) return true;
        // Computed in 64 bits and rounded down. With 3 records the calls give 33, 66 and 100; with
        // 1000 records the first nine give 0, which is not above the starting LastPercent, and the
        // tenth reports 1.
        const int Percent = static_cast<int>((RecNo + 1) * 100 / RecordCount);
        if (Percent <= LastPercent) return true;
        LastPercent = Percent;
        return ShowDataQueryProgress(nullptr, Cell, klrpsApplying, Level, Percent);
    }
    // The counter runs down from 1000: the first record finds 0 and reports -1, the next 1000
    // calls count back to 0, and the call after those reports again.
    if (StepCounter == 0) {
        StepCounter = 1000;
        return ShowDataQueryProgress(nullptr, Cell, klrpsApplying, Level, -1);
    }
    --StepCounter;
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Data queries

bool KLReportSplitQueryPrefix(const UnicodeString& DataQuery, UnicodeString& Prefix, UnicodeString& Rest) {
    // Stops at the first colon or the first character a prefix cannot hold. "field:Orders" gives
    // "field" and "Orders"; ":select 1" gives an empty prefix and "select 1"; "select a:b" has no
    // prefix, as the space ends the scan.
    for (size_t I = 0; I < DataQuery.size(); ++I) {
        const char16_t C = DataQuery[I];
        if (C == u':') {
            Prefix = DataQuery.substr(0, I);
            Rest = DataQuery.substr(I + 1);
            return true;
        }
        if (!IsPrefixChar(C)) break;
    }
    // Reached for a query without a prefix, an empty one included. Both outputs are still set, so
    // callers can go on with Rest in either case.
    Prefix.clear();
    Rest = DataQuery;
    return false;
}

bool TCustomKLReportGenerator::CreateQueryProcessor(const UnicodeString& DataQuery,
                                                    TKLReportGenerationSession& Session,
                                                    std::unique_ptr<TKLReportQueryProcessor>& QueryProcessor,
                                                    UnicodeString* ProcessedQuery) {
    QueryProcessor.reset();
    // The route comes from the query as written; the codes are replaced in what follows the prefix.
    UnicodeString Prefix, Rest;
    const bool HasPrefix = KLReportSplitQueryPrefix(DataQuery, Prefix, Rest);
    // False here means stop, not a bad query. It changes Rest only; Prefix was cut off before, so
    // a replaced code that yields "field:" cannot alter the route.
    if (!ProcessDataQuery(Session.Run(), Rest, Session)) return false;
    const UnicodeString Whole = HasPrefix ? Prefix + u":" + Rest : Rest;
    if (ProcessedQuery) *ProcessedQuery = Whole;

    // The handler comes before the built-in routes and sees the prefix too, so it can take over
    // any query. Leaving QueryProcessor empty passes the query on.
    if (OnCreateQueryProcessor) {
        OnCreateQueryProcessor(this, Whole, QueryProcessor);
        if (QueryProcessor) return true;
    }
    // An empty prefix fails this test and goes to the DataProvider below. That gives a template a
    // way to write a query whose own text would look prefixed: ":abc:def" reaches the provider as
    // "abc:def".
    if (HasPrefix && !Prefix.empty()) {
        // Makes prefixes case-insensitive, so "Field:" and "field:" take the same route. Rest
        // keeps its case.
        const UnicodeString Lower = KLLowerCaseW(Prefix);
        if (Lower == KLRS_FieldPrefix) {
            TKLReportQueryProcessor* Level = nullptr;
            TKLFieldHandle Field = nullptr;
            UnicodeString QueryName, FieldName;
            const bool Result =
                ParseFieldName(Session.Run(), Rest, Session, Level, Field, QueryName, FieldName, false);
            // Needs both the enclosing level and the field. If either was not found the processor
            // stays empty, while Result still tells only whether to proceed.
            if (Level && Field) QueryProcessor = Level->GetAsQueryProcessor(Field);
            return Result;
        }
        if (TKLReportPluginManager* Plugins = KLReportPluginManager()) {
            const UnicodeString ClassName = Plugins->GetQueryProcessorClassName(Lower);
            if (!ClassName.empty()) QueryProcessor = KLCreateStandardQueryProcessor(ClassName, Rest);
        }
        // A prefix that is not registered ends here with no processor; it does not fall back to
        // the DataProvider.
        return true;
    }
    if (FDataProvider) QueryProcessor = FDataProvider->CreateQueryProcessor(Rest);
    return true;
}

Variant TCustomKLReportGenerator::GetAsVariantFromQueryProcessor(TKLReportQueryProcessor& QueryProcessor,
                                                                 TKLFieldHandle Field,
                                                                 TKLReportGenerationSession& Session,
                                                                 const UnicodeString& QueryName,
                                                                 const UnicodeString& FieldName) {
    // Raised before the read, so the handler has run by the time the value is fetched.
    if (OnGetField) OnGetField(this, QueryName, FieldName, &Session);
    return QueryProcessor.GetAsVariant(Field, true);
}

// ---------------------------------------------------------------------------------------------------
// Error texts

UnicodeString TCustomKLReportGenerator::GetErrorText(const UnicodeString& Text, const UnicodeString& Code) {
    // A single search and replacement: the code "price" in Unknown field "%s" gives Unknown field
    // "{price}", and a "%s" inside Code is left as it is. A text without "%s" comes back
    // unchanged.
    const size_t P = Text.find(u"%s");
    if (P == UnicodeString::npos) return Text;
    UnicodeString Res = Text;
    Res.replace(P, 2, u"{" + Code + u"}");
    return Res;
}

void TCustomKLReportGenerator::InsertErrorMsg(TCustomKLData* KLData, int& ItemNo, int& Pos,
                                              const UnicodeString& Msg, UnicodeString& S) {
    if (!KLData) {
        // Turns the 1-based Pos into an offset and clamps it to the string. With S "abcd", Pos 3
        // and Msg "XY", At is 2, S becomes "abXYcd" and Pos 5, just past the message; a Pos beyond
        // the end appends.
        const size_t At = Pos < 1 ? 0 : std::min(S.size(), size_t(Pos - 1));
        S.insert(At, Msg);
        Pos = static_cast<int>(At + Msg.size()) + 1;
        return;
    }
    // In the error colour, over whatever background the text has there.
    InsertSingleLineText(*KLData, ItemNo, Pos, Msg, ErrorColor, clNone);
}

// ---------------------------------------------------------------------------------------------------
// The run

namespace {

// What a run changed in the document, put back whatever way the run ends.
class TKLRunRestorer {
public:
    explicit TKLRunRestorer(TCustomKLData& KLData) : FKLData(KLData) {}
    ~TKLRunRestorer() {
        // Each step has its own Guard, so a failure in one does not skip the rest or escape from
        // the destructor. The session and calculator go first, while the run's options and the
        // marker lock are still in force; the lock is released last.
        Guard([&] { Session.reset(); });
        Guard([&] {
            if (ClearCalculator) ClearCalculator();
        });
        Guard([&] {
            if (FOptionsSaved) FKLData.GetRootProperties().KLFOptions = FOptions;
        });
        Guard([&] {
            if (FEditor) FEditor->SetUndoLimit(FUndoLimit);
        });
        Guard([&] {
            if (FLocked) FKLData.UnlockRecalcMarkers();
        });
    }
    TKLRunRestorer(const TKLRunRestorer&) = delete;
    TKLRunRestorer& operator=(const TKLRunRestorer&) = delete;

    void SaveOptions() {
        FOptions = FKLData.GetRootProperties().KLFOptions;
        // Set only after the value was read. FLocked and FEditor follow the same rule, so when the
        // set-up fails half way the destructor undoes just what was done.
        FOptionsSaved = true;
    }
    void LockMarkers() {
        FKLData.LockRecalcMarkers();
        FLocked = true;
    }
    void SaveUndo(TCustomKalamosEdit& Editor) {
        FUndoLimit = Editor.GetUndoLimit();
        FEditor = &Editor;
    }

    std::unique_ptr<TKLReportGenerationSession> Session;
    std::function<void()> ClearCalculator;  // frees the generator's calculator of the run

private:
    template <class F>
    static void Guard(F&& Step) {
        try {
            Step();
        } catch (...) {
        }
    }

    TCustomKLData& FKLData;
    uint32_t FOptions = 0;
    bool FOptionsSaved = false;
    bool FLocked = false;
    TCustomKalamosEdit* FEditor = nullptr;
    int FUndoLimit = -1;
};

// Runs a script of the document settings.
bool RunDocumentScript(TKLReportRun Run, TCustomKalamos* Control, TKLReportScript Script,
                       TKLReportGenerationSession& Session) {
    // A document without a parent control, or an empty script, is not an error: there is nothing
    // to run and the run proceeds.
    if (!Control) return true;
    const TStrings* Lines = KLReportGetScript(*Control, Script);
    if (!Lines || Lines->Count() == 0) return true;
    bool Ok = true;  // a failed script ends itself only; the run goes on
    return Run.ExecuteScript(Lines, Session, Ok);
}

}  // namespace

bool TCustomKLReportGenerator::DoExecute(TCustomKLData& KLData) {
    bool Result = false;
    std::exception_ptr Failure;
    try {
        // Lives inside the try block, so its clean-up is complete before the catch below is
        // entered, and the error is then reported on a document with its settings restored.
        TKLRunRestorer Restorer(KLData);
        Restorer.ClearCalculator = [this] { FCalculator.reset(); };
        TCustomKalamos* Control = KLData.GetParentControl();
        Restorer.SaveOptions();
        Restorer.LockMarkers();
        Restorer.Session = std::make_unique<TKLReportGenerationSession>(*this, KLData);
        TKLReportGenerationSession& Session = *Restorer.Session;
        FCalculator = KLReportCreateCalculator(Session.Run(), Session);
        // Must follow SaveOptions, or the reduced set would be saved and put back as the
        // document's own. Other option bits stay as they are.
        KLData.GetRootProperties().KLFOptions &= ~KLReportRunClearedOptions;
        // Undo is touched only when the document is an editor's and its control is an editor. The
        // restorer brings back the limit, not the undo steps cleared here.
        if (dynamic_cast<TKLEditKLData*>(&KLData)) {
            if (auto* Editor = dynamic_cast<TCustomKalamosEdit*>(Control)) {
                Restorer.SaveUndo(*Editor);
                Editor->SetUndoLimit(-1);
                Editor->ClearUndo();
            }
        }
        TKLReportRun Run(*this);
        // Freed before the session and the restorer, so nothing the provider holds outlives the run.
        std::unique_ptr<TKLReportProviderRunScope> ProviderRun =
            FDataProvider ? FDataProvider->BeginRun() : nullptr;
        // With a root data query the whole run belongs to ProcessMainDataQuery, and the start and
        // end scripts are not run from here. Otherwise the three stages are chained with "&&": a
        // stop in the start script or in the items skips everything after it, the end script
        // included.
        if ((KLData.GetFlags() & kldfRootDocument) && Control && !KLReportGetRootDataQuery(*Control).empty())
            Result = Run.ProcessMainDataQuery(*Control, Session);
        else
            Result = RunDocumentScript(Run, Control, klrsOnStart, Session) &&
                     KLReportEnumItems(Run, KLData, Session, 0) &&
                     RunDocumentScript(Run, Control, klrsOnEnd, Session);
    } catch (...) {
        // Only stored here; the report waits until the block is left. This also keeps an exception
        // from reaching the caller or the top of the worker.
        Failure = std::current_exception();
    }
    if (Failure) {
        Result = false;
        // Reported after the clean-up; a handler that raises in turn is not let through either.
        try {
            // A local object: the handler may use the related object during the call but must not
            // keep the pointer. In a threaded run FThread is still set, so this event is
            // synchronized like the others.
            TKLReportRunException E(ExceptionText(Failure));
            (void)ShowError(klrgeInternalError, &E, E.Message);  // the run has ended: no answer to heed
        } catch (...) {
        }
    }
    return Result;
}

// ---------------------------------------------------------------------------------------------------
// The steps of a run

bool TCustomKLReportGenerator::DoInsertField(TCustomKLData* KLData, int& ItemNo, int& Pos,
                                             const UnicodeString& Code, TKLReportGenerationSession& Session,
                                             UnicodeString& S, bool& ItemDeleted) {
    // Cleared up front, so a module has to set it only when it really removes the item.
    ItemDeleted = false;
    TKLReportRun Run(*this);
    // Data is the fallback: a code that is not one of the four kinds above leaves the switch and
    // is handled as a data field.
    switch (KLReportGetFieldCodeKind(Code)) {
        case klrfckCrossTab:
            return InsertCrossTabField(Run, KLData, ItemNo, Pos, Code, Session, S, ItemDeleted);
        case klrfckCommand:
            return InsertCommandField(Run, KLData, ItemNo, Pos, Code, Session, S, ItemDeleted);
        case klrfckVariable:
            return InsertVariableField(Run, KLData, ItemNo, Pos, Code, Session, S, ItemDeleted);
        case klrfckExpression:
            return InsertExpressionField(Run, KLData, ItemNo, Pos, Code, Session, S, ItemDeleted);
        case klrfckData:
            break;
    }
    return InsertDataField(Run, KLData, ItemNo, Pos, Code, Session, S, ItemDeleted);
}

bool TCustomKLReportGenerator::ExecuteScript(const TStrings* Script, TKLReportGenerationSession& Session,
                                             bool& Ok) {
    TKLReportRun Run(*this);
    // Calls the module's free function; the Run passed along leads back to this generator's
    // virtual steps, so an overridden step also counts for work started from a script.
    return ::ExecuteScript(Run, Script, Session, Ok);
}

bool TCustomKLReportGenerator::ProcessMainDataQuery(TCustomKalamos& Control,
                                                    TKLReportGenerationSession& Session) {
    TKLReportRun Run(*this);
    return ::ProcessMainDataQuery(Run, Control, Session);
}

bool TCustomKLReportGenerator::TablePass(TCustomKLData& KLData, int& ItemNo, TKLReportTableItemInfo& Table,
                                         TKLReportGenerationSession& Session, bool& ItemDeleted) {
    // Built anew for each table, so no state of one pass carries over to the next or to a nested
    // one.
    TKLTablePass Pass(*this, Session, KLData, ItemNo, Table);
    return Pass.Run(ItemDeleted);
}

bool TCustomKLReportGenerator::ProcessCellAttributes(TKLTableCellData& Cell,
                                                     TKLReportGenerationSession& Session) {
    TKLReportRun Run(*this);
    return ::ProcessCellAttributes(Run, Cell, Session);
}
