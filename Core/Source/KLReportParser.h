// KLReportParser.h — the expression parser: turns an expression text into a postfix program.
//
// Operator precedence with an explicit operation stack (shunting-yard). The scanner supplies the
// tokens; a callback supplies the functions the parser does not know itself. The program is a flat
// list of items that the evaluator runs on a value stack; it is built once per distinct text.
#pragma once
#include <array>
#include <functional>
#include <string_view>
#include <vector>

#include "rtl/KLObject.h"
#include "rtl/Variant.h"
#include "KLReportLexer.h"

// The kinds of program items. The order is fixed.
enum TKLParserItemType {
    // operators 0-16
    klpitAddition,
    klpitSubtraction,
    klpitMultiplication,
    klpitDivision,
    klpitMinus,  // unary
    klpitPlus,   // unary
    klpitAnd,
    klpitOr,
    klpitNot,
    klpitEqual,
    klpitEqualStrict,
    klpitNotEqual,
    klpitNotEqualStrict,
    klpitGreater,
    klpitLess,
    klpitGreaterOrEqual,
    klpitLessOrEqual,
    // built-in functions 17-73
    klpitSin,
    klpitCos,
    klpitTan,
    klpitCotan,
    klpitRadians,
    klpitDegrees,
    klpitPi,
    klpitMin,
    klpitMax,
    klpitRound,
    klpitMod,
    klpitDiv,
    klpitFloor,
    klpitCeil,
    klpitTrunc,
    klpitAbs,
    klpitSign,
    klpitLog,
    klpitLog10,
    klpitLn,
    klpitExp,
    klpitPower,
    klpitSqrt,
    klpitUpper,
    klpitLower,
    klpitUpperFirst,
    klpitToNumber,
    klpitToText,
    klpitTrim,
    klpitLTrim,
    klpitRTrim,
    klpitSubstring,
    klpitLeft,
    klpitRight,
    klpitRepeat,
    klpitLen,
    klpitNow,
    klpitCurDate,
    klpitCurTime,
    klpitMakeDate,
    klpitMakeTime,
    klpitDateFromParts,
    klpitGetDay,
    klpitGetMonth,
    klpitGetYear,
    klpitGetHour,
    klpitGetMinute,
    klpitGetSecond,
    klpitGetDayOfWeek,
    klpitGetWeekOfMonth,
    klpitMonthName,
    klpitMonthShortName,
    klpitDayOfWeekName,
    klpitDayOfWeekShortName,
    klpitIf,
    klpitTrue,
    klpitFalse,
    klpitFunction,        // 74: a function supplied by the callback
    klpitArgSep,          // 75: argument separator
    klpitOpeningBracket,  // 76
    klpitVariable,        // 77: an identifier resolved at evaluation
    klpitValue            // 78: a literal
};

// The subrange klpitAddition..klpitOpeningBracket.
using TKLParserOperationType = TKLParserItemType;
constexpr int KLParserOperationCount = klpitOpeningBracket + 1;

// Item kinds 17-74 are function items.
constexpr bool KLIsFunctionItem(TKLParserItemType Item) {
    return Item >= klpitSin && Item <= klpitFunction;
}

struct TKLOperationInfo {
    int Priority;
    int Operands;  // for function items the argument count; 0 for klpitFunction
    bool RightAssoc;
};

// Priority, operand count and associativity of every operation kind.
extern const std::array<TKLOperationInfo, KLParserOperationCount> OpInfo;

struct TTextFunc {
    std::u16string_view Name;  // lower case
    TKLParserItemType Func;
};

// The built-in function names, sorted by UTF-16 code unit, one per built-in.
extern const std::array<TTextFunc, 57> KLBuiltInFunctions;

// Finds a built-in by its lower-case name; false when there is none.
bool FindBuiltInFunction(std::u16string_view LowerName, TKLParserItemType& Func);

// Three parallel arrays of items. They start with room for 20 and grow by 20; Clear keeps the room.
class TKLParserList : public TObject {
public:
    TKLParserList();
    int Count() const { return FCount; }
    void Clear() { FCount = 0; }
    TKLParserItemType GetItemTypes(int Index) const { return FItemTypes[Index]; }
    const Variant& GetItemValues(int Index) const { return FItemValues[Index]; }
    int GetItemPositions(int Index) const { return FItemPositions[Index]; }

protected:
    void Add(TKLParserItemType Type, Variant Value, int Position);
    // Removes the last item.
    void Drop() { --FCount; }

private:
    std::vector<TKLParserItemType> FItemTypes;
    std::vector<Variant> FItemValues;
    std::vector<int> FItemPositions;
    int FCount = 0;
};

// The parser's working stack of operators, function items and opening brackets. Each pop answers
// true when it took the top item off, giving its kind, position and name.
class TKLOperationStack : public TKLParserList {
public:
    void Push(TKLParserOperationType AOperation, int APosition, const UnicodeString& AName);
    bool Pop(TKLParserOperationType& AOperation, int& APosition, UnicodeString& AName);
    bool PopIfNotOpenBracket(TKLParserOperationType& AOperation, int& APosition, UnicodeString& AName);
    bool PopFunction(TKLParserOperationType& AOperation, int& APosition, UnicodeString& AName);
    // Takes the top item when its priority is above APriority, or equal to it when ADoIfEqual.
    bool PopIfHigherOrEqual(int APriority, bool ADoIfEqual, TKLParserOperationType& AOperation,
                            int& APosition, UnicodeString& AName);

private:
    bool PopTop(TKLParserOperationType& AOperation, int& APosition, UnicodeString& AName);
};

// The postfix program. Operators, built-ins and separators carry an empty name; a variable carries
// the identifier as scanned (quoted names keep their quotes); a callback function carries its
// argument count as one digit followed by its name as written ("3spellnumber").
class TKLExpressionItemList : public TKLParserList {
public:
    void AddOperation(TKLParserOperationType AOperation, int APosition, const UnicodeString& AName);
    void AddValue(const Variant& AValue, int APosition);
    void AddVariable(const UnicodeString& AName, int APosition);
};

// Answers true when Name is a function the callback knows, with its fixed argument count.
using TKLIsFunctionNameEvent = std::function<bool(const UnicodeString& Name, int& ArgCount)>;

// At most this many function calls may be open inside each other.
constexpr int KLMaxNestedFunctionCalls = 10;

// Parses S into Items (given empty; OpStack is the working stack, given empty). On klpecOK Items holds
// the program; on failure Pos is the 1-based position of the error and Items a partial program that
// must not be run. Built-in names win over callback functions, which win over variables. A callback
// function must take 0 to 9 arguments; another count is rejected as klpecWrongArgumentCount.
TKLParserErrorCode ParseExpression(const UnicodeString& S, int& Pos, TKLOperationStack& OpStack,
                                   TKLExpressionItemList& Items,
                                   const TKLIsFunctionNameEvent& IsFunctionName);
