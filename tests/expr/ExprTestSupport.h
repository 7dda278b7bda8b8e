// Shared helpers of the expression tests: a readable form of values and a small evaluation fixture
// with variables and callback functions.
#pragma once
#include <map>
#include <string>

#include "rtl/DateFormat.h"
#include "KLReportEvaluator.h"
#include "KLReportParser.h"

// "i32:7", "i64:3", "dbl:3.5", "str:ab", "bool:True", "date:2/29/2024", "null", "empty".
inline std::string DescribeValue(const Variant& V) {
    // The prefix carries the type, which the text alone would lose: a 32-bit and a 64-bit 7 both
    // print as "7" but read "i32:7" and "i64:7" here. A type not listed gives "other" with no
    // value.
    switch (V.VarType()) {
        case varEmpty:
            return "empty";
        case varNull:
            return "null";
        case varBoolean:
            return "bool:" + UnicodeToUTF8(VarToUStr(V));
        case varInteger:
            return "i32:" + UnicodeToUTF8(VarToUStr(V));
        case varInt64:
            return "i64:" + UnicodeToUTF8(VarToUStr(V));
        case varDouble:
            return "dbl:" + UnicodeToUTF8(VarToUStr(V));
        case varDate:
            return "date:" + UnicodeToUTF8(DateTimeToStr(V.AsDateRaw()));
        case varUString:
            return "str:" + UnicodeToUTF8(V.AsStringRaw());
        default:
            return "other";
    }
}

inline const char* EvaluatorCodeName(TKLReportEvaluatorErrorCode Code) {
    static const char* const Names[] = {"OK",
                                        "WrongOperandType",
                                        "WrongArgumentType",
                                        "UnknownVariableOrFunctionError",
                                        "DivisionByZero",
                                        "CompareMismatchedOperands",
                                        "NumOverflow",
                                        "ArgumentOutOfRange",
                                        "OperandNeeded",
                                        "TooManyOperands",
                                        "UnknownOperation",
                                        "UnknownFunction"};
    // The code is used directly as the index, so the names must stand in the order of the
    // enumeration, starting at 0, and a new code needs its name at the same place.
    return Names[Code];
}

// Variables and two callback functions: "cat" (two arguments, joined as text) and "fail" (one
// argument, always refused with code 38).
class TExprWorld {
public:
    std::map<UnicodeString, Variant> Variables;
    // The names asked for, in order and with repeats; it grows until the caller clears it or the
    // object goes.
    std::vector<UnicodeString> AskedNames;

    bool GetIdentifier(const UnicodeString& S, TObject*, Variant& V, int& Error) {
        // Recorded before the lookup, so that names which turn out to be unknown are listed as
        // well.
        AskedNames.push_back(S);
        auto It = Variables.find(S);
        if (It == Variables.end()) {
            Error = 5;  // unknown variable
            return false;
        }
        V = It->second;
        return true;
    }
    static bool IsFunctionName(const UnicodeString& Name, int& ArgCount) {
        if (Name == u"cat")
            ArgCount = 2;
        else if (Name == u"fail")
            ArgCount = 1;
        else
            return false;
        // The count is set just for a known name; for others the caller's ArgCount is left as it
        // was.
        return true;
    }
    static bool Calculate(const UnicodeString& Name, const TKLFunctionArguments& Args, Variant& Res, TObject*,
                          int& Error) {
        if (Name == u"cat" && Args.size() == 2) {
            Res = VarToUStr(Args[0]) + VarToUStr(Args[1]);
            return true;
        }
        // Reached by "fail" and by every other call that is not "cat" with two arguments.
        Error = 38;
        return false;
    }

    TKLGetIdentifierValueEvent IdentifierEvent() {
        // The returned function keeps a pointer to this object, so the object must still exist
        // whenever the function is called.
        return [this](const UnicodeString& S, TObject* Session, Variant& V, int& Error) {
            return GetIdentifier(S, Session, V, Error);
        };
    }
};

// One row of an evaluation table: the text and the expected description (see Evaluate).
struct TExprCase {
    const char16_t* Text;
    const char* Result;
};

// Parses and evaluates S: the value's description, or the evaluator's code name, or "parse<code>".
inline std::string Evaluate(const UnicodeString& S, TExprWorld& World,
                            const IKLReportTruthRule* Rule = nullptr,
                            TKLExpressionEvaluator** Used = nullptr) {
    TKLOperationStack OpStack;
    TKLExpressionItemList Items;
    int Pos = 0;
    const TKLParserErrorCode ParseCode = ParseExpression(S, Pos, OpStack, Items, TExprWorld::IsFunctionName);
    // A text that doesn't parse ends here, before an evaluator is made: *Used keeps its old value,
    // and the result is "parse" with the code as a number.
    if (ParseCode != klpecOK) return "parse" + std::to_string(ParseCode);
    static thread_local std::unique_ptr<TKLExpressionEvaluator> Evaluator;
    // The evaluator outlives the call so that the caller can look at it through Used. That pointer
    // holds until the next Evaluate on the same thread gets this far, because the new evaluator
    // replaces the old one.
    Evaluator = std::make_unique<TKLExpressionEvaluator>(nullptr, Rule);
    Evaluator->OnGetIdentifierValue = World.IdentifierEvent();
    Evaluator->OnCalculateFunction = TExprWorld::Calculate;
    // Set before the run, so the caller gets the evaluator even if the evaluation fails.
    if (Used) *Used = Evaluator.get();
    Variant Value;
    int ErrorIndex = -1;
    const TKLReportEvaluatorErrorCode Code = Evaluator->Execute(Items, Value, ErrorIndex);
    if (Code != klreeOK) return EvaluatorCodeName(Code);
    return DescribeValue(Value);
}
