// GeneratorTestSupport.h — an in-memory processor and provider, recording handlers and small
// documents for the generator tests.
#pragma once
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
#include "KLReportDataProvider.h"
#include "KLReportExprCalculator.h"
#include "KLReportFieldCodes.h"
#include "KLReportGenerationSession.h"
#include "KLReportGenerator.h"

// Rows of values under field names; the count may be hidden. A field may hold a nested table.
struct TMemTable {
    TMemTable() = default;
    TMemTable(std::vector<UnicodeString> AFields, std::vector<std::vector<Variant>> ARows,
              bool ACountKnown = true, std::map<int, TMemTable> ANested = {})
        : Fields(std::move(AFields)),
          Rows(std::move(ARows)),
          CountKnown(ACountKnown),
          Nested(std::move(ANested)) {}
    std::vector<UnicodeString> Fields;
    std::vector<std::vector<Variant>> Rows;
    bool CountKnown = true;
    std::map<int, TMemTable> Nested;  // by field index: what GetAsQueryProcessor gives
};

class TMemProcessor : public TKLReportQueryProcessor {
public:
    explicit TMemProcessor(TMemTable ATable, int* AFreed = nullptr) : T(std::move(ATable)), Freed(AFreed) {}
    ~TMemProcessor() override {
        if (Freed) ++*Freed;
    }
    bool Execute() override { return !FailExecute; }
    int32_t GetRecordCount() override {
        return T.CountKnown ? int32_t(T.Rows.size()) : KLReportRecordCountNotAvailable;
    }
    bool MoveToFirstRecord() override {
        Cur = 0;
        return !T.Rows.empty();
    }
    bool MoveToNextRecord() override { return ++Cur < T.Rows.size(); }
    bool MoveBy(uint32_t Distance) override {
        Cur += Distance;
        return Cur < T.Rows.size();
    }
    TKLFieldHandle GetField(const UnicodeString& FieldName) override {
        for (size_t I = 0; I < T.Fields.size(); ++I)
            if (T.Fields[I] == FieldName) return KLIndexToHandle(int32_t(I));
        return nullptr;
    }
    TKLFieldHandle GetField(int32_t Index) override {
        return Index >= 0 && Index < int32_t(T.Fields.size()) ? KLIndexToHandle(Index) : nullptr;
    }
    TKLReportFieldType GetFieldType(TKLFieldHandle Field) override { return GetVariantType(Value(Field)); }
    UnicodeString GetFieldName(TKLFieldHandle Field) override { return T.Fields[KLHandleToIndex(Field)]; }
    UnicodeString GetAsString(TKLFieldHandle Field) override { return VarToUStr(Value(Field)); }
    int64_t GetAsInteger(TKLFieldHandle Field) override { return Value(Field).ToInt64(); }
    long double GetAsFloat(TKLFieldHandle Field) override { return Value(Field).ToDouble(); }
    bool GetAsBoolean(TKLFieldHandle Field) override { return Value(Field).ToBoolean(); }
    bool IsFieldEmpty(TKLFieldHandle Field) override { return VarIsClearOrNull(Value(Field)); }
    int32_t GetFieldCount() override { return int32_t(T.Fields.size()); }
    std::unique_ptr<TKLReportQueryProcessor> GetAsQueryProcessor(TKLFieldHandle Field) override {
        auto It = T.Nested.find(int(KLHandleToIndex(Field)));
        if (It == T.Nested.end()) return nullptr;
        return std::make_unique<TMemProcessor>(It->second, Freed);
    }

    TMemTable T;
    int* Freed;
    size_t Cur = 0;
    bool FailExecute = false;

private:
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
        Queries.push_back(DataQuery);
        auto It = Tables.find(DataQuery);
        if (It == Tables.end()) return nullptr;
        return std::make_unique<TMemProcessor>(It->second, &Freed);
    }
    std::map<UnicodeString, TMemTable> Tables;
    std::vector<UnicodeString> Queries;
    int Freed = 0;
};

// Writes Value where a code was: into S (string mode) or into the text item (document mode).
inline void PutValue(TCustomKLData* KLData, int ItemNo, int& Pos, UnicodeString& S,
                     const UnicodeString& Value) {
    UnicodeString* Target = &S;
    UnicodeString Text;
    if (KLData) {
        Text = KLData->GetItemTextW(ItemNo);
        Target = &Text;
    }
    Target->insert(size_t(Pos - 1), Value);
    Pos += int(Value.size());
    if (KLData) KLData->SetItemTextW(ItemNo, Text);
}

// Installs handlers for the field kinds for the time of a test (and puts the old ones back): cross-tab
// and command codes write "[kind:code]"; variables their value ("[%:code]" when unknown); data
// fields are read from the levels and expressions computed by the run's calculator.
struct TTestHandlers {
    TKLReportFieldCodeHandlers Saved = KLReportFieldCodeHandlers();
    std::vector<std::pair<TKLReportFieldCodeKind, UnicodeString>> Seen;
    std::vector<std::thread::id> Threads;

    TTestHandlers() {
        TKLReportFieldCodeHandlers& H = KLReportFieldCodeHandlers();
        H = TKLReportFieldCodeHandlers();
        H.InsertCrossTabField = Echo(klrfckCrossTab, u"#");
        H.InsertCommandField = Echo(klrfckCommand, u"$");
        H.InsertVariableField = [this](TCustomKLReportGenerator&, TCustomKLData* KLData, int& ItemNo,
                                       int& Pos, const UnicodeString& Code,
                                       TKLReportGenerationSession& Session, UnicodeString& S, bool&) {
            Seen.emplace_back(klrfckVariable, Code);
            UnicodeString Value;
            TObject* Obj = nullptr;
            if (!Session.GetVariableValue(Code.substr(1), Value, Obj)) Value = u"[%:" + Code + u"]";
            PutValue(KLData, ItemNo, Pos, S, Value);
            return true;
        };
        H.InsertExpressionField = [this](TCustomKLReportGenerator& G, TCustomKLData* KLData, int& ItemNo,
                                         int& Pos, const UnicodeString& Code,
                                         TKLReportGenerationSession& Session, UnicodeString& S, bool&) {
            Seen.emplace_back(klrfckExpression, Code);
            Variant V;
            if (!G.Calculator()->Execute(Code.substr(1), V))
                return G.ShowError(klrExpressionEvaluationError, G.Calculator(), Code);
            PutValue(KLData, ItemNo, Pos, S, VarToUStr(V));
            (void)Session;
            return true;
        };
        H.InsertDataField = [this](TCustomKLReportGenerator& G, TCustomKLData* KLData, int& ItemNo, int& Pos,
                                   const UnicodeString& Code, TKLReportGenerationSession& Session,
                                   UnicodeString& S, bool&) {
            Seen.emplace_back(klrfckData, Code);
            Threads.push_back(std::this_thread::get_id());
            TKLReportQueryProcessor* P = nullptr;
            void* F = nullptr;
            UnicodeString Q, N;
            if (!ParseFieldName(G, Code, Session, P, F, Q, N, false)) return false;
            if (!P || !F) return true;
            PutValue(KLData, ItemNo, Pos, S,
                     VarToUStr(G.GetAsVariantFromQueryProcessor(*P, F, Session, Q, N)));
            return true;
        };
    }
    ~TTestHandlers() { KLReportFieldCodeHandlers() = Saved; }

    TKLReportFieldHandler Echo(TKLReportFieldCodeKind Kind, const char16_t* Tag) {
        return [this, Kind, Tag](TCustomKLReportGenerator&, TCustomKLData* KLData, int& ItemNo, int& Pos,
                                 const UnicodeString& Code, TKLReportGenerationSession&, UnicodeString& S,
                                 bool&) {
            Seen.emplace_back(Kind, Code);
            PutValue(KLData, ItemNo, Pos, S, u"[" + UnicodeString(Tag) + u":" + Code + u"]");
            return true;
        };
    }
};

// One error as OnError saw it.
struct TSeenError {
    TKLReportGeneratorError Code;
    UnicodeString Text;
    std::thread::id Thread;
};

// Records errors and progress; stops at the error or progress call of a given number (1-based).
struct TRecorder {
    std::vector<TSeenError> Errors;
    std::vector<std::pair<TKLReportProgressStep, int>> Progress;
    int StopAtError = 0;
    int StopAtProgress = 0;

    void Attach(TCustomKLReportGenerator& G) {
        G.OnError = [this](TCustomKLReportGenerator*, TKLReportGeneratorError Code, const UnicodeString& Text,
                           TObject*, bool& Proceed) {
            Errors.push_back({Code, Text, std::this_thread::get_id()});
            if (int(Errors.size()) == StopAtError) Proceed = false;
        };
        G.OnDataQueryProgress = [this](TCustomKLReportGenerator*, TKLRowGenerationCustomRule*,
                                       TKLReportTableCellData*, TKLReportProgressStep Step, int, int Percent,
                                       bool& Proceed) {
            Progress.emplace_back(Step, Percent);
            if (int(Progress.size()) == StopAtProgress) Proceed = false;
        };
    }
};

// A control whose document is a list of one-item paragraphs.
inline void FillDoc(TCustomKalamos& Control, std::initializer_list<const char16_t*> Paras) {
    for (const char16_t* P : Paras) Control.GetKLData().AddNL(P, 0, 0);
}

inline std::string AllText(const TCustomKalamos& Control) {
    return UnicodeToUTF8(Control.GetAllText());
}
