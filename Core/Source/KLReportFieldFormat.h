// KLReportFieldFormat.h — the value pipeline of field codes: type words, format strings, type checks,
// conversions and formatting, and putting the finished text at the field's place.
//
// Every value-producing field code ends here. The part of the code after its first word is an
// optional type word and an optional format in double quotes; the type word names a field type or a
// field-object plug-in; the value's type is checked against the requested one, converted, formatted
// by the value-format languages and inserted, into the document or into a plain string.
// Each insertion step returns the run's proceed flag (false: an error handler asked to stop).
#pragma once
#include <cstdint>

#include "graphics/KLColors.h"
#include "rtl/DateUtils.h"
#include "rtl/KLUnicode.h"
#include "rtl/Variant.h"
#include "KLReportGenerator.h"
#include "KLReportGeneratorErrors.h"
#include "KLReportRun.h"
#include "KLReportPlugins.h"

class TCustomKLData;
class TKLReportGenerationSession;
class TKLReportQueryProcessor;

// Where one field code puts its value, and what it reports with. Document mode: KLData, ItemNo and
// Pos (1-based, inside a text item); string mode: KLData nil, the text goes into S at Pos. Code is the
// whole field code, the related text of most reports.
struct TKLReportFieldContext {
    TKLReportRun Run;
    TKLReportGenerationSession& Session;
    TCustomKLData* KLData;
    int& ItemNo;
    int& Pos;
    UnicodeString& S;
    const UnicodeString& Code;

    bool DocumentMode() const { return KLData != nullptr; }
    // Reports Code-related problems with the session as related object; the proceed answer.
    [[nodiscard]] bool Error(TKLReportGeneratorError ErrorCode, const UnicodeString& RelatedText);
    [[nodiscard]] bool Error(TKLReportGeneratorError ErrorCode) { return Error(ErrorCode, Code); }
    // Writes the generator text Item, its "%s" filled with "{" + Arg + "}", in the error colour.
    void WriteErrorText(TKLReportGeneratorTextItem Item, const UnicodeString& Arg);
};

// ---- type words and type checks (no run state)

// The type word of a field type ("text" .. "metafile"; empty for klrftUnknown).
const char16_t* KLReportFieldTypeWord(TKLReportFieldType Type);
// Splits the part after the first word into a type word and a format. False when the format part is
// malformed (Format is then empty); S keeps what followed the type word.
[[nodiscard]] bool DoExtractTypeAndFormat(UnicodeString& S, UnicodeString& TypeWord, UnicodeString& Format);
// Resolves a non-empty type word: a table word in any case, the generator's KLF text, or the name of
// a registered field object (Type klrftUnknown with the object). False when it names nothing.
[[nodiscard]] bool ResolveTypeWord(const UnicodeString& TypeWord, const UnicodeString& KLFText,
                                   TKLReportFieldType& Type, TKLReportCustomFieldObject*& FieldObject);
// Whether a value of SourceType may be shown as RequestedType; adjusts both (a refusal makes
// RequestedType the source type and answers false).
[[nodiscard]] bool AdjustFieldTypes(TKLReportFieldType& SourceType, TKLReportFieldType& RequestedType);
// Whether a field's content may be read as text: a blob unless it holds a known picture; never the
// typed picture kinds.
[[nodiscard]] bool CanBeConvertedToText(TKLReportQueryProcessor& QueryProcessor, TKLFieldHandle Field);
// A time of day from counts of milliseconds, seconds and minutes; false when they make a day or more,
// or are negative.
[[nodiscard]] bool DecodeDuration(int64_t MSeconds, int64_t Seconds, int64_t Minutes, TDateTime& Time);

// ---- insertion steps (in a field's context)

// DoExtractTypeAndFormat with the report of a malformed format; on a stop the type-or-format error
// text is written and false returned. Valid tells whether the format part was well formed.
[[nodiscard]] bool ReadTypeAndFormat(TKLReportFieldContext& Ctx, UnicodeString Rest, UnicodeString& TypeWord,
                                     UnicodeString& Format, bool* Valid = nullptr);

[[nodiscard]] bool InsertTextValue(TKLReportFieldContext& Ctx, const UnicodeString& Text, bool MultiLine,
                                   TColor Color);
[[nodiscard]] bool InsertMaskedText(TKLReportFieldContext& Ctx, const UnicodeString& Format,
                                    const UnicodeString& Text, bool SingleLine);
[[nodiscard]] bool InsertFloatValue(TKLReportFieldContext& Ctx, UnicodeString& Format, double Value);
[[nodiscard]] bool InsertIntegerValue(TKLReportFieldContext& Ctx, UnicodeString& Format, int64_t Value);
[[nodiscard]] bool InsertBooleanValue(TKLReportFieldContext& Ctx, UnicodeString& Format, bool Value);
[[nodiscard]] bool InsertDateTimeValue(TKLReportFieldContext& Ctx, const UnicodeString& Format,
                                       TKLReportFieldType Type, TDateTime Value);

// Conversions to the requested type X (after AdjustFieldTypes), then one of the formatters. A
// conversion the type does not allow reports klrgeInvalidTypeCast and inserts nothing.
[[nodiscard]] bool InsertFloatAs(TKLReportFieldContext& Ctx, UnicodeString& Format, TKLReportFieldType X,
                                 double Value);
[[nodiscard]] bool InsertIntegerAs(TKLReportFieldContext& Ctx, UnicodeString& Format, TKLReportFieldType X,
                                   int64_t Value);
[[nodiscard]] bool InsertBooleanAs(TKLReportFieldContext& Ctx, UnicodeString& Format, TKLReportFieldType X,
                                   bool Value);
[[nodiscard]] bool InsertTextAs(TKLReportFieldContext& Ctx, UnicodeString& Format, TKLReportFieldType X,
                                const UnicodeString& Value);
[[nodiscard]] bool InsertDateTimeAs(TKLReportFieldContext& Ctx, UnicodeString& Format, TKLReportFieldType X,
                                    TDateTime Value);
// By the value's own kind SourceType; empty and null insert nothing. Known becomes false for a value
// of no scalar kind (nothing inserted; the caller reports it as unsupported).
[[nodiscard]] bool InsertVariantValue(TKLReportFieldContext& Ctx, UnicodeString& Format,
                                      TKLReportFieldType SourceType, TKLReportFieldType X,
                                      const Variant& Value, bool& Known);
