// KLReportEvaluator.h — the expression evaluator: runs a postfix program on a stack of values.
//
// Operators and the built-in functions are computed here; identifiers and functions the engine does
// not know are resolved through two callbacks. Truth values come from the truth rule the evaluator
// was given. Evaluation never throws for bad data: every failure is a code with the index of the
// program item that failed. An exception raised inside a callback passes to the caller.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "rtl/KLObject.h"
#include "rtl/Variant.h"
#include "KLReportParser.h"
#include "KLReportTruthRule.h"

enum TKLReportEvaluatorErrorCode : int {
    klreeOK,
    klreeWrongOperandType,                // an operand is not a number or has no truth value
    klreeWrongArgumentType,               // a function argument has the wrong kind
    klreeUnknownVariableOrFunctionError,  // a callback answered false
    klreeDivisionByZero,
    klreeCompareMismatchedOperands,  // two values that cannot be ordered
    klreeNumOverflow,                // an arithmetic or mathematical fault
    klreeArgumentOutOfRange,         // a function argument outside its domain
    klreeOperandNeeded,              // from here on: only a faulty program gives these
    klreeTooManyOperands,
    klreeUnknownOperation,
    klreeUnknownFunction
};

// One value on the evaluator's stack: a 32-bit integer or a double kept raw, the kinds that arithmetic
// on report data mostly sees, or any other value as a Variant.
struct TKLStackValue {
    enum TKind : uint8_t { Int, Double, Boxed };
    TKind Kind = Boxed;
    int32_t IntValue = 0;
    double DoubleValue = 0;
    Variant Value;  // the value when Boxed; otherwise stale

    void SetInt(int32_t V) { Kind = Int, IntValue = V; }
    void SetDouble(double V) { Kind = Double, DoubleValue = V; }
    bool IsNumber() const { return Kind != Boxed; }
    double AsDouble() const { return Kind == Int ? IntValue : DoubleValue; }
    // Keeps an integer or a double in Value raw.
    void Unbox();
    // Holds V: raw when it is an integer or a double, else as the Variant.
    void Assign(Variant&& V);
    // The value as a Variant, made so in place.
    Variant& Box();

private:
    // Holds V raw when it is an integer or a double; false, with nothing changed, otherwise.
    bool TakeNumber(const Variant& V);
};

// The evaluator's value stack. It starts with 20 slots and grows by 20; one slot is always free.
// Slots are reused from run to run, so that a warm stack allocates nothing for numbers.
class TKLValueStack : public TObject {
public:
    TKLValueStack();
    void Push(const Variant& Value);
    void Push(Variant&& Value);
    void Push(const TKLStackValue& Value);
    // A new top slot holding an unassigned Variant, for a value written in place.
    TKLStackValue& PushSlot();
    // False, with Value unassigned, when the stack is empty.
    bool Pop(Variant& Value);
    // The slot Depth places below the top (0 is the top); Depth must be below Count.
    TKLStackValue& Peek(int Depth) { return FData[FCount - 1 - Depth]; }
    // Takes N values off the top, leaving them in their slots for reuse.
    void Drop(int N) { FCount -= N; }
    void Clear() { FCount = 0; }
    int Count() const { return FCount; }

private:
    std::vector<TKLStackValue> FData;
    int FCount = 0;

    // A new top slot as it was left.
    TKLStackValue& Grow();
};

// The arguments of a callback function, the first at index 0.
using TKLFunctionArguments = std::vector<Variant>;

// True with V when the identifier is known; otherwise false, optionally with a generator error code
// (TKLReportGeneratorError) in Error that says why.
using TKLGetIdentifierValueEvent =
    std::function<bool(const UnicodeString& S, TObject* Session, Variant& V, int& Error)>;
// True with Res when the function could be calculated; otherwise false with an optional error code.
using TKLCalculateFunctionEvent =
    std::function<bool(const UnicodeString& FunName, const TKLFunctionArguments& Args, Variant& Res,
                       TObject* Session, int& Error)>;

// Texts longer than this (in UTF-16 code units) are not built: "repeat" fails with
// klreeArgumentOutOfRange and a concatenation with klreeNumOverflow, instead of exhausting memory.
constexpr size_t KLMaxExpressionTextLength = size_t(1) << 24;

// A program made ready to run many times: every identifier and callback function has its name read
// once, separators are gone, and each step keeps the index of the item it came from (for errors).
// It copies what it needs, so the item list may go after it is built.
class TKLPreparedProgram {
public:
    explicit TKLPreparedProgram(const TKLExpressionItemList& Items);

private:
    friend class TKLExpressionEvaluator;
    enum TStepKind : uint8_t {
        skValue,      // push Value
        skVariable,   // push the callback's value of Name
        skFunction,   // call the callback function Name on the top Operands values
        skOperation,  // an operator or built-in function of Type
        skFail        // a faulty item: fail with Fault, reporting Name
    };
    struct TStep {
        TStepKind Kind;
        TKLParserItemType Type;
        int Operands;
        int ItemIndex;
        TKLReportEvaluatorErrorCode Fault;
        TKLStackValue Value;  // a literal, numbers unboxed
        UnicodeString Name;
    };
    std::vector<TStep> FSteps;
};

class TKLExpressionEvaluator : public TObject {
public:
    // ReportSession is passed unchanged to the callbacks. TruthRule decides truth values; nil means
    // the default rule (texts "true" and "false"). Neither is owned.
    TKLExpressionEvaluator(TObject* AReportSession, const IKLReportTruthRule* AReportGenerator);

    // Runs the program. On klreeOK Value holds the result; otherwise ErrorIndex is the 0-based index of
    // the item that failed (0 when the program leaves other than one value).
    TKLReportEvaluatorErrorCode Execute(const TKLExpressionItemList& Expression, Variant& Value,
                                        int& ErrorIndex);
    // The same for a prepared program; the way to run one program many times.
    TKLReportEvaluatorErrorCode Execute(const TKLPreparedProgram& Program, Variant& Value, int& ErrorIndex);

    TKLGetIdentifierValueEvent OnGetIdentifierValue;
    TKLCalculateFunctionEvent OnCalculateFunction;

    // The error code and the name of the last callback call; meaningful after
    // klreeUnknownVariableOrFunctionError, never reset.
    int IdentifierErrorCode() const { return FIdentifierErrorCode; }
    const UnicodeString& LastIdentifier() const { return FLastIdentifier; }

    const IKLReportTruthRule& TruthRule() const { return *FReportGenerator; }

private:
    const IKLReportTruthRule* FReportGenerator;
    TObject* FReportSession;
    TKLValueStack FStack;
    TKLFunctionArguments FArgs;  // reused for every callback function call
    int FIdentifierErrorCode = 0;
    UnicodeString FLastIdentifier;

    TKLReportEvaluatorErrorCode ExecuteVariable(const UnicodeString& Name);
    TKLReportEvaluatorErrorCode ExecuteFunction(const UnicodeString& Name, int Count);
    TKLReportEvaluatorErrorCode ExecuteOperation(TKLParserItemType Item);
};
