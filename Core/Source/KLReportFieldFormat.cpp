// KLReportFieldFormat.cpp — type words, type checks, conversions and formatting of field values.
#include "KLReportFieldFormat.h"

#include <cmath>
#include <optional>

#include "graphics/KLGraphicHandler.h"
#include "rtl/DateFormat.h"
#include "rtl/KLExceptions.h"
#include "rtl/KLMath.h"
#include "rtl/KLStrings.h"
#include "rtl/MaskUtils.h"
#include "rtl/NumberFormat.h"
#include "KLReportDataProvider.h"
#include "KLReportFieldCodes.h"
#include "KLReportFieldInsert.h"
#include "KLReportGenerationSession.h"
#include "KLReportTypes.h"
#include "KLReportValueFormat.h"

namespace {

// Indexed by the field type's enumerator, so the order must follow the enumeration: text is 1, int
// is 2, metafile is 27. The words are lower case because ResolveTypeWord lowers its input before
// comparing.
const char16_t* const TypeWords[] = {
    u"",         u"text",    u"int",     u"float",    u"bool", u"datetime", u"date",
    u"time",     u"minutes", u"seconds", u"mseconds", u"blob", u"ansimemo", u"unicodememo",
    u"document", u"rtf",     u"docx",    u"klf",      u"html", u"markdown", u"image",
    u"bitmap",   u"gif",     u"png",     u"jpeg",     u"tiff", u"icon",     u"metafile"};
// Catches a word added or dropped without its enumerator, but not two words that are swapped.
static_assert(sizeof(TypeWords) / sizeof(TypeWords[0]) == klrftMetafile + 1);

// The type word and the raw format text (untrimmed, quotes kept).
void SplitTypeAndFormat(UnicodeString& S, UnicodeString& TypeWord, UnicodeString& Format) {
    // The word is taken off S, so afterwards S holds just what followed it.
    ExtractFirstWord(S, TypeWord);
    // A code may give a format with no type word. The first word is then the beginning of the
    // quoted text and has to be joined to its rest again: "0.00 kg" in quotes arrives as the word
    // "0.00 and the rest kg".
    if (!TypeWord.empty() && TypeWord[0] == u'"') {
        Format = S.empty() ? TypeWord : TypeWord + u" " + S;
        TypeWord.clear();
    } else {
        Format = S;
    }
}

bool IsValidFormat(const UnicodeString& Trimmed) {
    // The size test refuses a lone quote, which would otherwise count as its own opening and
    // closing quote. A pair of quotes with nothing between them is valid and gives an empty
    // format. Quotes further inside are not looked at.
    return Trimmed.empty() || (Trimmed.size() > 1 && Trimmed.front() == u'"' && Trimmed.back() == u'"');
}

// The colour of a float by its sign, the band around zero counting as zero; NaN is negative.
TColor ColorOfFloat(double V, TColor Positive, TColor Negative, TColor Zero) {
    // Has to come first: each comparison with NaN is false, so NaN would otherwise end up with the
    // zero colour.
    if (std::isnan(V)) return Negative;
    if (V > 1e-8) return Positive;
    if (V < -1e-8) return Negative;
    return Zero;
}

// A double rounded half to even into 64 bits; false when it does not fit.
bool RoundToInt64(double V, int64_t& Result) {
    if (!std::isfinite(V)) return false;
    // Under the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
    double R = std::nearbyint(V);
    // The range is tested on the rounded value, since that is what gets cast, and casting a double
    // outside the 64-bit range is undefined behaviour.
    if (!FitsInt64(R)) return false;
    Result = static_cast<int64_t>(R);
    return true;
}

}  // namespace

bool TKLReportFieldContext::Error(TKLReportGeneratorError ErrorCode, const UnicodeString& RelatedText) {
    return Run.ShowError(ErrorCode, &Session, RelatedText);
}

void TKLReportFieldContext::WriteErrorText(TKLReportGeneratorTextItem Item, const UnicodeString& Arg) {
    Run.InsertErrorMsg(KLData, ItemNo, Pos, TCustomKLReportGenerator::GetErrorText(Run.Text(Item), Arg), S);
}

const char16_t* KLReportFieldTypeWord(TKLReportFieldType Type) {
    // The range check guards the array index. The result is a static literal, never null, so
    // callers need not free or copy it.
    return Type >= klrftUnknown && Type <= klrftMetafile ? TypeWords[Type] : u"";
}

// The form without a report, for use where there is no field context: int "0.00" gives the word
// int and the format 0.00 without quotes. ReadTypeAndFormat applies the same rules and reports a
// refusal.
bool DoExtractTypeAndFormat(UnicodeString& S, UnicodeString& TypeWord, UnicodeString& Format) {
    SplitTypeAndFormat(S, TypeWord, Format);
    Format = Trim(Format);
    if (!IsValidFormat(Format)) {
        // The type word stays set on a refusal; only the format is dropped.
        Format.clear();
        return false;
    }
    if (!Format.empty()) Format = Format.substr(1, Format.size() - 2);
    return true;
}

bool ResolveTypeWord(const UnicodeString& TypeWord, const UnicodeString& KLFText, TKLReportFieldType& Type,
                     TKLReportCustomFieldObject*& FieldObject) {
    // Both results are reset first, so a word that names nothing leaves klrftUnknown and no
    // object.
    FieldObject = nullptr;
    Type = klrftUnknown;
    const UnicodeString Lower = KLLowerCaseW(TypeWord);
    // Starts after klrftUnknown, whose table word is empty, so an empty type word does not pass as
    // a match. Table words are tried before plug-ins, so a field object registered under the name
    // of a built-in type is not reached.
    for (int i = klrftText; i <= klrftMetafile; ++i)
        if (Lower == TypeWords[i]) {
            Type = static_cast<TKLReportFieldType>(i);
            return true;
        }
    if (!Lower.empty() && Lower == KLLowerCaseW(KLFText)) {
        Type = klrftKLF;
        return true;
    }
    // The plug-in lookup gets the word in its original case, not the lowered one.
    if (TKLReportPluginManager* M = KLReportPluginManager()) FieldObject = M->GetFieldObject(TypeWord);
    return FieldObject != nullptr;
}

bool AdjustFieldTypes(TKLReportFieldType& SourceType, TKLReportFieldType& RequestedType) {
    // No type was asked for: the value is shown as its own type.
    if (RequestedType == klrftUnknown) {
        RequestedType = SourceType;
        return true;
    }
    // Text can be asked of any source. The source becomes text as well, so InsertVariantValue
    // reads the value as a string and InsertTextAs applies the format as a mask, not as a number
    // or date format.
    if (RequestedType == klrftText) {
        SourceType = klrftText;
        return true;
    }
    if (RequestedType == SourceType) return true;
    bool Accepted = false;
    // Set for dates and large objects, where the requested type replaces the source type. For the
    // other accepted pairs the source type is kept, because InsertVariantValue needs it to read
    // the value before converting it to the requested type.
    bool SourceBecomesRequested = false;
    if (SourceType == klrftUnknown || SourceType == klrftBoolean || KLIsDurationFieldType(SourceType)) {
        Accepted = true;
    } else if (SourceType == klrftText) {
        // Relies on the enumeration order: the range from klrftInteger to klrftMilliseconds takes
        // in the numbers, booleans, dates and durations, and leaves out large objects and
        // pictures.
        Accepted = RequestedType >= klrftInteger && RequestedType <= klrftMilliseconds;
    } else if (SourceType == klrftInteger) {
        Accepted = RequestedType == klrftFloat || RequestedType == klrftBoolean ||
                   KLIsDurationFieldType(RequestedType);
    } else if (SourceType == klrftFloat) {
        // Unlike an integer, a float cannot be asked for as minutes, seconds or milliseconds;
        // InsertFloatAs has no case for them.
        Accepted = RequestedType == klrftInteger || RequestedType == klrftBoolean;
    } else if (KLIsDateFieldType(SourceType)) {
        Accepted = SourceBecomesRequested = KLIsDateFieldType(RequestedType);
    } else if (KLIsLargeObjectFieldType(SourceType)) {
        Accepted = SourceBecomesRequested = KLIsLargeObjectFieldType(RequestedType);
    }
    if (!Accepted) {
        // A caller that goes on after the refusal then shows the value as its own type.
        RequestedType = SourceType;
        return false;
    }
    if (SourceBecomesRequested) SourceType = RequestedType;
    return true;
}

bool CanBeConvertedToText(TKLReportQueryProcessor& QueryProcessor, TKLFieldHandle Field) {
    TKLReportFieldType T = QueryProcessor.GetFieldType(Field);
    if (T == klrftBlob) {
        std::unique_ptr<TStream> Stream = QueryProcessor.GetAsStream(Field);
        // With no stream there is no picture to find, so the field counts as text.
        if (!Stream) return true;
        // The graphic type is told from the content, so the stream has to be at its start.
        Stream->SetPosition(0);
        return KLGraphicHandler().GetStreamGraphicType(*Stream) == klgrtUnknown;
    }
    return !KLIsTypedPictureFieldType(T);
}

// Carries each unit into the next larger one. 3725500 milliseconds become 3725 s and 500 ms, then
// 62 min and 5 s, then 1 h and 2 min: 01:02:05.500.
bool DecodeDuration(int64_t MSeconds, int64_t Seconds, int64_t Minutes, TDateTime& Time) {
    Seconds += MSeconds / 1000;
    MSeconds %= 1000;
    Minutes += Seconds / 60;
    Seconds %= 60;
    int64_t Hours = Minutes / 60;
    Minutes %= 60;
    int64_t Days = Hours / 24;
    Hours %= 24;
    // 1439 minutes still give 23:59; 1440 make 24 hours, so one day, and are refused.
    if (Days != 0) return false;
    // Division and remainder keep the sign, so a negative count of less than a day arrives here
    // with negative parts: -5 minutes is passed on as minute -5.
    return TryEncodeTime(int(Hours), int(Minutes), int(Seconds), int(MSeconds), Time);
}

// Rest is taken by value because the split consumes it; the caller's text stays whole.
bool ReadTypeAndFormat(TKLReportFieldContext& Ctx, UnicodeString Rest, UnicodeString& TypeWord,
                       UnicodeString& Format, bool* Valid) {
    if (Valid) *Valid = true;
    if (Rest.empty()) {  // the usual code: its field name alone
        TypeWord.clear();
        Format.clear();
        return true;
    }
    SplitTypeAndFormat(Rest, TypeWord, Format);
    // Kept with its quotes, since the error text below shows the format as it was written in the
    // code.
    const UnicodeString Raw = Trim(Format);
    bool Ok = IsValidFormat(Raw);
    if (Valid) *Valid = Ok;
    if (Ok) {
        Format = Raw.empty() ? Raw : Raw.substr(1, Raw.size() - 2);
        return true;
    }
    Format.clear();
    // If the run is to go on, the field is shown without a format and the result is true; only
    // Valid still tells that the format was refused.
    if (Ctx.Error(klrgeInvalidFormatString)) return true;
    Ctx.WriteErrorText(klrgtiTypeOrFormatError, Raw);
    return false;
}

bool InsertTextValue(TKLReportFieldContext& Ctx, const UnicodeString& Text, bool MultiLine, TColor Color) {
    if (!Ctx.DocumentMode()) {
        // Pos counts from 1 and is clamped to the string: below 1 means the start, past the end
        // means appending. With S abcd, Pos 3 and the text XY, At is 2, S becomes abXYcd and Pos
        // moves to 5, just after the inserted text, ready for the next insertion.
        const size_t At = Ctx.Pos < 1 ? 0 : std::min(Ctx.S.size(), size_t(Ctx.Pos - 1));
        Ctx.S.insert(At, Text);
        Ctx.Pos = int(At + Text.size()) + 1;
    } else if (MultiLine) {
        InsertMultilineText(*Ctx.KLData, Ctx.ItemNo, Ctx.Pos, Text);
    } else {
        // clNone for a colour keeps that of the current text style; a different colour needs a
        // style that has it, which is found or added.
        InsertSingleLineText(*Ctx.KLData, Ctx.ItemNo, Ctx.Pos, Text, Color, clNone);
    }
    return true;
}

bool InsertMaskedText(TKLReportFieldContext& Ctx, const UnicodeString& Format, const UnicodeString& Text,
                      bool SingleLine) {
    if (Format.empty()) return InsertTextValue(Ctx, Text, !SingleLine, clNone);
    UnicodeString Res = Text;
    // A number or date pattern on a text value is no edit mask: it has no place for the text, which would
    // only be appended to the pattern. The value cannot be shown so; it goes in as it is.
    if (!Format.empty() && !MaskHasInputPositions(Format)) {
        // When the run goes on, Res still holds the plain text, and that is inserted.
        if (!Ctx.Error(klrgeInvalidTypeCast)) return false;
    } else if (!Format.empty()) {
        const WideChar Blank = MaskGetMaskBlank(Format);
        Res = MaskGetMaskSave(Format) ? PadInputLiterals(Format, Text, Blank)
                                      : MaskDoFormatText(Format, Text, Blank);
    }
    return InsertTextValue(Ctx, Res, !SingleLine, clNone);
}

bool InsertFloatValue(TKLReportFieldContext& Ctx, UnicodeString& Format, double Value) {
    const TFormatSettings& Global = FormatSettings();
    TColor Positive = clNone, Negative = clNone, Zero = clNone;
    char16_t Thousand = Global.ThousandSeparator, Decimal = Global.DecimalSeparator;
    TColor Color = clNone;
    // The separators go in preset to the global ones, so a format that names none leaves them
    // equal and no settings are copied below.
    const bool Valid = ProcessFloatFormatString(Format, Positive, Negative, Zero, Thousand, Decimal);
    // The separators read from the format's prefix hold even when the rest of it is refused. The
    // settings (some forty names) are copied only for them: most values use the global ones as they are.
    std::optional<TFormatSettings> Own;
    if (Thousand != Global.ThousandSeparator || Decimal != Global.DecimalSeparator) {
        Own.emplace(Global);
        Own->ThousandSeparator = Thousand;
        Own->DecimalSeparator = Decimal;
    }
    const TFormatSettings& Settings = Own ? *Own : Global;
    if (!Valid) {
        if (!Ctx.Error(klrgeInvalidFormatString)) return false;
        // An empty format selects the plain FloatToStr below. The colour stays clNone, so the text
        // keeps the current style.
        Format.clear();
    } else {
        Color = ColorOfFloat(Value, Positive, Negative, Zero);
    }
    UnicodeString Text;
    bool Proceed = true;
    try {
        Text = Format.empty() ? FloatToStr(Value, Settings) : FormatFloat(Format, Value, Settings);
    } catch (const Exception&) {
        // The format passed the parser but failed on use. The answer is kept until after the catch
        // block; on a stop nothing is inserted, otherwise the plain number is.
        Proceed = Ctx.Error(klrgeInvalidFormatString);
        Text = FloatToStr(Value, Settings);
    }
    if (!Proceed) return false;
    return InsertTextValue(Ctx, Text, false, Color);
}

bool InsertIntegerValue(TKLReportFieldContext& Ctx, UnicodeString& Format, int64_t Value) {
    TColor Positive = clNone, Negative = clNone, Zero = clNone, Color = clNone;
    TKLReportIntValueFormat Kind = klrivfDecimal;
    int Digits = 1;
    if (!ProcessIntFormatString(Format, Positive, Negative, Zero, Kind, Digits)) {
        if (!Ctx.Error(klrgeInvalidFormatString)) return false;
        // Clearing the format also puts Kind and Digits out of use, whatever the refused string
        // has set them to.
        Format.clear();
    } else {
        Color = Value < 0 ? Negative : (Value > 0 ? Positive : Zero);
    }
    UnicodeString Text;
    bool Proceed = true;
    try {
        // The format has already been decoded into Kind and Digits; here it only decides between
        // plain decimal and GetIntString.
        Text = Format.empty() ? IntToStr(Value) : GetIntString(Kind, Digits, Value);
    } catch (const Exception&) {
        Proceed = Ctx.Error(klrgeInvalidFormatString);
        Text = IntToStr(Value);
    }
    if (!Proceed) return false;
    return InsertTextValue(Ctx, Text, false, Color);
}

// The run's own words for true and false are handed over along with the format. Text and colour
// are then picked together by the value.
bool InsertBooleanValue(TKLReportFieldContext& Ctx, UnicodeString& Format, bool Value) {
    TColor TrueColor = clNone, FalseColor = clNone;
    UnicodeString TrueText, FalseText;
    if (!ProcessBooleanFormatString(Format, Ctx.Run.Text(klrgtiTrue), Ctx.Run.Text(klrgtiFalse), TrueColor,
                                    FalseColor, TrueText, FalseText))
        if (!Ctx.Error(klrgeInvalidFormatString)) return false;
    return InsertTextValue(Ctx, Value ? TrueText : FalseText, false, Value ? TrueColor : FalseColor);
}

bool InsertDateTimeValue(TKLReportFieldContext& Ctx, const UnicodeString& Format, TKLReportFieldType Type,
                         TDateTime Value) {
    UnicodeString Text;
    try {
        // Durations were turned into a time of day by then, so they are shown like klrftTime.
        const bool TimeOnly = Type == klrftTime || KLIsDurationFieldType(Type);
        if (!Format.empty()) {
            // The part not shown is dropped by arithmetic, so milliseconds and centuries stay exact.
            if (Type == klrftDate) Value = DateOf(Value);
            // Without a format, TimeToStr leaves out the day by itself; with one, the format could
            // ask for it, so it is cut off here.
            if (TimeOnly) Value = TimeOf(Value);
            Text = FormatDateTime(Format, Value);
        } else if (Type == klrftDate) {
            Text = DateToStr(Value);
        } else if (TimeOnly) {
            Text = TimeToStr(Value);
        } else {
            Text = DateTimeToStr(Value);
        }
    } catch (const Exception&) {
        // A value the date functions cannot show (out of range): this field's error only.
        return Ctx.Error(klrgeFieldInvalidValue);
    }
    // Kept outside the try block, so a failure while inserting is not reported as a bad value. The
    // text goes in as multi-line, so a line break produced by the format starts a new paragraph.
    return InsertTextValue(Ctx, Text, true, clNone);
}

bool InsertFloatAs(TKLReportFieldContext& Ctx, UnicodeString& Format, TKLReportFieldType X, double Value) {
    switch (X) {
        case klrftInteger: {
            int64_t I;
            // NaN, infinity and values such as 1e30 have no 64-bit integer; the field stays empty
            // and the handler decides whether the run goes on.
            if (!RoundToInt64(Value, I)) return Ctx.Error(klrgeFieldInvalidValue);
            return InsertIntegerValue(Ctx, Format, I);
        }
        case klrftFloat:
            return InsertFloatValue(Ctx, Format, Value);
        case klrftBoolean:
            // The same band around zero as in ColorOfFloat: 1e-9 is false, 0.5 is true.
            return InsertBooleanValue(Ctx, Format, std::fabs(Value) > 1e-8);
        default:
            return Ctx.Error(klrgeInvalidTypeCast);
    }
}

bool InsertIntegerAs(TKLReportFieldContext& Ctx, UnicodeString& Format, TKLReportFieldType X, int64_t Value) {
    switch (X) {
        case klrftInteger:
            return InsertIntegerValue(Ctx, Format, Value);
        case klrftFloat:
            // A double holds integers exactly only up to 2 to the power of 53; larger values may
            // lose their last digits here.
            return InsertFloatValue(Ctx, Format, double(Value));
        case klrftBoolean:
            return InsertBooleanValue(Ctx, Format, Value != 0);
        case klrftMinutes:
        case klrftSeconds:
        case klrftMilliseconds: {
            // The integer is a count of the requested unit: 90 as minutes becomes 01:30:00, 90 as
            // seconds 00:01:30. A count of a day or more is an invalid value, not a time that
            // wraps around.
            TDateTime Time;
            bool Ok = X == klrftMinutes   ? DecodeDuration(0, 0, Value, Time)
                      : X == klrftSeconds ? DecodeDuration(0, Value, 0, Time)
                                          : DecodeDuration(Value, 0, 0, Time);
            if (!Ok) return Ctx.Error(klrgeFieldInvalidValue);
            return InsertDateTimeValue(Ctx, Format, X, Time);
        }
        default:
            return Ctx.Error(klrgeInvalidTypeCast);
    }
}

bool InsertBooleanAs(TKLReportFieldContext& Ctx, UnicodeString& Format, TKLReportFieldType X, bool Value) {
    switch (X) {
        case klrftInteger:
            // Goes through the integer formatter, so colours and digit counts in the format apply
            // to 1 and 0 as well.
            return InsertIntegerValue(Ctx, Format, Value ? 1 : 0);
        case klrftFloat:
            return InsertFloatValue(Ctx, Format, Value ? 1.0 : 0.0);
        case klrftBoolean:
            return InsertBooleanValue(Ctx, Format, Value);
        default:
            return Ctx.Error(klrgeInvalidTypeCast);
    }
}

bool InsertTextAs(TKLReportFieldContext& Ctx, UnicodeString& Format, TKLReportFieldType X,
                  const UnicodeString& Value) {
    // Conversion and formatting share this block: an exception from either leads to the same
    // fallback as text that does not convert.
    try {
        switch (X) {
            case klrftText:
                return InsertMaskedText(Ctx, Format, Value, false);
            case klrftInteger: {
                int64_t I;
                if (KLTryStrToInt64W(Value, I)) return InsertIntegerValue(Ctx, Format, I);
                // Leaving the switch leads to the fallback at the end, which inserts the text as
                // it is and reports it.
                break;
            }
            case klrftFloat: {
                Variant V(Value);
                if (VarToNumber(V, false)) return InsertFloatValue(Ctx, Format, V.ToDouble());
                break;
            }
            case klrftBoolean: {
                bool B;
                // The text is evaluated by the run's generator, not compared with the words for
                // true and false.
                if (Ctx.Run.Generator().EvaluateString(Value, B)) return InsertBooleanValue(Ctx, Format, B);
                break;
            }
            default:
                // Returns directly, so unlike a failed conversion this leaves the text out of the
                // report.
                return Ctx.Error(klrgeInvalidTypeCast);
        }
    } catch (const Exception&) {
        // Falls through to the unconverted text.
    }
    // The unconverted text stands in any case; the answer to the error below decides whether to go on.
    (void)InsertMaskedText(Ctx, Format, Value, false);
    // The related text names both the code and the value: for the code qty int and the value abc
    // it is {qty int}:abc.
    return Ctx.Error(klrgeFieldInvalidValue, u"{" + Ctx.Code + u"}:" + Value);
}

bool InsertDateTimeAs(TKLReportFieldContext& Ctx, UnicodeString& Format, TKLReportFieldType X,
                      TDateTime Value) {
    // No conversion is needed: X only selects which part of the value, date, time or both, is
    // shown.
    return InsertDateTimeValue(Ctx, Format, X, Value);
}

bool InsertVariantValue(TKLReportFieldContext& Ctx, UnicodeString& Format, TKLReportFieldType SourceType,
                        TKLReportFieldType X, const Variant& Value, bool& Known) {
    Known = true;
    // Known stays true, so a null value leaves the place empty without being reported as
    // unsupported.
    if (VarIsClearOrNull(Value)) return true;
    try {
        switch (SourceType) {
            case klrftText:
                return InsertTextAs(Ctx, Format, X, VarToUStr(Value));
            case klrftInteger:
                return InsertIntegerAs(Ctx, Format, X, Value.ToInt64());
            case klrftFloat:
                return InsertFloatAs(Ctx, Format, X, Value.ToDouble());
            case klrftBoolean:
                return InsertBooleanAs(Ctx, Format, X, Value.ToBoolean());
            default:
                break;
        }
        if (KLIsDateFieldType(SourceType) || KLIsDurationFieldType(SourceType))
            return InsertDateTimeAs(Ctx, Format, X, Value.ToDateTime());
    } catch (const Exception&) {
        // A value that does not read as its own kind: this field's error, the run goes on.
        return Ctx.Error(klrgeFieldInvalidValue);
    }
    // Reached by klrftUnknown, large objects and pictures. The result is still true, so the caller
    // has to look at Known as well.
    Known = false;
    return true;
}
