// The sample field objects: registration, the kinds they accept, number words, text length and
// capitals, star pictures and their settings, picture sizes, and a template run that uses them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "../fields/FieldsTestRun.h"
#include "KLReportSampleFieldObjects.h"
#include "graphics/KLBitmap.h"
#include "graphics/KLGraphicHandler.h"

namespace {

// The tests ask for both "star" and "STAR", so names are found whatever their case. The returned
// pointer is only borrowed and must not be deleted.
TKLReportCustomFieldObject* Object(const char16_t* Name) {
    return KLReportPluginManager()->GetFieldObject(Name);
}

// GetValue with the generator's starting arguments; the stream, when given, holds Bytes.
struct TCall {
    UnicodeString Format;
    Variant Value;
    std::unique_ptr<TStream> Stream;
    int StyleNo = -1;
    std::unique_ptr<TKLReportFieldObjectData> Data;
    // The members are handed to GetValue, and the tests read its results from them afterwards. A
    // call therefore needs a fresh TCall, or it would start from the last one's value, format and
    // stream. Document says whether the target is a document, which changes what the star does.
    bool Run(const char16_t* Name, bool Document = true) {
        return Object(Name)->GetValue(Name, Format, Value, Stream, StyleNo, Data, Document);
    }
};

std::string Text(const Variant& V) {
    return UnicodeToUTF8(VarToUStr(V));
}

// The bytes are copied into the stream, so the argument may be a temporary.
std::unique_ptr<TStream> StreamOf(const std::vector<uint8_t>& Bytes) {
    return std::make_unique<TMemoryStream>(TBytes(Bytes.begin(), Bytes.end()));
}

// The star picture of Value under Format, decoded; nullptr when GetValue fails.
std::unique_ptr<TGraphic> Star(const char16_t* Format, const Variant& Value) {
    TCall C;
    C.Format = Format;
    C.Value = Value;
    if (!C.Run(u"star")) return nullptr;
    // The format held star settings, not a number format, so it must be cleared once they have
    // been used.
    EXPECT_TRUE(C.Format.empty());
    EXPECT_NE(C.Stream, nullptr);
    // Star returns a value, and the ASSERT macros work only in functions returning void, hence
    // this separate test before the stream is used.
    if (!C.Stream) return nullptr;
    // The stream has to be rewound after writing, because the loader below reads from the current
    // position.
    EXPECT_EQ(C.Stream->Position(), 0);
    return KLGraphicHandler().LoadGraphicFromStream(*C.Stream);
}

bool AllTransparent(const TBitmap& B) {
    for (int Y = 0; Y < B.Height(); ++Y)
        for (int X = 0; X < B.Width(); ++X)
            if (B.GetPixelAlpha(X, Y) != 0) return false;
    return true;
}

TEST(SampleFieldObjects, RegisteredByNameWithTheirClasses) {
    // The cast gives nullptr both for an unregistered name and for an object of another class, so
    // one check covers both.
    EXPECT_NE(dynamic_cast<TKLReportNumberToWordsFieldObject*>(Object(u"num2words")), nullptr);
    EXPECT_NE(dynamic_cast<TKLReportTextLengthFieldObject*>(Object(u"Length")), nullptr);
    EXPECT_NE(dynamic_cast<TKLReportUpperCaseFieldObject*>(Object(u"uppercase")), nullptr);
    EXPECT_NE(dynamic_cast<TKLReportStarFieldObject*>(Object(u"STAR")), nullptr);
    EXPECT_NE(dynamic_cast<TKLReportImageInfoFieldObject*>(Object(u"imageinfo")), nullptr);
}

TEST(SampleFieldObjects, AcceptedSourceKinds) {
    // klrftUnknown as the result means that the source kind is refused. The star is the one whose
    // answer depends on Document: an integer becomes a bitmap inside a document and stays an
    // integer elsewhere.
    struct {
        const char16_t* Name;
        TKLReportFieldType Source;
        bool Document;
        TKLReportFieldType Result;
    } Cases[] = {
        {u"num2words", klrftInteger, true, klrftText}, {u"num2words", klrftFloat, false, klrftText},
        {u"num2words", klrftText, true, klrftUnknown}, {u"length", klrftText, true, klrftInteger},
        {u"length", klrftInteger, true, klrftUnknown}, {u"uppercase", klrftText, false, klrftText},
        {u"uppercase", klrftBlob, true, klrftUnknown}, {u"star", klrftInteger, true, klrftBitmap},
        {u"star", klrftInteger, false, klrftInteger},  {u"star", klrftFloat, true, klrftUnknown},
        {u"imageinfo", klrftBlob, true, klrftText},    {u"imageinfo", klrftPng, false, klrftText},
        {u"imageinfo", klrftGraphic, true, klrftText}, {u"imageinfo", klrftMetafile, true, klrftText},
        {u"imageinfo", klrftKLF, true, klrftUnknown},  {u"imageinfo", klrftText, true, klrftUnknown},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(Object(C.Name)->GetFieldType(C.Name, C.Source, C.Document), C.Result)
            << UnicodeToUTF8(C.Name) << " " << int(C.Source);
}

TEST(SampleFieldObjects, NumbersInWords) {
    // Fractions are read as hundredths: 12.5 gives "fifty", 12.05 gives "zero five", and 1.999
    // rounds to 200 hundredths and so to "two". The smallest 64-bit integer has no positive
    // counterpart in its type, so its sign cannot be removed by plain negation. Its number of
    // billions, 9223372036, is itself spelled with billions, millions and thousands before the
    // final "billion".
    struct {
        Variant Value;
        const char* Words;
    } Cases[] = {
        {0, "zero"},
        {21, "twenty one"},
        {105, "one hundred and five"},
        {1000, "one thousand"},
        {1234, "one thousand, two hundred and thirty four"},
        {1000001, "one million and one"},
        {-5, "minus five"},
        {int64_t(3000000019), "three billion and nineteen"},
        {std::numeric_limits<int64_t>::min(),
         "minus nine billion, two hundred and twenty three million, three hundred and seventy two thousand "
         "and "
         "thirty six billion, eight hundred and fifty four million, seven hundred and seventy five thousand, "
         "eight hundred and eight"},
        {true, "one"},
        {12.5, "twelve point fifty"},
        {12.05, "twelve point zero five"},
        {0.0, "zero"},
        {-0.5, "minus zero point fifty"},  // the sign of a fraction is kept
        {-12.25, "minus twelve point twenty five"},
        {1.999, "two"},                // a rounding to a hundredth of 100 carries
        {0.125, "zero point twelve"},  // half to even
        {0.004, "zero"},
    };
    for (const auto& C : Cases) {
        TCall Call;
        Call.Value = C.Value;
        EXPECT_TRUE(Call.Run(u"num2words", false)) << C.Words;
        EXPECT_EQ(Text(Call.Value), C.Words);
    }
}

TEST(SampleFieldObjects, NumberWordsRefuseOtherValuesAndKeepThem) {
    // Text is refused even when it holds digits, and so are missing values, numbers beyond the
    // 64-bit range, NaN and infinity.
    for (Variant V : {Variant(u"12"), Null(), Unassigned(), Variant(1e19), Variant(-1e300),
                      Variant(std::numeric_limits<double>::quiet_NaN()),
                      Variant(std::numeric_limits<double>::infinity())}) {
        TCall Call;
        Call.Value = V;
        EXPECT_FALSE(Call.Run(u"num2words"));
        // Compares the kind only; NaN is among the values and would not equal itself.
        EXPECT_EQ(VarType(Call.Value), VarType(V));
    }
}

TEST(SampleFieldObjects, TextLengthAndCapitals) {
    // Values are measured as text, so 12345 has length 5, and Null counts as an empty text. The
    // umlaut shows that capitals reach beyond ASCII.
    struct {
        const char16_t* Name;
        Variant Value;
        const char* Result;
    } Cases[] = {
        {u"length", u"abc", "3"},
        {u"length", Null(), "0"},
        {u"length", 12345, "5"},
        {u"length", u"", "0"},
        {u"uppercase", u"Hello, w\u00F6rld", "HELLO, W\u00D6RLD"},
        {u"uppercase", Null(), ""},
    };
    for (const auto& C : Cases) {
        TCall Call;
        Call.Value = C.Value;
        EXPECT_TRUE(Call.Run(C.Name));
        EXPECT_EQ(Text(Call.Value), C.Result);
    }
    TCall Call;
    Call.Value = u"abc";
    ASSERT_TRUE(Call.Run(u"length"));
    // The text comparison above cannot tell the number 3 from the string "3", so the kind is
    // checked as well.
    EXPECT_EQ(VarType(Call.Value), varInteger);
}

TEST(SampleFieldObjects, StarSettings) {
    // Colours are stored with red in the lowest byte: #FF0000 becomes 0x0000FF and navy, #000080,
    // becomes 0x800000. The accepted limits seen here are 4096 for the size and 1 to 99 for the
    // middle percentage. Names and the words for the gradient are matched without regard to case.
    struct {
        const char16_t* Format;
        bool Ok;
        int Size, Middle, Rotation;
        TColor Color, LineColor;
        bool Gradient;
    } Cases[] = {
        {u"", true, 32, 50, 0, 0x39CFF8, clNone, false},
        {u"  ", true, 32, 50, 0, 0x39CFF8, clNone, false},
        {u"size=20 color=#FF0000", true, 20, 50, 0, 0x0000FF, clNone, false},
        {u"SIZE=4096 MiddlePercent=99 rotation=-45 LineColor=Navy gradient=yes", true, 4096, 99, -45,
         0x39CFF8, 0x800000, true},
        {u"middlepercent=1 gradient=0", true, 32, 1, 0, 0x39CFF8, clNone, false},
        {u"size=0", false, 32, 50, 0, 0x39CFF8, clNone, false},
        {u"size=4097", false, 32, 50, 0, 0x39CFF8, clNone, false},  // no huge pictures
        {u"size=-3", false, 32, 50, 0, 0x39CFF8, clNone, false},
        {u"points=5", false, 32, 50, 0, 0x39CFF8, clNone, false},
        {u"size", false, 32, 50, 0, 0x39CFF8, clNone, false},
        {u"size=10 middlepercent=100", false, 10, 50, 0, 0x39CFF8, clNone, false},  // read so far stays
        {u"rotation=ten", false, 32, 50, 0, 0x39CFF8, clNone, false},
        {u"size=99999999999", false, 32, 50, 0, 0x39CFF8, clNone, false},
        {u"color=nocolor", false, 32, 50, 0, 0x39CFF8, clNone, false},
        {u"size=20 'color=red'", false, 20, 50, 0, 0x39CFF8, clNone, false},
    };
    for (const auto& C : Cases) {
        // Each row needs new settings, because the reader writes into them as it goes and does not
        // undo this on failure. In "size=20 'color=red'" the quoted part is refused, but the size
        // of 20 remains.
        TKLReportStarSettings S;
        EXPECT_EQ(ReadKLReportStarSettings(C.Format, S), C.Ok) << UnicodeToUTF8(C.Format);
        EXPECT_EQ(S.Size, C.Size);
        EXPECT_EQ(S.MiddlePercent, C.Middle);
        EXPECT_EQ(S.Rotation, C.Rotation);
        EXPECT_EQ(S.Color, C.Color);
        EXPECT_EQ(S.LineColor, C.LineColor);
        EXPECT_EQ(S.Gradient, C.Gradient);
    }
}

TEST(SampleFieldObjects, StarPictureWithFillAndDarkerOutline) {
    // The value 5 is the number of points; the format gives the size and the fill.
    std::unique_ptr<TGraphic> G = Star(u"size=20 color=#FF0000", 5);
    ASSERT_NE(G, nullptr);
    EXPECT_EQ(G->Width(), 20);
    EXPECT_EQ(G->Height(), 20);
    const TBitmap* B = G->GetPixels();
    ASSERT_NE(B, nullptr);
    EXPECT_EQ(B->GetPixelAlpha(0, 19), 0);  // outside the star
    EXPECT_EQ(B->GetPixelAlpha(10, 11), 255);
    EXPECT_EQ(B->GetPixel(10, 11), TColor(0x0000FF));
    // The outline is the fill at half luminance; edge smoothing blends it into the fill.
    const int Dark = KL_ChangeColorLuminance(0x0000FF, 0.5) & 0xFF;
    // Starts at the brightest red, so the scan below can only lower it.
    int Darkest = 255;
    for (int Y = 0; Y < 20; ++Y)
        for (int X = 0; X < 20; ++X)
            if (B->GetPixelAlpha(X, Y) == 255) {
                // The mask covers the green and blue bytes. Fill and outline are both pure red, so
                // a mix of them must leave these at zero. Partly transparent pixels are left out,
                // since they also blend with the background.
                EXPECT_EQ(B->GetPixel(X, Y) & 0xFFFF00, 0) << X << "," << Y;  // only shades of red
                Darkest = std::min(Darkest, B->GetPixel(X, Y) & 0xFF);
            }
    // The tolerance leaves room for smoothing, which may keep even the darkest outline pixel from
    // reaching the exact colour.
    EXPECT_NEAR(Darkest, Dark, 8);
}

TEST(SampleFieldObjects, StarPointCountLimits) {
    // Two points make no star, yet the call succeeds and gives a picture of the requested size
    // with nothing drawn in it. A negative count is treated alike.
    std::unique_ptr<TGraphic> Empty = Star(u"size=12", 2);
    ASSERT_NE(Empty, nullptr);
    ASSERT_NE(Empty->GetPixels(), nullptr);
    EXPECT_EQ(Empty->Width(), 12);
    EXPECT_TRUE(AllTransparent(*Empty->GetPixels()));
    std::unique_ptr<TGraphic> Negative = Star(u"size=12", -7);
    ASSERT_NE(Negative, nullptr);
    EXPECT_TRUE(AllTransparent(*Negative->GetPixels()));

    // The count is capped at 50, so 60 points must give the very same bytes as 50.
    std::unique_ptr<TGraphic> Sixty = Star(u"", 60), Fifty = Star(u"", 50), Ten = Star(u"", 10);
    // 2 to the power of 40 has 32 zero low bits: cutting it to 32 bits before applying the cap
    // would give 0 points and an empty picture.
    std::unique_ptr<TGraphic> Huge = Star(u"", int64_t(1) << 40);
    ASSERT_TRUE(Sixty && Fifty && Ten && Huge);
    EXPECT_EQ(Sixty->SaveToBytes(), Fifty->SaveToBytes());
    EXPECT_EQ(Huge->SaveToBytes(), Fifty->SaveToBytes());
    // Shows that the equal bytes above are due to the cap and not to a picture that ignores its
    // point count.
    EXPECT_NE(Fifty->SaveToBytes(), Ten->SaveToBytes());
}

TEST(SampleFieldObjects, StarGradientVariesAcrossThePicture) {
    std::unique_ptr<TGraphic> G = Star(u"size=40 middlepercent=99 gradient=1 color=#404040", 4);
    ASSERT_NE(G, nullptr);
    const TBitmap* B = G->GetPixels();
    ASSERT_NE(B, nullptr);
    // Both pixels lie 8 away from the middle column, one on either side. They must be opaque
    // first, or the colour comparison would say nothing about the fill.
    ASSERT_EQ(B->GetPixelAlpha(12, 20), 255);
    ASSERT_EQ(B->GetPixelAlpha(28, 20), 255);
    EXPECT_NE(B->GetPixel(12, 20), B->GetPixel(28, 20));
}

TEST(SampleFieldObjects, StarOutsideDocumentsAndBadFormats) {
    TCall Plain;
    // This text would be refused as star settings, so success shows that the format is not read as
    // such outside a document.
    Plain.Format = u"x2";
    Plain.Value = 5;
    EXPECT_TRUE(Plain.Run(u"star", false));  // inserted as an integer with its own format
    EXPECT_EQ(Plain.Format, u"x2");
    EXPECT_EQ(Plain.Stream, nullptr);
    EXPECT_EQ(Text(Plain.Value), "5");

    // Limits and unknown names lead to a failed call, which must not leave a half-made picture
    // behind.
    for (const char16_t* Format : {u"size=0", u"points=5", u"size=5000"}) {
        TCall Bad;
        Bad.Format = Format;
        Bad.Value = 5;
        EXPECT_FALSE(Bad.Run(u"star"));
        EXPECT_EQ(Bad.Stream, nullptr);
    }
    TCall NotNumber;
    // The kind check in GetFieldType does not protect GetValue here, as the test calls it
    // directly; it has to refuse text by itself.
    NotNumber.Value = u"many";
    EXPECT_FALSE(NotNumber.Run(u"star"));
}

TEST(SampleFieldObjects, ImageInfo) {
    TCall Png;
    Png.Stream = StreamOf(TBitmap(640, 480).SaveToPNG());
    Png.Stream->Seek(0, soEnd);  // read from the start whatever the position
    ASSERT_TRUE(Png.Run(u"imageinfo"));
    EXPECT_EQ(Text(Png.Value), "[Image 640\u00D7480]");

    // Bytes that are no picture are not a failure: the call succeeds and the value says so in
    // words.
    TCall NotImage;
    NotImage.Stream = StreamOf({'h', 'e', 'l', 'l', 'o'});
    ASSERT_TRUE(NotImage.Run(u"imageinfo"));
    EXPECT_EQ(Text(NotImage.Value), "[Not an image]");

    // Without a stream there is nothing to read, so the call fails and the value keeps its old
    // content.
    TCall NoStream;
    NoStream.Value = u"kept";
    EXPECT_FALSE(NoStream.Run(u"imageinfo"));
    EXPECT_EQ(Text(NoStream.Value), "kept");
}

TEST(SampleFieldObjects, TemplateRunThroughTheGenerator) {
    TFieldsRun R;
    TTestTable T;
    T.Fields = {{u"N", klrftInteger}, {u"Name", klrftText}, {u"Pic", klrftBlob}, {u"F", klrftFloat}};
    T.Rows = {{1234, u"ada", Null(), 2.5}};
    std::vector<uint8_t> Png = TBitmap(30, 20).SaveToPNG();
    // The key is row 0 and field 2, both counted from zero, which is the Pic column. The row
    // itself holds Null there, and the picture bytes come from this map.
    T.Blobs[{0, 2}] = std::string(Png.begin(), Png.end());
    R.RootQuery(u"R", T);
    // The angle brackets are ordinary text around the fields, so the result shows where each
    // inserted value begins and ends.
    R.Doc.Para({u"<{N num2words}>"}).Para({u"<{Name uppercase}:{Name length}>"});
    R.Doc.Para({u"<{Pic imageinfo}>"}).Para({u"<{N star \"size=16\"}>"}).Para({u"<{F star}>"});
    // The run as a whole succeeds although the last field cannot be filled; that refusal appears
    // in the reported codes instead.
    EXPECT_TRUE(R.Run());
    const std::string S = Shape(R.Doc.Data);
    // Only the part before the star paragraph is compared as text; the picture is checked by the
    // loop below.
    EXPECT_EQ(S.substr(0, S.find("|<+")),
              "<one thousand, two hundred and thirty four>|<ADA:3>|<[Image 30\u00D720]>");
    bool Star16 = false;
    // Searches all items, since the picture's index depends on how the text before it was split. A
    // width of 16 can only come from "size=16", as the default size is 32.
    for (int I = 0; I < R.Doc.Data.ItemCount(); ++I)
        if (auto* Pic = dynamic_cast<TKLGraphicItemInfo*>(R.Doc.Data.GetItem(I)))
            Star16 = Star16 || Pic->GraphicWidth == 16;
    EXPECT_TRUE(Star16);
    EXPECT_NE(R.Codes(), "");  // the float refused by the star is reported
    // The refused field must leave the document consistent too, so this check comes after the
    // whole run.
    EXPECT_EQ(R.Doc.Data.CheckInvariants(), "");
}

}  // namespace
