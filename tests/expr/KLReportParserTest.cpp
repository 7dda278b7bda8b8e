/*
 * Checks that ParseExpression turns infix text into a program in postfix order, where operands
 * stand before the operator or function that uses them. Parse runs it with an empty stack and list
 * and prints the result through ItemText, or prints the error code with its position, so the two
 * case tables compare plain text. IsFunctionName plays the host that knows further functions and
 * their argument counts. The tests after the tables cover the limits on nesting, the built-in name
 * lookup, the precedence of built-ins over callback names, and the operator table.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "KLReportParser.h"

namespace {

std::string ItemText(const TKLExpressionItemList& Items, int I) {
    // Indexed by item type, so the order must match the enumerators from the first operator up to
    // klpitLessOrEqual. The prefix signs have their own entries, neg and pos, which keeps "a - -b"
    // readable as "var:a var:b neg -".
    static const char* const Ops[] = {"+", "-",  "*",  "/",  "neg", "pos", "&",  "|", "!",
                                      "=", "==", "<>", "!=", ">",   "<",   ">=", "<="};
    const TKLParserItemType Type = Items.GetItemTypes(I);
    const Variant& Value = Items.GetItemValues(I);
    // Keeps the index inside the table: item types above klpitLessOrEqual have no entry there and
    // are handled by the switch.
    if (Type <= klpitLessOrEqual) return Ops[Type];
    switch (Type) {
        case klpitArgSep:
            return ",";
        case klpitVariable:
            return "var:" + UnicodeToUTF8(Value.AsStringRaw());
        case klpitValue:
            // Quotes mark text values, so the string "12" prints as '12' and cannot be mistaken
            // for the number 12.
            return VarIsStr(Value) ? "'" + UnicodeToUTF8(Value.AsStringRaw()) + "'"
                                   : UnicodeToUTF8(VarToUStr(Value));
        case klpitFunction:
            return "fn:" + UnicodeToUTF8(Value.AsStringRaw());
        default:
            // What remains should be a built-in function, whose name is found by searching the
            // table backwards from its item type; the first entry with that type wins.
            for (const TTextFunc& F : KLBuiltInFunctions)
                if (F.Func == Type) return UnicodeToUTF8(UnicodeString(F.Name));
            return "?";
    }
}

// Callback functions known to the tests: name -> argument count.
const std::map<UnicodeString, int> CallbackFunctions{
    {u"spellnumber", 3}, {u"f", 1}, {u"g", 0}, {u"wide", 10}};

// ArgCount is written only when the name is found. The lookup is exact, and the names in the map
// are lower case.
bool IsFunctionName(const UnicodeString& Name, int& ArgCount) {
    auto It = CallbackFunctions.find(Name);
    if (It == CallbackFunctions.end()) return false;
    ArgCount = It->second;
    return true;
}

// The program of S, blank-separated, or "err<code>@<pos>".
std::string Parse(const UnicodeString& S) {
    TKLOperationStack OpStack;
    TKLExpressionItemList Items;
    // The start value is no valid position, since reported positions count from 1: an empty text
    // gives err13@1.
    int Pos = 0;
    const TKLParserErrorCode Code = ParseExpression(S, Pos, OpStack, Items, IsFunctionName);
    if (Code != klpecOK) return "err" + std::to_string(Code) + "@" + std::to_string(Pos);
    std::string Result;
    for (int I = 0; I < Items.Count(); ++I) Result += (I ? " " : "") + ItemText(Items, I);
    return Result;
}

struct TParseCase {
    const char16_t* Text;
    const char* Program;
};

class ParserTest : public ::testing::TestWithParam<TParseCase> {};

// Serves both tables below. Argument separators stay in the program as "," items, and a callback
// function carries its argument count in front of its name, so "spellnumber(1, 2, 3)" becomes "1 ,
// 2 , 3 fn:3spellnumber". Prefix signs bind tighter than multiplication: "-a*b" gives "var:a neg
// var:b *".
TEST_P(ParserTest, Program) {
    EXPECT_EQ(Parse(GetParam().Text), GetParam().Program) << UnicodeToUTF8(GetParam().Text);
}

// Programs: priorities, associativity, prefix operators, calls.
INSTANTIATE_TEST_SUITE_P(
    Programs, ParserTest,
    ::testing::Values(TParseCase{u"minval(a, b+1)", "var:a , var:b 1 + minval"},
                      TParseCase{u"a - -b", "var:a var:b neg -"}, TParseCase{u"-a*b", "var:a neg var:b *"},
                      TParseCase{u"!a & b", "var:a ! var:b &"}, TParseCase{u"SIN(0)", "0 sin"},
                      TParseCase{u"1+2*3", "1 2 3 * +"}, TParseCase{u"(1+2)*3", "1 2 + 3 *"},
                      TParseCase{u"1-2-3", "1 2 - 3 -"}, TParseCase{u"8/4/2", "8 4 / 2 /"},
                      TParseCase{u"a | b & c", "var:a var:b var:c & |"},
                      TParseCase{u"a = 1 | b < 2 & c", "var:a 1 = var:b 2 < var:c & |"},
                      TParseCase{u"1 + 2 > 2 * 1", "1 2 + 2 1 * >"}, TParseCase{u"--1", "1 neg neg"},
                      TParseCase{u"+\"12\"", "'12' pos"}, TParseCase{u"pi()", "pi"},
                      TParseCase{u"if(a, \"x\", 2)", "var:a , 'x' , 2 if"},
                      TParseCase{u"spellnumber(1, 2, 3)", "1 , 2 , 3 fn:3spellnumber"},
                      TParseCase{u"g() + f(x)", "fn:0g var:x fn:1f +"},
                      TParseCase{u"'sin' + [my var]", "var:'sin' var:'my var' +"},
                      TParseCase{u"minval(pi(), (2))", "pi , 2 minval"}));

// Errors and their positions.
INSTANTIATE_TEST_SUITE_P(
    Errors, ParserTest,
    ::testing::Values(
        TParseCase{u"", "err13@1"}, TParseCase{u"   ", "err13@4"}, TParseCase{u"1 2", "err4@3"},
        TParseCase{u"1 +", "err5@4"}, TParseCase{u"* 2", "err5@1"}, TParseCase{u"sin 1", "err6@5"},
        TParseCase{u"pi", "err6@3"}, TParseCase{u"sin(1, 2)", "err11@6"}, TParseCase{u"sin()", "err5@5"},
        TParseCase{u"pi(1)", "err11@4"}, TParseCase{u"minval(1)", "err11@9"}, TParseCase{u"(1", "err9@1"},
        TParseCase{u"2 * (1 + (3)", "err9@5"}, TParseCase{u"1)", "err8@2"}, TParseCase{u"(1, 2)", "err7@3"},
        TParseCase{u"minval((1, 2))", "err7@10"}, TParseCase{u"'sin'(0)", "err4@6"},
        TParseCase{u"a b", "err4@3"}, TParseCase{u"1 ! 2", "err4@3"}, TParseCase{u"1 + \"abc", "err2@5"},
        TParseCase{u"x + 1e", "err1@5"}, TParseCase{u"minval(1,)", "err5@10"}, TParseCase{u"f(1", "err9@2"},
        TParseCase{u"f", "err6@2"}, TParseCase{u"wide(1)", "err11@1"}, TParseCase{u"]", "var:]"},
        TParseCase{u"a;b", "err4@2"}, TParseCase{u"1 +   ", "err5@7"}));

// Ten calls inside each other are accepted and the eleventh is refused at the first character of
// its name.
TEST(Parser, ElevenNestedCallsAreTooMany) {
    auto Nested = [](const UnicodeString& Name, int Depth) {
        UnicodeString S;
        for (int I = 0; I < Depth; ++I) S += Name + u"(";
        S += u"1";
        for (int I = 0; I < Depth; ++I) S += u")";
        return S;
    };
    // Only the first five characters are compared, because the innermost call is enough to show
    // success; nine more "abs" follow it.
    EXPECT_EQ(Parse(Nested(u"abs", 10)).substr(0, 5), "1 abs");
    // The eleventh name starts at 1 + 10 * 4.
    EXPECT_EQ(Parse(Nested(u"abs", 11)), "err12@41");
    // Callback functions fall under the same limit. "f(" is two characters long, so the eleventh
    // name starts at 1 + 10 * 2 = 21.
    EXPECT_EQ(Parse(Nested(u"f", 11)), "err12@21");
}

// Plain brackets do not count towards the limit on nested calls, and they leave nothing in the
// program. At this depth, a parser that called itself for each bracket would risk exhausting the
// call stack.
TEST(Parser, DeepBracketsNeedNoRecursion) {
    const int Depth = 20000;
    UnicodeString S(Depth, u'(');
    S += u"-1";
    S += UnicodeString(Depth, u')');
    EXPECT_EQ(Parse(S), "1 neg");
}

TEST(Parser, EveryBuiltInNameIsFound) {
    // Pins the table size, so adding or removing a built-in function needs a change here too.
    ASSERT_EQ(KLBuiltInFunctions.size(), 57u);
    for (const TTextFunc& F : KLBuiltInFunctions) {
        TKLParserItemType Found = klpitValue;
        EXPECT_TRUE(FindBuiltInFunction(F.Name, Found)) << UnicodeToUTF8(UnicodeString(F.Name));
        EXPECT_EQ(Found, F.Func);
    }
    TKLParserItemType Found = klpitValue;
    EXPECT_TRUE(FindBuiltInFunction(u"lower", Found));
    EXPECT_EQ(Found, klpitLower);
    EXPECT_TRUE(FindBuiltInFunction(u"ltrim", Found));
    EXPECT_EQ(Found, klpitLTrim);
    // The lookup itself respects case, although "SIN(0)" parses as sin in the table above, so the
    // name must reach it in lower case. A mere beginning such as "lowe" is no match.
    EXPECT_FALSE(FindBuiltInFunction(u"Lower", Found));
    EXPECT_FALSE(FindBuiltInFunction(u"lowe", Found));
}

TEST(Parser, BuiltInsWinOverCallbackFunctions) {
    TKLOperationStack OpStack;
    TKLExpressionItemList Items;
    int Pos = 0;
    auto AllKnown = [](const UnicodeString&, int& ArgCount) {
        ArgCount = 1;
        return true;
    };
    // Both names are known to the callback, but only x fails: upper has its bracket, while x is
    // followed by the closing one.
    ASSERT_EQ(ParseExpression(u"upper(x)", Pos, OpStack, Items, AllKnown), klpecFunRequiresBracket);
    // x is itself a callback function and needs brackets; with them the built-in still wins.
    OpStack.Clear();
    // The stack and the list are reused, so leftovers of the failed parse must go before the next
    // one. Pos is deliberately left as it was.
    Items.Clear();
    ASSERT_EQ(ParseExpression(u"upper(x(1))", Pos, OpStack, Items, AllKnown), klpecOK);
    // The three items are the value 1, the callback function x and the built-in upper.
    ASSERT_EQ(Items.Count(), 3);
    EXPECT_EQ(Items.GetItemTypes(1), klpitFunction);
    EXPECT_EQ(Items.GetItemTypes(2), klpitUpper);
}

TEST(Parser, OperatorTable) {
    // A higher number binds tighter, which is why "a | b & c" becomes "var:a var:b var:c & |".
    EXPECT_EQ(OpInfo[klpitOr].Priority, 1);
    EXPECT_EQ(OpInfo[klpitAnd].Priority, 2);
    EXPECT_EQ(OpInfo[klpitLessOrEqual].Priority, 3);
    EXPECT_EQ(OpInfo[klpitSubtraction].Priority, 4);
    EXPECT_EQ(OpInfo[klpitDivision].Priority, 5);
    EXPECT_TRUE(OpInfo[klpitNot].RightAssoc);
    EXPECT_EQ(OpInfo[klpitSubstring].Operands, 3);
    EXPECT_EQ(OpInfo[klpitNow].Operands, 0);
    // The table holds no count for callback functions, as theirs comes from the callback through
    // ArgCount.
    EXPECT_EQ(OpInfo[klpitFunction].Operands, 0);
    EXPECT_EQ(OpInfo[klpitOpeningBracket].Priority, 0);
}

}  // namespace
