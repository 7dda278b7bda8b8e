// KLReportRun.cpp — the run-side operations that are more than a call on the generator.
#include "KLReportRun.h"

#include "KLReportExprCalculator.h"
#include "KLReportLexer.h"

bool TKLReportRun::ShowExpressionError(TKLExpressionCalculator* Calc,
                                       const UnicodeString& RelatedText) const {
    const bool Parse = !Calc || Calc->ParserErrorCode() != klpecOK;
    return ShowError(Parse ? klrExpressionParserError : klrExpressionEvaluationError, Calc, RelatedText);
}
