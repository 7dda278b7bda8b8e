/*
 * Provides five field objects that turn a report value into something else: a number into English
 * words, a text into its length or its upper case, an integer into a picture of a star, and a
 * picture into a line giving its size. GetFieldType tells which result type an input type gives,
 * with klrftUnknown for one the object does not take, and GetValue then replaces Value or Stream,
 * answering false on failure. The objects live in file-level pointers and are registered with the
 * plugin manager by raw pointer. InitializeKLReportSampleFieldObjects must therefore run before
 * they are used, and FinalizeKLReportSampleFieldObjects withdraws them before freeing them.
 */
#include "KLReportSampleFieldObjects.h"

#include <cmath>
#include <algorithm>
#include <exception>
#include <vector>

#include "graphics/KLBitmap.h"
#include "graphics/KLGraphicHandler.h"
#include "graphics/KLGraphicInterface.h"
#include "rtl/KLMath.h"
#include "rtl/KLStreams.h"
#include "rtl/KLStrings.h"
#include "KLReportShapes.h"
#include "KLReportValueFormat.h"
#include "KLReportValueVisualizer.h"

namespace {

// Zero has no entry, so the index is the digit less one: 7 is OnesWords[6].
constexpr const char16_t* OnesWords[] = {u"one", u"two",   u"three", u"four", u"five",
                                         u"six", u"seven", u"eight", u"nine"};
// Indexed by the number less ten: 13 is TeensWords[3].
constexpr const char16_t* TeensWords[] = {u"ten",     u"eleven",  u"twelve",    u"thirteen", u"fourteen",
                                          u"fifteen", u"sixteen", u"seventeen", u"eighteen", u"nineteen"};
// Starts at twenty, so the index is the tens digit less two: 40 is TensWords[2].
constexpr const char16_t* TensWords[] = {u"twenty", u"thirty",  u"forty",  u"fifty",
                                         u"sixty",  u"seventy", u"eighty", u"ninety"};

// Larger values are drawn with this many points: 80 gives a star of 50.
constexpr int MaxStarPoints = 50;

// Removes a comma only at the very end, so callers trim first: the unit words end in a comma and a
// blank.
void DropTrailingComma(UnicodeString& S) {
    if (!S.empty() && S.back() == u',') S.pop_back();
}

// Splits off billions, millions, thousands and hundreds, and calls itself for the count of each.
// 1234567 gives "one million, ", then 234 thousands as "two hundred and thirty four thousand, ",
// then "five hundred", and the remaining 67 is joined by "and": "one million, two hundred and
// thirty four thousand, five hundred and sixty seven". Zero gives an empty string, which callers
// must handle.
UnicodeString MagnitudeWords(uint64_t N) {
    struct TGroup {
        uint64_t Unit;
        const char16_t* Word;
    };
    // The order must be descending, since each step leaves the remainder for the next smaller
    // unit. Counts above 999 billion work through the recursion: 5000000000000 is "five thousand
    // billion".
    static constexpr TGroup Groups[] = {
        {1000000000, u" billion, "}, {1000000, u" million, "}, {1000, u" thousand, "}, {100, u" hundred"}};
    UnicodeString S;
    bool Grouped = false;
    for (const TGroup& G : Groups)
        if (N >= G.Unit) {
            S += MagnitudeWords(N / G.Unit) + G.Word;
            N %= G.Unit;
            Grouped = true;
        }
    // A rest below 100 follows "and" instead of a comma: 1005 has "one thousand, " so far, loses
    // the blank and the comma, and becomes "one thousand and five". With no rest, as for 2000, the
    // trim at the end removes them.
    if (N > 0 && Grouped) {
        S = Trim(S);
        DropTrailingComma(S);
        S += u" and ";
    }
    if (N >= 20) {
        S += UnicodeString(TensWords[N / 10 - 2]) + u" ";
        N %= 10;
    }
    if (N >= 10) {
        S += TeensWords[N - 10];
        // Cleared so that the ones are not added as well: 13 is finished here.
        N = 0;
    }
    if (N >= 1) S += OnesWords[N - 1];
    S = Trim(S);
    DropTrailingComma(S);
    return S;
}

// Words of a float: the integer part and two decimals, rounded half to even; false beyond 64 bits.
bool FloatToWords(double X, UnicodeString& Words) {
    const double A = std::fabs(X);
    if (!FitsInt64(A)) return false;  // also NaN
    uint64_t Whole = static_cast<uint64_t>(std::trunc(A));
    uint64_t Fraction = static_cast<uint64_t>(std::nearbyint((A - std::trunc(A)) * 100));
    // Rounding can reach a full unit: 2.999 gives 100 hundredths, which is carried over to make
    // "three".
    if (Fraction >= 100) {
        ++Whole;
        Fraction = 0;
    }
    // The sign is dropped when nothing is left after rounding, so -0.001 is "zero" and not "minus
    // zero".
    Words = KLReportNumberToWords(X < 0 && (Whole > 0 || Fraction > 0), Whole);
    // The decimals are read as one number of hundredths: 3.5 has 50 and gives "three point fifty",
    // while 3.05 has 5 and needs the "zero" to give "three point zero five".
    if (Fraction > 0) Words += (Fraction < 10 ? u" point zero " : u" point ") + MagnitudeWords(Fraction);
    return true;
}

// Expects the key in lower case, as ReadKLReportStarSettings passes it. A bad value or an unknown
// key answers false and leaves S unchanged.
bool ReadStarSetting(const UnicodeString& Key, const UnicodeString& Text, TKLReportStarSettings& S) {
    if (Key == u"size" || Key == u"middlepercent" || Key == u"rotation") {
        int V;
        if (!KLTryStrToIntW(Text, V)) return false;
        if (Key == u"size") {
            // The size becomes the width and height of a bitmap, so it must be positive and is
            // capped.
            if (V <= 0 || V > TKLReportStarSettings::MaxSize) return false;
            S.Size = V;
        } else if (Key == u"middlepercent") {
            if (V < 1 || V > 99) return false;
            S.MiddlePercent = V;
        } else
            S.Rotation = V;
        return true;
    }
    if (Key == u"color" || Key == u"linecolor") {
        TColor C;
        if (!StringToColor(Text, C)) return false;
        (Key == u"color" ? S.Color : S.LineColor) = C;
        return true;
    }
    if (Key == u"gradient") {
        // Anything but exactly "0" turns the gradient on, an empty text included.
        S.Gradient = Text != u"0";
        return true;
    }
    return false;
}

void DrawStar(TBitmap& Bitmap, const TKLReportStarSettings& S, int PointCount) {
    TColor LineColor = S.LineColor;
    // Without a line colour of its own the outline follows the fill: black if there is no fill
    // colour, the fill colour itself with a gradient, otherwise the fill colour with its luminance
    // changed.
    if (LineColor == clNone) {
        if (S.Color == clNone)
            LineColor = clBlack;
        else
            LineColor = S.Gradient ? S.Color : KL_ChangeColorLuminance(S.Color, 0.5);
    }
    std::unique_ptr<TKLGraphicInterface> GI = TKLReportCustomValueVisualizer::CreateGraphicInterface();
    TKLGraphicContext* Context = GI->OpenContext(KLGraphicHandler().GetBitmapCanvas(Bitmap), false);
    GI->SetPen(Context, LineColor, 1, psSolid);
    GI->SetFill(Context, S.Color, 255);
    if (S.Gradient)
        GI->SetGradientFill(Context, 0, 0, S.Size, S.Size, S.Color, KL_ChangeColorLuminance(S.Color, 2),
                            false, 255, 255);
    // The shape is inset by one pixel on each side, leaving room for the outline: a size of 16
    // draws within 1 to 15.
    DrawShape(GI.get(), Context, klrshStar, TRect(1, 1, S.Size - 1, S.Size - 1), S.MiddlePercent, PointCount,
              S.Rotation);
    // The context refers to the bitmap's canvas, so it is closed before the caller saves the
    // bitmap.
    GI->CloseContext(Context, false);
}

// Value replaced by Make(Value); an exception answers false and keeps Value.
template <class TMake>
bool ReplaceCatching(Variant& Value, TMake Make) {
    try {
        // The new value is complete before it is assigned, so an exception in Make leaves the old
        // one in place.
        Value = Make(Value);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// These pointers own the objects, while the manager is given plain pointers to them. They are
// empty before initialization and after shut-down.
std::unique_ptr<TKLReportNumberToWordsFieldObject> GNumberToWords;
std::unique_ptr<TKLReportTextLengthFieldObject> GTextLength;
std::unique_ptr<TKLReportStarFieldObject> GStar;
std::unique_ptr<TKLReportUpperCaseFieldObject> GUpperCase;
std::unique_ptr<TKLReportImageInfoFieldObject> GImageInfo;

// The registration order, which shut-down follows as well.
struct TSampleEntry {
    const char16_t* Name;
    TKLReportCustomFieldObject* Object;
};
// Built anew on every call from the current pointers, so it must be called after the objects are
// made and before they are reset.
std::vector<TSampleEntry> SampleEntries() {
    return {{u"num2words", GNumberToWords.get()},
            {u"length", GTextLength.get()},
            {u"star", GStar.get()},
            {u"uppercase", GUpperCase.get()},
            {u"imageinfo", GImageInfo.get()}};
}

}  // namespace

// Puts "zero" where MagnitudeWords gives nothing. A negative flag with magnitude 0 would read
// "minus zero", so callers pass the flag only for a number that is not zero.
UnicodeString KLReportNumberToWords(bool Negative, uint64_t Magnitude) {
    UnicodeString S = MagnitudeWords(Magnitude);
    if (S.empty()) S = u"zero";
    return Negative ? u"minus " + S : S;
}

// Settings that are not mentioned keep the values they had, so an empty or blank format succeeds
// and changes nothing. Reading stops at the first bad item, and the settings read before it stay
// applied.
bool ReadKLReportStarSettings(const UnicodeString& FormatStr, TKLReportStarSettings& Settings) {
    // Makes keys and values case-insensitive; colour names therefore reach StringToColor in lower
    // case.
    UnicodeString Rest = KLLowerCaseW(FormatStr);
    while (!Trim(Rest).empty()) {
        UnicodeString Item;
        ExtractNextItem(Rest, Item);
        // Takes one item off the front of Rest, which is what lets the loop end.
        const size_t Eq = Item.find(u'=');
        if (Eq == UnicodeString::npos) return false;
        // The split is at the first "=", so a later one belongs to the value.
        if (!ReadStarSetting(Item.substr(0, Eq), Item.substr(Eq + 1), Settings)) return false;
    }
    return true;
}

TKLReportFieldType TKLReportNumberToWordsFieldObject::GetFieldType(const UnicodeString&,
                                                                   TKLReportFieldType InputFieldType, bool) {
    return InputFieldType == klrftInteger || InputFieldType == klrftFloat ? klrftText : klrftUnknown;
}

bool TKLReportNumberToWordsFieldObject::GetValue(const UnicodeString&, UnicodeString&, Variant& Value,
                                                 std::unique_ptr<TStream>&, int&,
                                                 std::unique_ptr<TKLReportFieldObjectData>&, bool) {
    UnicodeString Words;
    // Whole numbers avoid the conversion to double, which would lose digits beyond 2^53. A value
    // that is neither ordinal nor float answers false and stays as it was.
    if (VarIsOrdinal(Value)) {
        // For -5 the magnitude below is -(-5 + 1) + 1 = 4 + 1 = 5; negating the smallest number
        // directly would overflow.
        const int64_t N = Value.ToInt64();
        // The magnitude through unsigned arithmetic, so that the smallest 64-bit number is spoken too.
        Words = KLReportNumberToWords(N < 0, N < 0 ? uint64_t(-(N + 1)) + 1 : uint64_t(N));
    } else if (!VarIsFloat(Value) || !FloatToWords(Value.AsDoubleRaw(), Words))
        return false;
    Value = Words;
    return true;
}

TKLReportFieldType TKLReportTextLengthFieldObject::GetFieldType(const UnicodeString&,
                                                                TKLReportFieldType InputFieldType, bool) {
    return InputFieldType == klrftText ? klrftInteger : klrftUnknown;
}

bool TKLReportTextLengthFieldObject::GetValue(const UnicodeString&, UnicodeString&, Variant& Value,
                                              std::unique_ptr<TStream>&, int&,
                                              std::unique_ptr<TKLReportFieldObjectData>&, bool) {
    // Counts the code units of the string, so a character stored as several units counts more than
    // once.
    return ReplaceCatching(
        Value, [](const Variant& V) { return Variant(static_cast<int32_t>(VarToStr(V).size())); });
}

TKLReportFieldType TKLReportUpperCaseFieldObject::GetFieldType(const UnicodeString&,
                                                               TKLReportFieldType InputFieldType, bool) {
    return InputFieldType == klrftText ? klrftText : klrftUnknown;
}

bool TKLReportUpperCaseFieldObject::GetValue(const UnicodeString&, UnicodeString&, Variant& Value,
                                             std::unique_ptr<TStream>&, int&,
                                             std::unique_ptr<TKLReportFieldObjectData>&, bool) {
    return ReplaceCatching(Value, [](const Variant& V) { return Variant(AnsiUpperCase(VarToUStr(V))); });
}

TKLReportFieldType TKLReportStarFieldObject::GetFieldType(const UnicodeString&,
                                                          TKLReportFieldType InputFieldType,
                                                          bool AllowBlobs) {
    if (InputFieldType != klrftInteger) return klrftUnknown;
    // Must agree with GetValue: without blobs no picture is made and the value stays the integer
    // it was.
    return AllowBlobs ? klrftBitmap : klrftInteger;
}

bool TKLReportStarFieldObject::GetValue(const UnicodeString&, UnicodeString& FormatStr, Variant& Value,
                                        std::unique_ptr<TStream>& Stream, int&,
                                        std::unique_ptr<TKLReportFieldObjectData>&, bool AllowBlobs) {
    if (!AllowBlobs) return true;
    try {
        TKLReportStarSettings Settings;
        const bool Read = ReadKLReportStarSettings(FormatStr, Settings);
        // The format held star settings, not a format for the result, so it is emptied even when
        // reading it failed.
        FormatStr.clear();
        if (!Read) return false;
        // Clamped while still 64 bits wide, because narrowing first could turn a huge value into
        // an arbitrary one: 5000000000 gives 50 and -4 gives 0.
        const int PointCount = int(std::clamp<int64_t>(Value.ToInt64(), 0, MaxStarPoints));
        TBitmap Bitmap(Settings.Size, Settings.Size);
        TKLGraphicHandler::MakeBitmapTransparent(Bitmap);
        // Fewer than three points make no star, so the result is an empty transparent bitmap and
        // still counts as success.
        if (PointCount >= 3) DrawStar(Bitmap, Settings, PointCount);
        auto Result = std::make_unique<TMemoryStream>();
        Bitmap.SaveToStream(*Result);
        // Saving leaves the position at the end; the reader of the stream has to start at the
        // beginning.
        Result->SetPosition(0);
        // The caller's stream is replaced only once the picture is complete, so a failure leaves
        // it untouched.
        Stream = std::move(Result);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

TKLReportFieldType TKLReportImageInfoFieldObject::GetFieldType(const UnicodeString&,
                                                               TKLReportFieldType InputFieldType, bool) {
    // A plain blob is accepted as well, since whether it holds an image is known only when
    // GetValue tries to load it.
    const bool Picture = InputFieldType == klrftBlob || KLIsPictureFieldType(InputFieldType);
    return Picture ? klrftText : klrftUnknown;
}

bool TKLReportImageInfoFieldObject::GetValue(const UnicodeString&, UnicodeString&, Variant& Value,
                                             std::unique_ptr<TStream>& Stream, int&,
                                             std::unique_ptr<TKLReportFieldObjectData>&, bool) {
    // Without a stream there is nothing to describe, and Value is kept.
    if (!Stream) return false;
    // The stream may have been read before, so loading starts from its beginning.
    Stream->SetPosition(0);
    std::unique_ptr<TGraphic> Graphic = KLGraphicHandler().LoadGraphicFromStream(*Stream);
    // Data that cannot be loaded as a picture is still a result, not a failure: the text says so
    // and the answer is true. A picture of 640 by 480 gives "[Image 640×480]".
    if (!Graphic)
        Value = UnicodeString(u"[Not an image]");
    else
        Value =
            u"[Image " + KLIntToStrW(Graphic->Width()) + u"\u00D7" + KLIntToStrW(Graphic->Height()) + u"]";
    return true;
}

// All objects are made before SampleEntries is called, since it copies their pointers. Without a
// plugin manager they exist but are not registered.
void InitializeKLReportSampleFieldObjects() {
    GNumberToWords = std::make_unique<TKLReportNumberToWordsFieldObject>();
    GTextLength = std::make_unique<TKLReportTextLengthFieldObject>();
    GStar = std::make_unique<TKLReportStarFieldObject>();
    GUpperCase = std::make_unique<TKLReportUpperCaseFieldObject>();
    GImageInfo = std::make_unique<TKLReportImageInfoFieldObject>();
    if (TKLReportPluginManager* Manager = KLReportPluginManager())
        for (const TSampleEntry& E : SampleEntries()) Manager->RegisterFieldObject(E.Name, E.Object);
}

void FinalizeKLReportSampleFieldObjects() {
    // Withdrawn from the manager before the resets below, which would otherwise leave it with
    // pointers to freed objects.
    if (TKLReportPluginManager* Manager = KLReportPluginManager())
        for (const TSampleEntry& E : SampleEntries()) Manager->UnRegisterFieldObject(E.Name, E.Object);
    GNumberToWords.reset();
    GTextLength.reset();
    GStar.reset();
    GUpperCase.reset();
    GImageInfo.reset();
}
