// The RTF, DOCX and HTML readers: documents the writers make read back to the same content; input
// from other producers; broken and hostile input refused with the document left as it was.
#include <gtest/gtest.h>

#include "FormatsTestDocs.h"
#include "kalamos/KLDOCXReader.h"
#include "kalamos/KLFormatReaders.h"
#include "kalamos/KLHTMLExport.h"
#include "kalamos/KLHTMLReader.h"
#include "kalamos/KLRTFReader.h"
#include "kalamos/KLTextReader.h"
#include "kalamos/KLZipWriter.h"
#include "rtl/KLExceptions.h"

namespace {
// Encodes three bytes to four characters; a short last group is filled with zero bits and padded
// with =. The single byte 0x4D gives V = 0x4D0000, so indexes 19 and 16 and the result TQ==. The
// empty string gives an empty result.
std::string Base64(const std::string& B) {
    static const char* K = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string Out;
    for (size_t i = 0; i < B.size(); i += 3) {
        // The uint8_t casts matter where char is signed: a byte from 0x80 up would sign-extend and
        // spoil the bits of its neighbours.
        unsigned V = uint8_t(B[i]) << 16 | (i + 1 < B.size() ? uint8_t(B[i + 1]) << 8 : 0) |
                     (i + 2 < B.size() ? uint8_t(B[i + 2]) : 0);
        // V holds at most 24 bits, so this shift leaves 0 to 63 and needs no mask, unlike the ones
        // below.
        Out += K[V >> 18];
        Out += K[(V >> 12) & 63];
        Out += i + 1 < B.size() ? K[(V >> 6) & 63] : '=';
        Out += i + 2 < B.size() ? K[V & 63] : '=';
    }
    return Out;
}

// Joins the item texts with a bar and leaves styles out, so two items a and b give a|b. That shows
// how text was split into items as well as what it says; a document without items gives an empty
// string.
std::string Shape(const TCustomKLData& D) {
    std::string S;
    for (int i = 0; i < D.ItemCount(); ++i) S += (i ? "|" : "") + UnicodeToUTF8(D.GetItemTextW(i));
    return S;
}

// A document with known content to load into, used for both outcomes: a successful load has to
// replace the old item, a refused one has to leave it. Style must stay declared before Data, which
// holds its address; the sheet is then built first and destroyed last.
struct TTarget {
    TKLStyle Style;
    TCustomKLData Data{&Style};
    TTarget() {
        Data.SetFlags(kldfRootDocument);
        Data.AddNL(u"old content", 0, 0);
    }
};
}  // namespace

// A round trip compared through DescribeDocument, which covers formatting as well as text. Any of
// the old content left in the target would show up as a difference too.
TEST(RTFReader, ReadsWhatTheWriterMakes) {
    for (bool Nested : {false, true}) {
        TFullDoc Doc(false, Nested);
        TTarget T;
        KLLoadRTF(T.Data, KLSaveRTF(Doc.Data));
        EXPECT_EQ(DescribeDocument(T.Data), DescribeDocument(Doc.Data)) << KLSaveRTF(Doc.Data);
        // CheckInvariants returns a text, empty when the structure is consistent, so a failure
        // prints what is broken.
        EXPECT_EQ(T.Data.CheckInvariants(), "");
    }
}

TEST(DOCXReader, ReadsWhatTheWriterMakes) {
    for (bool Nested : {false, true}) {
        TFullDoc Doc(false, Nested);
        TTarget T;
        KLLoadDocX(T.Data, KLSaveDocX(Doc.Data));
        // Unlike the RTF test, the saved bytes are not printed on failure, because a DOCX package
        // is binary.
        EXPECT_EQ(DescribeDocument(T.Data), DescribeDocument(Doc.Data));
        EXPECT_EQ(T.Data.CheckInvariants(), "");
    }
}

TEST(HTMLReader, ReadsWhatTheHTMLWriterMakes) {
    TFullDoc Doc(false, false);
    // Drops the items but keeps the style sheet, so the text below can still refer to its styles
    // by number while the content is rebuilt from things that HTML can carry.
    Doc.Data.Clear();
    TParaInfo Center;
    Center.Alignment = klaCenter;
    Doc.Style.ParaStyles.push_back(Center);
    // The number of the style just appended; it has to be taken after push_back, while that style
    // is still the last one.
    int CenterNo = int(Doc.Style.ParaStyles.size()) - 1;
    Doc.Text(u"Plain & <escaped> ", 0, 0, true);
    Doc.Text(u"bold italic", 1);
    Doc.Text(u" under\u00E9\u4E2D", 2);
    TCustomKLItemInfo& Line = Doc.Text(u"second line", 3);
    // The two flags together make a line break inside the current paragraph instead of the start
    // of a new one.
    Line.SameAsPrev = false;
    Line.BR = true;
    Doc.Text(u"Centered", 0, CenterNo, true);
    Doc.Text(u"Justified", 0, 3, true);
    Doc.Add(std::make_unique<TKLBreakItemInfo>());
    auto* T = static_cast<TKLTableItemInfo*>(Doc.Add(std::make_unique<TKLTableItemInfo>(3, 3, &Doc.Data)));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            T->GetCells(r, c)->AddNL(UTF8ToUnicode("r" + std::to_string(r) + "c" + std::to_string(c)), 0, 0);
    // The arguments are row, column, column span and row span. The three merges cover the first
    // two cells of row 0, then columns 2 and 0 over rows 1 and 2. Row 2 keeps just its middle
    // cell, which the reader has to place in column 1, past the cells reaching down from above.
    T->MergeCells(0, 0, 2, 1, false);
    T->MergeCells(1, 2, 1, 2, false);
    T->MergeCells(1, 0, 1, 2, false);
    T->GetCells(0, 0)->Color = 0x336699;
    Doc.Text(u"The end", 0, 0, true);

    TKLHTMLSavingData D;
    D.WritePictureFiles = false;
    std::string Html = KLSaveHTML(Doc.Data, D, u"Title");
    TTarget Target;
    KLLoadHTML(Target.Data, Html);
    // The writer keeps only the alignment of paragraphs and writes no colour for the horizontal line.
    std::string Expected = DescribeDocument(Doc.Data);
    EXPECT_EQ(DescribeDocument(Target.Data), Expected) << Html;
    EXPECT_EQ(Target.Data.CheckInvariants(), "");
}

TEST(HTMLReader, ReadsMarkupOfOtherProducers) {
    TTarget T;
    // Leans on what browsers forgive: attributes without quotes, list items, rows and cells that
    // are not closed, an unknown entity, and whitespace that has to collapse. The last picture is
    // embedded as a data address, while the two before it point outside the document.
    KLLoadHTML(T.Data,
               "<html><head><title>skipped</title><style>.big {font-size:16pt; color:#00f} p.c "
               "{text-align:center}</style>"
               "<script>document.write('<p>scripted</p>')</script></head><body>"
               "<p class=c>A <b>bold <i>both</i></b><i> italic</i>&nbsp;&amp;&#x4E2D;&unknown; x</p>"
               "<p>  spaced \n  out  <span class='big'>big</span><br>next <a "
               "href='http://example.com/x'>link</a></p>"
               "<ul><li>one<li>two<ul><li>deep</ul></ul><ol type=a><li>first</ol>"
               "<table><tr><td rowspan=2 bgcolor=#ff0000>tall<td>b<tr><td>c</table>"
               "<img src='http://example.com/tracker.png'><img src='file:///etc/passwd'>"
               "<p>end<img alt=dot width=8 height=8 src='data:image/png;base64," +
                   Base64(TestPng(2, 2)) + "'></p>");
    std::string D = DescribeDocument(T.Data);
    // The searches are for fragments, so the rest of the dump is free to change. Text colours
    // appear blue first and cell colours red first, hence FF0000 for both the blue span and the
    // red cell. The tall cell takes column 0 of both rows, which puts c at 1,1. The picture's 8
    // pixels become 120 twips, 15 to a pixel.
    for (const char* Expected :
         {"P[2 0 0 0 0 0 100] (Arial/10/0/000000/-)A (Arial/10/1/000000/-)bold (Arial/10/3/000000/-)both"
          "(Arial/10/2/000000/-) italic(Arial/10/0/000000/-) &\xE4\xB8\xAD&unknown; x",
          "P[0 0 0 0 0 0 100] (Arial/10/0/000000/-)spaced out (Arial/16/0/FF0000/-)big / "
          "(Arial/10/0/000000/-)next link",
          "P <list 0.0 \xE2\x80\xA2 360>(Arial/10/0/000000/-)one",
          "P <list 0.1 \xE2\x80\xA2 360>(Arial/10/0/000000/-)deep",
          "P <list 2.0 %0:s. 360>(Arial/10/0/000000/-)first", "<table 2x2>",
          "cell 0,0 span 2x1 colour FF0000",
          "cell 1,1 span 1x1\n    P[0 0 0 0 0 0 100] (Arial/10/0/000000/-)c",
          "(Arial/10/0/000000/-)end<picture 2x2 shown 120x120>"})
        EXPECT_NE(D.find(Expected), std::string::npos) << Expected << "\n" << D;
    // Title and script text must not leak into the content, and the pictures with outside
    // addresses must leave no trace of them.
    for (const char* Absent : {"skipped", "scripted", "tracker", "passwd"})
        EXPECT_EQ(D.find(Absent), std::string::npos) << D;
}

TEST(RTFReader, ReadsMarkupOfOtherProducers) {
    TTarget T;
    KLLoadRTF(
        T.Data,
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}{\\f1\\fswiss "
        "Arial;}}{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}{\\*\\generator Writer;}"
        "{\\stylesheet{\\s0 Normal;}}{\\info{\\title Hidden title}}\\viewkind4\\uc1\n"
        "\\pard\\qc\\f1\\fs24 Caf\\'e9 \\b bold\\b0  \\cf1 red\\cf0\\~x\\par\n"
        "\\pard {\\field{\\*\\fldinst HYPERLINK \"http://example.com\"}{\\fldrslt link text}}"
        " {\\*\\unknowndest dropped}{\\v hidden}\\u8364\\'80 and\\uc2\\u20013 ab c\\line next\\par\n"
        "{\\pict\\pngblip\\picwgoal300\\pichgoal300\\bin" +
            std::to_string(TestPng(2, 2).size()) + " " + TestPng(2, 2) +
            "}\\par\n"
            "\\trowd\\cellx2000\\clcbpat2\\cellx4000\\pard\\intbl A\\cell B\\cell\\row\\pard after\\par}");
    std::string D = DescribeDocument(T.Data);
    // The colour table opens with an empty entry 0, so \cf1 is red, dumped as 0000FF with blue
    // first, and \clcbpat2 is blue, dumped as 0000FF with red first. \fs24 counts half points and
    // gives size 12. \pard resets the paragraph but not the font, so the text after the table is
    // still Arial 12.
    for (const char* Expected :
         {"P[2 0 0 0 0 0 100] (Arial/12/0/000000/-)Caf\xC3\xA9 "
          "(Arial/12/1/000000/-)bold(Arial/12/0/000000/-) "
          "(Arial/12/0/0000FF/-)red(Arial/12/0/000000/-)\xC2\xA0x",
          "link text->http://example.com (Arial/12/0/000000/-) \xE2\x82\xAC and\xE4\xB8\xAD c / "
          "(Arial/12/0/000000/-)next",
          "<picture 2x2 shown 300x300>", "<table 1x2>", "cell 0,1 span 1x1 colour 0000FF",
          "P[0 0 0 0 0 0 100] (Arial/12/0/000000/-)after"})
        EXPECT_NE(D.find(Expected), std::string::npos) << Expected << "\n" << D;
    // Covers the ways text can be present yet not be content: the info, style sheet and generator
    // groups, a field instruction, an unknown group marked with \*, and characters hidden by \v.
    for (const char* Absent : {"Hidden", "hidden", "HYPERLINK", "dropped", "Writer", "Normal"})
        EXPECT_EQ(D.find(Absent), std::string::npos) << D;
}

// The same byte means different letters by code page: 0xC0 is Cyrillic under a font with charset
// 204 and a Latin A with grave under charset 0. A font's charset therefore has to count even when
// the document states no code page.
TEST(RTFReader, EightBitTextByCodePage) {
    struct TCase {
        const char* Rtf;
        const char* Text;
    } Cases[] = {
        {"{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}",
         "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset204 Arial;}{\\f1\\fcharset0 Arial;}}\\f0\\'c0\\f1\\'c0 "
         "\\'80}",
         "\xD0\x90\xC3\x80 \xE2\x82\xAC"},                 // two fonts of one formatting: one item
        {"{\\rtf1\\ansi\\ansicpg932 \\'e9}", "\xC3\xA9"},  // not a single-byte code page: Windows-1252
    };
    for (const TCase& C : Cases) {
        TTarget T;
        KLLoadRTF(T.Data, C.Rtf);
        // Shape would put a bar between items, so the second case also proves that switching
        // between two fonts that differ just in charset does not split the text.
        EXPECT_EQ(Shape(T.Data), C.Text) << C.Rtf;
    }
}

TEST(DOCXReader, ReadsPackagesOfOtherProducers) {
    const std::string W =
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    TKLZipWriter Z;
    // The main part is deliberately not at word/document.xml: it has to be found through this
    // relationship, whose target starts at the package root.
    Z.Add(
        "_rels/.rels",
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"a\" Type=\"http://x/officeDocument\" Target=\"/doc/main.xml\"/></Relationships>");
    // Targets here are relative to the doc folder. Of the three pictures one is external, one
    // climbs out of the package, and one names a part that exists.
    Z.Add("doc/_rels/main.xml.rels",
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"s\" Type=\"http://x/styles\" Target=\"styles.xml\"/>"
          "<Relationship Id=\"out\" Type=\"http://x/image\" Target=\"http://example.com/p.png\" "
          "TargetMode=\"External\"/>"
          "<Relationship Id=\"esc\" Type=\"http://x/image\" Target=\"../../../etc/passwd\"/>"
          "<Relationship Id=\"in\" Type=\"http://x/image\" Target=\"media/p.png\"/></Relationships>");
    // H2 inherits from H, which inherits from the defaults: centring, bold and size 32 come from
    // H, italic from H2 and Calibri from the defaults. Sizes are half points, so the title is
    // expected as Calibri/16/3, where 3 is bold (1) plus italic (2).
    Z.Add("doc/styles.xml",
          "<w:styles " + W +
              "><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Calibri\"/><w:sz w:val=\"22\"/>"
              "</w:rPr></w:rPrDefault></w:docDefaults><w:style w:type=\"paragraph\" w:styleId=\"H\">"
              "<w:pPr><w:jc w:val=\"center\"/></w:pPr><w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr></w:style>"
              "<w:style w:type=\"paragraph\" w:styleId=\"H2\"><w:basedOn w:val=\"H\"/><w:rPr><w:i/></w:rPr>"
              "</w:style></w:styles>");
    Z.Add("doc/media/p.png", TestPng(3, 3));
    // The hyperlink id has no relationship, so its text is expected without a target. The accepted
    // picture states no extent and is shown at its own size, 3 pixels or 45 twips. Text inside a
    // content control counts as ordinary content.
    Z.Add("doc/main.xml",
          "<?xml version=\"1.0\"?><w:document " + W +
              "><w:body><w:p><w:pPr><w:pStyle w:val=\"H2\"/></w:pPr><w:r><w:t>Title</w:t></w:r></w:p>"
              "<w:p><w:r><w:rPr><w:b w:val=\"0\"/><w:highlight w:val=\"yellow\"/></w:rPr><w:t "
              "xml:space=\"preserve\">a &amp; b "
              "</w:t></w:r><w:hyperlink r:id=\"x\"><w:r><w:t>link</w:t></w:r></w:hyperlink>"
              "<w:r><w:drawing><wp:inline xmlns:wp=\"wp\"><wp:extent cx=\"1\" cy=\"1\"/><a:blip "
              "xmlns:a=\"a\" r:embed=\"out\"/>"
              "</wp:inline></w:drawing><w:drawing><a:blip xmlns:a=\"a\" r:embed=\"esc\"/></w:drawing>"
              "<w:drawing><a:blip xmlns:a=\"a\" r:embed=\"in\"/></w:drawing></w:r></w:p>"
              "<w:sdt><w:sdtContent><w:p><w:r><w:t>in a "
              "control</w:t></w:r><w:r><w:rPr><w:vanish/></w:rPr><w:t>hidden</w:t></w:r>"
              "</w:p></w:sdtContent></w:sdt>"
              "</w:body></w:document>");
    TTarget T;
    KLLoadDocX(T.Data, Z.Finish());
    std::string D = DescribeDocument(T.Data);
    for (const char* Expected :
         {"P[2 0 0 0 0 0 100] (Calibri/16/3/000000/-)Title",
          "(Calibri/11/0/000000/FFFF00)a & b (Calibri/11/0/000000/-)link<picture 3x3 shown 45x45>",
          "in a control"})
        EXPECT_NE(D.find(Expected), std::string::npos) << Expected << "\n" << D;
    // Pictures, tables and list marks each put this bracket into the dump, so one occurrence means
    // that neither refused picture left an item behind.
    EXPECT_EQ(std::count(D.begin(), D.end(), '<'), 1) << D;  // only the picture inside the package
    EXPECT_EQ(D.find("hidden"), std::string::npos) << D;
}

namespace {
// Each reader refuses the input with EKalamosError, leaving the document and its style sheet as they were.
template <class F>
void ExpectRefused(F Load, const std::vector<std::string>& Inputs) {
    for (const std::string& In : Inputs) {
        // A new target for each input, so that what one load leaves behind cannot hide or cause a
        // failure in the next.
        TTarget T;
        // Counted before the load, because a reader may meet new fonts or lists long before it
        // reaches the broken part; none of them may stay in the sheet.
        int Styles = T.Style.TextStyles.Count(), Lists = int(T.Style.ListStyles.size());
        // The message is shortened because some inputs run to thousands of characters.
        EXPECT_THROW(Load(T.Data, In), EKalamosError) << In.substr(0, 80);
        EXPECT_EQ(Shape(T.Data), "old content");
        EXPECT_EQ(T.Style.TextStyles.Count(), Styles);
        EXPECT_EQ(int(T.Style.ListStyles.size()), Lists);
    }
}

std::string Cut(const std::string& S) {
    return S.substr(0, S.size() / 2);
}
}  // namespace

TEST(Readers, CorruptedInputIsRefused) {
    TFullDoc Doc;
    std::string Rtf = KLSaveRTF(Doc.Data), Docx = KLSaveDocX(Doc.Data);
    // Among these are groups left open, a hex escape with one digit or with wrong ones, a \bin
    // length beyond the end of the input, and 5000 nested groups. The last input uses bold before
    // it breaks off, which gives the style count something to catch.
    ExpectRefused(KLLoadRTF,
                  {"", "plain text", Cut(Rtf), "{\\rtf1 {\\b x}", "{\\rtf1 x\\'4", "{\\rtf1 \\'zz}",
                   "{\\rtf1 {\\pict\\pngblip\\bin99999 ab}}", "{\\rtf1 " + std::string(5000, '{'),
                   "{\\rtf1 \\b styles added before the cut {\\f1 x}"});

    // Makes a valid archive with a single part and no relationships, so that the XML can be varied
    // on its own.
    auto Package = [](const std::string& Document) {
        TKLZipWriter Z;
        Z.Add("word/document.xml", Document);
        return Z.Finish();
    };
    std::string Lying =
        Package(std::string(1 << 20, ' '));  // an entry stating 16 bytes that inflates to 1 MiB
    // The uncompressed size stands at offset 22 of the local header and at offset 24 of the
    // central directory entry. Both are set to 16, so the headers agree with each other and just
    // the data contradicts them. The explicit length 4 keeps the zero bytes in the string.
    for (size_t Pos : {size_t(22), Lying.rfind(std::string("PK\x01\x02", 4)) + 24})
        Lying.replace(Pos, 4, std::string("\x10\0\0\0", 4));
    const std::string Body = "<w:document xmlns:w=\"w\"><w:body><w:p><w:r><w:t>";
    // Cutting a package in half loses the central directory at its end. The entity is refused both
    // with a DOCTYPE that declares it and without any declaration.
    ExpectRefused(KLLoadDocX, {"", "PK\x03\x04 not a zip", Cut(Docx), Lying, Package("<w:document>"),
                               Package("<w:other/>"), Package(Body + "x</w:t></w:r></w:p></w:body>"),
                               Package("<!DOCTYPE d [<!ENTITY e \"xx\">]>" + Body +
                                       "&e;</w:t></w:r></w:p></w:body></w:document>"),
                               Package(Body + "&e;</w:t></w:r></w:p></w:body></w:document>"), [] {
                                   // A sound archive with no main document in it.
                                   TKLZipWriter Z;
                                   Z.Add("word/other.xml", "<x/>");
                                   return Z.Finish();
                               }()});

    std::string Deep;
    for (int i = 0; i < 1000; ++i) Deep += "<span>";
    std::string Tables;
    for (int i = 0; i < 40; ++i) Tables += "<table><tr><td>";
    std::string Spans = "<table>";  // 20 kB of spans that would make a million cells
    // A thousand rows of a thousand columns each: the input is small, but building the grid it
    // asks for would be costly.
    for (int i = 0; i < 1000; ++i) Spans += "<tr><td colspan=1000>";
    // The lambda fixes the call to two arguments, since KLLoadHTML can also take an encoding. The
    // first input needs its length of 10 spelled out, or the string would end at the zero byte.
    ExpectRefused([](TCustomKLData& D, std::string_view B) { KLLoadHTML(D, B); },
                  {std::string("<p>a\0b</p>", 10), "<p>abc<b", "<p>x<!-- open", "<p><script>never closed",
                   "<p><img src=\"x", Deep, Tables, Spans});
}

TEST(Readers, DetectedFormatsLoadThroughOneCall) {
    TFullDoc Doc(false, false);
    TKLHTMLSavingData H;
    H.WritePictureFiles = false;
    struct TCase {
        std::string Bytes;
        TKLLoadFormat Format;
    };
    for (const TCase& C : {TCase{KLSaveRTF(Doc.Data), kllfRTF}, TCase{KLSaveDocX(Doc.Data), kllfDocX},
                           TCase{KLSaveHTML(Doc.Data, H, u"t"), kllfHTML}}) {
        // Plain text is allowed as well, so detection has to prefer the specific format over one
        // that could also fit.
        EXPECT_EQ(KLDetectLoadFormat(C.Bytes, KLLoadFormat(C.Format) | KLLoadFormat(kllfText)), C.Format);
        TTarget T;
        EXPECT_TRUE(KLLoadForeignFormat(T.Data, C.Bytes, C.Format));
        EXPECT_NE(DescribeDocument(T.Data).find("number two"), std::string::npos);
        TTarget Bad;
        // HTML cut in its text is still HTML: it is refused when cut inside markup.
        std::string Broken = C.Format == kllfHTML
                                 ? C.Bytes.substr(0, C.Bytes.rfind("<span", C.Bytes.size() / 2) + 2)
                                 : Cut(C.Bytes);
        // Here a refusal comes back as false instead of an exception, and the document is still
        // left alone. The HTML is cut two characters into a span tag, so it ends inside markup.
        EXPECT_FALSE(KLLoadForeignFormat(Bad.Data, Broken, C.Format));
        EXPECT_EQ(Shape(Bad.Data), "old content");
    }
    TTarget T;
    // Plain text is not loaded through this call, even though it is one of the load formats.
    EXPECT_FALSE(KLLoadForeignFormat(T.Data, "text", kllfText));
    // The encoding asked for decodes HTML: the same bytes as UTF-8 and as Windows-1252.
    const std::string Html = "<p>caf\xC3\xA9</p>";
    ASSERT_TRUE(KLLoadForeignFormat(T.Data, Html, kllfHTML, klynaAuto));
    EXPECT_EQ(UnicodeToUTF8(T.Data.GetAllText()), "caf\u00E9");
    // Read as Windows-1252, the bytes C3 and A9 become two characters instead of one. The same
    // target is used again, so this also shows that a load replaces the earlier text.
    ASSERT_TRUE(KLLoadForeignFormat(T.Data, Html, kllfHTML, klynaNo));
    EXPECT_EQ(UnicodeToUTF8(T.Data.GetAllText()), "caf\u00C3\u00A9");
}

TEST(HTMLReader, EncodingAndStyleSheetLimits) {
    TTarget T;
    KLLoadHTML(T.Data, "<p>caf\xE9</p>", klynaNo);  // Windows-1252
    EXPECT_EQ(Shape(T.Data), "caf\xC3\xA9");
    // A rule repeated many times is capped, and elements still read in time proportional to the input.
    std::string Big = "<style>";
    // Without a cap, 20000 rules tried against 20000 elements would be 400 million checks.
    for (int i = 0; i < 20000; ++i) Big += ".c {color:red}";
    Big += "</style>";
    for (int i = 0; i < 20000; ++i) Big += "<span class=c>x</span>";
    KLLoadHTML(T.Data, Big);
    // One character from each span, so no element was dropped. Time is not measured; a loss of
    // speed would show just as a slow run.
    EXPECT_EQ(T.Data.GetAllText().size(), 20000u);
}

TEST(Readers, DocumentEndingWithATableReadsBack) {
    TFullDoc Doc(false, true);
    // Items are removed by first index and count, here the last one.
    Doc.Data.DeleteItems(Doc.Data.ItemCount() - 1, 1);  // "The end": the table is last
    for (int Format : {0, 1}) {
        TTarget T;
        if (Format == 0)
            KLLoadRTF(T.Data, KLSaveRTF(Doc.Data));
        else
            KLLoadDocX(T.Data, KLSaveDocX(Doc.Data));
        EXPECT_EQ(DescribeDocument(T.Data), DescribeDocument(Doc.Data)) << Format;
    }
}

TEST(Readers, DocumentWithoutStyleSheet) {
    // Items referring to styles that are not there are written plainly, and reading needs no sheet.
    TCustomKLData Bare(nullptr);
    // Text style 7 and paragraph style 3 cannot exist, as there is no sheet to hold them; the
    // writers must not look them up.
    Bare.AddNL(u"text", 7, 3);
    TFullDoc Doc(false, false);
    for (const std::string& Saved : {KLSaveRTF(Bare), KLSaveDocX(Bare)}) EXPECT_FALSE(Saved.empty());
    TCustomKLData Target(nullptr);
    // This load is checked by not throwing; the text and the invariants are looked at after the
    // DOCX load into the same target.
    KLLoadRTF(Target, KLSaveRTF(Doc.Data));
    KLLoadDocX(Target, KLSaveDocX(Doc.Data));
    EXPECT_NE(UnicodeToUTF8(Target.GetAllText()).find("number two"), std::string::npos);
    EXPECT_EQ(Target.CheckInvariants(), "");
}
