// KLReportCalculatorCallbacks.h — what expressions of a run name beyond the built-in functions.
//
// The run's calculator asks three callbacks: identifier values ("%" variables, "#" cross-tab fields,
// [query:]field data fields), which extra functions exist with how many arguments, and their results
// ("defined", "recno", "spellnumber", "spellcurrency", "query", plug-in functions and aggregates over
// the current cross-tab values). Field references are parsed here for the whole generator.
#pragma once
#include <memory>

#include "KLReportTypes.h"  // TKLFieldHandle
#include "rtl/KLObject.h"
#include "rtl/KLUnicode.h"
#include "rtl/Variant.h"
#include "KLReportEvaluator.h"
#include "KLReportGeneratorErrors.h"

class TKLReportRun;
class TKLExpressionCalculator;
class TKLReportGenerationSession;
class TKLReportQueryProcessor;

// Turns [query:]field into a level's processor and a field handle. The query name (before the first
// ":") is a rule name, "^"s for parents, or empty for the innermost level; a reference beginning with
// ":" names the root level (session item 0 when no table or cell opened it). Silent: false when not
// found, nothing reported. Otherwise klrgeFieldUnknown / klrgeFieldUnknownRule are reported and the
// result is the proceed answer, so callers test QueryProcessor and Field.
[[nodiscard]] bool ParseFieldName(TKLReportRun Run, const UnicodeString& S,
                                  TKLReportGenerationSession& Session,
                                  TKLReportQueryProcessor*& QueryProcessor, TKLFieldHandle& Field,
                                  UnicodeString& QueryName, UnicodeString& FieldName, bool Silent);

// The callbacks; Session is the run's session as TObject. Error is a TKLReportGeneratorError ordinal
// when the result is false.
[[nodiscard]] bool GetIdentifierValue(TKLReportRun Run, const UnicodeString& S, TObject* Session, Variant& V,
                                      int& Error);
// A data field reference bound to the level and field it finds now, read afresh at every evaluation;
// nil for variables, cross-tab fields and references that find nothing (those are read by name). A
// binding holds while the session's levels stay (LevelsVersion).
std::unique_ptr<IKLIdentifierBinding> BindIdentifierForExpr(TKLReportRun Run, const UnicodeString& S,
                                                            TObject* Session);
[[nodiscard]] bool FunctionInfoForExpr(const UnicodeString& Name, int& ArgCount);
[[nodiscard]] bool CalculateFunctionForExpr(TKLReportRun Run, const UnicodeString& FunName,
                                            const TKLFunctionArguments& Args, Variant& Res, TObject* Session,
                                            int& Error);

// The "query" function: Template filled once per record of DataQuery (as written; its codes are
// replaced first), joined by Separator. An empty query gives the empty text.
[[nodiscard]] bool CalcQuery(TKLReportRun Run, TKLReportGenerationSession& Session,
                             const UnicodeString& DataQuery, const UnicodeString& Template,
                             const UnicodeString& Separator, UnicodeString& Res,
                             TKLReportGeneratorError& Error);

// A calculator for a run, bound to the generator and the session.
std::unique_ptr<TKLExpressionCalculator> KLReportCreateCalculator(TKLReportRun Run,
                                                                  TKLReportGenerationSession& Session);
