// Templates written the way word processors write them: field codes split over runs of one
// formatting, headings, borderless tables, repeated header rows, links and page setup read, kept and
// written back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "FormatsTestDocs.h"
#include "kalamos/KLDOCXReader.h"
#include "kalamos/KLHTMLExport.h"
#include "kalamos/KLHTMLReader.h"
#include "kalamos/KLMarkdownReader.h"
#include "kalamos/KLPrint.h"
#include "kalamos/KLRTFReader.h"
#include "kalamos/KLXMLReader.h"
#include "kalamos/KLZipReader.h"
#include "kalamos/KLZipWriter.h"

namespace {
// Style stands before Data because Data is built with its address: members are constructed in
// declaration order and destroyed in reverse, so the styles outlive the document. Setting
// kldfRootDocument makes it a root document, the one the readers here load page setup, headers and
// footers into.
struct TTarget {
    TKLStyle Style;
    TCustomKLData Data{&Style};
    TTarget() { Data.SetFlags(kldfRootDocument); }
};

// Goes into the root tag of the DOCX parts below that use the w: and r: prefixes; without these
// declarations the prefixes would be unbound.
const char* KW =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// A package as a word processor saves it: runs split by revision ids, a spelling mark and a language
// tag; a heading; a link by relationship and one by field; a borderless table with a repeated header
// row and cell margins; US Letter in landscape with 1 inch margins.
std::string OfficeDocx() {
    // The parts refer to each other by path and id: _rels/.rels names the main document, whose own
    // .rels resolves the ids used in its body. A renamed part or id has to change in both places.
    TKLZipWriter Z;
    Z.Add("_rels/.rels",
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\"http://x/officeDocument\" Target=\"word/document.xml\"/>"
          "</Relationships>");
    // The ampersand is escaped as XML demands, so the target reads back as a?b=1&c=2. The rIdJs
    // link must lose its javascript target while its text, the exclamation mark, stays in the
    // paragraph.
    Z.Add(
        "word/_rels/document.xml.rels",
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId2\" Type=\"http://x/styles\" Target=\"styles.xml\"/>"
        "<Relationship Id=\"rId9\" Type=\"http://x/hyperlink\" Target=\"https://example.com/a?b=1&amp;c=2\" "
        "TargetMode=\"External\"/>"
        "<Relationship Id=\"rIdJs\" Type=\"http://x/hyperlink\" Target=\"javascript:alert(1)\" "
        "TargetMode=\"External\"/></Relationships>");
    // w:sz counts half points, so 32 gives the 16 in the expected Arial/16/1. The borders of
    // TableGrid exist only here, so the last table shows border 1/1 only if the reader follows the
    // table's style.
    Z.Add("word/styles.xml",
          std::string("<w:styles ") + KW +
              "><w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\">"
              "<w:name w:val=\"Normal\"/></w:style>"
              "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
              "<w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr></w:style>"
              "<w:style w:type=\"table\" w:styleId=\"TableGrid\"><w:name w:val=\"Table Grid\"/>"
              "<w:tblPr><w:tblBorders><w:top w:val=\"single\" w:sz=\"4\"/><w:insideH "
              "w:val=\"single\" w:sz=\"4\"/></w:tblBorders></w:tblPr></w:style></w:styles>");
    // The field {Name} arrives as three runs, "Dear {", "Na" and "me}", parted by spelling marks
    // and a language tag; as nothing visible differs, they must read back as one text item. Page
    // sizes are in twips: 15840 by 12240 is 11 by 8.5 inches, which the document keeps as
    // 21590x27940 hundredths of a millimetre plus a landscape flag.
    Z.Add("word/document.xml",
          std::string("<?xml version=\"1.0\"?><w:document ") + KW +
              "><w:body>"
              "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>Invoice</w:t></w:r></w:p>"
              "<w:p w:rsidR=\"00A1\"><w:r w:rsidR=\"00A1\"><w:t>Dear {</w:t></w:r><w:proofErr "
              "w:type=\"spellStart\"/>"
              "<w:r w:rsidR=\"00B2\"><w:t>Na</w:t></w:r><w:proofErr w:type=\"spellEnd\"/>"
              "<w:r w:rsidRPr=\"00C3\"><w:rPr><w:lang w:val=\"en-GB\"/></w:rPr><w:t>me}</w:t></w:r>"
              "<w:r><w:t xml:space=\"preserve\">, see </w:t></w:r>"
              "<w:hyperlink r:id=\"rId9\"><w:r><w:t>our site</w:t></w:r></w:hyperlink>"
              "<w:r><w:t xml:space=\"preserve\"> or </w:t></w:r>"
              "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> "
              "HYPERLINK "
              "\"mailto:desk@example.com\" </w:instrText></w:r><w:r><w:fldChar "
              "w:fldCharType=\"separate\"/></w:r>"
              "<w:r><w:t>mail us</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
              "<w:hyperlink r:id=\"rIdJs\"><w:r><w:t>!</w:t></w:r></w:hyperlink></w:p>"
              "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblCellMar><w:left w:w=\"115\" "
              "w:type=\"dxa\"/></w:tblCellMar></w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol "
              "w:w=\"3000\"/></w:tblGrid>"
              "<w:tr><w:trPr><w:tblHeader/></w:trPr><w:tc><w:p><w:r><w:t>Item</w:t></w:r></w:p></w:tc>"
              "<w:tc><w:p><w:r><w:t>Price</w:t></w:r></w:p></w:tc></w:tr>"
              "<w:tr><w:tc><w:p><w:r><w:t>{Item</w:t></w:r><w:r><w:t>}</w:t></w:r></w:p></w:tc>"
              "<w:tc><w:p><w:r><w:t>{Price}</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:p/>"
              "<w:tbl><w:tblPr><w:tblStyle "
              "w:val=\"TableGrid\"/></w:tblPr><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl>"
              "<w:p/><w:sectPr><w:pgSz w:w=\"15840\" w:h=\"12240\" w:orient=\"landscape\"/>"
              "<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"720\" "
              "w:footer=\"720\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>");
    return Z.Finish();
}

// The same content as a word processor's RTF: groups per run, a style sheet, a link field, a row
// without cell borders repeated as header, Letter landscape.
const char* OfficeRtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Arial;}}"
    "{\\stylesheet{\\s0 Normal;}{\\s1\\outlinelevel0 heading 1;}}"
    "\\paperw15840\\paperh12240\\margl1440\\margr1440\\margt1440\\margb1440\\landscape\n"
    "\\pard\\plain\\s1\\outlinelevel0{\\f0\\fs32\\b Invoice}\\par\n"
    "\\pard\\plain{\\f0\\fs20 Dear \\{}{\\f0\\fs20\\insrsid1 Na}{\\f0\\fs20\\lang2057 me\\}}{\\f0\\fs20 , "
    "see }"
    "{\\field{\\*\\fldinst{HYPERLINK \"https://example.com/a?b=1&c=2\"}}{\\fldrslt{\\f0\\fs20 our site}}}"
    "{\\f0\\fs20  or }{\\field{\\*\\fldinst HYPERLINK \"mailto:desk@example.com\"}{\\fldrslt{\\f0\\fs20 mail "
    "us}}}{\\field{\\*\\fldinst HYPERLINK \"javascript:alert(1)\"}{\\fldrslt{\\f0\\fs20 !}}}\\par\n"
    "\\trowd\\trgaph115\\trhdr\\trpaddl115\\trpaddfl3\\cellx2000\\cellx5000\n"
    "\\pard\\intbl{\\f0\\fs20 Item}\\cell{\\f0\\fs20 Price}\\cell\\row\n"
    "\\trowd\\trgaph115\\trpaddl115\\trpaddfl3\\cellx2000\\cellx5000\n"
    "\\pard\\intbl{\\f0\\fs20 \\{Item}{\\f0\\fs20 \\}}\\cell{\\f0\\fs20 "
    "\\{Price\\}}\\cell\\row\n\\pard\\par\n"
    "\\trowd\\clbrdrt\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\cellx2000\\pard\\intbl\\cell\\row\n"
    "\\pard\\par}";

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa". The texts counted in these tests cannot overlap themselves.
int Count(const std::string& S, const std::string& What) {
    int N = 0;
    for (size_t P = S.find(What); P != std::string::npos; P = S.find(What, P + 1)) ++N;
    return N;
}

// A part that is not in the package gives an empty string, so a search in it comes back as npos
// and the calling expectation fails with its own message.
std::string Part(const std::string& Docx, const std::string& Name) {
    TKLZipReader Z(Docx);
    return Z.Has(Name) ? Z.Read(Name) : std::string();
}

// What both readers make of the office documents.
const char* KExpected[] = {
    "page 21590x27940 landscape margins 2540 2540 2540 2540",
    "]{Heading 1} (Arial/16/1/000000/-)Invoice",
    "(Arial/10/0/000000/-)Dear {Name}, see our site->https://example.com/a?b=1&c=2 "
    "(Arial/10/0/000000/-) or mail us->mailto:desk@example.com (Arial/10/0/000000/-)!",
    "<table 2x2> [border 0/0 pad 120 head 1]",
    "(Arial/10/0/000000/-){Item}",
    "<table 1x1> [border 1/1 pad",
};

// One list serves the DOCX, the RTF and both files written from them, so every route has to give
// the same description. Each entry is searched from the start, so their order among each other is
// not checked. The cell padding of 115 twips is expected as 120: 115 / 15 is 7.67 pixels, rounded
// to 8, and 8 * 15 = 120.
void ExpectOfficeContent(const TCustomKLData& Data, const std::string& Format) {
    std::string D = DescribeDocument(Data);
    for (const char* E : KExpected)
        EXPECT_NE(D.find(E), std::string::npos) << Format << ": " << E << "\n" << D;
    // Looks for the word anywhere in the description, while the expected paragraph above still
    // ends in the plain "!" that carried the link.
    EXPECT_EQ(D.find("javascript"), std::string::npos) << D;
    EXPECT_EQ(Data.CheckInvariants(), "");
}
}  // namespace

// Reads both fixtures into documents of their own and holds them to the same expectations, so a
// difference between the two readers shows up as a failure of one format.
TEST(OfficeTemplates, DOCXAndRTFReadAsWritten) {
    TTarget Docx, Rtf;
    KLLoadDocX(Docx.Data, OfficeDocx());
    ExpectOfficeContent(Docx.Data, "DOCX");
    KLLoadRTF(Rtf.Data, OfficeRtf);
    ExpectOfficeContent(Rtf.Data, "RTF");
}

// Takes the DOCX through both writers and back through the matching readers. Reading back alone
// could hide an error that a writer and its reader share, so the markup itself is checked
// afterwards.
TEST(OfficeTemplates, WritersKeepWhatWasRead) {
    TTarget Source;
    KLLoadDocX(Source.Data, OfficeDocx());
    std::string Docx = KLSaveDocX(Source.Data), Rtf = KLSaveRTF(Source.Data);
    TTarget FromDocx, FromRtf;
    KLLoadDocX(FromDocx.Data, Docx);
    ExpectOfficeContent(FromDocx.Data, "DOCX written");
    KLLoadRTF(FromRtf.Data, Rtf);
    ExpectOfficeContent(FromRtf.Data, "RTF written");

    // Other readers see a current document with a heading, links and a repeated header row.
    std::string Doc = Part(Docx, "word/document.xml");
    // The nil top border has to be written out for the table that was read without borders. The
    // page size goes out with its sides swapped back, the wider one first, together with the
    // orient attribute.
    for (const char* E :
         {"<w:pStyle w:val=\"Heading1\"/>", "<w:trPr><w:tblHeader/></w:trPr>",
          "<w:hyperlink r:id=\"rIdLink1\">", "<w:pgSz w:w=\"15840\" w:h=\"12240\" w:orient=\"landscape\"/>",
          "<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\"",
          "<w:top w:val=\"nil\"/>"})
        EXPECT_NE(Doc.find(E), std::string::npos) << E;
    EXPECT_NE(Part(Docx, "word/styles.xml").find("<w:name w:val=\"heading 1\"/>"), std::string::npos);
    // Word opens a document without this setting in compatibility mode, so the settings part must
    // exist, and further down it must also be listed among the content types.
    EXPECT_NE(Part(Docx, "word/settings.xml").find("w:name=\"compatibilityMode\""), std::string::npos);
    // This link was a HYPERLINK field in the source, yet it is written as an external relationship
    // like the other one.
    EXPECT_NE(Part(Docx, "word/_rels/document.xml.rels")
                  .find("Target=\"mailto:desk@example.com\" TargetMode=\"External\""),
              std::string::npos);
    EXPECT_NE(Part(Docx, "[Content_Types].xml").find("/word/settings.xml"), std::string::npos);
    // The RTF must hold the heading both as a style sheet entry and as an outline level on the
    // paragraph, so that programs which ignore style names still see a heading.
    for (const char* E :
         {"\\snext0 heading 1;}", "\\s1\\outlinelevel0\\ql", "\\trhdr",
          "HYPERLINK \"https://example.com/a?b=1&c=2\"", "\\paperw15840\\paperh12240", "\\landscape"})
        EXPECT_NE(Rtf.find(E), std::string::npos) << E;
}

namespace {
// A folder with a picture beside the template, a picture outside it and a link that leads out.
struct TTemplateFolder {
    // The process id keeps test processes that run at the same time out of each other's folders.
    // Root is initialised before the constructor's body, which builds everything under it.
    std::filesystem::path Root =
        std::filesystem::temp_directory_path() / ("kloffice_" + std::to_string(::getpid()));
    // Only tpl is given to the file reader; secret.png lies one level above it, and link.png
    // inside tpl points there. The two pictures differ in size, 3x2 and 5x5, so a description
    // tells which one was loaded.
    TTemplateFolder() {
        std::filesystem::create_directories(Root / "tpl" / "img");
        std::ofstream(Root / "tpl" / "img" / "logo.png", std::ios::binary) << TestPng(3, 2);
        std::ofstream(Root / "secret.png", std::ios::binary) << TestPng(5, 5);
        std::filesystem::create_symlink(Root / "secret.png", Root / "tpl" / "link.png");
    }
    // remove_all deletes the symbolic link itself and does not follow it.
    ~TTemplateFolder() { std::filesystem::remove_all(Root); }
    TKLDocumentFileReader Files() const { return KLFolderFileReader((Root / "tpl").string()); }
};
}  // namespace

TEST(OfficeTemplates, PictureFilesAreReadOnlyFromTheTemplatesFolder) {
    TTemplateFolder F;
    TKLDocumentFileReader Files = F.Files();
    EXPECT_TRUE(Files(u"img/logo.png"));
    // Percent escapes are decoded, %2E being a dot, and dot segments are allowed as long as the
    // resolved path stays inside the folder.
    EXPECT_TRUE(Files(u"./img/../img/logo%2Epng"));
    // The cases are a climb out of the folder, direct and after a descent, a link that leads out,
    // absolute paths and URLs, a folder, a missing file, an encoded zero byte and an empty name.
    // The link shows that comparing the path's text is not enough: its resolved target counts.
    for (const char16_t* Refused :
         {u"../secret.png", u"img/../../secret.png", u"link.png", u"/etc/passwd", u"file:///etc/passwd",
          u"http://example.com/logo.png", u"img", u"img/none.png", u"img/logo.png%00", u""})
        EXPECT_FALSE(Files(Refused)) << UnicodeToUTF8(Refused);

    TTarget Html, Md;
    KLLoadHTML(Html.Data,
               "<p>a<img src=\"img/logo.png\"><img src=\"../secret.png\"><img src=\"http://x/y.png\">b</p>",
               klynaAuto, Files);
    KLLoadMarkdown(Md.Data, u"a ![logo](img/logo.png) ![no](../secret.png) b", Files);
    for (const TTarget* T : {&Html, &Md}) {
        std::string D = DescribeDocument(T->Data);
        // The description opens a picture with "<" and the documents hold no table, so a single
        // "<" means that just one of the pictures was taken.
        EXPECT_EQ(std::count(D.begin(), D.end(), '<'), 1) << D;
        EXPECT_NE(D.find("<picture 3x2"), std::string::npos) << D;
    }
    TTarget Without;  // without a file reader no file is read
    KLLoadHTML(Without.Data, "<p><img src=\"img/logo.png\">x</p>");
    EXPECT_EQ(DescribeDocument(Without.Data).find("<picture"), std::string::npos);
}

// The page rule gives the width first, so 297mm by 210mm becomes 21000x29700 with the landscape
// flag. Its margin shorthand is vertical then horizontal, which the description lists as left,
// top, right, bottom: 1000 2000 1000 2000. In the last table the cell's own 6px beats
// cellpadding=4, and 6 * 15 gives pad 90.
TEST(OfficeTemplates, HTMLReadAsWritten) {
    TTarget T;
    KLLoadHTML(
        T.Data,
        "<html><head><style>@page {size: 297mm 210mm; margin: 2cm 1cm}</style></head><body>"
        "<h1>Invoice</h1><p>Dear <span>{Na</span><span>me}</span>, see <a href=\"https://example.com/\">our "
        "site</a><a href=\"javascript:x()\">!</a></p>"
        "<table><thead><tr><th>Item</th></tr></thead><tbody><tr><td>{Item}</td></tr></tbody></table>"
        "<p style=\"page-break-before: always\">Next</p>"
        "<table border=1 cellpadding=4><tr><td style=\"padding:6px\">x</td></tr></table></body></html>");
    std::string D = DescribeDocument(T.Data);
    for (const char* E :
         {"page 21000x29700 landscape margins 1000 2000 1000 2000",
          "]{Heading 1} (Arial/24/1/000000/-)Invoice",
          "(Arial/10/0/000000/-)Dear {Name}, see our site->https://example.com/ (Arial/10/0/000000/-)!",
          "<table 2x1> [border 0/0 pad 30 head 1]", "P![0 0 0 0 0 0 100] (Arial/10/0/000000/-)Next",
          "<table 1x1> [border 1/1 pad 90 head 0]"})
        EXPECT_NE(D.find(E), std::string::npos) << E << "\n" << D;
    EXPECT_EQ(D.find("javascript"), std::string::npos);

    // Written and read again, the page keeps what it had.
    TKLHTMLSavingData S;
    // Keeps the writer from putting picture files on disk; the tests need only the returned text.
    S.WritePictureFiles = false;
    std::string Html = KLSaveHTML(T.Data, S, u"t");
    TTarget Again;
    KLLoadHTML(Again.Data, Html);
    std::string D2 = DescribeDocument(Again.Data);
    // This list leaves out fonts and sizes, so the second reading is held to structure, texts,
    // links, borders and page setup only.
    for (const char* E :
         {"page 21000x29700 landscape margins 1000 2000 1000 2000", "{Heading 1}", "Dear {Name}",
          "our site->https://example.com/", "[border 0/0", "head 1]", "P![", "[border 1/1 pad 90"})
        EXPECT_NE(D2.find(E), std::string::npos) << E << "\n" << D2 << "\n" << Html;
}

TEST(OfficeTemplates, HTMLWriterMarkup) {
    TFullDoc Doc(false, false);
    Doc.Data.RecalcMarkers();
    // The cast is unchecked, so the table has to stay the last item but one of TFullDoc; the table
    // must also be fetched before the picture is appended below, which shifts the count.
    auto* T = static_cast<TKLTableItemInfo*>(Doc.Data.GetItem(Doc.Data.ItemCount() - 2));
    T->HeadingRowCount = 1;
    // A width of 0 means none is set: that column is expected as a bare col tag between the two
    // that carry 100px and 50px.
    T->ColWidths = {100, 0, 50};
    // The bell is a control character that HTML cannot hold even as a numeric reference, so it
    // must be dropped and not written as an escape.
    T->GetCells(2, 0)->AddNL(u"bell\x07", 0, 0);
    auto G = std::make_unique<TKLGraphicItemInfo>();
    G->Data = TestPng(4, 3);
    G->Extension = "png";
    // The new item has its own copy of the bytes, so one saved picture for two img tags shows that
    // pictures are matched by content and not by item.
    Doc.Data.InsertItemAt(Doc.Data.ItemCount(), std::move(G));  // the picture a second time
    TKLHTMLSavingData S;
    S.WritePictureFiles = false;
    std::string Html = KLSaveHTML(Doc.Data, S, u"t");
    for (const char* E :
         {"\xE2\x80\xA2&nbsp;</span><span class=\"ts0\">bullet one",
          "1.&nbsp;</span><span class=\"ts0\">number one", "2.&nbsp;</span><span class=\"ts0\">number two",
          "style=\"break-before:page;", "border-collapse:collapse;",
          "<col style=\"width:100px\"><col><col style=\"width:50px\">", "<thead>\n<tr><th",
          "</thead>\n<tbody>", "border:1px solid #000000;", "@page {size:210mm 297mm;"})
        EXPECT_NE(Html.find(E), std::string::npos) << E << "\n" << Html;
    EXPECT_EQ(Html.find("&#7;"), std::string::npos);
    // The page break belongs to the paragraph's own style as break-before; an empty div in front
    // would be a second way of saying it.
    EXPECT_EQ(Html.find("<div style=\"page-break-before:always\"></div>"), std::string::npos);
    EXPECT_EQ(S.SavedPictures.size(), 1u);  // one file, shown twice
    EXPECT_EQ(Count(Html, "src=\"img1.png\""), 2);
    EXPECT_EQ(KLSaveText(Doc.Data).find('\r'), std::string::npos);
}

// A table whose cells show a few looks: each look is one class in the head, the cells name it, and the
// reader takes a cell's background from its class as it did from the cell's own style.
TEST(OfficeTemplates, HTMLCellLooksAreClassesOfTheHead) {
    TTarget T;
    auto Table = std::make_unique<TKLTableItemInfo>(4, 2, &T.Data);
    Table->HeadingRowCount = 1;
    Table->CellBorderWidth = 1;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 2; ++c) Table->GetCells(r, c)->AddNL(u"v", 0, 0);
    // Eight cells fall into four looks: two heading cells, two coloured, one at the bottom and
    // three plain. TColor keeps red in the lowest byte, so 0x336699 is written as #996633.
    Table->GetCells(1, 0)->Color = 0x336699;
    Table->GetCells(3, 0)->Color = 0x336699;
    Table->GetCells(2, 1)->VAlign = 2;
    T.Data.InsertItemAt(0, std::move(Table));
    TKLHTMLSavingData S;
    const std::string Html = KLSaveHTML(T.Data, S, u"t");
    const size_t HeadEnd = Html.find("</style>");
    ASSERT_NE(HeadEnd, std::string::npos);
    // Four looks: the heading cells, plain cells, coloured cells, a cell at the bottom.
    EXPECT_EQ(Count(Html, "padding:"), 4) << Html;
    // The last padding rule comes before the end of the head, so no cell repeats its look in the
    // body.
    EXPECT_LT(Html.rfind("padding:"), HeadEnd);
    for (const char* E :
         {".cl0 {padding:", "font-weight:normal;text-align:left;", "background-color:#996633;",
          "vertical-align:bottom;", "<table class=\"tb0\">", "<th class=\"cl0\">"})
        EXPECT_NE(Html.find(E), std::string::npos) << E << "\n" << Html;
    EXPECT_EQ(Count(Html, "<td class=\"cl"), 6);
    EXPECT_EQ(Html.find(" style=", HeadEnd), std::string::npos) << Html;
    // The same two coloured cells name the same class.
    const size_t First = Html.find("<td class=\"cl", Html.find("</thead>"));
    // Compares the first cell of row 1 with the first cell of the last row; adding 4 skips the
    // "<tr>" in front. Twenty characters reach past the class name into the text, which is the
    // same in both cells.
    EXPECT_EQ(Html.substr(First, 20), Html.substr(Html.rfind("<tr><td class=\"cl") + 4, 20));

    TTarget Again;
    KLLoadHTML(Again.Data, Html);
    auto* Read = dynamic_cast<TKLTableItemInfo*>(Again.Data.GetItem(0));
    ASSERT_NE(Read, nullptr);
    EXPECT_EQ(Read->GetCells(1, 0)->Color, TColor(0x336699));
    EXPECT_EQ(Read->GetCells(3, 0)->Color, TColor(0x336699));
    // An uncoloured cell must come back with no colour, so a class is not applied beyond the cells
    // that name it.
    EXPECT_EQ(Read->GetCells(1, 1)->Color, clNone);
    EXPECT_EQ(Read->HeadingRowCount, 1);
}

// A long table goes to the sink in slices, which together are the page; past the cap of classes the
// further looks (a colour per row here) stay on their cells and read back the same.
TEST(OfficeTemplates, HTMLPageStreamsInSlicesAndCapsItsClasses) {
    TTarget T;
    const int Rows = 6000;
    auto Table = std::make_unique<TKLTableItemInfo>(Rows, 2, &T.Data);
    for (int r = 0; r < Rows; ++r) {
        Table->GetCells(r, 0)->AddNL(UTF8ToUnicode("row " + std::to_string(r) + " <&>"), 0, 0);
        Table->GetCells(r, 1)->AddNL(u"value", 0, 0);
        // Each row gets a colour of its own, which makes 6000 looks and one more for the plain
        // first column, well past the cap.
        Table->GetCells(r, 1)->Color = TColor(r);
    }
    T.Data.InsertItemAt(0, std::move(Table));
    TKLHTMLSavingData S1, S2;
    const std::string Whole = KLSaveHTML(T.Data, S1, u"t");
    std::vector<std::string> Slices;
    // Each slice is copied into a string as it arrives, since a string_view owns nothing and its
    // text need not last beyond the call.
    KLSaveHTML(T.Data, S2, u"t", [&](std::string_view Slice) { Slices.emplace_back(Slice); });
    ASSERT_GT(Slices.size(), 1u);
    std::string Joined;
    for (const std::string& Slice : Slices) {
        // The bound is 2 MiB a slice, so the writer cannot pass by handing over a small piece and
        // then the rest at once.
        EXPECT_LT(Slice.size(), size_t(2) << 20);
        Joined += Slice;
    }
    EXPECT_EQ(Joined, Whole);
    EXPECT_NE(Whole.find("row 5999 &lt;&amp;&gt;"), std::string::npos);
    const size_t HeadEnd = Whole.find("</style>");
    // Taken in document order, the plain look is the first class and row r's colour is number r +
    // 2, so row 4094 fills place 4096 and row 4095 is the first to keep its style on the cell.
    // That is why both rows are read back below.
    EXPECT_EQ(Count(Whole.substr(0, HeadEnd), "padding:"), 4096);
    EXPECT_GT(Count(Whole.substr(HeadEnd), "style=\"padding:"), 0);

    TTarget Again;
    KLLoadHTML(Again.Data, Whole);
    auto* Read = dynamic_cast<TKLTableItemInfo*>(Again.Data.GetItem(0));
    ASSERT_NE(Read, nullptr);
    ASSERT_EQ(Read->GetRowCount(), Rows);
    for (int r : {1, 4094, 4095, 5999}) EXPECT_EQ(Read->GetCells(r, 1)->Color, TColor(r)) << r;
}

// Two trailing spaces and a trailing backslash each make a line break, shown as " / ", while the
// bare newline after Vienna is only a space.
TEST(OfficeTemplates, MarkdownHardLineBreaksAndHeadings) {
    TTarget T;
    KLLoadMarkdown(T.Data, u"# Letter\n\nAnna Horn  \nMain Street 1\\\nVienna\nAustria\n\nDear {Name}");
    std::string D = DescribeDocument(T.Data);
    EXPECT_NE(D.find("]{Heading 1} (Arial/22/1/000000/-)Letter"), std::string::npos) << D;
    EXPECT_NE(
        D.find("Anna Horn / (Arial/10/0/000000/-)Main Street 1 / (Arial/10/0/000000/-)Vienna Austria\n"),
        std::string::npos)
        << D;
    EXPECT_EQ(T.Data.CheckInvariants(), "");
}

namespace {
// A package with a default header ("Invoice", page number by a simple field) and footer ("Page N"
// by a complex field), and a body of two pages.
std::string DocxWithHeader() {
    TKLZipWriter Z;
    Z.Add("_rels/.rels",
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\"http://x/officeDocument\" Target=\"word/document.xml\"/>"
          "</Relationships>");
    Z.Add("word/_rels/document.xml.rels",
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"h\" Type=\"http://x/header\" Target=\"header2.xml\"/>"
          "<Relationship Id=\"f\" Type=\"http://x/footer\" Target=\"footer2.xml\"/></Relationships>");
    // The PAGE instruction carries a MERGEFORMAT switch, so the reader has to recognise the field
    // by its first word.
    Z.Add("word/header2.xml",
          std::string("<w:hdr ") + KW +
              "><w:p><w:pPr><w:jc w:val=\"right\"/></w:pPr><w:r><w:t xml:space=\"preserve\">Invoice "
              "</w:t></w:r><w:fldSimple w:instr=\" PAGE \\* MERGEFORMAT \"><w:r><w:t>1</w:t></w:r>"
              "</w:fldSimple></w:p></w:hdr>");
    // The "2" between separate and end is the result saved with the field. It has to give way to a
    // page-number item, or the footer would read "Page 2" on both pages.
    Z.Add("word/footer2.xml",
          std::string("<w:ftr ") + KW +
              "><w:p><w:r><w:t xml:space=\"preserve\">Page </w:t></w:r><w:r><w:fldChar "
              "w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r><w:r>"
              "<w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>2</w:t></w:r><w:r><w:fldChar "
              "w:fldCharType=\"end\"/></w:r></w:p></w:ftr>");
    // The reference for the first page names an id without a relationship. The reader has to pass
    // over it and take the default header and footer.
    Z.Add("word/document.xml",
          std::string("<w:document ") + KW +
              "><w:body><w:p><w:r><w:t>First</w:t></w:r></w:p><w:p><w:pPr><w:pageBreakBefore/></w:pPr><w:r>"
              "<w:t>Second</w:t></w:r></w:p><w:sectPr><w:headerReference w:type=\"first\" r:id=\"none\"/>"
              "<w:headerReference w:type=\"default\" r:id=\"h\"/><w:footerReference w:type=\"default\" "
              "r:id=\"f\"/>"
              "</w:sectPr></w:body></w:document>");
    return Z.Finish();
}

std::string Shape(const TCustomKLData& D) {
    std::string S;
    for (int i = 0; i < D.ItemCount(); ++i) S += (i ? "|" : "") + UnicodeToUTF8(D.GetItemTextW(i));
    return S;
}

// Text of a page header or footer, the page-number items as "#".
std::string PartText(const TCustomKLData* Part) {
    // Keeps a document without the part apart from one whose header or footer is there but empty.
    if (!Part) return "<none>";
    std::string S;
    for (int i = 0; i < Part->ItemCount(); ++i)
        S += Part->GetItem(i)->GetTag() == KLPageNumberTag ? "#" : UnicodeToUTF8(Part->GetItemTextW(i));
    return S;
}

// Dark pixels of a band of rows of a PNG page.
int InkInRows(const std::string& Png, int FromRow, int ToRow) {
    // The range is clamped to the bitmap and ToRow is excluded. Only the lowest byte of a pixel is
    // tested against 128, which is enough for dark text on white paper.
    TBitmap B;
    B.LoadFromPNG(std::vector<uint8_t>(Png.begin(), Png.end()));
    int Ink = 0;
    for (int y = std::max(0, FromRow); y < std::min(ToRow, B.Height()); ++y)
        for (int x = 0; x < B.Width(); ++x) Ink += (B.GetPixel(x, y) & 0xFF) < 128;
    return Ink;
}
}  // namespace

TEST(OfficeTemplates, PageHeadersAndFootersWithPageNumbers) {
    TTarget T;
    KLLoadDocX(T.Data, DocxWithHeader());
    EXPECT_EQ(PartText(T.Data.GetPageHeader()), "Invoice #");
    EXPECT_EQ(PartText(T.Data.GetPageFooter()), "Page #");

    // Kept in the native format, and written as fields into DOCX and RTF.
    TTarget Klf;
    // Everything written below comes from this copy, so a header lost in the native format would
    // fail the DOCX and RTF checks too.
    Klf.Data.LoadKLFFromString(T.Data.SaveKLFToString());
    EXPECT_EQ(PartText(Klf.Data.GetPageHeader()), "Invoice #");
    EXPECT_EQ(PartText(Klf.Data.GetPageFooter()), "Page #");
    std::string Docx = KLSaveDocX(Klf.Data);
    EXPECT_NE(Part(Docx, "word/header1.xml").find("<w:fldSimple w:instr=\" PAGE \">"), std::string::npos);
    // The order is part of the check: the schema for section properties wants the header and
    // footer references ahead of the page size.
    EXPECT_NE(Part(Docx, "word/document.xml")
                  .find("<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdHeader\"/>"
                        "<w:footerReference w:type=\"default\" r:id=\"rIdFooter\"/><w:pgSz"),
              std::string::npos);
    EXPECT_NE(Part(Docx, "[Content_Types].xml").find("/word/footer1.xml\" ContentType="), std::string::npos);
    TTarget Again;
    KLLoadDocX(Again.Data, Docx);
    EXPECT_EQ(PartText(Again.Data.GetPageFooter()), "Page #");
    std::string Rtf = KLSaveRTF(Klf.Data);
    EXPECT_NE(Rtf.find("{\\header\n"), std::string::npos);
    EXPECT_NE(Rtf.find("{\\field{\\*\\fldinst PAGE}"), std::string::npos);
    TTarget FromRtf;
    KLLoadRTF(FromRtf.Data, Rtf);
    EXPECT_EQ(PartText(FromRtf.Data.GetPageHeader()), "Invoice #");
    EXPECT_EQ(PartText(FromRtf.Data.GetPageFooter()), "Page #");
    EXPECT_EQ(Shape(FromRtf.Data), "First|Second");  // the body keeps its own text
    // The target still holds a header from the previous load, and this RTF has only a footer, so a
    // null header shows that loading clears the old one. The page number comes as \chpgn here
    // instead of a field.
    KLLoadRTF(FromRtf.Data, "{\\rtf1{\\footer\\pard\\qc Page \\chpgn\\par}Body\\par}");
    EXPECT_EQ(PartText(FromRtf.Data.GetPageFooter()), "Page #");
    EXPECT_EQ(FromRtf.Data.GetPageHeader(), nullptr);
    // A document read without them has none.
    KLLoadDocX(Klf.Data, OfficeDocx());
    EXPECT_EQ(Klf.Data.GetPageHeader(), nullptr);

    // Printed on every page, each with its own number: the two headers differ, and so do the footers.
    std::vector<std::string> Pages = KLPrintToPNG(T.Data, 48);
    ASSERT_EQ(Pages.size(), 2u);
    // Multiplying before dividing keeps the integers exact enough: the margin is 12000 / 254 = 47
    // rows and the page 142560 / 254 = 561, so the footer band runs from row 514 to 560. The
    // fixture sets no page size, so these are the document's defaults.
    const int Margin = 25 * 48 * 10 / 254, Height = 297 * 48 * 10 / 254;  // 25 mm and A4 at 48 dpi
    for (const std::string& P : Pages) {
        EXPECT_GT(InkInRows(P, 0, Margin), 0);                // the header
        EXPECT_GT(InkInRows(P, Height - Margin, Height), 0);  // the footer
    }
    EXPECT_NE(Pages[0], Pages[1]);
    TKLPrintLayout Print(T.Data, 48);
    EXPECT_EQ(Print.PageCount(), 2);
}
