/*
 * Checks how report error codes, together with the state of a calculator that failed, become a
 * type text and a message text. FailedCalculator runs an expression that must fail, and the
 * calculator it returns goes to KLReportGetErrorString, which draws the details from it. The
 * finished expression messages are still format strings with one %s left in them, so percent signs
 * taken from names or tables have to come out doubled. The text tables are globals shared by all
 * tests here, so a test that changes them must reset them before it ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "KLReportErrors.h"
#include "KLReportExprCalculator.h"

namespace {

// A calculator that has failed the way a test needs.
std::unique_ptr<TKLExpressionCalculator> FailedCalculator(const UnicodeString& Text,
                                                          int IdentifierError = 5) {
    // The identifier callback refuses every name with the given code. That code matters just for
    // texts that reach a name in evaluation: "1 / 0" fails without asking for one, and an
    // unterminated string fails in the parser.
    auto Calc = std::make_unique<TKLExpressionCalculator>(
        nullptr, nullptr,
        [IdentifierError](const UnicodeString&, TObject*, Variant&, int& Error) {
            Error = IdentifierError;
            return false;
        },
        nullptr, nullptr);
    Variant Res;
    // An EXPECT and not an ASSERT, because the fatal kind returns without a value and can't be
    // used in a function that has a result.
    EXPECT_FALSE(Calc->Execute(Text, Res));
    return Calc;
}

std::pair<std::string, std::string> Texts(TKLReportGeneratorError Error, const TObject* Obj = nullptr) {
    UnicodeString Type, Text;
    // No tables are passed, so the texts come from the global ones, in their present state.
    KLReportGetErrorString(Error, Type, Text, Obj);
    return {UnicodeToUTF8(Type), UnicodeToUTF8(Text)};
}

TEST(ErrorTexts, EveryCodeHasExactlyOneTypeAndItsText) {
    // One entry per code, in the order of the enumeration. The array has a fixed size, so an entry
    // too many doesn't compile, while one too few would leave a null pointer at the end.
    const char* const TypeOfCode[KLReportGeneratorErrorCount] = {"Row generation rule error",
                                                                 "Row generation rule error",
                                                                 "Query execution error",
                                                                 "Query execution error",
                                                                 "Query execution error",
                                                                 "Variable error",
                                                                 "Variable error",
                                                                 "Variable error",
                                                                 "Variable error",
                                                                 "Data field error",
                                                                 "Data field error",
                                                                 "Data field error",
                                                                 "Data field error",
                                                                 "Data field error",
                                                                 "Field error",
                                                                 "Field error",
                                                                 "Field error",
                                                                 "Command error",
                                                                 "Command error",
                                                                 "Command error",
                                                                 "Command error",
                                                                 "Command error",
                                                                 "Command error",
                                                                 "Command error",
                                                                 "Command error",
                                                                 "Cross tabulation error",
                                                                 "Cross tabulation error",
                                                                 "Cross tabulation error",
                                                                 "Cross tabulation error",
                                                                 "Cross tabulation error",
                                                                 "Cross tabulation error",
                                                                 "Cross tabulation error",
                                                                 "Cross tabulation error",
                                                                 "Cross tabulation error",
                                                                 "Cross tabulation error",
                                                                 "Cross tabulation error",
                                                                 "Function error",
                                                                 "Function error",
                                                                 "Function error",
                                                                 "Function error",
                                                                 "Function error",
                                                                 "Expression error",
                                                                 "Expression error",
                                                                 ""};
    for (int Code = 0; Code < KLReportGeneratorErrorCount; ++Code) {
        int Groups = 0;
        for (const auto& Group : KLReportGeneratorErrorGroups) Groups += Group.test(Code);
        // The groups are sets of codes and the sum counts those that contain this one: 0 would
        // mean a code without a type, 2 a code whose type is ambiguous.
        EXPECT_EQ(Groups, 1) << Code;
        EXPECT_EQ(Texts(TKLReportGeneratorError(Code)).first, TypeOfCode[Code]) << Code;
        EXPECT_EQ(Texts(TKLReportGeneratorError(Code)).second,
                  UnicodeToUTF8(KLReportGeneratorErrorStr[Code]));
    }
    // This is the code whose type text is empty by default, so the message has to speak for
    // itself.
    EXPECT_EQ(Texts(klrgeInternalError).second, "Internal error");
    EXPECT_EQ(Texts(klrgeCrossTabRecordDoesNotMatch).second,
              "a record does not match the cross-tab columns (will be skipped)");
    // Without an object to name, the placeholder stays in the text.
    EXPECT_EQ(Texts(klrgeVariableUnknown).second, "unknown variable %s");
    // Without a calculator the expression texts come back raw.
    EXPECT_EQ(Texts(klrExpressionParserError).second, "%s in \"%s\" at position %d");
}

TEST(ErrorTexts, ExpressionCodesWithTheFailedCalculator) {
    auto Parse = FailedCalculator(u"abc + \"xyz");  // unterminated string at 7
    // Positions count from 1: in abc + "xyz the opening quote is the seventh character. The
    // position is already filled in, while the %s for the expression is left open.
    EXPECT_EQ(Texts(klrExpressionParserError, Parse.get()),
              std::make_pair(std::string("Expression error"),
                             std::string("Unterminated string in \"%s\" at position 7")));
    // The code that the callback reports chooses the message, so a refused variable can read as an
    // unknown function. The percent sign of the name is doubled, since the result is still a
    // format string, and a later formatting step turns it back into one. The bracket opens at
    // position 5.
    auto Unknown = FailedCalculator(u"1 + [ab%c]", klrgeFuncUnknown);
    EXPECT_EQ(Texts(klrExpressionEvaluationError, Unknown.get()).second,
              "unknown function ab%%c in \"%s\" at position 5");
    auto Division = FailedCalculator(u"1 / 0");
    // The position is that of the operator, the third character, and not that of the zero.
    EXPECT_EQ(Texts(klrExpressionEvaluationError, Division.get()).second,
              "Division by zero in \"%s\" at position 3");
    // A code the callback made up reads as an internal error, not as a read past the table.
    auto Bogus = FailedCalculator(u"q", 1000);
    EXPECT_EQ(Texts(klrExpressionEvaluationError, Bogus.get()).second,
              "Internal error in \"%s\" at position 1");
}

TEST(ErrorTexts, OnlySixEvaluatorCodesHaveTexts) {
    TKLReportEvaluatorErrorCodeForLocalization Index;
    for (TKLReportEvaluatorErrorCode Code :
         {klreeOK, klreeUnknownVariableOrFunctionError, klreeOperandNeeded, klreeTooManyOperands,
          klreeUnknownOperation, klreeUnknownFunction})
        EXPECT_FALSE(EvaluatorCodeToMessageIndex(Code, Index)) << Code;
    // The codes above have no text of their own in the evaluator table. Index is read just after a
    // call that returned true.
    ASSERT_TRUE(EvaluatorCodeToMessageIndex(klreeArgumentOutOfRange, Index));
    // The result belongs to a second enumeration, the one that indexes KLReportExprEvalErrorStr;
    // the evaluator's own code must not be used as an index there.
    EXPECT_EQ(Index, klreelArgumentOutOfRange);
}

TEST(ErrorTexts, ReplacedTablesAreUsedAndPercentSignsStayInert) {
    // These four are copies, so the changes below stay local and take effect just in the calls
    // that are given their addresses.
    TKLReportGeneratorErrorTypeStr Types = KLReportGeneratorErrorTypeStr;
    TKLReportGeneratorErrorStr Errors = KLReportGeneratorErrorStr;
    TKLReportParserErrorStr Parser = KLReportParserErrorStr;
    TKLReportExprEvalErrorStr Eval = KLReportExprEvalErrorStr;
    Types[klretExpressionError] = u"Ausdrucksfehler";
    Errors[klrExpressionEvaluationError] = u"%s in \"%s\" bei %d";
    // A bare percent sign, which must come out doubled: "100%" in the table becomes "100%%" in the
    // message.
    Eval[klreelDivisionByZero] = u"Division durch 0 (100%)";
    // These look like placeholders but are plain text of a parser message. If they were taken as
    // format codes, they would swallow the arguments meant for the outer text.
    Parser[klpecUnterminatedString] = u"%d%s kaputt";
    auto Division = FailedCalculator(u"1 / 0");
    UnicodeString Type, Text;
    KLReportGetErrorString(klrExpressionEvaluationError, Type, Text, Division.get(), &Types, &Errors, &Parser,
                           &Eval);
    EXPECT_EQ(Type, u"Ausdrucksfehler");
    EXPECT_EQ(Text, u"Division durch 0 (100%%) in \"%s\" bei 3");
    auto Parse = FailedCalculator(u"\"x");
    KLReportGetErrorString(klrExpressionParserError, Type, Text, Parse.get(), &Types, &Errors, &Parser,
                           &Eval);
    // The frame around the message is still English, because Errors was changed for evaluation
    // errors and not for parser errors.
    EXPECT_EQ(Text, u"%%d%%s kaputt in \"%s\" at position 1");
    // The globals are untouched, and writing them changes what nil tables give.
    EXPECT_EQ(Texts(klrExpressionEvaluationError, Division.get()).second,
              "Division by zero in \"%s\" at position 3");
    // This writes the global table itself, which the next call without tables must show.
    KLReportGeneratorErrorTypeStr[klretOtherError] = u"Sonstiges";
    EXPECT_EQ(Texts(klrgeInternalError).first, "Sonstiges");
    // Without this the changed type would stay for the rest of the process, and a later test that
    // expects the default, such as the check of every code, would fail.
    KLReportResetErrorTexts();
    EXPECT_EQ(Texts(klrgeInternalError).first, "");
}

// Messages are read by runs in other threads while the application re-localises the tables.
TEST(ErrorTexts, ReadingWhileTheTablesAreRewritten) {
    // Atomic because the main thread sets it while the writer polls it in its loop.
    std::atomic<bool> Stop{false};
    std::thread Writer([&] {
        while (!Stop) KLReportResetErrorTexts();
    });
    std::vector<std::thread> Readers;
    for (int T = 0; T < 2; ++T)
        Readers.emplace_back([] {
            // Each reader makes its own calculator, so the threads share the text tables and
            // nothing else of the test.
            auto Calc = FailedCalculator(u"1 / 0");
            for (int I = 0; I < 2000; ++I) {
                UnicodeString Type, Text;
                KLReportGetErrorString(klrExpressionEvaluationError, Type, Text, Calc.get());
                // The writer puts the same default texts back each time, so the message is the
                // same at whatever moment it is read; a text caught half written would differ. A
                // failure here leaves this reader's function, not the test.
                ASSERT_EQ(Text, u"Division by zero in \"%s\" at position 3");
            }
        });
    // The readers are joined before the writer is told to stop, so the rewriting goes on for as
    // long as any of them is reading. The writer is joined last, since destroying a thread that is
    // still joinable ends the program.
    for (auto& Reader : Readers) Reader.join();
    Stop = true;
    Writer.join();
}

}  // namespace
