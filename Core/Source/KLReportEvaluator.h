// KLReportEvaluator.h — the expression evaluator: runs a postfix program on a stack of values.
//
// Operators and the built-in functions are computed here; identifiers and functions the engine does
// not know are resolved through two callbacks. Truth values come from the truth rule the evaluator
// was given. Evaluation never throws for bad data: every failure is a code with the index of the
// program item that failed. An exception raised inside a callback passes to the caller.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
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
    void Push(const TKLStackValue& Value) {
        if (!Value.IsNumber()) return Push(Value.Value);
        TKLStackValue& Slot = Grow();
        Slot.Kind = Value.Kind;
        Slot.IntValue = Value.IntValue;
        Slot.DoubleValue = Value.DoubleValue;
    }
    // A new top slot holding an unassigned Variant, for a value written in place.
    TKLStackValue& PushSlot();
    // A new top slot as it was left, for a value its writer sets whole.
    TKLStackValue& PushStale() { return Grow(); }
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
    int FSize = 0;  // FData's size

    // A new top slot as it was left.
    TKLStackValue& Grow() {
        if (++FCount == FSize) Extend();
        return FData[FCount - 1];
    }
    void Extend();
};

// The arguments of a callback function, the first at index 0.
using TKLFunctionArguments = std::vector<Variant>;

// True with V when the identifier is known; otherwise false, optionally with a generator error code
// (TKLReportGeneratorError) in Error that says why.
using TKLGetIdentifierValueEvent =
    std::function<bool(const UnicodeString& S, TObject* Session, Variant& V, int& Error)>;
// An identifier resolved once for many evaluations: it reads the identifier's current value without
// looking the name up again. Made by TKLBindIdentifierEvent, owned by the program that uses it.
class IKLIdentifierBinding {
public:
    virtual ~IKLIdentifierBinding() = default;
    // As TKLGetIdentifierValueEvent: true with the value set in V (by SetInt, SetDouble or Assign;
    // V holds a stale value before), or false with an optional error code in Error.
    virtual bool GetValue(TKLStackValue& V, int& Error) = 0;
};
// The binding of identifier S (as the identifier callback receives it) in the state Session is in
// now; nil leaves S to be read by name at every evaluation (the way for unknown names and for values
// whose lookup a binding could not follow).
using TKLBindIdentifierEvent =
    std::function<std::unique_ptr<IKLIdentifierBinding>(const UnicodeString& S, TObject* Session)>;
// A key of whatever decides what identifiers stand for (which data level a name finds, say). A
// program's bindings were made under one key; when the key differs, they are made again before use.
using TKLBindingKeyEvent = std::function<uint64_t(TObject* Session)>;

// True with Res when the function could be calculated; otherwise false with an optional error code.
using TKLCalculateFunctionEvent =
    std::function<bool(const UnicodeString& FunName, const TKLFunctionArguments& Args, Variant& Res,
                       TObject* Session, int& Error)>;

// Texts longer than this (in UTF-16 code units) are not built: "repeat" fails with
// klreeArgumentOutOfRange and a concatenation with klreeNumOverflow, instead of exhausting memory.
constexpr size_t KLMaxExpressionTextLength = size_t(1) << 24;

// A program made ready to run many times: every identifier and callback function has its name read
// once, separators are gone, and each step keeps the index of the item it came from (for errors).
// It copies what it needs, so the item list may go after it is built. When the evaluator binds
// identifiers, the program keeps their bindings and the key they were made under.
class TKLPreparedProgram {
public:
    explicit TKLPreparedProgram(const TKLExpressionItemList& Items);
    // Drops every binding; the next run binds anew.
    void ForgetBindings();

private:
    friend class TKLExpressionEvaluator;
    enum TStepKind : uint8_t {
        skValue,       // push Value
        skVariable,    // push the callback's value of Name
        skFunction,    // call the callback function Name on the top Operands values
        skArithmetic,  // + - * / of Type
        skMath,        // a function of one number computed as a double, of Type
        skOperation,   // any other operator or built-in function of Type
        skFail         // a faulty item: fail with Fault, reporting Name
    };
    struct TStep {
        TStepKind Kind;
        TKLParserItemType Type;
        int Operands;
        int ItemIndex;
        TKLReportEvaluatorErrorCode Fault;
        TKLStackValue Value;  // a literal, numbers unboxed
        UnicodeString Name;
        // skVariable: the binding made under FBindingKey; nil, once tried, means by name.
        std::unique_ptr<IKLIdentifierBinding> Binding;
        bool BindTried = false;
        // skValue and skVariable: when ThenIndex >= 0, the arithmetic operator Then that the next
        // item (at ThenIndex) applies at once to the value pushed, merged into this step.
        TKLParserItemType Then = klpitAddition;
        int ThenIndex = -1;
    };
    std::vector<TStep> FSteps;
    uint64_t FBindingKey = 0;
    bool FBindingKeySet = false;

    // Forgets every binding unless they were made under Key; they are made again as steps run.
    void UseBindingKey(uint64_t Key) {
        if (!FBindingKeySet || Key != FBindingKey) ChangeBindingKey(Key);
    }
    void ChangeBindingKey(uint64_t Key);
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
    // The same for a prepared program; the way to run one program many times. With OnBindIdentifier
    // set, its identifiers are bound on first use and kept in Program.
    TKLReportEvaluatorErrorCode Execute(TKLPreparedProgram& Program, Variant& Value, int& ErrorIndex);

    TKLGetIdentifierValueEvent OnGetIdentifierValue;
    TKLCalculateFunctionEvent OnCalculateFunction;
    // Optional: identifiers bound once, and the key that says when bindings must be made again (nil:
    // bindings hold for the program's life).
    TKLBindIdentifierEvent OnBindIdentifier;
    TKLBindingKeyEvent OnGetBindingKey;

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

    TKLReportEvaluatorErrorCode Run(TKLPreparedProgram& Program, bool Bind, Variant& Value, int& ErrorIndex);
    // The steps of Program on a cleared stack; on klreeOK the stack holds the one result.
    TKLReportEvaluatorErrorCode RunSteps(TKLPreparedProgram& Program, bool Bind, int& ErrorIndex);
    TKLReportEvaluatorErrorCode ExecuteVariable(const UnicodeString& Name);
    // A variable step through its binding, made first when not yet tried under this key.
    TKLReportEvaluatorErrorCode ExecuteBoundVariable(TKLPreparedProgram::TStep& Step) {
        if (!Step.BindTried) Bind(Step);
        if (!Step.Binding) return ExecuteVariable(Step.Name);
        if (Step.Binding->GetValue(FStack.PushStale(), FIdentifierErrorCode)) return klreeOK;
        return BoundVariableFailed(Step);
    }
    void Bind(TKLPreparedProgram::TStep& Step);
    TKLReportEvaluatorErrorCode BoundVariableFailed(const TKLPreparedProgram::TStep& Step);
    TKLReportEvaluatorErrorCode ExecuteFunction(const UnicodeString& Name, int Count);
    TKLReportEvaluatorErrorCode ExecuteOperation(TKLParserItemType Item);
};
