// KLReportFieldKinds.cpp — data, aggregate, variable, cross-tab and expression fields.
#include "KLReportFieldKinds.h"

#include <cmath>

#include "rtl/KLExceptions.h"
#include "rtl/KLMath.h"
#include "rtl/KLStrings.h"
#include "kalamos/KLEdit.h"
#include "KLReportCalculatorCallbacks.h"
#include "KLReportDataProvider.h"
#include "KLReportExprCalculator.h"
#include "KLReportFieldCodes.h"
#include "KLReportFieldInsert.h"
#include "KLReportFunctions.h"
#include "KLReportGenerationSession.h"
#include "KLReportGenerator.h"
#include "KLReportTypes.h"

namespace {

// The first word of a code and the rest after it.
void SplitCode(const UnicodeString& Code, UnicodeString& Word, UnicodeString& Rest) {
    // ExtractFirstWord takes its word out of the string it is given, so it works on a copy and
    // Code stays whole for the reports.
    Rest = Code;
    ExtractFirstWord(Rest, Word);
}

// Inserts a picture or document from a stream; writes and reports an unreadable value, then a format
// the reading did not accept.
bool InsertStreamValue(TKLReportFieldContext& Ctx, TStream& Stream, TKLReportFieldType Type,
                       const UnicodeString& Format, bool TryPicture, bool TryDocument, bool ResetStyles,
                       TKLReportCustomFieldObject* FieldObject, TKLReportFieldObjectData* CustomData,
                       const UnicodeString& FieldName) {
    // Must come before the reading: InsertDocument reads through the session's ReportHelper()
    // editor, and the styles left from an earlier value are reset first.
    if (ResetStyles) Ctx.Session.ResetTempStyles();
    bool FormatOk = true, Inserted = false;
    if (TryPicture)
        Inserted = InsertGraphic(*Ctx.KLData, Ctx.ItemNo, Ctx.Pos, Stream, 0, Type, Format, FieldObject,
                                 CustomData, FormatOk);
    // The document reader gets its turn only when no picture was made. For a blob both flags are
    // set, so a stream that is no picture is tried as a document; with one flag set the other
    // reader is not called.
    if (!Inserted && TryDocument)
        Inserted = InsertDocument(*Ctx.KLData, Ctx.Session.ReportHelper(), Ctx.ItemNo, Ctx.Pos, Stream, Type,
                                  Format, FormatOk);
    bool Proceed = true;
    // The failure text goes in whatever the answer to the report is. That answer decides whether
    // the run goes on, and a false one also suppresses the format report below, so a stopped run
    // does not raise a second error.
    if (!Inserted) {
        Ctx.WriteErrorText(klrgtiInvalidFieldValue, FieldName);
        Proceed = Ctx.Error(klrgeFieldInvalidValue, FieldName);
    }
    if (Proceed && !FormatOk) Proceed = Ctx.Error(klrgeInvalidFormatString);
    return Proceed;
}

// The large-object cases of a value by its requested type (document mode).
bool InsertLargeObject(TKLReportFieldContext& Ctx, TStream& Stream, TKLReportFieldType Type,
                       const UnicodeString& Format, TKLReportCustomFieldObject* FieldObject,
                       TKLReportFieldObjectData* CustomData, const UnicodeString& FieldName) {
    // Pictures ("graphic" included) are read without resetting the scratch editor's styles.
    if (KLIsPictureFieldType(Type))
        return InsertStreamValue(Ctx, Stream, Type, Format, true, false, false, FieldObject, CustomData,
                                 FieldName);
    // Document kinds pass no field object: custom data adjusts a new picture item, and none is
    // made here.
    if (KLIsDocumentFieldType(Type))
        return InsertStreamValue(Ctx, Stream, Type, Format, false, true, true, nullptr, nullptr, FieldName);
    // A blob: a picture first, then a document.
    return InsertStreamValue(Ctx, Stream, Type, Format, true, true, true, FieldObject, CustomData, FieldName);
}

// Writes and reports a value of a kind that cannot be shown.
bool ReportUnsupported(TKLReportFieldContext& Ctx, const UnicodeString& Name) {
    Ctx.WriteErrorText(klrgtiUnsupportedFieldType, Name);
    return Ctx.Error(klrgeFieldUnsupportedType, Name);
}

// Steps shared by cross-tab and expression values once they are known: the type word, the type
// check and the insertion. Name goes into the type-or-format text, Unsupported into the report of a
// value of no kind.
bool InsertResolvedValue(TKLReportFieldContext& Ctx, const Variant& Value, const UnicodeString& Rest,
                         const UnicodeString& Name, const UnicodeString& Unsupported) {
    TKLReportFieldType Source = TKLReportQueryProcessor::GetVariantType(Value);
    UnicodeString TypeWord, Format;
    if (!ReadTypeAndFormat(Ctx, Rest, TypeWord, Format)) return false;
    TKLReportFieldType Requested = klrftUnknown;
    TKLReportCustomFieldObject* FieldObject = nullptr;
    // A type word that cannot be resolved is not final. When the report answers true, Requested is
    // back at klrftUnknown and the value goes on as if the code had named no type; when it answers
    // false, the type word is shown as wrong and the run stops.
    if (!TypeWord.empty() && !ResolveTypeWord(TypeWord, Ctx.Run.Text(klrgtiKLF), Requested, FieldObject)) {
        Requested = klrftUnknown;
        if (!Ctx.Error(klrgeFieldUnknownType)) {
            Ctx.WriteErrorText(klrgtiTypeOrFormatError, TypeWord);
            return false;
        }
    }
    // A field object names the type it will deliver for this source, and klrftUnknown means that
    // it refuses. If the run goes on after the report, the object is dropped and Requested becomes
    // Source, so the value takes the plain path below without a cast.
    if (FieldObject) {
        Requested = FieldObject->GetFieldType(TypeWord, Source, Ctx.DocumentMode());
        if (Requested == klrftUnknown) {
            if (!Ctx.Error(klrgeInvalidTypeCast)) return false;
            FieldObject = nullptr;
            Requested = Source;
        }
    } else if (!AdjustFieldTypes(Source, Requested)) {
        if (!Ctx.Error(klrgeInvalidTypeCast)) {
            Ctx.WriteErrorText(klrgtiTypeOrFormatError, Name);
            return false;
        }
    }
    // The value is a Variant, so there is no stream to hand over. Should the object announce a
    // large-object type, it has to create the stream itself in GetValue, otherwise
    // InsertTypedValue treats the value as failed.
    if (FieldObject)
        return InsertTypedValue(Ctx, *FieldObject, Name, TypeWord, Requested, nullptr, Value, Format);
    // Two separate answers come back: the returned one says whether to go on, Known whether the
    // value was of a kind that can be shown. An unknown kind is reported only when the run is
    // still going on.
    bool Known = true;
    if (!InsertVariantValue(Ctx, Format, Source, Requested, Value, Known)) return false;
    return Known || ReportUnsupported(Ctx, Unsupported);
}

// Steps 6 to 9 of a data field, under the caller's exception guard.
bool InsertDataFieldValue(TKLReportFieldContext& Ctx, TKLReportQueryProcessor& QP, TKLFieldHandle Field,
                          const UnicodeString& FirstWord, const UnicodeString& FieldName,
                          const UnicodeString& TypeWord, UnicodeString& Format, TKLReportFieldType Requested,
                          TKLReportCustomFieldObject* FieldObject) {
    TKLReportFieldType Source = QP.GetFieldType(Field);
    if (FieldObject) {
        Requested = FieldObject->GetFieldType(TypeWord, Source, Ctx.DocumentMode());
        if (Requested == klrftUnknown) {
            if (!Ctx.Error(klrgeInvalidTypeCast)) {
                Ctx.WriteErrorText(klrgtiTypeOrFormatError, FirstWord);
                return false;
            }
            FieldObject = nullptr;
            Requested = Source;
        }
        // Plain text output has no place for a picture or document, so the field is skipped
        // without a report and before its stream is fetched.
        if (!Ctx.DocumentMode() && KLIsLargeObjectFieldType(Requested)) return true;
    }
    if (!FieldObject) {
        // Outside document mode a large object is handled as text from here on: it reaches the
        // klrftText case below, which inserts its string when CanBeConvertedToText allows it and
        // an empty string otherwise.
        if (!Ctx.DocumentMode() && KLIsLargeObjectFieldType(Source)) Source = klrftText;
        if (!AdjustFieldTypes(Source, Requested) && !Ctx.Error(klrgeInvalidTypeCast)) {
            Ctx.WriteErrorText(klrgtiTypeOrFormatError, FirstWord);
            return false;
        }
    }
    if (FieldObject) {
        std::unique_ptr<TStream> Stream;
        Variant Value = Null();
        // The object gets the value in one of two forms: a stream for a large-object source, a
        // Variant for the others, with the unused one left null. A missing stream means there is
        // nothing to insert, and the run goes on.
        if (KLIsLargeObjectFieldType(Source)) {
            Stream = QP.GetAsStream(Field);
            if (!Stream) return true;
        } else {
            Value = QP.GetAsVariant(Field, true);
        }
        return InsertTypedValue(Ctx, *FieldObject, FieldName, TypeWord, Requested, std::move(Stream), Value,
                                Format);
    }
    // Comes after the field object's branch on purpose of order: an object is also handed empty
    // non-stream fields and may turn them into something, while without an object an empty field
    // inserts nothing.
    if (QP.IsFieldEmpty(Field)) return true;
    switch (Source) {
        case klrftFloat:
            return InsertFloatAs(Ctx, Format, Requested, double(QP.GetAsFloat(Field)));
        case klrftText:
            return InsertTextAs(Ctx, Format, Requested,
                                CanBeConvertedToText(QP, Field) ? QP.GetAsString(Field) : UnicodeString());
        case klrftInteger:
            return InsertIntegerAs(Ctx, Format, Requested, QP.GetAsInteger(Field));
        case klrftBoolean:
            return InsertBooleanAs(Ctx, Format, Requested, QP.GetAsBoolean(Field));
        case klrftUnknown:
            return ReportUnsupported(Ctx, FieldName);
        // Date and time kinds and large objects leave the switch here and are told apart below.
        default:
            break;
    }
    if (!KLIsLargeObjectFieldType(Source))
        return InsertDateTimeAs(Ctx, Format, Requested, QP.GetAsDateTime(Field));
    // Reached in document mode, since large objects became klrftText above in the other mode. The
    // field's own type Source, not Requested, selects the reader.
    std::unique_ptr<TStream> Stream = QP.GetAsStream(Field);
    if (!Stream) return true;
    return InsertLargeObject(Ctx, *Stream, Source, Format, nullptr, nullptr, FieldName);
}

// Looks at the closing parenthesis alone: "Sum(Qty)" is an aggregate, "Qty" is not. A word such as
// "Qty)" also counts, and InsertFunctionField then reports its missing opening parenthesis.
bool IsAggregateWord(const UnicodeString& Word) {
    return !Word.empty() && Word.back() == u')';
}

}  // namespace

// Lets the field object produce the value, then inserts the result as RequestedType. GetValue may
// rewrite the format, the value and the stream, hence the local copies of the first two and the
// stream taken over by value. RequestedType must be what the object's GetFieldType answered for
// this value, because no further cast is made.
bool InsertTypedValue(TKLReportFieldContext& Ctx, TKLReportCustomFieldObject& FieldObject,
                      const UnicodeString& FieldName, const UnicodeString& TypeWord,
                      TKLReportFieldType RequestedType, std::unique_ptr<TStream> Stream, const Variant& Value,
                      const UnicodeString& Format) {
    UnicodeString Fmt = Format;
    Variant V = Value;
    int StyleNo = -1;
    std::unique_ptr<TKLReportFieldObjectData> CustomData;
    bool Ok = FieldObject.GetValue(TypeWord, Fmt, V, Stream, StyleNo, CustomData, Ctx.DocumentMode());
    // An object that promised a large-object type but left no stream has failed just as one that
    // answered false. Custom data may have been made even then and is given back to the object
    // before leaving.
    if (!Ok || (KLIsLargeObjectFieldType(RequestedType) && !Stream)) {
        if (CustomData) FieldObject.FreeCustomData(CustomData);
        Ctx.WriteErrorText(klrgtiTypeOrFormatError, TypeWord);
        return Ctx.Error(klrgeCustomFieldTypeError);
    }
    bool Proceed = true;
    if (!KLIsLargeObjectFieldType(RequestedType)) {
        // RequestedType is passed as both source and target, as GetValue has already done the
        // conversion. An unknown type skips the insertion and goes straight to the unsupported
        // report.
        bool Known = RequestedType != klrftUnknown;
        if (Known) Proceed = InsertVariantValue(Ctx, Fmt, RequestedType, RequestedType, V, Known);
        if (Proceed && !Known) Proceed = ReportUnsupported(Ctx, FieldName);
    } else if (Ctx.DocumentMode()) {
        Proceed =
            InsertLargeObject(Ctx, *Stream, RequestedType, Fmt, &FieldObject, CustomData.get(), FieldName);
    }
    // Freed only now because InsertLargeObject may use it to adjust the new picture item. A large
    // object outside document mode inserts nothing but still passes here.
    if (CustomData) FieldObject.FreeCustomData(CustomData);
    return Proceed;
}

// Inserts the value of a "query field" style code, or hands an aggregate over. ParseFieldName
// finds the query and the field and gives the proceed answer; this method adds the text that
// stands in place of a value when either is missing, and otherwise leaves the work to
// InsertFoundDataField.
bool InsertDataField(TKLReportRun Run, TCustomKLData* KLData, int& ItemNo, int& Pos,
                     const UnicodeString& Code, TKLReportGenerationSession& Session, UnicodeString& S,
                     bool& ItemDeleted) {
    UnicodeString FirstWord, Rest;
    SplitCode(Code, FirstWord, Rest);
    // The whole Code is passed on, not the split parts, since InsertFunctionField splits it again
    // itself.
    if (IsAggregateWord(FirstWord))
        return InsertFunctionField(Run, KLData, ItemNo, Pos, Code, Session, S, ItemDeleted);
    TKLReportFieldContext Ctx{Run, Session, KLData, ItemNo, Pos, S, Code};
    TKLReportQueryProcessor* QP = nullptr;
    TKLFieldHandle Field = nullptr;
    UnicodeString QueryName, FieldName;
    bool Proceed = ParseFieldName(Run, FirstWord, Session, QP, Field, QueryName, FieldName, false);
    // The query is tested before the field: without a query there is nothing to look the field up
    // in, and the text then names the query instead of the field.
    if (!QP) {
        Ctx.WriteErrorText(klrgtiUnknownTableGenerationRule, QueryName);
        return Proceed;
    }
    if (!Field) {
        Ctx.WriteErrorText(klrgtiUnknownField, FieldName);
        return Proceed;
    }
    return InsertFoundDataField(Ctx, *QP, Field, FirstWord, Rest, QueryName, FieldName);
}

// Inserts a field that has already been found, so a caller holding QP and Field can skip the name
// lookup. It reads the type word and format from Rest, settles the field object, and leaves
// reading and insertion to InsertDataFieldValue.
bool InsertFoundDataField(TKLReportFieldContext& Ctx, TKLReportQueryProcessor& QP, TKLFieldHandle Field,
                          const UnicodeString& FirstWord, const UnicodeString& Rest,
                          const UnicodeString& QueryName, const UnicodeString& FieldName) {
    TCustomKLReportGenerator& Generator = Ctx.Run.Generator();
    // Raised before the type, the format and the value are read, and so also for a field that
    // later turns out empty or unreadable.
    if (Generator.OnGetField) Generator.OnGetField(&Generator, QueryName, FieldName, &Ctx.Session);
    UnicodeString TypeWord, Format;
    if (!ReadTypeAndFormat(Ctx, Rest, TypeWord, Format)) return false;
    TKLReportFieldType Requested = klrftUnknown;
    TKLReportCustomFieldObject* FieldObject = nullptr;
    if (!TypeWord.empty() && !ResolveTypeWord(TypeWord, Ctx.Run.Text(klrgtiKLF), Requested, FieldObject)) {
        Requested = klrftUnknown;
        if (!Ctx.Error(klrgeFieldUnknownType)) {
            Ctx.WriteErrorText(klrgtiTypeOrFormatError, TypeWord);
            return false;
        }
    }
    // The guard covers the object's calls, the reading of the field and the insertion, so an
    // Exception from any of them becomes an invalid-value text and a report instead of ending the
    // run. Exceptions of other types pass through.
    try {
        return InsertDataFieldValue(Ctx, QP, Field, FirstWord, FieldName, TypeWord, Format, Requested,
                                    FieldObject);
    } catch (const Exception&) {
        Ctx.WriteErrorText(klrgtiInvalidFieldValue, FieldName);
        return Ctx.Error(klrgeFieldInvalidValue, FieldName);
    }
}

// Computes an aggregate over the cross-tab values its argument names and inserts the result. The
// order is: split the word, find the function, find the matrix, settle the types, calculate,
// insert. Problems found before the calculation go through Fail, which leaves the invalid-result
// text in the document.
bool InsertFunctionField(TKLReportRun Run, TCustomKLData* KLData, int& ItemNo, int& Pos,
                         const UnicodeString& Code, TKLReportGenerationSession& Session, UnicodeString& S,
                         bool&) {
    TKLReportFieldContext Ctx{Run, Session, KLData, ItemNo, Pos, S, Code};
    const UnicodeString& Invalid = Run.Text(klrgtiInvalidFunctionResult);
    // Shows the aggregate as failed: whatever the proceed answer, the failure text stands in its place.
    auto Fail = [&](bool Proceed) {
        (void)InsertTextValue(Ctx, Invalid, true, clNone);
        // The argument of Fail is evaluated before the call, so the error is reported first and
        // the text is written afterwards.
        return Proceed;
    };
    UnicodeString Word, Rest;
    SplitCode(Code, Word, Rest);
    // The word is tested again because this method can be called without InsertDataField. The test
    // also protects the lengths below: with a final ")" and an earlier "(", Word.size() is at
    // least Open + 2, so the unsigned subtraction cannot wrap.
    const size_t Open = Word.find(u'(');
    if (!IsAggregateWord(Word) || Open == UnicodeString::npos)
        return Fail(Ctx.Error(klrgeFuncParenthesisExpected));
    const UnicodeString Name = Word.substr(0, Open);
    // For "Sum(Qty)" the size is 8 and Open is 3, so three characters from index 4 give "Qty".
    // "Sum()" gives 5 - 3 - 2 = 0 characters, an empty argument.
    UnicodeString Arg = Word.substr(Open + 1, Word.size() - Open - 2);
    // One pair of enclosing quotes is dropped. The size test keeps a lone quote from being taken
    // as both the opening and the closing one.
    if (Arg.size() >= 2 && Arg.front() == u'"' && Arg.back() == u'"') Arg = Arg.substr(1, Arg.size() - 2);
    // GetAggregateFunction fills one of the two: a non-null Calculator takes precedence over Func
    // wherever they are used below.
    TKLReportFunction Func = klrfSum;
    TKLReportCustomAggregateFunctionCalculator* Calculator = nullptr;
    if (!GetAggregateFunction(Name, Func, Calculator)) return Fail(Ctx.Error(klrgeFuncUnknown));
    std::shared_ptr<IKLReportValueMatrix> Matrix;
    int FieldIndex = -1;
    if (!Session.GetCrossTabValues(Arg, Matrix, FieldIndex) || !Matrix || FieldIndex < 0)
        return Fail(Ctx.Error(klrgeFuncBadParam));
    // The result type depends on the function as well as on the field, so the type checks below
    // start from ResultType and not from the field's own type.
    const TKLReportFieldType FieldType = Matrix->GetFieldType(FieldIndex);
    TKLReportFieldType ResultType = Calculator ? Calculator->GetFunctionFieldType(Name, FieldType)
                                               : GetFunctionFieldType(Func, FieldType);

    UnicodeString TypeWord, Format;
    if (!ReadTypeAndFormat(Ctx, Rest, TypeWord, Format)) return Fail(false);
    TKLReportFieldType Requested = klrftUnknown;
    TKLReportCustomFieldObject* FieldObject = nullptr;
    if (!TypeWord.empty() && !ResolveTypeWord(TypeWord, Run.Text(klrgtiKLF), Requested, FieldObject)) {
        Requested = klrftUnknown;
        if (!Ctx.Error(klrgeFieldUnknownType)) return Fail(false);
    }
    if (FieldObject) {
        Requested = FieldObject->GetFieldType(TypeWord, ResultType, Ctx.DocumentMode());
        if (Requested == klrftUnknown) {
            if (!Ctx.Error(klrgeInvalidTypeCast)) return Fail(false);
            FieldObject = nullptr;
            Requested = ResultType;
        }
    } else if (!AdjustFieldTypes(ResultType, Requested) && !Ctx.Error(klrgeInvalidTypeCast)) {
        return Fail(false);
    }

    Variant V;
    bool Calculated = Calculator ? Calculator->CalculateFunction(Name, *Matrix, FieldIndex, V)
                                 : CalculateAggregateFunction(Func, *Matrix, FieldIndex, V);
    // A failed calculation shows the invalid-result text and raises no error. The format is left
    // empty so that the code's own format, meant for a number, is not applied to that text.
    if (!Calculated) {
        UnicodeString NoFormat;
        return InsertTextAs(Ctx, NoFormat, klrftText, Invalid);
    }
    if (FieldObject)
        return InsertTypedValue(Ctx, *FieldObject, Name, TypeWord, Requested, nullptr, V, Format);
    try {
        if (ResultType == klrftInteger) return InsertIntegerAs(Ctx, Format, Requested, V.ToInt64());
        if (ResultType == klrftFloat) return InsertFloatAs(Ctx, Format, Requested, V.ToDouble());
    } catch (const Exception&) {
        return Ctx.Error(klrgeFieldInvalidValue);
    }
    // Reached for a result type other than integer and float when no field object took it: nothing
    // is inserted and the run goes on.
    return true;
}

// Inserts a session variable as text, or as a picture when the type word is "object". A type word
// other than that has no effect; the format still applies to the text.
bool InsertVariableField(TKLReportRun Run, TCustomKLData* KLData, int& ItemNo, int& Pos,
                         const UnicodeString& Code, TKLReportGenerationSession& Session, UnicodeString& S,
                         bool&) {
    TKLReportFieldContext Ctx{Run, Session, KLData, ItemNo, Pos, S, Code};
    UnicodeString Word, Rest;
    SplitCode(Code, Word, Rest);
    // Drops the character that marks the kind of code. The test for an empty word is needed
    // because substr(1) is out of range on an empty string.
    const UnicodeString Name = Word.empty() ? Word : Word.substr(1);
    // Trimming serves only to detect a blank name; the lookup below uses the name as written.
    if (Trim(Name).empty()) {
        Ctx.WriteErrorText(klrgtiUnknownVariable, UnicodeString());
        return Ctx.Error(klrgeVariableInvalidName, UnicodeString());
    }
    UnicodeString Value;
    TObject* Object = nullptr;
    if (!Session.GetVariableValue(Name, Value, Object)) {
        Ctx.WriteErrorText(klrgtiUnknownVariable, Name);
        return Ctx.Error(klrgeVariableUnknown, Name);
    }
    UnicodeString TypeWord, Format;
    if (!ReadTypeAndFormat(Ctx, Rest, TypeWord, Format)) return false;
    if (KLLowerCaseW(TypeWord) == u"object") {
        bool FormatOk = true;
        // Object stays the variable's property, since InsertObject puts in a copy. Outside
        // document mode the call is skipped, and the code fails in the same way as one whose
        // object is no picture.
        if (!Ctx.DocumentMode() || !InsertObject(*KLData, ItemNo, Pos, Object, Format, FormatOk)) {
            Ctx.WriteErrorText(klrgtiInvalidVariableValue, Name);
            return Ctx.Error(klrgeVariableUnsupportedObject, Name);
        }
        // The picture is already in place here, so a bad format is only reported and no failure
        // text is written.
        return FormatOk || Ctx.Error(klrgeInvalidFormatString);
    }
    return InsertTextAs(Ctx, Format, klrftText, Value);
}

// Inserts a value of the cross-tab being generated. It is fetched as a Variant and then takes the
// same path as an expression's result through InsertResolvedValue.
bool InsertCrossTabField(TKLReportRun Run, TCustomKLData* KLData, int& ItemNo, int& Pos,
                         const UnicodeString& Code, TKLReportGenerationSession& Session, UnicodeString& S,
                         bool&) {
    TKLReportFieldContext Ctx{Run, Session, KLData, ItemNo, Pos, S, Code};
    if (!Session.CrossTab) {
        bool Proceed = Ctx.Error(klrgeCrossTabWrongContext);
        Ctx.WriteErrorText(klrgtiUnknownField, Code);
        return Proceed;
    }
    UnicodeString Word, Rest;
    SplitCode(Code, Word, Rest);
    UnicodeString Name = Word.empty() ? Word : Word.substr(1);
    // A bare marker stands for the current level's field: the code "#" has an empty name and reads
    // the field GetLevelFieldName() gives.
    if (Trim(Name).empty()) Name = Session.CrossTab->GetLevelFieldName();
    Variant V;
    if (!Session.GetCrossTabField(Name, V)) {
        // The marker was cut off with the first character and is put back, so that the text shows
        // the name in the form used in the code.
        Ctx.WriteErrorText(klrgtiUnknownField, u"#" + Name);
        return Ctx.Error(klrgeCrossTabUnknownField, Name);
    }
    return InsertResolvedValue(Ctx, V, Rest, Name, u"#" + Name);
}

// Calculates the first word, less its marker, and inserts the result; what follows that word is
// read as type and format by InsertResolvedValue.
bool InsertExpressionField(TKLReportRun Run, TCustomKLData* KLData, int& ItemNo, int& Pos,
                           const UnicodeString& Code, TKLReportGenerationSession& Session, UnicodeString& S,
                           bool&) {
    TKLReportFieldContext Ctx{Run, Session, KLData, ItemNo, Pos, S, Code};
    UnicodeString Word, Rest;
    SplitCode(Code, Word, Rest);
    const UnicodeString Expr = Word.empty() ? Word : Word.substr(1);
    TKLExpressionCalculator* Calc = Run.Calculator();
    Variant V;
    // A run without a calculator counts as a failed expression, so ShowExpressionError must accept
    // a null Calc.
    if (!Calc || !Calc->Execute(Expr, V)) {
        Ctx.WriteErrorText(klrgtiErrorInExpression, Expr);
        return Run.ShowExpressionError(Calc, Expr);
    }
    return InsertResolvedValue(Ctx, V, Rest, Expr, Expr);
}

namespace {

// The steps of CalculateValueString. Each reports its problems with the session and the code and
// returns the proceed answer; Ok false means V holds no usable value.
struct TKLValueCalculation {
    // V and Ok refer to the caller's variables, so the steps write their results straight into
    // them and an object of this type must not outlive the call that made it.
    TKLReportRun Run;
    TKLReportGenerationSession& Session;
    const UnicodeString& Code;
    Variant& V;
    bool& Ok;

    // Ok becomes false whatever the answer is. The answer can still be true, meaning that the run
    // goes on without this value, so callers have to test Ok as well as the returned value.
    bool Fail(TKLReportGeneratorError Error, const UnicodeString& Related) {
        Ok = false;
        return Run.ShowError(Error, &Session, Related);
    }

    // V := the value the first word names, by the kind of code it is (a number for variables and
    // expressions).
    bool Resolve(const UnicodeString& Word) {
        // Word must not be empty; CalculateValueString returns earlier for a blank one.
        switch (KLReportGetFieldCodeKindOf(Word[0])) {
            case klrfckVariable: {
                UnicodeString Text;
                TObject* Object = nullptr;
                // A variable that holds only an object, or an empty text, has no number to give
                // and is reported like an unknown one.
                if (!Session.GetVariableValue(Word.substr(1), Text, Object) || Text.empty())
                    return Fail(klrgeVariableInvalidValue, Code);
                V = Variant(Text);
                if (!VarToNumber(V, false)) return Fail(klrgeVariableInvalidValue, Code);
                return true;
            }
            case klrfckExpression: {
                const UnicodeString Expr = Word.substr(1);
                TKLExpressionCalculator* Calc = Run.Calculator();
                if (!Calc || !Calc->Execute(Expr, V)) {
                    Ok = false;
                    return Run.ShowExpressionError(Calc, Expr);
                }
                if (!VarToNumber(V, false)) return Fail(klrgeInvalidTypeCast, Code);
                return true;
            }
            case klrfckCrossTab: {
                if (!Session.CrossTab) return Fail(klrgeCrossTabWrongContext, Code);
                UnicodeString Name = Word.substr(1);
                if (Trim(Name).empty()) Name = Session.CrossTab->GetLevelFieldName();
                if (!Session.GetCrossTabField(Name, V)) return Fail(klrgeCrossTabUnknownField, Name);
                // The value is left in its own type, unlike the two kinds above; a null one is
                // caught by CalculateValueString and a conversion happens in Convert.
                return true;
            }
            case klrfckCommand:  // "$" names no value: read as a data field, which reports it
            case klrfckData:
                break;
        }
        // Aggregates have no marker of their own and arrive here as data codes. They must be
        // sorted out before ParseFieldName, which would take the word for a field name.
        if (IsAggregateWord(Word)) return DoCalculateFunction(Run, Code, Session, V, Ok);
        TKLReportQueryProcessor* QP = nullptr;
        TKLFieldHandle Field = nullptr;
        UnicodeString QueryName, FieldName;
        const bool Proceed = ParseFieldName(Run, Word, Session, QP, Field, QueryName, FieldName, false);
        if (!QP || !Field) {
            Ok = false;
            return Proceed;
        }
        V = QP->GetAsVariant(Field, true);
        return true;
    }

    // The requested type from the type word in Rest (integer, float or Boolean; another type is
    // reported and the value's own type is used), and the field object that makes it, if any, applied.
    bool ResolveType(UnicodeString& Rest, TKLReportFieldType& Requested) {
        UnicodeString TypeWord, Format;
        if (!DoExtractTypeAndFormat(Rest, TypeWord, Format) &&
            !Run.ShowError(klrgeInvalidFormatString, &Session, Code))
            return false;
        Requested = klrftUnknown;
        TKLReportCustomFieldObject* FieldObject = nullptr;
        if (!TypeWord.empty() && !ResolveTypeWord(TypeWord, Run.Text(klrgtiKLF), Requested, FieldObject)) {
            Requested = klrftUnknown;
            if (!Run.ShowError(klrgeFieldUnknownType, &Session, Code)) return false;
        }
        TKLReportFieldType Source = TKLReportQueryProcessor::GetVariantType(V);
        if (FieldObject)
            Requested = FieldObject->GetFieldType(TypeWord, Source, false);
        else
            (void)AdjustFieldTypes(Source, Requested);  // a type it cannot give is caught just below
        // Only these three types can be used as a calculated value. If the run goes on after the
        // report, a field object is dropped in favour of the value's own type; without one
        // Requested stays as it is, and Convert then leaves V alone.
        if (Requested != klrftInteger && Requested != klrftFloat && Requested != klrftBoolean) {
            if (!Run.ShowError(klrgeInvalidTypeCast, &Session, Code)) return false;
            if (FieldObject) {
                FieldObject = nullptr;
                Requested = Source;
            }
        }
        if (!FieldObject) return true;
        std::unique_ptr<TStream> Stream;
        std::unique_ptr<TKLReportFieldObjectData> CustomData;
        int StyleNo = -1;
        // The object writes its result into V itself. The stream is discarded on return and the
        // custom data is freed at once, since no picture item is made here.
        const bool Got = FieldObject->GetValue(TypeWord, Format, V, Stream, StyleNo, CustomData, false);
        if (CustomData) FieldObject->FreeCustomData(CustomData);
        return Got ? true : Fail(klrgeCustomFieldTypeError, Code);
    }

    // V converted to Requested (integers rounded half to even, Booleans by the truth rule).
    bool Convert(TKLReportFieldType Requested) {
        // A Requested type outside the three below matches no branch: V stays as it is and counts
        // as converted.
        bool Converted = true;
        if (Requested == klrftInteger) {
            Converted = VarToNumber(V, false);
            // With the default rounding mode 2.5 becomes 2 and 3.5 becomes 4. The range is tested
            // before the cast, because casting a double that does not fit into int64_t is
            // undefined behaviour.
            const double D = Converted ? std::nearbyint(V.ToDouble()) : 0.0;
            Converted = Converted && FitsInt64(D);
            if (Converted) V = Variant(static_cast<int64_t>(D));
        } else if (Requested == klrftFloat) {
            Converted = VarToNumber(V, false);
        } else if (Requested == klrftBoolean) {
            bool B = false;
            // The value goes through its text form, so that the generator's EvaluateString decides
            // what counts as true, whatever type V had.
            Converted = Run.Generator().EvaluateString(VarToUStr(V), B);
            if (Converted) V = Variant(B);
        }
        return Converted ? true : Fail(klrgeFieldInvalidValue, Code);
    }
};

}  // namespace

// Calculates the value of a code without inserting anything. The returned answer says whether the
// run goes on, and Ok whether V is usable; the two are independent, so true with Ok false means
// the problem was reported and the run continues without a value.
bool CalculateValueString(TKLReportRun Run, const UnicodeString& Code, TKLReportGenerationSession& Session,
                          Variant& V, bool& Ok) {
    V = Null();
    Ok = true;
    UnicodeString Word, Rest;
    SplitCode(Code, Word, Rest);
    // A blank code is no error: V stays null and Ok stays true, so a caller must expect a null V
    // even on success.
    if (Trim(Word).empty()) return true;
    TKLValueCalculation Calc{Run, Session, Code, V, Ok};
    const bool Go = Calc.Resolve(Word);
    if (!Go || !Ok) return Go;
    // Here a code was given but its value is null, which is a failure, unlike the blank code
    // above.
    if (VarIsClearOrNull(V)) return Calc.Fail(klrgeFieldInvalidValue, Code);
    TKLReportFieldType Requested = klrftUnknown;
    if (!Calc.ResolveType(Rest, Requested)) return false;
    // ResolveType can answer true after a field object has failed; V must not be converted then.
    if (!Ok) return true;
    return Calc.Convert(Requested);
}
