/*
 * Supplies the one-argument text function behind "char" in report expressions. Start-up creates a
 * single calculator in a file-level pointer and hands its raw address to the plugin manager, if
 * there is one; shut-down withdraws that address before freeing the object, so the manager is not
 * left with a dangling pointer.
 */
#include "KLReportCharCodeCalculator.h"

#include <memory>

#include "rtl/KLStrings.h"
#include "KLReportGeneratorErrors.h"
#include "KLReportPlugins.h"
#include "KLReportTypes.h"

namespace {
std::unique_ptr<TKLReportCharCodeCalculator> GCharCodeCalculator;
constexpr char16_t CharName[] = u"char";
}  // namespace

bool TKLReportCharCodeCalculator::CalculateFunction(const UnicodeString&, const TKLFunctionArguments& Args,
                                                    Variant& Res, TObject*, int& Error) {
    Res = Unassigned();
    Variant Code;
    // The count is tested before indexing, so an empty argument list never reads Args[0].
    if (Args.size() == 1) Code = Args[0];
    if (Args.size() != 1 || !VarToNumber(Code, true)) {
        Error = klrgeFuncBadParam;
        return false;
    }
    int64_t N = Code.ToInt64();
    UnicodeString Text;
    // The range is tested on the 64-bit value before the narrowing cast; otherwise 4294967361
    // would wrap to 65 and come out as "A".
    if (N >= 32 && N <= 0x10FFFF) Text = CodePointToUTF16(char32_t(N));  // empty for surrogates
    Res = Text.empty() ? UnicodeString(u"?") : Text;
    return true;
}

int TKLReportCharCodeCalculator::GetFunctionArgCount(const UnicodeString&) {
    return 1;
}

bool TKLReportCharCodeCalculator::GetFunctionInfo(const UnicodeString&,
                                                  TKLExpressionFunctionCategory& Category,
                                                  UnicodeString& Caption) {
    Caption = u"Char(code)";
    Category = klefcText;
    return true;
}

void InitializeKLReportCharCodeCalculator() {
    GCharCodeCalculator = std::make_unique<TKLReportCharCodeCalculator>();
    if (TKLReportPluginManager* Manager = KLReportPluginManager())
        Manager->RegisterExpressionFunctionCalculator(CharName, GCharCodeCalculator.get());
}

void FinalizeKLReportCharCodeCalculator() {
    if (TKLReportPluginManager* Manager = KLReportPluginManager())
        Manager->UnRegisterExpressionFunctionCalculator(CharName, GCharCodeCalculator.get());
    GCharCodeCalculator.reset();
}
