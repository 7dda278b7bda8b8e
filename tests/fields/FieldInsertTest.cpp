// Inserting text, pictures and documents at a field's place.
#include <gtest/gtest.h>

#include "FieldsTestDocs.h"
#include "KLReportFieldInsert.h"
#include "graphics/KLBitmap.h"
#include "graphics/KLGraphicHandler.h"
#include "kalamos/KLEdit.h"
#include "rtl/KLStreams.h"
#include "rtl/KLStringList.h"

namespace {

// Checks the functions that put a field's value into the document: text, pictures and whole
// documents. They take the insertion point as an item number and a position counted from 1, and
// move both to just behind the value, so that a following insertion can go on from there. The
// tests build a small TTestDoc, insert at a known place and compare the shape, the point and
// sometimes the styles; binary data and documents come as memory streams. FormatOk reports a bad
// format apart from the result, which tells whether the value could be inserted.
TKLMemoryStream StreamOf(const std::string& S) {
    return TKLMemoryStream(TBytes(S.begin(), S.end()));
}

TEST(FieldInsertSingleLine, ColoursDecideBetweenJoiningAndANewStyledItem) {
    TTestDoc T;
    T.Para({u"abcdef"});
    // Position 4 is in front of "d". The two inserted characters move it to 6, still in item 0.
    int ItemNo = 0, Pos = 4;
    // The colours of the surrounding text: the text joins the item.
    InsertSingleLineText(T.Data, ItemNo, Pos, u"12", clBlack, clNone);
    EXPECT_EQ(Shape(T.Data), "abc12def");
    EXPECT_EQ(ItemNo, 0);
    EXPECT_EQ(Pos, 6);
    EXPECT_EQ(T.Style.TextStyles.Count(), 1);

    // Red splits the item and adds one red copy of the style.
    InsertSingleLineText(T.Data, ItemNo, Pos, u"R", clRed, clNone);
    EXPECT_EQ(Shape(T.Data), "abc12+R+def");
    EXPECT_EQ(ItemNo, 1);
    EXPECT_EQ(Pos, 2);
    ASSERT_EQ(T.Style.TextStyles.Count(), 2);
    EXPECT_EQ(T.Style.TextStyles[1].Color, clRed);
    // The new style starts as a copy of the one around it, but must not count as a standard style.
    EXPECT_FALSE(T.Style.TextStyles[1].Standard);

    // A second red text at the same place joins the red item; one elsewhere reuses the red style.
    InsertSingleLineText(T.Data, ItemNo, Pos, u"S", clRed, clNone);
    EXPECT_EQ(Shape(T.Data), "abc12+RS+def");
    // A second point, behind the three characters of "def". The count of styles below shows that
    // the red one is looked up again, not added twice.
    int I2 = 2, P2 = 4;
    InsertSingleLineText(T.Data, I2, P2, u"Q", clRed, clNone);
    EXPECT_EQ(Shape(T.Data), "abc12+RS+def+Q");
    EXPECT_EQ(T.Style.TextStyles.Count(), 2);

    // An empty text does nothing.
    InsertSingleLineText(T.Data, I2, P2, u"", clRed, clNone);
    EXPECT_EQ(T.Data.ItemCount(), 4);
}

// Each case goes into the paragraphs "abcd" and "z", between "b" and "c".
struct TMultiCase {
    const char* Name;
    const char16_t* Text;
    // With 0 a tab becomes an item of its own; a positive number turns it into that many blanks.
    // With 4, "abX", the blanks and "Y" make 8 characters, so the point is at 9.
    int SpacesInTab;
    const char* Expected;
    int ItemNo, Pos;  // where the insertion ends
};

// CR LF, LF and CR each count as one break. A break at the end moves the rest of the line to a new
// paragraph, so "X\n" gives "abX|cd" with the point at the start of "cd". In the case with tabs,
// "abX", a tab, "Y" and a tab are items 0 to 3, which makes "cd" item 4.
const TMultiCase MultiCases[] = {
    {"one line joins the item", u"XY", 0, "abXYcd|z", 0, 5},
    {"byte-order mark dropped", u"\uFEFFXY", 0, "abXYcd|z", 0, 5},
    {"byte-order mark alone", u"\uFEFF", 0, "abcd|z", 0, 3},
    {"two lines", u"X\r\nY", 0, "abX|Ycd|z", 1, 2},
    {"trailing CR LF", u"X\r\n", 0, "abX|cd|z", 1, 1},
    {"trailing LF", u"X\n", 0, "abX|cd|z", 1, 1},
    {"trailing CR", u"X\r", 0, "abX|cd|z", 1, 1},
    {"lone line break", u"\n", 0, "ab|cd|z", 1, 1},
    {"tab becomes an item", u"X\tY", 0, "abX+→+Ycd|z", 2, 2},
    {"tab as blanks", u"X\tY", 4, "abX    Ycd|z", 0, 9},
    {"line ending in tabs", u"X\t\r\nY\t", 0, "abX+→|Y+→+cd|z", 4, 1},
    {"empty middle line", u"X\n\nY", 0, "abX||Ycd|z", 2, 2},
};

// Carries the case only; the plain TESTs of this name run in a suite of their own.
class FieldInsertMultiLine : public ::testing::TestWithParam<TMultiCase> {};

TEST_P(FieldInsertMultiLine, LinesBecomeParagraphsAndTabsItems) {
    const TMultiCase& C = GetParam();
    TTestDoc T;
    T.Para({u"abcd"}).Para({u"z"});
    // Belongs to the style, not to the call, so it must be set before the insertion.
    T.Style.SpacesInTab = C.SpacesInTab;
    int ItemNo = 0, Pos = 3;
    InsertMultilineText(T.Data, ItemNo, Pos, C.Text);
    EXPECT_EQ(Shape(T.Data), C.Expected);
    EXPECT_EQ(ItemNo, C.ItemNo);
    EXPECT_EQ(Pos, C.Pos);
    EXPECT_EQ(T.Data.CheckInvariants(), "");
    // The insertion point is just after the value: the rest of the line follows it.
    EXPECT_EQ(T.Data.GetItemTextW(ItemNo).substr(Pos - 1), u"cd");
}

INSTANTIATE_TEST_SUITE_P(Cases, FieldInsertMultiLine, ::testing::ValuesIn(MultiCases), [](const auto& Info) {
    std::string N = Info.param.Name;
    // Test names may hold only letters, digits and underscores, so "trailing CR LF" becomes
    // "trailing_CR_LF".
    for (char& Ch : N)
        if (!isalnum(static_cast<unsigned char>(Ch))) Ch = '_';
    return N;
});

TEST(FieldInsertMultiLine, AfterAPictureTheLinesStartInANewTextItem) {
    TTestDoc T;
    T.Para({u"ab"});
    TBitmap Bitmap(4, 4);
    int ItemNo = 0, Pos = 3;
    bool FormatOk;
    // Leaves the point on the picture, which cannot take in text, so the first line has to open a
    // new text item in the same paragraph.
    ASSERT_TRUE(InsertObject(T.Data, ItemNo, Pos, &Bitmap, u"", FormatOk));
    InsertMultilineText(T.Data, ItemNo, Pos, u"x\ny");
    EXPECT_EQ(Shape(T.Data), "ab+▣+x|y");
    EXPECT_EQ(T.Data.CheckInvariants(), "");
}

TEST(FieldInsertMultiLine, NewParagraphsKeepTheItemsParagraphStyle) {
    TTestDoc T;
    // Makes number 2 a valid paragraph style before a paragraph uses it.
    T.Style.ParaStyles.resize(3);
    T.Para({u"ab"}, 2);
    int ItemNo = 0, Pos = 3;
    InsertMultilineText(T.Data, ItemNo, Pos, u"1\n2");
    ASSERT_EQ(T.Data.ItemCount(), 2);
    EXPECT_EQ(T.Data.GetItemPara(1), 2);
    // The second line must open a paragraph; with the style alone right it could still sit in the
    // first one.
    EXPECT_TRUE(T.Data.IsParaStart(1));
}

struct TSizeCase {
    TKLReportRectItemProperties Props;
    int W, H;
};

// A size of 0 means that it is not given, so each case names only the limits it is about.
TKLReportRectItemProperties Sizes(int Width, int Height, int MinW, int MinH, int MaxW, int MaxH) {
    TKLReportRectItemProperties P;
    P.Width = Width;
    P.Height = Height;
    P.MinWidth = MinW;
    P.MinHeight = MinH;
    P.MaxWidth = MaxW;
    P.MaxHeight = MaxH;
    return P;
}

// One given side sets the other by the ratio: width 50 is a quarter of 200, so the height is 25.
// With both given, the ratio is dropped. Minimum and maximum work as factors when no side is
// given, and growing wins: a minimum height of 200 doubles the picture to 400 by 200 even against
// a maximum width of 100. A maximum that is not reached enlarges nothing.
TEST(FieldInsertPicture, DisplaySizeOfA200By100Picture) {
    const TSizeCase Cases[] = {
        {Sizes(0, 0, 0, 0, 0, 0), 200, 100},    // nothing given: own size
        {Sizes(50, 0, 0, 0, 0, 0), 50, 25},     // width alone keeps the ratio
        {Sizes(50, 40, 0, 0, 0, 0), 50, 40},    // both given
        {Sizes(0, 50, 0, 0, 0, 0), 100, 50},    // height alone
        {Sizes(50, 0, 0, 30, 0, 0), 50, 30},    // width, then raised to the minimum height
        {Sizes(0, 0, 0, 0, 100, 0), 100, 50},   // maximum width
        {Sizes(0, 0, 0, 200, 0, 0), 400, 200},  // minimum height grows
        {Sizes(0, 0, 0, 200, 100, 0), 400, 200},
        {Sizes(0, 0, 0, 50, 40, 0), 100, 50},     // the grow factor 0.5 replaces the smaller shrink 0.2
        {Sizes(0, 0, 0, 0, 300, 300), 200, 100},  // limits not reached
    };
    for (const TSizeCase& C : Cases) {
        int W, H;
        GetPictureDisplaySize(200, 100, C.Props, W, H);
        EXPECT_EQ(W, C.W) << C.Props.Width << " " << C.Props.Height << " " << C.Props.MinHeight;
        EXPECT_EQ(H, C.H) << C.Props.Width << " " << C.Props.Height << " " << C.Props.MinHeight;
    }
    int W, H;
    // Width 50 would need a ratio here, and a picture of 0 by 0 has none to divide by.
    GetPictureDisplaySize(0, 0, Sizes(50, 0, 0, 0, 0, 0), W, H);  // a picture without a size stays so
    EXPECT_EQ(W, 0);
    EXPECT_EQ(H, 0);
}

std::string PngBytes(int W, int H) {
    TBitmap B(W, H);
    std::vector<uint8_t> P = B.SaveToPNG();
    // Built from the two ends of the data, so zero bytes inside do not cut it short.
    return std::string(P.begin(), P.end());
}

TEST(FieldInsertPicture, APictureFromAStreamWithItsSettings) {
    TTestDoc T;
    // Set before the insertion, so that the pixel sizes of the format are stored in twips, 15 to a
    // pixel.
    T.Style.SetUnits(klstuTwips);
    T.Para({u"abcd"});
    TKLMemoryStream S = StreamOf(PngBytes(200, 100));
    int ItemNo = 0, Pos = 3;
    bool FormatOk = false;
    // A blob field does not say what it holds, so the picture's kind has to come from the data.
    ASSERT_TRUE(InsertGraphic(T.Data, ItemNo, Pos, S, 0, klrftBlob, u"width=50 padding=2", nullptr, nullptr,
                              FormatOk));
    EXPECT_TRUE(FormatOk);
    EXPECT_EQ(Shape(T.Data), "ab+▣+cd");
    EXPECT_EQ(ItemNo, 1);
    EXPECT_EQ(Pos, 1);
    auto* Pic = dynamic_cast<TKLGraphicItemInfo*>(T.Data.GetItem(1));
    ASSERT_NE(Pic, nullptr);
    // The picture keeps its own 200 pixels; only the display size is scaled, to 750 by 375 twips.
    EXPECT_EQ(Pic->GraphicWidth, 200);
    EXPECT_EQ(Pic->ImageWidth, 50 * 15);  // screen pixels in twips
    EXPECT_EQ(Pic->ImageHeight, 25 * 15);
    EXPECT_EQ(Pic->Spacing, 2 * 15);

    // A typed field whose data is of another kind, and data that is no picture, give none.
    TKLMemoryStream S2 = StreamOf(PngBytes(4, 4));
    // The data is a PNG and the field asks for a JPEG: the kinds must agree, or nothing is
    // inserted.
    EXPECT_FALSE(InsertGraphic(T.Data, ItemNo, Pos, S2, 0, klrftJpeg, u"", nullptr, nullptr, FormatOk));
    TKLMemoryStream S3 = StreamOf("not a picture");
    EXPECT_FALSE(InsertGraphic(T.Data, ItemNo, Pos, S3, 0, klrftBlob, u"", nullptr, nullptr, FormatOk));
    // A format that is not accepted still inserts the picture.
    TKLMemoryStream S4 = StreamOf(PngBytes(4, 4));
    EXPECT_TRUE(InsertGraphic(T.Data, ItemNo, Pos, S4, 0, klrftPng, u"bogus=1", nullptr, nullptr, FormatOk));
    EXPECT_FALSE(FormatOk);
    // The three items from before and the picture with the bad format make 4, so the two refused
    // streams left nothing.
    EXPECT_EQ(T.Data.ItemCount(), 4);
}

TEST(FieldInsertPicture, ObjectsArePicturesOrNothing) {
    TTestDoc T;
    T.Para({u"ab"});
    // A local object: the insertion gets its address but must not free it.
    TBitmap Bitmap(10, 10);
    int ItemNo = 0, Pos = 3;
    bool FormatOk = false;
    EXPECT_TRUE(InsertObject(T.Data, ItemNo, Pos, &Bitmap, u"", FormatOk));
    EXPECT_EQ(Shape(T.Data), "ab+▣");
    TStringList NotAPicture;
    EXPECT_FALSE(InsertObject(T.Data, ItemNo, Pos, &NotAPicture, u"", FormatOk));
    // An object that is no picture is refused by the result alone; the empty format stays
    // acceptable.
    EXPECT_TRUE(FormatOk);
    EXPECT_FALSE(InsertObject(T.Data, ItemNo, Pos, nullptr, u"", FormatOk));
}

// A document with a code in its text and the editor that InsertDocument needs. Tests that insert
// first set the text to "abcd", as if the code had been taken out, which makes position 3 its
// place; tests that expect a refusal keep "{x}" to see it untouched.
struct TDocFixture {
    TTestDoc T;
    TKLHiddenEditor Scratch{nullptr};
    TDocFixture() { T.Para({u"ab{x}cd"}).Para({u"z"}); }
};

TEST(FieldInsertDocument, PlainTextMemoBecomesParagraphs) {
    TDocFixture F;
    F.T.Data.SetItemTextW(0, u"abcd");
    TKLMemoryStream S = StreamOf("line 1\r\nline 2");
    int ItemNo = 0, Pos = 3;
    bool FormatOk = false;
    EXPECT_TRUE(InsertDocument(F.T.Data, F.Scratch, ItemNo, Pos, S, klrftAnsiMemo, u"", FormatOk));
    // Plain text joins the item at both ends: "ab" runs into the first line and "cd" follows the
    // last.
    EXPECT_EQ(Shape(F.T.Data), "abline 1|line 2cd|z");
    EXPECT_EQ(ItemNo, 1);
    EXPECT_EQ(Pos, 7);
}

TEST(FieldInsertDocument, NativeContentJoinsTheParagraphOfTheCode) {
    TDocFixture F;
    F.T.Data.SetItemTextW(0, u"abcd");
    TTestDoc Src;
    Src.Para({u"one"}).Para({u"two"});
    std::string Native = Src.Data.SaveKLFToString();
    TKLMemoryStream S = StreamOf(Native);
    int ItemNo = 0, Pos = 3;
    bool FormatOk = false;
    EXPECT_TRUE(InsertDocument(F.T.Data, F.Scratch, ItemNo, Pos, S, klrftKLF, u"", FormatOk));
    // Native content joins the paragraph but not the items: "one" and "two" stay apart from "ab"
    // and "cd", with their own styles possible.
    EXPECT_EQ(Shape(F.T.Data), "ab+one|two+cd|z");
    EXPECT_EQ(F.Scratch.ItemCount(), 0);  // without a format the scratch editor is not used
    EXPECT_EQ(ItemNo, 2);
    EXPECT_EQ(Pos, 4);
    EXPECT_EQ(F.T.Data.CheckInvariants(), "");
}

TEST(FieldInsertDocument, AParagraphHoldingOnlyTheCodeIsReplacedByTheContent) {
    TTestDoc T;
    T.Para({u"a"}).Para({u""}).Para({u"z"});
    TTestDoc Src;
    Src.Para({u"one"}).Para({u"two"});
    TKLMemoryStream S = StreamOf(Src.Data.SaveKLFToString());
    // Item 1 is the empty text left where a code stood alone. It must vanish, or an empty
    // paragraph would stay before or after the content.
    int ItemNo = 1, Pos = 1;
    EXPECT_TRUE(InsertKLFData(T.Data, ItemNo, Pos, S));
    EXPECT_EQ(Shape(T.Data), "a|one|two|z");
}

TEST(FieldInsertDocument, FormatsOutsideTheFieldTypeAndEmptyStreams) {
    TDocFixture F;
    int ItemNo = 0, Pos = 3;
    bool FormatOk = false;
    TKLMemoryStream Empty;
    // An empty stream is a success that inserts nothing, not a format error.
    EXPECT_TRUE(InsertDocument(F.T.Data, F.Scratch, ItemNo, Pos, Empty, klrftRTF, u"", FormatOk));
    TKLMemoryStream Text = StreamOf("plain");
    EXPECT_FALSE(InsertDocument(F.T.Data, F.Scratch, ItemNo, Pos, Text, klrftRTF, u"", FormatOk));
    TKLMemoryStream Text2 = StreamOf("plain");
    // An integer field type names no document format, so even readable text is refused.
    EXPECT_FALSE(InsertDocument(F.T.Data, F.Scratch, ItemNo, Pos, Text2, klrftInteger, u"", FormatOk));
    // Starts like native data but cannot be loaded. The last check shows that the failed loading
    // leaves no half-inserted content.
    TKLMemoryStream Broken = StreamOf("KLF garbage");
    EXPECT_FALSE(InsertKLFData(F.T.Data, ItemNo, Pos, Broken));
    EXPECT_EQ(Shape(F.T.Data), "ab{x}cd|z");
}

// A field read as HTML is HTML also without an <html> start: fragments, and documents that open
// with a comment or an XML prolog; content of another recognised format is still refused.
TEST(FieldInsertDocument, HTMLIsReadAsHTMLWhateverItOpensWith) {
    struct {
        const char* Bytes;
        const char* Shape;
    } Cases[] = {
        {"<p>h1</p><p>h2</p>", "ab+h1|h2+cd|z"},
        {"<b>bold</b> text", "ab+bold+ text+cd|z"},
        {"<!-- saved --><html><body><p>a</p></body></html>", "ab+a+cd|z"},
        {"<?xml version=\"1.0\"?><html><body><p>a</p></body></html>", "ab+a+cd|z"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Bytes);
        // A new document for each case, so that one result cannot shift the place of the next.
        TDocFixture F;
        F.T.Data.SetItemTextW(0, u"abcd");
        TKLMemoryStream S = StreamOf(C.Bytes);
        int ItemNo = 0, Pos = 3;
        bool FormatOk = false;
        EXPECT_TRUE(InsertDocument(F.T.Data, F.Scratch, ItemNo, Pos, S, klrftHTML, u"", FormatOk));
        // The first paragraph joins the line of the code and the last takes the rest of it: two
        // paragraphs give "ab+h1|h2+cd".
        EXPECT_EQ(Shape(F.T.Data), C.Shape);
    }
    TDocFixture F;
    TKLMemoryStream Rtf = StreamOf("{\\rtf1 x}");
    int ItemNo = 0, Pos = 3;
    bool FormatOk = false;
    EXPECT_FALSE(InsertDocument(F.T.Data, F.Scratch, ItemNo, Pos, Rtf, klrftHTML, u"", FormatOk));
}

TEST(FieldInsertDocument, MarkdownTakesOverTheFontOfTheInsertionPoint) {
    TDocFixture F;
    // Changed before the insertion, because the format words below take these values from the text
    // at the insertion point.
    F.T.Style.TextStyles[0].FontName = u"Courier";
    F.T.Style.TextStyles[0].Color = clRed;
    F.T.Data.SetItemTextW(0, u"abcd");
    TKLMemoryStream S = StreamOf("**bold** text");
    int ItemNo = 0, Pos = 3;
    bool FormatOk = false;
    EXPECT_TRUE(
        InsertDocument(F.T.Data, F.Scratch, ItemNo, Pos, S, klrftMarkdown, u"fontname color", FormatOk));
    EXPECT_TRUE(FormatOk);
    EXPECT_EQ(Shape(F.T.Data), "ab+bold+ text+cd|z");
    // Items 1 and 2 are the inserted "bold" and " text"; both must take the font name and colour.
    for (int i = 1; i <= 2; ++i) {
        const TFontInfo& Font = F.T.Style.TextStyles[F.T.Data.GetItemStyle(i)];
        EXPECT_EQ(Font.FontName, u"Courier");
        EXPECT_EQ(Font.Color, clRed);
    }
    // Only the properties named in the format are taken over, so the bold of the Markdown text has
    // to survive.
    EXPECT_NE(F.T.Style.TextStyles[F.T.Data.GetItemStyle(1)].Style & fsBold, 0);
}

}  // namespace
