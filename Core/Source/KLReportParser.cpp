/*
 * Turns an expression text into a postfix program by operator precedence. Operands go straight to
 * the item list, while operators, functions and opening brackets wait on the operation stack until
 * a later token or the end of the text releases them. The parser's handlers check each token
 * against what may stand at that place, and OpInfo supplies priorities and argument counts. Thus
 * "1+2*3" comes out as 1, 2, 3, multiplication, addition. The first error stops the parse and
 * leaves both lists as they stood, so the program is complete only after klpecOK.
 */
#include "KLReportParser.h"

#include <algorithm>

#include "rtl/KLStrings.h"

namespace {

// Functions not named here count as taking one argument, so a new built-in with another count
// needs its own case; the parser checks calls against this number.
constexpr int BuiltInArgCount(TKLParserItemType Item) {
    switch (Item) {
        case klpitPi:
        case klpitNow:
        case klpitCurDate:
        case klpitCurTime:
        case klpitTrue:
        case klpitFalse:
            return 0;
        case klpitMin:
        case klpitMax:
        case klpitRound:
        case klpitMod:
        case klpitDiv:
        case klpitLog:
        case klpitPower:
        case klpitLeft:
        case klpitRight:
        case klpitRepeat:
        case klpitMakeDate:
            return 2;
        case klpitSubstring:
        case klpitMakeTime:
        case klpitDateFromParts:
        case klpitIf:
            return 3;
        default:
            return 1;
    }
}

// Gives priority, operand count and right associativity. A higher priority binds tighter: or, and,
// comparisons, addition, multiplication, prefix operators, functions. The prefix signs stand above
// multiplication, so "-2*3" negates 2 first.
constexpr TKLOperationInfo MakeOpInfo(TKLParserItemType Item) {
    switch (Item) {
        case klpitOr:
            return {1, 2, false};
        case klpitAnd:
            return {2, 2, false};
        case klpitAddition:
        case klpitSubtraction:
            return {4, 2, false};
        case klpitMultiplication:
        case klpitDivision:
            return {5, 2, false};
        case klpitMinus:
        case klpitPlus:
        case klpitNot:
            return {6, 1, true};
        // The operand count is 0 because it differs from function to function; the parser takes it
        // from the IsFunctionName callback instead.
        case klpitFunction:
            return {7, 0, false};
        // Priority 0 lies below every operator, so popping by priority stops at an opening bracket
        // and never reaches operators outside it.
        case klpitArgSep:
        case klpitOpeningBracket:
            return {0, 0, false};
        default:
            // Relies on the comparison items being consecutive in the enum, from klpitEqual to
            // klpitLessOrEqual.
            if (Item >= klpitEqual && Item <= klpitLessOrEqual) return {3, 2, false};
            return {7, BuiltInArgCount(Item), false};
    }
}

constexpr std::array<TKLOperationInfo, KLParserOperationCount> BuildOpInfo() {
    std::array<TKLOperationInfo, KLParserOperationCount> Table{};
    for (int I = 0; I < KLParserOperationCount; ++I) Table[I] = MakeOpInfo(static_cast<TKLParserItemType>(I));
    return Table;
}

}  // namespace

constexpr std::array<TKLOperationInfo, KLParserOperationCount> OpInfo = BuildOpInfo();

// Names are in lower case, because the lookup compares them with the lowered identifier exactly.
constexpr std::array<TTextFunc, 57> KLBuiltInFunctions{{
    {u"abs", klpitAbs},
    {u"ceiling", klpitCeil},
    {u"cos", klpitCos},
    {u"cotan", klpitCotan},
    {u"curdate", klpitCurDate},
    {u"curtime", klpitCurTime},
    {u"datefromparts", klpitDateFromParts},
    {u"dayofweekname", klpitDayOfWeekName},
    {u"dayofweekshortname", klpitDayOfWeekShortName},
    {u"degrees", klpitDegrees},
    {u"div", klpitDiv},
    {u"exp", klpitExp},
    {u"false", klpitFalse},
    {u"floor", klpitFloor},
    {u"getday", klpitGetDay},
    {u"getdayofweek", klpitGetDayOfWeek},
    {u"gethour", klpitGetHour},
    {u"getminutes", klpitGetMinute},
    {u"getmonth", klpitGetMonth},
    {u"getseconds", klpitGetSecond},
    {u"getweekofmonth", klpitGetWeekOfMonth},
    {u"getyear", klpitGetYear},
    {u"if", klpitIf},
    {u"left", klpitLeft},
    {u"len", klpitLen},
    {u"ln", klpitLn},
    {u"log", klpitLog},
    {u"log10", klpitLog10},
    {u"lower", klpitLower},
    {u"ltrim", klpitLTrim},
    {u"makedate", klpitMakeDate},
    {u"maketime", klpitMakeTime},
    {u"maxval", klpitMax},
    {u"minval", klpitMin},
    {u"mod", klpitMod},
    {u"monthname", klpitMonthName},
    {u"monthshortname", klpitMonthShortName},
    {u"now", klpitNow},
    {u"pi", klpitPi},
    {u"power", klpitPower},
    {u"radians", klpitRadians},
    {u"repeat", klpitRepeat},
    {u"right", klpitRight},
    {u"round", klpitRound},
    {u"rtrim", klpitRTrim},
    {u"sign", klpitSign},
    {u"sin", klpitSin},
    {u"sqrt", klpitSqrt},
    {u"substring", klpitSubstring},
    {u"tan", klpitTan},
    {u"tonumber", klpitToNumber},
    {u"totext", klpitToText},
    {u"trim", klpitTrim},
    {u"true", klpitTrue},
    {u"trunc", klpitTrunc},
    {u"upper", klpitUpper},
    {u"upperfirst", klpitUpperFirst},
}};

// The lookup is a binary search: the table must stay sorted.
static_assert(std::is_sorted(KLBuiltInFunctions.begin(), KLBuiltInFunctions.end(),
                             [](const TTextFunc& A, const TTextFunc& B) { return A.Name < B.Name; }));

// The search yields the first entry not less than the name, so equality must still be tested: "lo"
// lands on "log" and is refused. Func is left untouched when nothing matches.
bool FindBuiltInFunction(std::u16string_view LowerName, TKLParserItemType& Func) {
    auto It =
        std::lower_bound(KLBuiltInFunctions.begin(), KLBuiltInFunctions.end(), LowerName,
                         [](const TTextFunc& Entry, std::u16string_view Name) { return Entry.Name < Name; });
    if (It == KLBuiltInFunctions.end() || It->Name != LowerName) return false;
    Func = It->Func;
    return true;
}

// ---- lists --------------------------------------------------------------------------------------

namespace {
constexpr int ListGrowth = 20;
}

TKLParserList::TKLParserList()
    : FItemTypes(ListGrowth, klpitValue), FItemValues(ListGrowth), FItemPositions(ListGrowth, 0) {}

// The three arrays run in parallel and are longer than the list; FCount, not their size, says how
// many entries are in use. Hence the store by index, and the growth by 20 slots only when FCount
// reaches the size.
void TKLParserList::Add(TKLParserItemType Type, Variant Value, int Position) {
    if (FCount == static_cast<int>(FItemTypes.size())) {
        const size_t Room = FItemTypes.size() + ListGrowth;
        FItemTypes.resize(Room, klpitValue);
        FItemValues.resize(Room);
        FItemPositions.resize(Room, 0);
    }
    FItemTypes[FCount] = Type;
    FItemValues[FCount] = std::move(Value);
    FItemPositions[FCount] = Position;
    ++FCount;
}

void TKLOperationStack::Push(TKLParserOperationType AOperation, int APosition, const UnicodeString& AName) {
    Add(AOperation, Variant(AName), APosition);
}

// Precondition: the stack is not empty; the callers test Count() first. The entry is read out
// before Drop removes it. The constant true lets the callers end their conditions with this call.
bool TKLOperationStack::PopTop(TKLParserOperationType& AOperation, int& APosition, UnicodeString& AName) {
    const int Top = Count() - 1;
    AOperation = GetItemTypes(Top);
    APosition = GetItemPositions(Top);
    const Variant& Value = GetItemValues(Top);
    AName = VarIsStr(Value) ? Value.AsStringRaw() : UnicodeString();
    Drop();
    return true;
}

bool TKLOperationStack::Pop(TKLParserOperationType& AOperation, int& APosition, UnicodeString& AName) {
    return Count() > 0 && PopTop(AOperation, APosition, AName);
}

bool TKLOperationStack::PopIfNotOpenBracket(TKLParserOperationType& AOperation, int& APosition,
                                            UnicodeString& AName) {
    return Count() > 0 && GetItemTypes(Count() - 1) != klpitOpeningBracket &&
           PopTop(AOperation, APosition, AName);
}

bool TKLOperationStack::PopFunction(TKLParserOperationType& AOperation, int& APosition,
                                    UnicodeString& AName) {
    return Count() > 0 && KLIsFunctionItem(GetItemTypes(Count() - 1)) && PopTop(AOperation, APosition, AName);
}

// Used when a binary operator arrives, to release what binds at least as tightly. In "1-2-3" the
// second minus meets an equal priority and, with ADoIfEqual, pops the first, giving (1-2)-3. In
// "1+2*3" the addition has priority 4 against 5 and stays.
bool TKLOperationStack::PopIfHigherOrEqual(int APriority, bool ADoIfEqual, TKLParserOperationType& AOperation,
                                           int& APosition, UnicodeString& AName) {
    if (Count() == 0) return false;
    const int Priority = OpInfo[GetItemTypes(Count() - 1)].Priority;
    if (Priority > APriority || (ADoIfEqual && Priority == APriority))
        return PopTop(AOperation, APosition, AName);
    return false;
}

void TKLExpressionItemList::AddOperation(TKLParserOperationType AOperation, int APosition,
                                         const UnicodeString& AName) {
    Add(AOperation, Variant(AName), APosition);
}

void TKLExpressionItemList::AddValue(const Variant& AValue, int APosition) {
    Add(klpitValue, AValue, APosition);
}

void TKLExpressionItemList::AddVariable(const UnicodeString& AName, int APosition) {
    Add(klpitVariable, Variant(AName), APosition);
}

// ---- parser -------------------------------------------------------------------------------------

namespace {

// The lexer has one minus and one plus; they are mapped to the binary items here, and
// TParser::Operation replaces them with the prefix items where no operand precedes.
TKLParserItemType OperationItem(TKLLexerOperationType Operation) {
    switch (Operation) {
        case kllotAddition:
            return klpitAddition;
        case kllotMinus:
            return klpitSubtraction;
        case kllotMultiplication:
            return klpitMultiplication;
        case kllotDivision:
            return klpitDivision;
        case kllotAnd:
            return klpitAnd;
        case kllotOr:
            return klpitOr;
        case kllotNot:
            return klpitNot;
        case kllotEqual:
            return klpitEqual;
        case kllotEqualStrict:
            return klpitEqualStrict;
        case kllotNotEqual:
            return klpitNotEqual;
        case kllotNotEqualStrict:
            return klpitNotEqualStrict;
        case kllotGreater:
            return klpitGreater;
        case kllotLess:
            return klpitLess;
        case kllotGreaterOrEqual:
            return klpitGreaterOrEqual;
        case kllotLessOrEqual:
            return klpitLessOrEqual;
    }
    return klpitAddition;
}

// One open function call: the arguments it still expects and whether the current one has begun.
struct TCallLevel {
    // Counts down by one at each comma and must stand at 1 at the closing bracket: "maxval(1,2)"
    // goes from 2 to 1 and passes, "maxval(1)" is still at 2 and fails.
    int ArgsExpected = 0;
    bool HasArgument = false;
};

// The state of one parse; each handler returns klpecOK or the error of the current token.
class TParser {
public:
    TParser(TKLOperationStack& AOpStack, TKLExpressionItemList& AItems,
            const TKLIsFunctionNameEvent& AIsFunctionName)
        : OpStack(AOpStack), Items(AItems), IsFunctionName(AIsFunctionName) {}

    TKLParserErrorCode Run(const UnicodeString& S, int& Pos);

private:
    TKLOperationStack& OpStack;
    TKLExpressionItemList& Items;
    const TKLIsFunctionNameEvent& IsFunctionName;

    // Decides how the next token is read: after an operand an operator is binary and another
    // operand is an error; otherwise an operator is a prefix and an operand is due.
    bool LastWasOperand = false;
    // Set from a function name until its opening bracket; no other token is accepted meanwhile.
    bool ExpectBracket = false;
    // Set inside the brackets of a function without arguments, where only the closing bracket may
    // follow.
    bool NoArguments = false;
    int TokenStart = 1;
    std::array<TCallLevel, KLMaxNestedFunctionCalls> Levels{};
    int Depth = 0;

    // Notes that the innermost open call has received something for its current argument; outside
    // calls there is nothing to note.
    void MarkArgument() {
        if (Depth > 0) Levels[Depth - 1].HasArgument = true;
    }
    // Moves items from the stack to the program down to the nearest opening bracket.
    void PopToBracket() {
        TKLParserOperationType Op;
        int OpPos;
        UnicodeString Name;
        while (OpStack.PopIfNotOpenBracket(Op, OpPos, Name)) Items.AddOperation(Op, OpPos, Name);
    }
    TKLParserErrorCode Identifier(const UnicodeString& Name);
    TKLParserErrorCode OpenFunction(TKLParserItemType Item, int ArgCount, const UnicodeString& Name);
    TKLParserErrorCode Operation(TKLLexerOperationType Operation);
    TKLParserErrorCode OpenBracket();
    TKLParserErrorCode CloseBracket();
    TKLParserErrorCode Delimiter();
    TKLParserErrorCode Finish(int& Pos);
};

// MarkArgument must run before the new level is added, since the call is itself an argument of the
// enclosing one: in "maxval(abs(1),2)" the name "abs" fills the first argument of "maxval". The
// depth test guards the fixed-size Levels array.
TKLParserErrorCode TParser::OpenFunction(TKLParserItemType Item, int ArgCount, const UnicodeString& Name) {
    MarkArgument();
    OpStack.Push(Item, TokenStart, Name);
    if (Depth >= KLMaxNestedFunctionCalls) return klpecTooManyNestedFunctionCalls;
    Levels[Depth++] = TCallLevel{ArgCount, false};
    ExpectBracket = true;
    return klpecOK;
}

// Built-in names are tried first, in any letter case, so neither the callback nor a variable can
// take over a name such as "Left". What neither source knows as a function becomes a variable.
TKLParserErrorCode TParser::Identifier(const UnicodeString& Name) {
    if (LastWasOperand) return klpecBinaryOperationExpected;
    TKLParserErrorCode Code = klpecOK;
    TKLParserItemType Func;
    int ArgCount = 0;
    if (FindBuiltInFunction(KLLowerCaseW(Name), Func)) {
        Code = OpenFunction(Func, OpInfo[Func].Operands, UnicodeString());
    } else if (IsFunctionName && IsFunctionName(Name, ArgCount)) {
        // The count travels as one digit in front of the name.
        if (ArgCount < 0 || ArgCount > 9) return klpecWrongArgumentCount;
        // A function Foo with 2 arguments is stored as "2Foo"; the range test above keeps the
        // prefix to a single digit.
        Code = OpenFunction(klpitFunction, ArgCount, UnicodeString(1, char16_t(u'0' + ArgCount)) + Name);
    } else {
        MarkArgument();
        Items.AddVariable(Name, TokenStart);
    }
    // Set for a function name too, although its call is not complete; OpenBracket therefore lets a
    // bracket follow when ExpectBracket is set.
    LastWasOperand = true;
    return Code;
}

TKLParserErrorCode TParser::Operation(TKLLexerOperationType Operation) {
    const TKLParserItemType Item = OperationItem(Operation);
    if (!LastWasOperand) {
        // A prefix position: only the signs and "!" may stand here.
        if (Item == klpitSubtraction)
            OpStack.Push(klpitMinus, TokenStart, UnicodeString());
        else if (Item == klpitAddition)
            OpStack.Push(klpitPlus, TokenStart, UnicodeString());
        else if (Item == klpitNot)
            OpStack.Push(klpitNot, TokenStart, UnicodeString());
        else
            return klpecOperandExpected;
        // LastWasOperand stays false, so prefixes can be chained. Nothing is popped for a prefix:
        // in "2*-3" the multiplication has to wait until the negated 3 is in the program.
        return klpecOK;
    }
    // "!" has no binary meaning; between two operands it is a syntax error.
    if (Item == klpitNot) return klpecBinaryOperationExpected;
    TKLParserOperationType Op;
    int OpPos;
    UnicodeString Name;
    // Releases earlier operators of higher or, for left-associative ones, equal priority, so that
    // they are computed before this one.
    while (OpStack.PopIfHigherOrEqual(OpInfo[Item].Priority, !OpInfo[Item].RightAssoc, Op, OpPos, Name))
        Items.AddOperation(Op, OpPos, Name);
    OpStack.Push(Item, TokenStart, UnicodeString());
    LastWasOperand = false;
    return klpecOK;
}

TKLParserErrorCode TParser::OpenBracket() {
    if (LastWasOperand && !ExpectBracket) return klpecBinaryOperationExpected;
    OpStack.Push(klpitOpeningBracket, TokenStart, UnicodeString());
    LastWasOperand = false;
    // ExpectBracket implies an open level, because OpenFunction adds the level before setting it;
    // the index is therefore valid.
    if (ExpectBracket && Levels[Depth - 1].ArgsExpected == 0) NoArguments = true;
    ExpectBracket = false;
    return klpecOK;
}

// Finishes the bracketed part, removes its opening bracket and, if a function lies directly
// beneath, completes that call. A plain group such as the inner one in "maxval((1),2)" has another
// bracket beneath it, so the level of "maxval" stays open.
TKLParserErrorCode TParser::CloseBracket() {
    if (!LastWasOperand && !NoArguments) return klpecOperandExpected;
    PopToBracket();
    TKLParserOperationType Op;
    int OpPos;
    UnicodeString Name;
    // After PopToBracket the stack is either empty or has an opening bracket on top, so a failed
    // Pop means that no bracket was open.
    if (!OpStack.Pop(Op, OpPos, Name)) return klpecUnmatchedCloseBracket;
    if (Depth > 0 && OpStack.PopFunction(Op, OpPos, Name)) {
        const TCallLevel& Level = Levels[Depth - 1];
        if (!NoArguments) {
            if (!Level.HasArgument) return klpecArgumentExpected;
            if (Level.ArgsExpected != 1) return klpecWrongArgumentCount;
        }
        Items.AddOperation(Op, OpPos, Name);
        --Depth;
    }
    LastWasOperand = true;
    NoArguments = false;
    return klpecOK;
}

// Completes the current argument and begins the next. The separator goes into the program as an
// item of its own: "maxval(1+2,3)" gives 1, 2, addition, separator, 3, maxval.
TKLParserErrorCode TParser::Delimiter() {
    if (!LastWasOperand) return klpecOperandExpected;
    PopToBracket();
    if (Depth > 0 && !Levels[Depth - 1].HasArgument) return klpecArgumentExpected;
    if (Depth > 0) Levels[Depth - 1].HasArgument = false;
    Items.AddOperation(klpitArgSep, TokenStart, UnicodeString());
    // A comma is valid only directly inside a function's own brackets.
    const int Count = OpStack.Count();
    // With the operators popped, the call's opening bracket is on top and its function one below,
    // hence Count - 2. In "maxval((1,2),3)" that place holds another bracket, so the inner comma
    // is refused.
    if (Depth == 0 || Count < 2 || !KLIsFunctionItem(OpStack.GetItemTypes(Count - 2)))
        return klpecUnexpectedArgDelimiter;
    // Reaching 0 means that the comma announces one argument too many, as in "abs(1,2)".
    if (--Levels[Depth - 1].ArgsExpected <= 0) return klpecWrongArgumentCount;
    LastWasOperand = false;
    return klpecOK;
}

// Empties the stack into the program, latest operator first. An opening bracket still there was
// never closed; Pos then points to that bracket and not to the end of the text.
TKLParserErrorCode TParser::Finish(int& Pos) {
    if (ExpectBracket) return klpecFunRequiresBracket;
    if (!LastWasOperand) return klpecOperandExpected;
    TKLParserOperationType Op;
    int OpPos;
    UnicodeString Name;
    while (OpStack.Pop(Op, OpPos, Name)) {
        if (Op == klpitOpeningBracket) {
            Pos = OpPos;
            return klpecUnmatchedOpenBracket;
        }
        Items.AddOperation(Op, OpPos, Name);
    }
    return klpecOK;
}

// Pos counts characters from 1, hence S[Pos - 1]. On an error in a token it is set to where that
// token starts, so the caller can show the place.
TKLParserErrorCode TParser::Run(const UnicodeString& S, int& Pos) {
    const int Len = static_cast<int>(S.size());
    bool FirstToken = true;
    TKLToken Token;
    Pos = 1;
    while (Pos <= Len) {
        while (Pos <= Len && S[Pos - 1] == u' ') ++Pos;
        TokenStart = Pos;
        int Next = Pos;
        TKLParserErrorCode Code = GetNextToken(S, Next, Token);
        if (Code != klpecOK) {
            Pos = TokenStart;
            return Code;
        }
        Pos = Next;
        // Running out of tokens is an error only if none came before; otherwise the expression has
        // ended and Finish judges whether it is complete.
        if (Token.TokenType == klttNothing) {
            if (FirstToken) {
                Pos = TokenStart;
                return klpecEmptyExpression;
            }
            break;
        }
        FirstToken = false;
        // These two rules are tested ahead of the handlers, which need not repeat them: "abs 1"
        // fails for want of a bracket, "pi(1)" for its argument count.
        if (ExpectBracket && Token.TokenType != klttOpenBracket)
            Code = klpecFunRequiresBracket;
        else if (NoArguments && Token.TokenType != klttCloseBracket)
            Code = klpecWrongArgumentCount;
        else {
            switch (Token.TokenType) {
                case klttIdentifier:
                    Code = Identifier(Token.Value.AsStringRaw());
                    break;
                case klttNumber:
                case klttString:
                    if (LastWasOperand) {
                        Code = klpecBinaryOperationExpected;
                    } else {
                        MarkArgument();
                        Items.AddValue(Token.Value, TokenStart);
                        LastWasOperand = true;
                    }
                    break;
                case klttOperation:
                    Code = Operation(Token.Operation);
                    break;
                case klttOpenBracket:
                    Code = OpenBracket();
                    break;
                case klttCloseBracket:
                    Code = CloseBracket();
                    break;
                case klttParamDelimiter:
                    Code = Delimiter();
                    break;
                case klttNothing:
                    break;
            }
        }
        if (Code != klpecOK) {
            Pos = TokenStart;
            return Code;
        }
    }
    // Reached with FirstToken still set when S is empty and the loop never ran.
    if (FirstToken) return klpecEmptyExpression;
    return Finish(Pos);
}

}  // namespace

// The lists belong to the caller and are not cleared here. OpStack should come in empty, since
// Finish moves whatever is left on it into Items.
TKLParserErrorCode ParseExpression(const UnicodeString& S, int& Pos, TKLOperationStack& OpStack,
                                   TKLExpressionItemList& Items,
                                   const TKLIsFunctionNameEvent& IsFunctionName) {
    TParser Parser(OpStack, Items, IsFunctionName);
    return Parser.Run(S, Pos);
}
