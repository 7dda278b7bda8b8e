/*
 * Runs expression texts through Evaluate and compares a single string, which holds either the kind
 * and value of the result, such as i32:7, or the name of an error. Two tables of cases share one
 * parameterized test and one set of variables. The later tests set a truth rule, read what the
 * evaluator keeps after a refusal, and feed item lists straight to Execute to check error codes,
 * the index of the failing item and exceptions from callbacks.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "rtl/DateUtils.h"
#include "ExprTestSupport.h"

namespace {

// Variables the cases use.
TExprWorld MakeWorld() {
    TExprWorld World;
    World.Variables[u"a"] = 10;
    // Null counts as 0 in arithmetic (n + 1 gives 1), compares below 5 and is false in logic (!n
    // gives True).
    World.Variables[u"n"] = Null();
    // By default this text is neither true nor false, so 1 | x fails; the truth rule test below
    // turns it into a true word.
    World.Variables[u"x"] = u"maybe";
    World.Variables[u"s"] = u"12";
    World.Variables[u"d1"] = VarFromDateTime(EncodeDate(2024, 2, 29));
    World.Variables[u"d2"] = VarFromDateTime(EncodeDate(2024, 3, 1));
    // This is 2 to the 32nd, whose low 32 bits are all zero. A truth test that cut it to 32 bits
    // would read zero and make !big True.
    World.Variables[u"big"] = int64_t(4294967296LL);
    // The space means the name must be enclosed, as 'Order Total' or [Order Total]; double quotes
    // would make it text.
    World.Variables[u"Order Total"] = 2.5;
    return World;
}

class EvaluatorTest : public ::testing::TestWithParam<TExprCase> {};

TEST_P(EvaluatorTest, Result) {
    TExprWorld World = MakeWorld();
    // The kind prefix is part of the comparison, so a result of the right value but the wrong
    // width, i64:7 for i32:7, fails.
    EXPECT_EQ(Evaluate(GetParam().Text, World), GetParam().Result) << UnicodeToUTF8(GetParam().Text);
}

// Integers widen before they fail: 2147483647 + 1 becomes an i64, while 9223372036854775807 + 1 is
// an overflow and does not turn into a double. Division gives a double even when it comes out even
// (6 / 3 is dbl:2), and a divisor as small as 1e-9 counts as zero, whereas 2e-8 still divides.
// With +, text that is not a number concatenates; with * it is an error.
INSTANTIATE_TEST_SUITE_P(
    Arithmetic, EvaluatorTest,
    ::testing::Values(
        TExprCase{u"1 + 2 * 3", "i32:7"}, TExprCase{u"(1 + 2) * 3", "i32:9"}, TExprCase{u"-2 * 3", "i32:-6"},
        TExprCase{u"2 - -3", "i32:5"}, TExprCase{u"10 - 4 - 3", "i32:3"}, TExprCase{u"'a' + 1", "i32:11"},
        TExprCase{u"\"ab\" + 1", "str:ab1"}, TExprCase{u"1 + \"ab\"", "str:1ab"},
        TExprCase{u"\"1\" - \"3\"", "i32:-2"}, TExprCase{u"s * 2", "i32:24"}, TExprCase{u"n + 1", "i32:1"},
        TExprCase{u"true() + 1", "i32:2"}, TExprCase{u"1.5 + 1", "dbl:2.5"}, TExprCase{u"7 / 2", "dbl:3.5"},
        TExprCase{u"6 / 3", "dbl:2"}, TExprCase{u"1 / 0", "DivisionByZero"},
        TExprCase{u"1 / 0.000000001", "DivisionByZero"}, TExprCase{u"1 / 0.00000002", "dbl:50000000"},
        TExprCase{u"1e300 / 1e-300", "DivisionByZero"}, TExprCase{u"2147483647 + 1", "i64:2147483648"},
        TExprCase{u"-2147483648 - 1", "i64:-2147483649"},
        TExprCase{u"9223372036854775807 + 1", "NumOverflow"},
        TExprCase{u"4294967296 * 4294967296", "NumOverflow"}, TExprCase{u"1e308 * 10", "NumOverflow"},
        TExprCase{u"\"abc\" * 2", "WrongOperandType"}, TExprCase{u"d1 + 1", "WrongOperandType"},
        TExprCase{u"-\"x\"", "WrongOperandType"}, TExprCase{u"+\"12\"", "i32:12"},
        TExprCase{u"-'Order Total'", "dbl:-2.5"}, TExprCase{u"-[Order Total] * 2", "dbl:-5"},
        TExprCase{u"cat(\"a\", 1 + 1)", "str:a2"}, TExprCase{u"cat(cat(\"x\", \"y\"), \"z\")", "str:xyz"},
        TExprCase{u"fail(1)", "UnknownVariableOrFunctionError"},
        TExprCase{u"nosuch + 1", "UnknownVariableOrFunctionError"}));

// Numbers 1e-9 apart are equal and 2e-8 apart are not, the same tolerance that division applies to
// its divisor. Text compares without regard to case. Logic does not short-circuit: 1 | x fails on
// x although the left side is already true. In 1 + 1 = 2 & 3 > 2 the sum binds tightest, then the
// comparisons, then &.
INSTANTIATE_TEST_SUITE_P(
    ComparisonsAndLogic, EvaluatorTest,
    ::testing::Values(
        TExprCase{u"\"ABC\" = \"abc\"", "bool:True"}, TExprCase{u"\"b\" > \"A\"", "bool:True"},
        TExprCase{u"n < 5", "bool:True"}, TExprCase{u"n = n", "bool:True"}, TExprCase{u"5 > n", "bool:True"},
        TExprCase{u"\"x\" = 5", "WrongArgumentType"}, TExprCase{u"5 = \"x\"", "WrongArgumentType"},
        TExprCase{u"s > 5", "bool:True"}, TExprCase{u"true() = 1", "bool:True"},
        TExprCase{u"true() = \"yes\"", "bool:True"}, TExprCase{u"false() < true()", "bool:True"},
        TExprCase{u"true() = x", "CompareMismatchedOperands"},
        TExprCase{u"true() = d1", "CompareMismatchedOperands"}, TExprCase{u"d1 < d2", "bool:True"},
        TExprCase{u"d1 = \"x\"", "CompareMismatchedOperands"}, TExprCase{u"1 = 1.000000001", "bool:True"},
        TExprCase{u"1 = 1.00000002", "bool:False"}, TExprCase{u"10 > 2.5", "bool:True"},
        TExprCase{u"1 == 1", "bool:True"}, TExprCase{u"1 != 1", "bool:False"},
        TExprCase{u"1 <> 2", "bool:True"}, TExprCase{u"2 <= 2", "bool:True"},
        TExprCase{u"2 >= 3", "bool:False"}, TExprCase{u"1 + 1 = 2 & 3 > 2", "bool:True"},
        TExprCase{u"true() & 0", "bool:False"}, TExprCase{u"0 | \"yes\"", "bool:True"},
        TExprCase{u"1 | x", "WrongOperandType"}, TExprCase{u"!0", "bool:True"},
        TExprCase{u"!big", "bool:False"}, TExprCase{u"!\"maybe\"", "WrongOperandType"},
        TExprCase{u"!d1", "WrongOperandType"}, TExprCase{u"!n", "bool:True"}, TExprCase{u"1 ! 2", "parse4"}));

TEST(Evaluator, TruthRuleComesFromTheGivenGenerator) {
    TExprWorld World = MakeWorld();
    // The first word stands for true and the second for false. Matching ignores case, as "NEVER"
    // shows, and the rule also reaches comparisons with a boolean.
    const TKLReportDefaultTruthRule Rule(u"maybe", u"never");
    EXPECT_EQ(Evaluate(u"1 | x", World, &Rule), "bool:True");
    EXPECT_EQ(Evaluate(u"x & \"NEVER\"", World, &Rule), "bool:False");
    EXPECT_EQ(Evaluate(u"true() = x", World, &Rule), "bool:True");
}

TEST(Evaluator, CallbackRejectionKeepsCodeAndNameWithoutQuotes) {
    TExprWorld World = MakeWorld();
    TKLExpressionEvaluator* Used = nullptr;
    EXPECT_EQ(Evaluate(u"1 + [Missing Name]", World, nullptr, &Used), "UnknownVariableOrFunctionError");
    EXPECT_EQ(Used->IdentifierErrorCode(), 5);
    EXPECT_EQ(Used->LastIdentifier(), u"Missing Name");
    EXPECT_EQ(World.AskedNames.back(), u"Missing Name");
    EXPECT_EQ(Evaluate(u"fail(2)", World, nullptr, &Used), "UnknownVariableOrFunctionError");
    EXPECT_EQ(Used->IdentifierErrorCode(), 38);
    EXPECT_EQ(Used->LastIdentifier(), u"fail");
}

TEST(Evaluator, ErrorIndexIsTheFailingItem) {
    TExprWorld World;
    TKLOperationStack OpStack;
    TKLExpressionItemList Items;
    int Pos = 0;
    // ASSERT stops the test here, because the item list and the expected index mean nothing if
    // parsing failed.
    ASSERT_EQ(ParseExpression(u"1 + 2 / 0", Pos, OpStack, Items, nullptr), klpecOK);
    TKLExpressionEvaluator Evaluator(nullptr, nullptr);
    // Starts non-empty so that the last check proves a failed Execute clears the value.
    Variant Value = 5;
    int ErrorIndex = -1;
    EXPECT_EQ(Evaluator.Execute(Items, Value, ErrorIndex), klreeDivisionByZero);
    EXPECT_EQ(ErrorIndex, 3);  // 1 2 0 / +
    EXPECT_EQ(Value.VarType(), varEmpty);
}

// Programs the parser never makes still end in a code.
TEST(Evaluator, FaultyProgramsGiveTheirCodes) {
    struct TCase {
        std::function<void(TKLExpressionItemList&)> Build;
        TKLReportEvaluatorErrorCode Code;
        int Index;
    };
    // Leftover values and an empty program give the same code, since a run must end with exactly
    // one value. An operator short of operands is reported at its own index, here 1. With no
    // callbacks assigned, "cat" is an unknown function, but "2cat" on the same empty stack already
    // fails for lack of operands.
    const TCase Cases[] = {
        {[](TKLExpressionItemList& L) { L.AddValue(1, 1), L.AddValue(2, 3); }, klreeTooManyOperands, 0},
        {[](TKLExpressionItemList&) {}, klreeTooManyOperands, 0},
        {[](TKLExpressionItemList& L) { L.AddValue(1, 1), L.AddOperation(klpitAddition, 2, u""); },
         klreeOperandNeeded, 1},
        {[](TKLExpressionItemList& L) { L.AddOperation(klpitOpeningBracket, 1, u""); }, klreeUnknownOperation,
         0},
        {[](TKLExpressionItemList& L) { L.AddOperation(klpitFunction, 1, u"cat"); }, klreeUnknownFunction, 0},
        {[](TKLExpressionItemList& L) { L.AddOperation(klpitFunction, 1, u"2cat"); }, klreeOperandNeeded, 0},
    };
    for (const TCase& Case : Cases) {
        TKLExpressionItemList Items;
        Case.Build(Items);
        TKLExpressionEvaluator Evaluator(nullptr, nullptr);
        Variant Value;
        // No item has index -1, so an expected 0 shows that Execute really wrote the index.
        int ErrorIndex = -1;
        EXPECT_EQ(Evaluator.Execute(Items, Value, ErrorIndex), Case.Code);
        EXPECT_EQ(ErrorIndex, Case.Index);
    }
}

TEST(Evaluator, CallbackExceptionsPassThrough) {
    TKLExpressionItemList Items;
    Items.AddVariable(u"x", 1);
    TKLExpressionEvaluator Evaluator(nullptr, nullptr);
    // Execute must let this exception out unchanged and not turn it into an error code.
    Evaluator.OnGetIdentifierValue = [](const UnicodeString&, TObject*, Variant&, int&) -> bool {
        throw EKalamosError(u"boom");
    };
    Variant Value;
    int ErrorIndex = -1;
    EXPECT_THROW(Evaluator.Execute(Items, Value, ErrorIndex), EKalamosError);
    // Unassigned callbacks are refusals, not crashes.
    TKLExpressionEvaluator Bare(nullptr, nullptr);
    EXPECT_EQ(Bare.Execute(Items, Value, ErrorIndex), klreeUnknownVariableOrFunctionError);
}

}  // namespace
