#include <gtest/gtest.h>

#include <cmath>

#include "rtl/DateUtils.h"
#include "ExprTestSupport.h"

namespace {

struct TEvalCase {
    const char16_t* Text;
    const char* Result;
};

// Variables the cases use.
TExprWorld MakeWorld() {
    TExprWorld World;
    World.Variables[u"a"] = 10;
    World.Variables[u"n"] = Null();
    World.Variables[u"x"] = u"maybe";
    World.Variables[u"s"] = u"12";
    World.Variables[u"d1"] = VarFromDateTime(EncodeDate(2024, 2, 29));
    World.Variables[u"d2"] = VarFromDateTime(EncodeDate(2024, 3, 1));
    World.Variables[u"big"] = int64_t(4294967296LL);
    World.Variables[u"Order Total"] = 2.5;
    return World;
}

class EvaluatorTest : public ::testing::TestWithParam<TEvalCase> {};

TEST_P(EvaluatorTest, Result) {
    TExprWorld World = MakeWorld();
    EXPECT_EQ(Evaluate(GetParam().Text, World), GetParam().Result) << UnicodeToUTF8(GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(
    Arithmetic, EvaluatorTest,
    ::testing::Values(
        TEvalCase{u"1 + 2 * 3", "i32:7"}, TEvalCase{u"(1 + 2) * 3", "i32:9"}, TEvalCase{u"-2 * 3", "i32:-6"},
        TEvalCase{u"2 - -3", "i32:5"}, TEvalCase{u"10 - 4 - 3", "i32:3"}, TEvalCase{u"'a' + 1", "i32:11"},
        TEvalCase{u"\"ab\" + 1", "str:ab1"}, TEvalCase{u"1 + \"ab\"", "str:1ab"},
        TEvalCase{u"\"1\" - \"3\"", "i32:-2"}, TEvalCase{u"s * 2", "i32:24"}, TEvalCase{u"n + 1", "i32:1"},
        TEvalCase{u"true() + 1", "i32:2"}, TEvalCase{u"1.5 + 1", "dbl:2.5"}, TEvalCase{u"7 / 2", "dbl:3.5"},
        TEvalCase{u"6 / 3", "dbl:2"}, TEvalCase{u"1 / 0", "DivisionByZero"},
        TEvalCase{u"1 / 0.000000001", "DivisionByZero"}, TEvalCase{u"1 / 0.00000002", "dbl:50000000"},
        TEvalCase{u"1e300 / 1e-300", "DivisionByZero"}, TEvalCase{u"2147483647 + 1", "i64:2147483648"},
        TEvalCase{u"-2147483648 - 1", "i64:-2147483649"},
        TEvalCase{u"9223372036854775807 + 1", "NumOverflow"},
        TEvalCase{u"4294967296 * 4294967296", "NumOverflow"}, TEvalCase{u"1e308 * 10", "NumOverflow"},
        TEvalCase{u"\"abc\" * 2", "WrongOperandType"}, TEvalCase{u"d1 + 1", "WrongOperandType"},
        TEvalCase{u"-\"x\"", "WrongOperandType"}, TEvalCase{u"+\"12\"", "i32:12"},
        TEvalCase{u"-'Order Total'", "dbl:-2.5"}, TEvalCase{u"-[Order Total] * 2", "dbl:-5"},
        TEvalCase{u"cat(\"a\", 1 + 1)", "str:a2"}, TEvalCase{u"cat(cat(\"x\", \"y\"), \"z\")", "str:xyz"},
        TEvalCase{u"fail(1)", "UnknownVariableOrFunctionError"},
        TEvalCase{u"nosuch + 1", "UnknownVariableOrFunctionError"}));

INSTANTIATE_TEST_SUITE_P(
    ComparisonsAndLogic, EvaluatorTest,
    ::testing::Values(
        TEvalCase{u"\"ABC\" = \"abc\"", "bool:True"}, TEvalCase{u"\"b\" > \"A\"", "bool:True"},
        TEvalCase{u"n < 5", "bool:True"}, TEvalCase{u"n = n", "bool:True"}, TEvalCase{u"5 > n", "bool:True"},
        TEvalCase{u"\"x\" = 5", "WrongArgumentType"}, TEvalCase{u"5 = \"x\"", "WrongArgumentType"},
        TEvalCase{u"s > 5", "bool:True"}, TEvalCase{u"true() = 1", "bool:True"},
        TEvalCase{u"true() = \"yes\"", "bool:True"}, TEvalCase{u"false() < true()", "bool:True"},
        TEvalCase{u"true() = x", "CompareMismatchedOperands"},
        TEvalCase{u"true() = d1", "CompareMismatchedOperands"}, TEvalCase{u"d1 < d2", "bool:True"},
        TEvalCase{u"d1 = \"x\"", "CompareMismatchedOperands"}, TEvalCase{u"1 = 1.000000001", "bool:True"},
        TEvalCase{u"1 = 1.00000002", "bool:False"}, TEvalCase{u"10 > 2.5", "bool:True"},
        TEvalCase{u"1 == 1", "bool:True"}, TEvalCase{u"1 != 1", "bool:False"},
        TEvalCase{u"1 <> 2", "bool:True"}, TEvalCase{u"2 <= 2", "bool:True"},
        TEvalCase{u"2 >= 3", "bool:False"}, TEvalCase{u"1 + 1 = 2 & 3 > 2", "bool:True"},
        TEvalCase{u"true() & 0", "bool:False"}, TEvalCase{u"0 | \"yes\"", "bool:True"},
        TEvalCase{u"1 | x", "WrongOperandType"}, TEvalCase{u"!0", "bool:True"},
        TEvalCase{u"!big", "bool:False"}, TEvalCase{u"!\"maybe\"", "WrongOperandType"},
        TEvalCase{u"!d1", "WrongOperandType"}, TEvalCase{u"!n", "bool:True"}, TEvalCase{u"1 ! 2", "parse4"}));

TEST(Evaluator, TruthRuleComesFromTheGivenGenerator) {
    TExprWorld World = MakeWorld();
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
    ASSERT_EQ(ParseExpression(u"1 + 2 / 0", Pos, OpStack, Items, nullptr), klpecOK);
    TKLExpressionEvaluator Evaluator(nullptr, nullptr);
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
        int ErrorIndex = -1;
        EXPECT_EQ(Evaluator.Execute(Items, Value, ErrorIndex), Case.Code);
        EXPECT_EQ(ErrorIndex, Case.Index);
    }
}

TEST(Evaluator, CallbackExceptionsPassThrough) {
    TKLExpressionItemList Items;
    Items.AddVariable(u"x", 1);
    TKLExpressionEvaluator Evaluator(nullptr, nullptr);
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
