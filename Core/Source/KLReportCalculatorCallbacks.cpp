// KLReportCalculatorCallbacks.cpp — identifiers and extra functions of the run's expressions.
#include "KLReportCalculatorCallbacks.h"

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

TKLReportGenerationSession& SessionOf(TObject* Session) {
    return *static_cast<TKLReportGenerationSession*>(Session);
}

// Args[0] as a number; false when it is none.
bool NumberArg(const TKLFunctionArguments& Args, Variant& V, bool IntegerOnly) {
    V = Args[0];
    return VarToNumber(V, IntegerOnly);
}

}  // namespace

bool ParseFieldName(TKLReportRun Run, const UnicodeString& S, TKLReportGenerationSession& Session,
                    TKLReportQueryProcessor*& QueryProcessor, void*& Field, UnicodeString& QueryName,
                    UnicodeString& FieldName, bool Silent) {
    QueryName.clear();
    FieldName.clear();
    QueryProcessor = nullptr;
    Field = nullptr;
    const size_t Colon = S.find(u':');
    if (Colon != UnicodeString::npos) {
        QueryName = S.substr(0, Colon);
        FieldName = S.substr(Colon + 1);
    } else {
        FieldName = S;
    }
    if (!QueryName.empty() || S.empty() || S[0] != u':') {
        QueryProcessor = Session.GetQueryProcessor(QueryName);
    } else if (Session.Count() > 0 && !Session.Items(0).Table && !Session.Items(0).Cell) {
        // ":field" names the root level: the document's root data query.
        QueryProcessor = Session.Items(0).QueryProcessor.get();
    }
    if (QueryProcessor) {
        Field = QueryProcessor->GetField(FieldName);
        if (Field) return true;
        return Silent ? false : Run.ShowError(klrgeFieldUnknown, &Session, FieldName);
    }
    return Silent ? false : Run.ShowError(klrgeFieldUnknownRule, &Session, S);
}

bool GetIdentifierValue(TKLReportRun Run, const UnicodeString& S, TObject* SessionObj, Variant& V,
                        int& Error) {
    V = Unassigned();
    if (S.empty() || !SessionObj) {
        Error = klrgeInternalError;
        return false;
    }
    TKLReportGenerationSession& Session = SessionOf(SessionObj);
    if (S[0] == u'%') {
        UnicodeString Value;
        TObject* Obj = nullptr;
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
        if (Name.empty()) Name = Session.CrossTab->GetLevelFieldName();
        if (!Session.GetCrossTabField(Name, V)) {
            Error = klrgeCrossTabUnknownField;
            return false;
        }
        return true;
    }
    TKLReportQueryProcessor* Processor = nullptr;
    void* Field = nullptr;
    UnicodeString QueryName, FieldName;
    if (!ParseFieldName(Run, S, Session, Processor, Field, QueryName, FieldName, true)) {
        Error = (!Processor && !QueryName.empty()) ? klrgeFieldUnknownRule : klrgeFieldUnknown;
        return false;
    }
    V = Run.GetAsVariantFromQueryProcessor(*Processor, Field, Session, QueryName, FieldName);
    return true;
}

bool FunctionInfoForExpr(const UnicodeString& Name, int& ArgCount) {
    const UnicodeString N = KLLowerCaseW(Name);
    if (N == u"spellnumber" || N == u"query") {
        ArgCount = 3;
        return true;
    }
    if (N == u"spellcurrency") {
        ArgCount = 4;
        return true;
    }
    TKLReportFunction Func = klrfSum;
    TKLReportCustomAggregateFunctionCalculator* Calculator = nullptr;
    if (N == u"recno" || N == u"defined" || GetAggregateFunction(Name, Func, Calculator)) {
        ArgCount = 1;
        return true;
    }
    TKLReportPluginManager* Plugins = KLReportPluginManager();
    ArgCount = Plugins ? Plugins->GetExpressionFunctionArgCount(Name) : -1;
    return ArgCount >= 0;
}

bool CalculateFunctionForExpr(TKLReportRun Run, const UnicodeString& FunName,
                              const TKLFunctionArguments& Args, Variant& Res, TObject* SessionObj,
                              int& Error) {
    Res = Unassigned();
    const UnicodeString N = KLLowerCaseW(FunName);
    auto Needs = [&](size_t Count) {
        if (Args.size() == Count) return true;
        Error = klrgeFuncBadParam;
        return false;
    };
    if (!SessionObj) {
        Error = klrgeInternalError;
        return false;
    }
    TKLReportGenerationSession& Session = SessionOf(SessionObj);
    if (N == u"defined") {
        if (!Needs(1)) return false;
        Res = !VarIsClearOrNull(Args[0]);
        return true;
    }
    if (N == u"recno") {
        if (!Needs(1)) return false;
        Variant Level;
        int RecNo = 0;
        if (NumberArg(Args, Level, true)) {
            const int64_t L = Level.ToInt64();
            if (L >= 0 && L <= INT32_MAX && Session.GetRecNo(static_cast<int>(L), RecNo)) {
                Res = int32_t(RecNo + 1);
                return true;
            }
        }
        Error = klrgeFuncBadParam;
        return false;
    }
    if (N == u"spellnumber" || N == u"spellcurrency") {
        const bool Currency = N == u"spellcurrency";
        if (!Needs(Currency ? 4 : 3)) return false;
        Variant Number;
        if (NumberArg(Args, Number, false)) {
            try {
                if (Currency)
                    Res = SpellCurrency(static_cast<long double>(Number.ToDouble()), VarToUStr(Args[1]),
                                        VarToUStr(Args[2]), VarToUStr(Args[3]));
                else
                    Res = SpellNumber(Number.ToInt64(), VarToUStr(Args[1]), VarToUStr(Args[2]));
                return true;
            } catch (const EVariantError&) {
                // beyond the 64-bit range
            }
        }
        Res = UnicodeString(u"?");
        Error = klrgeFuncBadParam;
        return false;
    }
    if (N == u"query") {
        if (!Needs(3)) return false;
        UnicodeString S;
        TKLReportGeneratorError E = klrgeFuncCannotBeCalculated;
        if (!CalcQuery(Run, Session, VarToUStr(Args[0]), VarToUStr(Args[1]), VarToUStr(Args[2]), S, E)) {
            Error = E;
            return false;
        }
        Res = S;
        return true;
    }
    if (TKLReportPluginManager* Plugins = KLReportPluginManager()) {
        if (TKLReportCustomExpressionFunctionCalculator* Calc =
                Plugins->GetExpressionFunctionCalculator(FunName)) {
            Res = Unassigned();
            return Calc->CalculateFunction(FunName, Args, Res, SessionObj, Error);
        }
    }
    TKLReportFunction Func = klrfSum;
    TKLReportCustomAggregateFunctionCalculator* Calculator = nullptr;
    if (GetAggregateFunction(FunName, Func, Calculator)) {
        if (!Needs(1)) return false;
        std::shared_ptr<IKLReportValueMatrix> Matrix;
        int FieldIndex = -1;
        if (!Session.GetCrossTabValues(VarToUStr(Args[0]), Matrix, FieldIndex)) {
            Error = klrgeFuncBadParam;
            return false;
        }
        Res = Unassigned();
        const bool Ok = Calculator ? Calculator->CalculateFunction(FunName, *Matrix, FieldIndex, Res)
                                   : CalculateAggregateFunction(Func, *Matrix, FieldIndex, Res);
        if (!Ok) Error = klrgeFuncCannotBeCalculated;
        return Ok;
    }
    Error = klrgeFuncUnknown;
    return false;
}

bool CalcQuery(TKLReportRun Run, TKLReportGenerationSession& Session, const UnicodeString& DataQuery,
               const UnicodeString& Template, const UnicodeString& Separator, UnicodeString& Res,
               TKLReportGeneratorError& Error) {
    Res.clear();
    // A stop asked for on the way gives this code too: the run is ending anyway.
    Error = klrgeFuncCannotBeCalculated;
    if (DataQuery.empty()) return true;
    std::unique_ptr<TKLReportQueryProcessor> Processor;
    UnicodeString Query;
    if (!Run.CreateQueryProcessor(DataQuery, Session, Processor, &Query)) return false;
    if (!Processor) {
        Error = klrgeNoQueryProcessor;
        return false;
    }
    if (!Run.ShowDataQueryProgress(nullptr, nullptr, klrpsExecutingQuery, Session.Count() + 1, 0))
        return false;
    if (!Processor->Execute()) {
        Error = klrgeQueryExecution;
        return false;
    }
    TKLReportQueryProcessor* P = Processor.get();
    TKLReportGenerationSessionItem& Level =
        Session.Push(std::move(Processor), nullptr, nullptr, UnicodeString());
    const int Depth = Session.Count();
    // The level goes whatever way this ends.
    struct TPopper {
        TKLReportGenerationSession& S;
        int Depth;
        ~TPopper() {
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
        UnicodeString S = Template;
        if (!ProcessString(Run, S, Session)) return false;
        if (RecNo == 0)
            Res = S;
        else
            Res += Separator + S;
        if (Run.Generator().OnProcessRecord)
            Run.Generator().OnProcessRecord(&Run.Generator(), Query, nullptr, nullptr, &Session, RecNo, P);
        if (!Run.StepIt(nullptr, nullptr, 1, LastPercent, StepCounter, RecNo, RecordCount, Known))
            return false;
        if (!P->MoveToNextRecord()) break;
    }
    // All records are done, whether their count was known or not.
    return Run.ShowDataQueryProgress(nullptr, nullptr, klrpsFinished, 1, 100);
}

std::unique_ptr<TKLExpressionCalculator> KLReportCreateCalculator(TKLReportRun Run,
                                                                  TKLReportGenerationSession& Session) {
    return std::make_unique<TKLExpressionCalculator>(
        &Session, &Run.Generator(),
        [Run](const UnicodeString& S, TObject* SessionObj, Variant& V, int& Error) {
            return GetIdentifierValue(Run, S, SessionObj, V, Error);
        },
        [](const UnicodeString& Name, int& ArgCount) { return FunctionInfoForExpr(Name, ArgCount); },
        [Run](const UnicodeString& FunName, const TKLFunctionArguments& Args, Variant& Res,
              TObject* SessionObj,
              int& Error) { return CalculateFunctionForExpr(Run, FunName, Args, Res, SessionObj, Error); });
}
