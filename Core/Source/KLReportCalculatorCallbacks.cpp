// KLReportCalculatorCallbacks.cpp — identifiers and extra functions of the run's expressions.
#include "KLReportCalculatorCallbacks.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "rtl/KLStrings.h"
#include "KLReportDataProvider.h"
#include "KLReportExprCalculator.h"
#include "KLReportFieldCodes.h"
#include "KLReportFunctions.h"
#include "KLReportGenerationSession.h"
#include "KLReportGenerator.h"
#include "KLReportPlugins.h"
#include "KLReportSpellNumber.h"
#include "KLReportTypes.h"

namespace {

// The static_cast checks nothing: the object must really be a TKLReportGenerationSession, and null
// has to be ruled out first, as GetIdentifierValue does.
TKLReportGenerationSession& SessionOf(TObject* Session) {
    return *static_cast<TKLReportGenerationSession*>(Session);
}

// Args[0] as a number; false when it is none.
bool NumberArg(const TKLFunctionArguments& Args, Variant& V, bool IntegerOnly) {
    // Args is const, so the conversion gets a copy in V, and callers read the number from V
    // afterwards.
    V = Args[0];
    return VarToNumber(V, IntegerOnly);
}

// The current value of a field found by ParseFieldName.
bool ReadField(TKLReportRun Run, TKLReportGenerationSession& Session, TKLReportQueryProcessor& Processor,
               TKLFieldHandle Field, const UnicodeString& QueryName, const UnicodeString& FieldName,
               Variant& V, int& Error) {
    try {
        // Only Exception and its descendants become a field error; anything else passes through to
        // the caller.
        V = Run.GetAsVariantFromQueryProcessor(Processor, Field, Session, QueryName, FieldName);
    } catch (const Exception&) {
        // A stored value that does not fit its column's type (SQLite keeps any): this field's error.
        Error = klrgeFieldInvalidValue;
        return false;
    }
    return true;
}

}  // namespace

bool ParseFieldName(TKLReportRun Run, const UnicodeString& S, TKLReportGenerationSession& Session,
                    TKLReportQueryProcessor*& QueryProcessor, TKLFieldHandle& Field, UnicodeString& QueryName,
                    UnicodeString& FieldName, bool Silent) {
    // All four results are reset before any lookup, so a caller can test QueryProcessor and Field
    // after a failure; GetIdentifierValue relies on this to choose its error code.
    QueryName.clear();
    FieldName.clear();
    QueryProcessor = nullptr;
    Field = nullptr;
    // Only the first colon splits: "a:b:c" gives query "a" and field "b:c", while "x" and ":x"
    // both give an empty query and field "x".
    const size_t Colon = S.find(u':');
    if (Colon != UnicodeString::npos) {
        QueryName = S.substr(0, Colon);
        FieldName = S.substr(Colon + 1);
    } else {
        FieldName = S;
    }
    // Since "x" and ":x" both leave QueryName empty, the first character of S has to tell them
    // apart. If a table or cell opened item 0, or there are no levels, ":x" finds no processor and
    // fails below.
    if (!QueryName.empty() || S.empty() || S[0] != u':') {
        QueryProcessor = Session.GetQueryProcessor(QueryName);
    } else if (Session.Count() > 0 && !Session.Items(0).Table && !Session.Items(0).Cell) {
        // ":field" names the root level: the document's root data query.
        QueryProcessor = Session.Items(0).QueryProcessor.get();
    }
    if (QueryProcessor) {
        // A failure here leaves QueryProcessor set and Field null, which distinguishes an unknown
        // field from an unknown level.
        Field = QueryProcessor->GetField(FieldName);
        if (Field) return true;
        return Silent ? false : Run.ShowError(klrgeFieldUnknown, &Session, FieldName);
    }
    return Silent ? false : Run.ShowError(klrgeFieldUnknownRule, &Session, S);
}

// The first character alone picks the source, so a data field whose own name begins with "%" or
// "#" is reached only with a colon in front, as in ":%x" or "q:%x". Whenever the result is false,
// Error has been set.
bool GetIdentifierValue(TKLReportRun Run, const UnicodeString& S, TObject* SessionObj, Variant& V,
                        int& Error) {
    V = Unassigned();
    // The empty test has to come before the looks at S[0] below.
    if (S.empty() || !SessionObj) {
        Error = klrgeInternalError;
        return false;
    }
    TKLReportGenerationSession& Session = SessionOf(SessionObj);
    if (S[0] == u'%') {
        UnicodeString Value;
        TObject* Obj = nullptr;
        // Obj only fills the out parameter of GetVariableValue. The value reaches the expression
        // as text, even when it looks like a number.
        if (!Session.GetVariableValue(S.substr(1), Value, Obj)) {
            Error = klrgeVariableUnknown;
            return false;
        }
        V = Value;
        return true;
    }
    if (S[0] == u'#') {
        if (!Session.CrossTab) {
            Error = klrgeCrossTabWrongContext;
            return false;
        }
        UnicodeString Name = Trim(S.substr(1));
        // A bare "#", or one followed by blanks only, stands for the field of the cross-tab's
        // current level.
        if (Name.empty()) Name = Session.CrossTab->GetLevelFieldName();
        if (!Session.GetCrossTabField(Name, V)) {
            Error = klrgeCrossTabUnknownField;
            return false;
        }
        return true;
    }
    TKLReportQueryProcessor* Processor = nullptr;
    TKLFieldHandle Field = nullptr;
    UnicodeString QueryName, FieldName;
    if (!ParseFieldName(Run, S, Session, Processor, Field, QueryName, FieldName, true)) {
        // The rule is blamed only when one was named: "q:x" without a level q gives
        // klrgeFieldUnknownRule, but "x" or ":x" without a processor gives klrgeFieldUnknown.
        Error = (!Processor && !QueryName.empty()) ? klrgeFieldUnknownRule : klrgeFieldUnknown;
        return false;
    }
    return ReadField(Run, Session, *Processor, Field, QueryName, FieldName, V, Error);
}

namespace {

// A field reference resolved to its level's processor and field handle.
class TKLFieldBinding : public IKLIdentifierBinding {
public:
    TKLFieldBinding(TKLReportRun ARun, TKLReportGenerationSession& ASession,
                    TKLReportQueryProcessor& AProcessor, TKLFieldHandle AField, UnicodeString AQueryName,
                    UnicodeString AFieldName)
        : FRun(ARun),
          FSession(ASession),
          FProcessor(AProcessor),
          FField(AField),
          FQueryName(std::move(AQueryName)),
          FFieldName(std::move(AFieldName)) {}

    bool GetValue(TKLStackValue& V, int& Error) override {
        // The value is read into a local first, so V stays untouched when the read fails.
        Variant Value;
        if (!ReadField(FRun, FSession, FProcessor, FField, FQueryName, FFieldName, Value, Error))
            return false;
        V.Assign(std::move(Value));
        return true;
    }

private:
    TKLReportRun FRun;
    TKLReportGenerationSession& FSession;
    // Session and processor are borrowed, not owned. The processor belongs to a session level, so
    // the binding must not be used once that level is popped.
    TKLReportQueryProcessor& FProcessor;
    TKLFieldHandle FField;
    UnicodeString FQueryName, FFieldName;
};

}  // namespace

std::unique_ptr<IKLIdentifierBinding> BindIdentifierForExpr(TKLReportRun Run, const UnicodeString& S,
                                                            TObject* SessionObj) {
    if (S.empty() || !SessionObj || S[0] == u'%' || S[0] == u'#') return nullptr;
    TKLReportGenerationSession& Session = SessionOf(SessionObj);
    TKLReportQueryProcessor* Processor = nullptr;
    TKLFieldHandle Field = nullptr;
    UnicodeString QueryName, FieldName;
    // The parse is silent because null is no error here: the reference is then read by name, and
    // GetIdentifierValue supplies the error code.
    if (!ParseFieldName(Run, S, Session, Processor, Field, QueryName, FieldName, true)) return nullptr;
    return std::make_unique<TKLFieldBinding>(Run, Session, *Processor, Field, std::move(QueryName),
                                             std::move(FieldName));
}

namespace {

// One call of an extra function; Args already has the function's argument count.
struct TKLExprCall {
    TKLReportRun Run;
    // The references point at the caller's variables, so a call object must not outlive the
    // CalculateFunctionForExpr call that builds it.
    TKLReportGenerationSession& Session;
    const TKLFunctionArguments& Args;
    Variant& Res;
    int& Error;

    // Returns false so that a calculation can set the code and leave in one statement.
    bool BadParam() {
        Error = klrgeFuncBadParam;
        return false;
    }
};

// defined(x): whether x has a value.
bool CalcDefined(TKLExprCall& C) {
    C.Res = !VarIsClearOrNull(C.Args[0]);
    return true;
}

// recno(level): the 1-based record number of a level.
bool CalcRecNo(TKLExprCall& C) {
    Variant Level;
    int RecNo = 0;
    if (!NumberArg(C.Args, Level, true)) return C.BadParam();
    const int64_t L = Level.ToInt64();
    // The range is tested before the cast to int, which would otherwise turn a level such as
    // 4294967296 into 0.
    if (L < 0 || L > INT32_MAX || !C.Session.GetRecNo(static_cast<int>(L), RecNo)) return C.BadParam();
    // The session counts records from 0, as CalcQuery does when it sets Level.RecNo, so the first
    // record gives 1.
    C.Res = int32_t(RecNo + 1);
    return true;
}

// spellnumber(n, language, options) and spellcurrency(amount, language, currency, options): "?"
// for a value that is no number or lies beyond the 64-bit range.
bool CalcSpell(TKLExprCall& C, bool Currency) {
    Variant Number;
    if (NumberArg(C.Args, Number, false)) {
        // The text arguments are converted inside the try as well, so an EVariantError from any of
        // them also ends in "?".
        try {
            if (Currency)
                C.Res = SpellCurrency(static_cast<long double>(Number.ToDouble()), VarToUStr(C.Args[1]),
                                      VarToUStr(C.Args[2]), VarToUStr(C.Args[3]));
            else
                C.Res = SpellNumber(Number.ToInt64(), VarToUStr(C.Args[1]), VarToUStr(C.Args[2]));
            return true;
        } catch (const EVariantError&) {
            // beyond the 64-bit range
        }
    }
    // The text is left in Res although the call fails: the caller gets both "?" and
    // klrgeFuncBadParam.
    C.Res = UnicodeString(u"?");
    return C.BadParam();
}
bool CalcSpellNumber(TKLExprCall& C) {
    return CalcSpell(C, false);
}
bool CalcSpellCurrency(TKLExprCall& C) {
    return CalcSpell(C, true);
}

// query(dataquery, template, separator).
bool CalcQueryFunction(TKLExprCall& C) {
    UnicodeString S;
    // CalcQuery reports through a TKLReportGeneratorError reference and C.Error is an int, hence
    // the local. On failure the text collected so far in S is dropped.
    TKLReportGeneratorError E = klrgeFuncCannotBeCalculated;
    if (!CalcQuery(C.Run, C.Session, VarToUStr(C.Args[0]), VarToUStr(C.Args[1]), VarToUStr(C.Args[2]), S,
                   E)) {
        C.Error = E;
        return false;
    }
    C.Res = S;
    return true;
}

// The generator's own extra functions, by lower-case name (sorted), with their argument counts.
struct TKLExprFunction {
    std::u16string_view Name;
    // The count is compared exactly before Calculate runs, which is what lets the functions above
    // index Args without looking at its size.
    size_t ArgCount;
    bool (*Calculate)(TKLExprCall& Call);
};
constexpr TKLExprFunction ExprFunctions[] = {
    {u"defined", 1, CalcDefined},
    {u"query", 3, CalcQueryFunction},
    {u"recno", 1, CalcRecNo},
    {u"spellcurrency", 4, CalcSpellCurrency},
    {u"spellnumber", 3, CalcSpellNumber},
};
// FindExprFunction searches by halving, so an entry out of order could not be found reliably; here
// it stops the build instead. Two equal names would pass this test, and only the first would ever
// be found.
static_assert(std::is_sorted(std::begin(ExprFunctions), std::end(ExprFunctions),
                             [](const TKLExprFunction& A, const TKLExprFunction& B) {
                                 return A.Name < B.Name;
                             }));

const TKLExprFunction* FindExprFunction(const UnicodeString& Name) {
    const UnicodeString Lower = KLLowerCaseW(Name);
    const auto It =
        std::lower_bound(std::begin(ExprFunctions), std::end(ExprFunctions), Lower,
                         [](const TKLExprFunction& F, const UnicodeString& N) { return F.Name < N; });
    // lower_bound gives the first name not less than the one sought, so "rank" lands on "recno";
    // the comparison turns such a near hit into null.
    return It != std::end(ExprFunctions) && It->Name == Lower ? It : nullptr;
}

}  // namespace

bool FunctionInfoForExpr(const UnicodeString& Name, int& ArgCount) {
    if (const TKLExprFunction* F = FindExprFunction(Name)) {
        ArgCount = int(F->ArgCount);
        return true;
    }
    // Func and Calculator only serve the call; here just the answer whether the name is an
    // aggregate counts.
    TKLReportFunction Func = klrfSum;
    TKLReportCustomAggregateFunctionCalculator* Calculator = nullptr;
    if (GetAggregateFunction(Name, Func, Calculator)) {
        ArgCount = 1;
        return true;
    }
    TKLReportPluginManager* Plugins = KLReportPluginManager();
    // A negative count means the function is unknown, and having no plug-in manager is treated the
    // same way.
    ArgCount = Plugins ? Plugins->GetExpressionFunctionArgCount(Name) : -1;
    return ArgCount >= 0;
}

bool CalculateFunctionForExpr(TKLReportRun Run, const UnicodeString& FunName,
                              const TKLFunctionArguments& Args, Variant& Res, TObject* SessionObj,
                              int& Error) {
    Res = Unassigned();
    if (!SessionObj) {
        Error = klrgeInternalError;
        return false;
    }
    TKLReportGenerationSession& Session = SessionOf(SessionObj);
    TKLExprCall Call{Run, Session, Args, Res, Error};
    // A name from the own table is settled here: with a wrong argument count it fails and is not
    // tried as a plug-in or aggregate.
    if (const TKLExprFunction* F = FindExprFunction(FunName))
        return Args.size() == F->ArgCount ? F->Calculate(Call) : Call.BadParam();
    if (TKLReportPluginManager* Plugins = KLReportPluginManager()) {
        // The plug-in gets the arguments as they came, without a count check here, and sets Res
        // and Error itself.
        if (TKLReportCustomExpressionFunctionCalculator* Calc =
                Plugins->GetExpressionFunctionCalculator(FunName))
            return Calc->CalculateFunction(FunName, Args, Res, SessionObj, Error);
    }
    TKLReportFunction Func = klrfSum;
    TKLReportCustomAggregateFunctionCalculator* Calculator = nullptr;
    if (!GetAggregateFunction(FunName, Func, Calculator)) {
        Error = klrgeFuncUnknown;
        return false;
    }
    if (Args.size() != 1) return Call.BadParam();
    std::shared_ptr<IKLReportValueMatrix> Matrix;
    int FieldIndex = -1;
    // The argument of an aggregate is the text naming a cross-tab field, not a value to sum. The
    // shared pointer keeps the matrix alive during the calculation.
    if (!Session.GetCrossTabValues(VarToUStr(Args[0]), Matrix, FieldIndex)) return Call.BadParam();
    // A custom aggregate comes with its own Calculator; without one, Func selects the built-in
    // calculation.
    const bool Ok = Calculator ? Calculator->CalculateFunction(FunName, *Matrix, FieldIndex, Res)
                               : CalculateAggregateFunction(Func, *Matrix, FieldIndex, Res);
    if (!Ok) Error = klrgeFuncCannotBeCalculated;
    return Ok;
}

// The query becomes a new innermost session level while Template is processed, so plain field
// references in it resolve to the current record of this query. After a false result Res may hold
// the records finished so far.
bool CalcQuery(TKLReportRun Run, TKLReportGenerationSession& Session, const UnicodeString& DataQuery,
               const UnicodeString& Template, const UnicodeString& Separator, UnicodeString& Res,
               TKLReportGeneratorError& Error) {
    Res.clear();
    // A stop asked for on the way gives this code too: the run is ending anyway.
    Error = klrgeFuncCannotBeCalculated;
    // Error already carries a code at this point, so it means something only when the result is
    // false.
    if (DataQuery.empty()) return true;
    std::unique_ptr<TKLReportQueryProcessor> Processor;
    UnicodeString Query;
    if (!Run.CreateQueryProcessor(DataQuery, Session, Processor, &Query)) return false;
    // CreateQueryProcessor can succeed without delivering a processor, which needs its own error.
    if (!Processor) {
        Error = klrgeNoQueryProcessor;
        return false;
    }
    // The level is not pushed yet, so the one it is about to become is reported: with 2 levels
    // open this is 3.
    if (!Run.ShowDataQueryProgress(nullptr, nullptr, klrpsExecutingQuery, Session.Count() + 1, 0))
        return false;
    if (!Processor->Execute()) {
        Error = klrgeQueryExecution;
        return false;
    }
    // The raw pointer has to be taken before the move below empties Processor; from then on the
    // session level owns the object.
    TKLReportQueryProcessor* P = Processor.get();
    TKLReportGenerationSessionItem& Level =
        Session.Push(std::move(Processor), nullptr, nullptr, UnicodeString());
    const int Depth = Session.Count();
    // The level goes whatever way this ends.
    struct TPopper {
        TKLReportGenerationSession& S;
        int Depth;
        ~TPopper() {
            // Depth is the count just after the push, so Pop runs only while this level is the top
            // one and cannot remove another level.
            if (S.Count() == Depth) S.Pop(false);
        }
    } Popper{Session, Depth};
    const int32_t RecordCount = P->GetRecordCount();
    if (RecordCount == 0) return true;
    const bool Known = RecordCount != KLReportRecordCountNotAvailable;
    if (Known && !Run.ShowDataQueryProgress(nullptr, nullptr, klrpsApplying, 1, 0)) return false;
    int LastPercent = 0, StepCounter = 0;
    for (int32_t RecNo = 0; RecNo < RecordCount; ++RecNo) {
        Level.RecNo = RecNo;
        // ProcessString replaces the codes in place, so each record starts from a fresh copy of
        // Template.
        UnicodeString S = Template;
        if (!ProcessString(Run, S, Session)) return false;
        // The record number decides, not whether Res is empty: an empty first text followed by "b"
        // with separator "," must give ",b".
        if (RecNo == 0)
            Res = S;
        else
            Res += Separator + S;
        // The event comes after the record's text was added and before the cursor moves, so P
        // still stands on record RecNo.
        if (Run.Generator().OnProcessRecord)
            Run.Generator().OnProcessRecord(&Run.Generator(), Query, nullptr, nullptr, &Session, RecNo, P);
        if (!Run.StepIt(nullptr, nullptr, 1, LastPercent, StepCounter, RecNo, RecordCount, Known))
            return false;
        // Running out of records before RecordCount is no error; the text collected so far is the
        // result.
        if (!P->MoveToNextRecord()) break;
    }
    // All records are done, whether their count was known or not.
    return Run.ShowDataQueryProgress(nullptr, nullptr, klrpsFinished, 1, 100);
}

// The callbacks hold their own copy of Run, but the session is handed over as a pointer and must
// outlive the calculator.
std::unique_ptr<TKLExpressionCalculator> KLReportCreateCalculator(TKLReportRun Run,
                                                                  TKLReportGenerationSession& Session) {
    auto Calc = std::make_unique<TKLExpressionCalculator>(
        &Session, &Run.Generator(),
        [Run](const UnicodeString& S, TObject* SessionObj, Variant& V, int& Error) {
            return GetIdentifierValue(Run, S, SessionObj, V, Error);
        },
        [](const UnicodeString& Name, int& ArgCount) { return FunctionInfoForExpr(Name, ArgCount); },
        [Run](const UnicodeString& FunName, const TKLFunctionArguments& Args, Variant& Res,
              TObject* SessionObj,
              int& Error) { return CalculateFunctionForExpr(Run, FunName, Args, Res, SessionObj, Error); });
    // The second callback gives the version of the session's levels, by which the calculator can
    // tell that a binding made earlier no longer holds.
    Calc->SetIdentifierBinding(
        [Run](const UnicodeString& S, TObject* SessionObj) {
            return BindIdentifierForExpr(Run, S, SessionObj);
        },
        [](TObject* SessionObj) { return SessionOf(SessionObj).LevelsVersion(); });
    return Calc;
}
