// GeneratorTestSupport.h — an in-memory processor and provider, recording handlers and small
// documents for the generator tests.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kalamos/KLControl.h"
#include "kalamos/KLData.h"
#include "kalamos/KLEdit.h"
#include "rtl/KLUnicode.h"
#include "KLReportCalculatorCallbacks.h"
#include "KLReportCommands.h"
#include "KLReportDataProvider.h"
#include "KLReportExprCalculator.h"
#include "KLReportFieldCodes.h"
#include "KLReportFieldKinds.h"
#include "KLReportGeneratedCells.h"
#include "KLReportGenerationSession.h"
#include "KLReportGenerator.h"
#include "KLReportRootQuery.h"
#include "KLReportRun.h"
#include "KLReportTableGeneration.h"

// Rows of values under field names; the count may be hidden. A field may hold a nested table.
struct TMemTable {
    // Tables[u"name"] on a std::map creates an empty table first, which needs a default
    // constructor.
    TMemTable() = default;
    // The defaults let a test write just the field names and rows in braces. The order inside a
    // row must follow AFields, because values are found by column index.
    TMemTable(std::vector<UnicodeString> AFields, std::vector<std::vector<Variant>> ARows,
              bool ACountKnown = true, std::map<int, TMemTable> ANested = {})
        : Fields(std::move(AFields)),
          Rows(std::move(ARows)),
          CountKnown(ACountKnown),
          Nested(std::move(ANested)) {}
    std::vector<UnicodeString> Fields;
    std::vector<std::vector<Variant>> Rows;
    // When false, GetRecordCount answers KLReportRecordCountNotAvailable, and the end can be found
    // only by moving until a move fails.
    bool CountKnown = true;
    std::map<int, TMemTable> Nested;  // by field index: what GetAsQueryProcessor gives
};

// A cursor over its own copy of a table. Cur is the current row and a field handle is a column
// index in disguise, so each getter converts the handle back and reads through Value, which also
// covers positions outside the rows.
class TMemProcessor : public TKLReportQueryProcessor {
public:
    // The table is taken by value, so later changes to the provider's tables do not reach a
    // processor already handed out. A null AFreed means that its destruction is not counted.
    explicit TMemProcessor(TMemTable ATable, int* AFreed = nullptr) : T(std::move(ATable)), Freed(AFreed) {}
    ~TMemProcessor() override {
        // The counter is written during destruction, so it must outlive the processor.
        if (Freed) ++*Freed;
    }
    bool Execute() override { return !FailExecute; }
    int32_t GetRecordCount() override {
        return T.CountKnown ? int32_t(T.Rows.size()) : KLReportRecordCountNotAvailable;
    }
    // The cursor is reset even for an empty table; the result alone tells whether there is a
    // record to read.
    bool MoveToFirstRecord() override {
        Cur = 0;
        return !T.Rows.empty();
    }
    // The cursor moves even when the answer is false. With two rows the first call gives row 1 and
    // true, the second gives 2 and false, and from then on the value getters see an empty value.
    bool MoveToNextRecord() override { return ++Cur < T.Rows.size(); }
    bool MoveBy(uint32_t Distance) override {
        // The same rule as a single step: from row 1 of three rows, a distance of 2 gives 3, which
        // is past the end and returns false.
        Cur += Distance;
        return Cur < T.Rows.size();
    }
    TKLFieldHandle GetField(const UnicodeString& FieldName) override {
        // Names are compared exactly, including case, and the first of two equal names wins. An
        // unknown name gives nullptr.
        for (size_t I = 0; I < T.Fields.size(); ++I)
            if (T.Fields[I] == FieldName) return KLIndexToHandle(int32_t(I));
        return nullptr;
    }
    TKLFieldHandle GetField(int32_t Index) override {
        // The size is cast to a signed type so that a negative index is compared as negative
        // instead of turning into a huge unsigned number.
        return Index >= 0 && Index < int32_t(T.Fields.size()) ? KLIndexToHandle(Index) : nullptr;
    }
    // The type comes from the value in the current row, not from the column, so it can differ from
    // one record to the next.
    TKLReportFieldType GetFieldType(TKLFieldHandle Field) override { return GetVariantType(Value(Field)); }
    // Unlike the value getters this does not check the range, so the handle must come from one of
    // the GetField methods. It does not depend on the current row.
    UnicodeString GetFieldName(TKLFieldHandle Field) override { return T.Fields[KLHandleToIndex(Field)]; }
    UnicodeString GetAsString(TKLFieldHandle Field) override { return VarToUStr(Value(Field)); }
    int64_t GetAsInteger(TKLFieldHandle Field) override { return Value(Field).ToInt64(); }
    long double GetAsFloat(TKLFieldHandle Field) override { return Value(Field).ToDouble(); }
    bool GetAsBoolean(TKLFieldHandle Field) override { return Value(Field).ToBoolean(); }
    bool IsFieldEmpty(TKLFieldHandle Field) override { return VarIsClearOrNull(Value(Field)); }
    int32_t GetFieldCount() override { return int32_t(T.Fields.size()); }
    std::unique_ptr<TKLReportQueryProcessor> GetAsQueryProcessor(TKLFieldHandle Field) override {
        // Nested tables are keyed by column alone, so every row gives the same nested records. The
        // nested processor shares the counter and is therefore counted in Freed too.
        auto It = T.Nested.find(int(KLHandleToIndex(Field)));
        if (It == T.Nested.end()) return nullptr;
        return std::make_unique<TMemProcessor>(It->second, Freed);
    }

    TMemTable T;
    int* Freed;
    size_t Cur = 0;
    // Set by a test to make Execute report failure.
    bool FailExecute = false;

private:
    // It returns a reference, so the empty value for a bad position has to be static to outlive
    // the call. The row is checked before its size is read, and a row shorter than the field list
    // yields the empty value for its missing columns.
    const Variant& Value(TKLFieldHandle Field) const {
        static const Variant None;
        const intptr_t I = KLHandleToIndex(Field);
        if (Cur >= T.Rows.size() || I < 0 || I >= intptr_t(T.Rows[Cur].size())) return None;
        return T.Rows[Cur][I];
    }
};

// Serves the tables by their names and remembers the queries it was asked.
class TMemProvider : public TKLReportDataProvider {
public:
    explicit TMemProvider(TComponent* AOwner = nullptr) : TKLReportDataProvider(AOwner) {}
    std::unique_ptr<TKLReportQueryProcessor> CreateQueryProcessor(const UnicodeString& DataQuery) override {
        // The query is logged before the lookup, so names that are not found are remembered as
        // well.
        Queries.push_back(DataQuery);
        auto It = Tables.find(DataQuery);
        if (It == Tables.end()) return nullptr;
        // Every call copies the table, so two processors for the same query move independently.
        // They keep the address of Freed, so the provider must outlive them.
        return std::make_unique<TMemProcessor>(It->second, &Freed);
    }
    std::map<UnicodeString, TMemTable> Tables;
    std::vector<UnicodeString> Queries;
    int Freed = 0;
};

// Writes Value where a code was: into S (string mode) or into the text item (document mode).
inline void PutValue(TCustomKLData* KLData, int ItemNo, int& Pos, UnicodeString& S,
                     const UnicodeString& Value) {
    // Pos counts from 1, hence the insertion at Pos - 1, and nothing is removed here. With the
    // text "ab", Pos 2 and the value "XY" the result is "aXYb" and Pos becomes 4, the position of
    // "b", just behind the written value.
    UnicodeString* Target = &S;
    UnicodeString Text;
    if (KLData) {
        // The item text is edited as a copy, so it has to be set back at the end; in string mode S
        // is changed directly.
        Text = KLData->GetItemTextW(ItemNo);
        Target = &Text;
    }
    Target->insert(size_t(Pos - 1), Value);
    Pos += int(Value.size());
    if (KLData) KLData->SetItemTextW(ItemNo, Text);
}

// The steps of a run a test may replace, with TKLReportRun's arguments. Each starts as the library's
// step, so a test replaces only what it fakes.
using TTestFieldStep = std::function<bool(TKLReportRun Run, TCustomKLData* KLData, int& ItemNo, int& Pos,
                                          const UnicodeString& Code, TKLReportGenerationSession& Session,
                                          UnicodeString& S, bool& ItemDeleted)>;
// The leading :: in the initialisers is needed: inside the struct the bare name would mean the
// member being initialised, not the library function.
struct TTestSteps {
    TTestFieldStep InsertDataField = ::InsertDataField;
    TTestFieldStep InsertCrossTabField = ::InsertCrossTabField;
    TTestFieldStep InsertCommandField = ::InsertCommandField;
    TTestFieldStep InsertVariableField = ::InsertVariableField;
    TTestFieldStep InsertExpressionField = ::InsertExpressionField;
    std::function<bool(TKLReportRun Run, const TStrings* Script, TKLReportGenerationSession& Session,
                       bool& Ok)>
        ExecuteScript = ::ExecuteScript;
    std::function<bool(TKLReportRun Run, TCustomKalamos& Control, TKLReportGenerationSession& Session)>
        ProcessMainDataQuery = ::ProcessMainDataQuery;
    std::function<bool(TKLReportRun Run, TCustomKLData& KLData, int& ItemNo, TKLReportTableItemInfo& Table,
                       TKLReportGenerationSession& Session, bool& ItemDeleted)>
        TablePass = [](TKLReportRun Run, TCustomKLData& KLData, int& ItemNo, TKLReportTableItemInfo& Table,
                       TKLReportGenerationSession& Session, bool& ItemDeleted) {
            // The table step of the library is an object and not a free function, so the default
            // wraps it and builds a new pass for each table.
            TKLTablePass Pass(Run.Generator(), Session, KLData, ItemNo, Table);
            return Pass.Run(ItemDeleted);
        };
    std::function<bool(TKLReportRun Run, TKLTableCellData& Cell, TKLReportGenerationSession& Session)>
        ProcessCellAttributes = ::ProcessCellAttributes;
};

// Recording steps for the field kinds: cross-tab and command codes write "[kind:code]"; variables
// their value ("[%:code]" when unknown); data fields are read from the levels and expressions computed
// by the run's calculator.
struct TTestHandlers {
    // Codes in the order in which the steps were called. The steps of a threaded run fill it
    // without a lock, so read it only after Wait.
    std::vector<std::pair<TKLReportFieldCodeKind, UnicodeString>> Seen;
    // Only the data field step adds an entry, one per code, to show on which thread it ran.
    std::vector<std::thread::id> Threads;

    // The steps capture this object, so it must stay alive and in place for as long as they can be
    // called. Just the five field steps are replaced; those for scripts, the root query, tables
    // and cells stay as they were.
    void Install(TTestSteps& H) {
        H.InsertCrossTabField = Echo(klrfckCrossTab, u"#");
        H.InsertCommandField = Echo(klrfckCommand, u"$");
        H.InsertVariableField = [this](TKLReportRun, TCustomKLData* KLData, int& ItemNo, int& Pos,
                                       const UnicodeString& Code, TKLReportGenerationSession& Session,
                                       UnicodeString& S, bool&) {
            Seen.emplace_back(klrfckVariable, Code);
            UnicodeString Value;
            TObject* Obj = nullptr;
            // The first character marks the kind and is not part of the name, so "%v" looks up
            // "v". The marker for an unknown variable keeps the whole code, giving "[%:%v]", and
            // no error is raised.
            if (!Session.GetVariableValue(Code.substr(1), Value, Obj)) Value = u"[%:" + Code + u"]";
            PutValue(KLData, ItemNo, Pos, S, Value);
            return true;
        };
        H.InsertExpressionField = [this](TKLReportRun G, TCustomKLData* KLData, int& ItemNo, int& Pos,
                                         const UnicodeString& Code, TKLReportGenerationSession& Session,
                                         UnicodeString& S, bool&) {
            Seen.emplace_back(klrfckExpression, Code);
            Variant V;
            // A failed calculation writes nothing and returns the answer of ShowError, so whether
            // the run goes on is decided there.
            if (!G.Calculator()->Execute(Code.substr(1), V))
                return G.ShowError(klrExpressionEvaluationError, G.Calculator(), Code);
            PutValue(KLData, ItemNo, Pos, S, VarToUStr(V));
            (void)Session;
            return true;
        };
        H.InsertDataField = [this](TKLReportRun G, TCustomKLData* KLData, int& ItemNo, int& Pos,
                                   const UnicodeString& Code, TKLReportGenerationSession& Session,
                                   UnicodeString& S, bool&) {
            Seen.emplace_back(klrfckData, Code);
            Threads.push_back(std::this_thread::get_id());
            TKLReportQueryProcessor* P = nullptr;
            TKLFieldHandle F = nullptr;
            UnicodeString Q, N;
            // ParseFieldName fills the processor, the field and the two names used for reading
            // below; when it returns false, the step passes that on.
            if (!ParseFieldName(TKLReportRun(G), Code, Session, P, F, Q, N, false)) return false;
            // A code that was parsed but led to no processor or field counts as handled: nothing
            // is written and the run continues.
            if (!P || !F) return true;
            PutValue(KLData, ItemNo, Pos, S,
                     VarToUStr(G.GetAsVariantFromQueryProcessor(*P, F, Session, Q, N)));
            return true;
        };
    }

    // Tag is captured as a pointer, so it must outlive the step; string literals do. The code
    // keeps its own sign, so "#x" with the tag "#" is written as "[#:#x]".
    TTestFieldStep Echo(TKLReportFieldCodeKind Kind, const char16_t* Tag) {
        return [this, Kind, Tag](TKLReportRun, TCustomKLData* KLData, int& ItemNo, int& Pos,
                                 const UnicodeString& Code, TKLReportGenerationSession&, UnicodeString& S,
                                 bool&) {
            Seen.emplace_back(Kind, Code);
            PutValue(KLData, ItemNo, Pos, S, u"[" + UnicodeString(Tag) + u":" + Code + u"]");
            return true;
        };
    }
};

// A step that takes no code of its kind: it reports klrgeFieldUnsupportedType with the session and
// the code, and writes nothing.
inline TTestFieldStep UnsupportedStep() {
    // The result is that of ShowError, so the run can go on after each refused code if the handler
    // allows it.
    return [](TKLReportRun Run, TCustomKLData*, int&, int&, const UnicodeString& Code,
              TKLReportGenerationSession& Session, UnicodeString&,
              bool&) { return Run.ShowError(klrgeFieldUnsupportedType, &Session, Code); };
}

// A generator whose steps are those of Steps; the handlers are the run side the library steps get.
class TTestGenerator : public TKLReportGenerator {
public:
    explicit TTestGenerator(TComponent* AOwner = nullptr) : TKLReportGenerator(AOwner) {}
    // With the recording steps of Handlers.
    explicit TTestGenerator(TTestHandlers& Handlers) : TKLReportGenerator(nullptr) {
        // The members are initialised before this body runs, so Install overwrites library steps
        // that are already in place.
        Handlers.Install(Steps);
    }
    // A threaded run still calls the steps: it must end before they go.
    ~TTestGenerator() override { Wait(); }
    // Change the steps only while no run is going on, because a worker thread reads them without a
    // lock.
    TTestSteps Steps;

protected:
    bool DoInsertField(TCustomKLData* KLData, int& ItemNo, int& Pos, const UnicodeString& Code,
                       TKLReportGenerationSession& Session, UnicodeString& S, bool& ItemDeleted) override {
        // Cleared first because the recording steps never touch it; without this the caller's old
        // value would be taken as their answer.
        ItemDeleted = false;
        return Call(StepOf(KLReportGetFieldCodeKind(Code)), KLData, ItemNo, Pos, Code, Session, S,
                    ItemDeleted);
    }
    bool ExecuteScript(const TStrings* Script, TKLReportGenerationSession& Session, bool& Ok) override {
        // This and the overrides below only pass the call on to the replaceable step, with a run
        // object put in front of the arguments.
        return Call(Steps.ExecuteScript, Script, Session, Ok);
    }
    bool ProcessMainDataQuery(TCustomKalamos& Control, TKLReportGenerationSession& Session) override {
        return Call(Steps.ProcessMainDataQuery, Control, Session);
    }
    bool TablePass(TCustomKLData& KLData, int& ItemNo, TKLReportTableItemInfo& Table,
                   TKLReportGenerationSession& Session, bool& ItemDeleted) override {
        return Call(Steps.TablePass, KLData, ItemNo, Table, Session, ItemDeleted);
    }
    bool ProcessCellAttributes(TKLTableCellData& Cell, TKLReportGenerationSession& Session) override {
        return Call(Steps.ProcessCellAttributes, Cell, Session);
    }

private:
    // The returned reference points into Steps, which spares a copy of the function object for
    // each code.
    const TTestFieldStep& StepOf(TKLReportFieldCodeKind Kind) const {
        switch (Kind) {
            case klrfckCrossTab:
                return Steps.InsertCrossTabField;
            case klrfckCommand:
                return Steps.InsertCommandField;
            case klrfckVariable:
                return Steps.InsertVariableField;
            case klrfckExpression:
                return Steps.InsertExpressionField;
            case klrfckData:
                // Data fields leave the switch for the common return, so a kind not named above is
                // also treated as a data field.
                break;
        }
        return Steps.InsertDataField;
    }
    template <class F, class... A>
    bool Call(const F& Step, A&&... Args) {
        // Each call gets its own run object for this generator. The arguments are forwarded as
        // references, so changes to ItemNo, Pos, S or ItemDeleted reach the caller. A step that
        // was set to an empty function throws std::bad_function_call here.
        TKLReportRun Run(*this);
        return Step(Run, std::forward<A>(Args)...);
    }
};

// One error as OnError saw it.
struct TSeenError {
    TKLReportGeneratorError Code;
    UnicodeString Text;
    // The thread on which the handler was called, which tells a direct call from one handed over
    // to another thread.
    std::thread::id Thread;
};

// Records errors and progress; stops at the error or progress call of a given number (1-based).
struct TRecorder {
    std::vector<TSeenError> Errors;
    std::vector<std::pair<TKLReportProgressStep, int>> Progress;
    // Zero never stops the run, because the count is already at least 1 when it is compared.
    int StopAtError = 0;
    int StopAtProgress = 0;

    // The handlers capture this recorder, so it must not be moved or destroyed while the generator
    // can still call them. Handlers set earlier on the generator are replaced.
    void Attach(TCustomKLReportGenerator& G) {
        G.OnError = [this](TCustomKLReportGenerator*, TKLReportGeneratorError Code, const UnicodeString& Text,
                           TObject*, bool& Proceed) {
            Errors.push_back({Code, Text, std::this_thread::get_id()});
            // The entry is stored before the comparison, which makes the number 1-based. Only an
            // exact match refuses; other calls leave Proceed as the generator passed it. Clearing
            // Errors restarts the count.
            if (int(Errors.size()) == StopAtError) Proceed = false;
        };
        G.OnDataQueryProgress = [this](TCustomKLReportGenerator*, TKLRowGenerationCustomRule*,
                                       TKLReportTableCellData*, TKLReportProgressStep Step, int, int Percent,
                                       bool& Proceed) {
            // Only the step and the percentage are kept; the rule, the cell and the other number
            // are dropped.
            Progress.emplace_back(Step, Percent);
            if (int(Progress.size()) == StopAtProgress) Proceed = false;
        };
    }
};

// A control whose document is a list of one-item paragraphs.
inline void FillDoc(TCustomKalamos& Control, std::initializer_list<const char16_t*> Paras) {
    // Paragraphs are appended, so a second call continues the document, as is done to put text
    // after a table.
    for (const char16_t* P : Paras) Control.GetKLData().AddNL(P, 0, 0);
}

inline std::string AllText(const TCustomKalamos& Control) {
    // The text is converted to UTF-8 so that it compares with plain string literals and prints
    // readably when a check fails. Paragraphs come out separated by "\r\n", which expected texts
    // must contain.
    return UnicodeToUTF8(Control.GetAllText());
}
