// Loading plain text and Markdown through the control, unused styles, and HTML and text export.
#include <gtest/gtest.h>

#include "KLTestDocs.h"
#include "kalamos/KLControl.h"
#include "kalamos/KLHTMLExport.h"
#include "kalamos/KLTextReader.h"
#include "kalamos/KLXMLReader.h"
#include "rtl/KLStreams.h"

namespace {
// Runs one load through LoadFromStreamEx and returns its result, with the format that was read in
// Loaded. Flag is there because the call needs an argument for it, and its value is dropped.
bool Load(TCustomKalamos& C, const std::string& Bytes, TKLYesNoAuto Enc, TKLLoadFormats Allowed,
          TKLLoadFormat& Loaded) {
    TKLReadOnlyStream S(Bytes.data(), int64_t(Bytes.size()));
    bool Flag;
    return C.LoadFromStreamEx(S, Enc, Allowed, Flag, Loaded);
}
const TKLLoadFormats TextOnly = KLLoadFormat(kllfText);
}  // namespace

TEST(KLReaders, TextEncodings) {
    struct TCase {
        // A std::string, not a char pointer, because the UTF-16 rows hold zero bytes. Those rows
        // pass their length, as in FF FE 68 00 69 00 with 6, or the text would end at the first
        // zero.
        std::string Bytes;
        // klynaNo reads one byte per character, so 80 becomes the euro sign. klynaYes reads
        // UTF-16LE without needing a mark. klynaAuto goes by the mark if there is one, then by
        // whether the bytes are valid UTF-8.
        TKLYesNoAuto Encoding;
        UnicodeString Expected;
    } Cases[] = {
        {"caf\xE9 \x80", klynaNo, u"caf\u00e9 \u20ac"},
        {"caf\xC3\xA9", klynaAuto, u"caf\u00e9"},              // valid UTF-8
        {"caf\xE9", klynaAuto, u"caf\u00e9"},                  // not UTF-8: Windows-1252
        {"\xEF\xBB\xBF\xC3\xA9", klynaAuto, u"\u00e9"},        // UTF-8 mark
        {std::string("\xFF\xFEh\0i\0", 6), klynaAuto, u"hi"},  // UTF-16LE mark
        {std::string("\xFE\xFF\0h\0i", 6), klynaAuto, u"hi"},  // UTF-16BE mark
        {std::string("h\0i\0!", 5), klynaYes, u"hi"},          // UTF-16LE, odd byte dropped
    };
    for (const TCase& C : Cases) EXPECT_EQ(KLDecodeText(C.Bytes, C.Encoding), C.Expected) << C.Bytes;
}

TEST(KLReaders, PlainTextBecomesParagraphsWithTabs) {
    TCustomKalamos C(nullptr);
    TKLLoadFormat Loaded;
    // CR LF, a lone CR and a lone LF each end a paragraph, so this input covers all three, and the
    // final LF leaves an empty fourth paragraph.
    ASSERT_TRUE(Load(C, "a\tb\r\nc\rd\n", klynaAuto, TextOnly, Loaded));
    EXPECT_EQ(Loaded, kllfText);
    EXPECT_EQ(Shape(C.GetKLData()), "a+·+b|c|d|");
    // Whatever line ends came in, the text goes out with CR LF, and the tab item turns back into a
    // tab character.
    EXPECT_EQ(C.GetAllText(), u"a\tb\r\nc\r\nd\r\n");
    EXPECT_EQ(C.GetKLData().CheckInvariants(), "");
}

TEST(KLReaders, FormatsAreChosenAmongTheAllowedOnes) {
    TCustomKalamos C(nullptr);
    // Marks the document, so that a failed load that cleared or changed it would show in the text
    // check below.
    C.AddNLW(u"keep", 0, 0);
    TKLLoadFormat Loaded;
    // Malformed content, or formats not allowed, fail and keep the document.
    EXPECT_FALSE(Load(C, "{\\rtf1 x", klynaNo, KLLoadFormat(kllfRTF), Loaded));  // groups do not balance
    // Starts with the ZIP signature, as a DOCX does, but no archive follows it.
    EXPECT_FALSE(Load(C, "PK\x03\x04....", klynaNo, KLLoadFormat(kllfDocX), Loaded));
    EXPECT_FALSE(Load(C, "{\\rtf1 x}", klynaNo, TextOnly, Loaded));  // RTF where only text is allowed
    EXPECT_FALSE(Load(C, "plain", klynaNo, KLLoadFormat(kllfKLF), Loaded));
    // The first line looks like a native header, so it is the body that has to make this load
    // fail.
    EXPECT_FALSE(Load(C, "KLF 1\nbroken", klynaAuto, KLLoadFormat(kllfKLF), Loaded));
    // Loaded has no initial value, so kllfNone can only have been written by the failing loads.
    EXPECT_EQ(Loaded, kllfNone);
    EXPECT_EQ(C.GetAllText(), u"keep");
    // HTML, RTF and DOCX are read through their readers.
    ASSERT_TRUE(Load(C, "<html><body>x</body></html>", klynaNo, KLLoadFormat(kllfHTML), Loaded));
    EXPECT_EQ(Loaded, kllfHTML);
    // The loaded text replaces "keep" and is not added after it.
    EXPECT_EQ(C.GetAllText(), u"x");
    // A native document where text is allowed too is read as native.
    TTestDoc Src;
    Src.Para({u"native"});
    // The native bytes could also be taken as plain text, so the native format has to be
    // recognised before text is tried.
    ASSERT_TRUE(Load(C, Src.Data.SaveKLFToString(), klynaAuto, TextOnly | KLLoadFormat(kllfKLF), Loaded));
    EXPECT_EQ(Loaded, kllfKLF);
    EXPECT_EQ(C.GetAllText(), u"native");
    ASSERT_TRUE(Load(C, "{\\rtf1\\ansi Hello\\par}", klynaNo, KLLoadFormat(kllfRTF) | TextOnly, Loaded));
    EXPECT_EQ(Loaded, kllfRTF);
    EXPECT_NE(C.GetAllText().find(u"Hello"), UnicodeString::npos);
}

TEST(KLReaders, MarkdownSubset) {
    TCustomKalamos C(nullptr);
    TKLLoadFormat Loaded;
    ASSERT_TRUE(
        Load(C,
             "# Title\n\nSome **bold** and *it\\*alic*\ntext.\n\n- one\n2. two\n\n| h1 | h2 |\n|---|:-:|\n"
             "| a | **b** |\n| c |\n",
             klynaAuto, KLLoadFormat(kllfMarkdown), Loaded));
    EXPECT_EQ(Loaded, kllfMarkdown);
    TCustomKLData& D = C.GetKLData();
    // The single line break inside the paragraph becomes a space, and the escaped asterisk stays
    // as a character. The checks below use item numbers counted along this string: 0 is the title,
    // 2 the bold run, 4 the italic run, 6 and 8 the list markers, 10 the table.
    EXPECT_EQ(Shape(D), "Title|Some +bold+ and +it*alic+ text.|·+one|·+two|·");
    const TKLStyle& S = C.GetKLStyle();
    EXPECT_TRUE(S.TextStyles[D.GetItemStyle(0)].Style & fsBold);
    EXPECT_GT(S.TextStyles[D.GetItemStyle(0)].Size, S.TextStyles[0].Size);
    EXPECT_TRUE(S.TextStyles[D.GetItemStyle(2)].Style & fsBold);
    EXPECT_TRUE(S.TextStyles[D.GetItemStyle(4)].Style & fsItalic);
    auto* M1 = dynamic_cast<TKLListMarkerItemInfo*>(D.GetItem(6));
    auto* M2 = dynamic_cast<TKLListMarkerItemInfo*>(D.GetItem(8));
    ASSERT_TRUE(M1 && M2);
    EXPECT_EQ(S.ListStyles[M1->ListNo].Levels[0].ListType, kllBullet);
    EXPECT_EQ(S.ListStyles[M2->ListNo].Levels[0].ListType, kllDecimal);
    auto* T = dynamic_cast<TKLTableItemInfo*>(D.GetItem(10));
    ASSERT_NE(T, nullptr);
    // The header and two body rows make three; the line of dashes sets up the table and is not a
    // row. The last row has one cell for two columns, so (2,1) must exist and be empty.
    EXPECT_EQ(T->GetRowCount(), 3);
    EXPECT_EQ(T->GetColCount(), 2);
    EXPECT_EQ(T->GetCells(1, 1)->GetAllText(), u"b");
    EXPECT_EQ(T->GetCells(2, 1)->GetAllText(), u"");
    EXPECT_EQ(D.CheckInvariants(), "");
}

// Asterisks and underscores inside a closed {code} are plain text. A doubled {{ opens no code, so
// *here* still loses its asterisks. A doubled }} does not close one: {a}}b_c} is a single code,
// and the emphasis after it is read as usual.
TEST(KLReaders, MarkdownLeavesFieldCodesAndWordUnderscoresAlone) {
    struct Case {
        const char* Markdown;
        const char16_t* Text;
    } Cases[] = {
        {"Dear {first_name},", u"Dear {first_name},"},
        {"{=2*3*4} and {Total \"0.00\"}", u"{=2*3*4} and {Total \"0.00\"}"},
        {"{{not a code *here*}", u"{{not a code here}"},
        {"{a}}b_c} *x*", u"{a}}b_c} x"},
        {"snake_case_word", u"snake_case_word"},
        {"_it_ {open_", u"it {open_"},
    };
    for (const auto& K : Cases) {
        TCustomKalamos C(nullptr);
        TKLLoadFormat Loaded;
        ASSERT_TRUE(Load(C, K.Markdown, klynaAuto, KLLoadFormat(kllfMarkdown), Loaded)) << K.Markdown;
        EXPECT_EQ(C.GetAllText(), K.Text) << K.Markdown;
    }
}

TEST(KLControl, UnusedNonStandardStylesAreDeletedAndItemsRenumbered) {
    TCustomKalamos C(nullptr);
    TKLStyle& S = C.GetKLStyle();
    int Red = S.TextStyles.FindOrAddStyleWithColor(0, clRed, clNone);
    int Blue = S.TextStyles.FindOrAddStyleWithColor(0, clBlue, clNone);
    // No item uses this copy of style 0, yet it must survive the deletion, unlike the unused red
    // style.
    TFontInfo Named = S.TextStyles[0];
    Named.StyleName = u"kept: standard";
    S.TextStyles.Add(Named);
    // Blue is used only inside a table cell, so the search for used styles has to go into the
    // cells' own documents.
    auto T = std::make_unique<TKLTableItemInfo>(1, 1, &C.GetKLData());
    T->GetCells(0, 0)->AddNL(u"blue", Blue, 0);
    C.AddNLW(u"plain", 0, 0);
    C.AddItem(u"", std::move(T));
    C.DeleteUnusedStyles(true, true, true);
    // Style 0, blue and the named copy are left.
    EXPECT_EQ(S.TextStyles.Count(), 3);  // red went
    EXPECT_EQ(S.TextStyles.FindStyleWithColor(0, clRed, clNone), -1);
    (void)Red;
    auto* Table = dynamic_cast<TKLTableItemInfo*>(C.GetKLData().GetItem(1));
    // Removing red can move the styles after it, so the style is looked up by the number the
    // cell's item holds now, not by the saved Blue.
    EXPECT_EQ(S.TextStyles[Table->GetCells(0, 0)->GetItemStyle(0)].Color, clBlue);
}

TEST(KLHTML, TextIsEscapedEverywhere) {
    // A control character cannot stand in HTML, not even as a reference: it is left out.
    EXPECT_EQ(StringToHTMLStringW(u"a<b>&\"c'\x01\td"), "a&lt;b&gt;&amp;&quot;c&#39;\td");
    // The same text for XML keeps the apostrophe and drops the control character, as XML 1.0 has none.
    EXPECT_EQ(KLXMLEscape("a<b>&\"c'\x01\t"), "a&lt;b&gt;&amp;&quot;c'\t");
    EXPECT_EQ(KLGetHTMLPath(u"C:\\images\\x"), u"C:/images/x");
    TTestDoc T;
    T.Para({u"<script>alert('x')</script> & more"});
    TKLTableItemInfo* Table = T.Table(1, 2);
    Table->GetCells(0, 0)->SetHint(u"\"quoted\"");
    auto Pic = std::make_unique<TKLGraphicItemInfo>();
    Pic->Alt = u"a \"b\" <c>";
    // Used as it stands in a file name, this would lead out of the picture folder.
    Pic->Extension = "../../png";
    T.Data.InsertItemAt(T.Data.ItemCount(), std::move(Pic));
    TKLHTMLSavingData D;
    // The picture is still named and listed in SavedPictures when no files are written, which is
    // what the last checks read.
    D.WritePictureFiles = false;
    std::string Html = KLSaveHTML(T.Data, D, u"T&C");
    EXPECT_EQ(Html.find("<script>"), std::string::npos);
    EXPECT_NE(Html.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; more"), std::string::npos);
    EXPECT_NE(Html.find("<title>T&amp;C</title>"), std::string::npos);
    EXPECT_NE(Html.find("title=\"&quot;quoted&quot;\""), std::string::npos);
    EXPECT_NE(Html.find("alt=\"a &quot;b&quot; &lt;c&gt;\""), std::string::npos);
    ASSERT_EQ(D.SavedPictures.size(), 1u);
    EXPECT_EQ(D.SavedPictures[0].FileName, u"img1.png");  // the stored extension cannot name a path
}

namespace {
class TBadgeItem : public TKLBreakItemInfo {
public:
    // The markup goes into the page as it is, without escaping.
    bool SaveToHTML(std::string& Out, TKLHTMLSavingData&) const override {
        Out += "<b>badge</b>";
        return true;
    }
};
class TMarkedTable : public TKLTableItemInfo {
public:
    using TKLTableItemInfo::TKLTableItemInfo;
    // Only the cell at row 0, column 1 gets a second image; for the others the output strings are
    // left untouched.
    bool GetSecondCellBackgroundImage(int Row, int Col, TKLHTMLSavingData&, std::string& Image,
                                      std::string& Position) const override {
        if (Row != 0 || Col != 1) return false;
        Image = "url(bar.png)";
        Position = "left";
        return true;
    }
};
}  // namespace

TEST(KLHTML, ItemsAndTablesAddTheirOwnOutputAndPicturesBecomeFiles) {
    TTestDoc T;
    T.Data.InsertItemAt(0, std::make_unique<TBadgeItem>());
    auto Table = std::make_unique<TMarkedTable>(2, 2, &T.Data);
    // The arguments are row, column, column count and row count, so this joins the two cells of
    // the bottom row and gives the colspan of 2 checked below.
    Table->MergeCells(1, 0, 2, 1);
    Table->GetCells(0, 0)->Color = clRed;
    Table->GetCells(0, 1)->SetBackgroundImage("BGDATA", "jpg");
    T.Data.InsertItemAt(1, std::move(Table));
    auto Pic = std::make_unique<TKLGraphicItemInfo>();
    Pic->Data = "PNGDATA";
    Pic->Extension = "png";
    T.Data.InsertItemAt(2, std::move(Pic));
    TKLHTMLSavingData D;
    D.ImagePath = UTF8ToUnicode(::testing::TempDir());
    D.ImagePrefix = u"klhtml";
    std::string Html = KLSaveHTML(T.Data, D, u"t");
    EXPECT_NE(Html.find("<b>badge</b>"), std::string::npos);
    // The cell's own picture first, the table's image second.
    std::string Bg = UnicodeToUTF8(D.SavedPictures.at(0).FileName);
    // The folder in front depends on the machine, so only the last 11 characters, the length of
    // "klhtml1.jpg", are compared.
    EXPECT_EQ(Bg.substr(Bg.size() - 11), "klhtml1.jpg");
    // Images and positions are listed in the same order, so center belongs to the cell's picture
    // and left to bar.png. The quotes around the file name are escaped because the style is an
    // HTML attribute.
    EXPECT_NE(
        Html.find("background-image:url(&#39;" + Bg + "&#39;),url(bar.png);background-position:center,left;"),
        std::string::npos)
        << Html;
    EXPECT_NE(Html.find("<td colspan=\"2\""), std::string::npos);
    EXPECT_NE(Html.find("background-color:#FF0000"), std::string::npos);
    // The cell's picture and the graphic item are counted; bar.png is only a reference and takes
    // no number. Stopping here on a mismatch also protects the index 1 below.
    ASSERT_EQ(D.ImageCounter, 2);
    std::string File = UnicodeToUTF8(D.SavedPictures[1].FileName);
    EXPECT_NE(Html.find("src=\"" + File + "\""), std::string::npos);
    TMemoryStream M;
    M.LoadFromFile(UTF8ToUnicode(File));
    // The 7 bytes of "PNGDATA" reach the file with their length unchanged.
    EXPECT_EQ(M.Size(), 7);
    EXPECT_EQ(KLSaveText(T.Data), "\n\t\n\t\n");  // badge, the 2x2 table column by column, picture
}
