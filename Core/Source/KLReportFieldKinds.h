// KLReportFieldKinds.h — the kinds of value-producing field codes: data fields, aggregates, variables,
// cross-tab fields and expressions, the values of field-object plug-ins, and the document-free
// evaluation of a code to a number or a Boolean.
//
// Each handler resolves its value, sends it through the type-and-format pipeline (KLReportFieldFormat.h)
// and inserts it at the field's place. Unknown fields, rules and variables, unsupported values and
// failed expressions are also written into the document in the generator's error colour; a type or
// format error is written there only when the error handler stops the run. The generator's steps for
// these kinds call them (TKLReportRun::InsertDataField and its siblings tell the arguments).
#pragma once
#include <memory>

#include "rtl/KLStreams.h"
#include "rtl/KLUnicode.h"
#include "rtl/Variant.h"
#include "KLReportFieldFormat.h"
#include "KLReportPlugins.h"
#include "KLReportTypes.h"

class TCustomKLData;
class TKLReportRun;
class TKLReportGenerationSession;
class TKLReportQueryProcessor;

// The handler of one kind of code, with the arguments of TKLReportRun::DoInsertField; the proceed flag.
using TKLReportFieldKindHandler = bool(TKLReportRun Run, TCustomKLData* KLData, int& ItemNo, int& Pos,
                                       const UnicodeString& Code, TKLReportGenerationSession& Session,
                                       UnicodeString& S, bool& ItemDeleted);

[[nodiscard]] TKLReportFieldKindHandler InsertDataField;
// The steps of InsertDataField once the code's first word has found its processor and field: the
// field event, the type word and format of Rest (the code after the first word) and the value at the
// field's place.
[[nodiscard]] bool InsertFoundDataField(TKLReportFieldContext& Ctx, TKLReportQueryProcessor& QP,
                                        TKLFieldHandle Field, const UnicodeString& FirstWord,
                                        const UnicodeString& Rest, const UnicodeString& QueryName,
                                        const UnicodeString& FieldName);
// An aggregate such as sum(Amount) over the nearest ready cross-tab values ("–" when it fails).
[[nodiscard]] TKLReportFieldKindHandler InsertFunctionField;
[[nodiscard]] TKLReportFieldKindHandler InsertVariableField;
[[nodiscard]] TKLReportFieldKindHandler InsertCrossTabField;
[[nodiscard]] TKLReportFieldKindHandler InsertExpressionField;

// The value of a field object: GetValue turns the source (Stream, which this call then owns, or
// Value) into a value of RequestedType, which is inserted. FieldName is used in error texts.
[[nodiscard]] bool InsertTypedValue(TKLReportFieldContext& Ctx, TKLReportCustomFieldObject& FieldObject,
                                    const UnicodeString& FieldName, const UnicodeString& TypeWord,
                                    TKLReportFieldType RequestedType, std::unique_ptr<TStream> Stream,
                                    const Variant& Value, const UnicodeString& Format);

// Evaluates a code to an integer, float or Boolean value without a document (visualizer values).
// Ok tells whether V holds a usable value. The proceed flag.
[[nodiscard]] bool CalculateValueString(TKLReportRun Run, const UnicodeString& Code,
                                        TKLReportGenerationSession& Session, Variant& V, bool& Ok);
