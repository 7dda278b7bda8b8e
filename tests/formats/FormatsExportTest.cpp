// RTF and DOCX export of a document with every item kind: the markup each feature becomes, the
// package's structure, colours in the files' byte order, and (when it is installed) LibreOffice
// opening both files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "FormatsTestDocs.h"
#include "kalamos/KLXMLReader.h"
#include "kalamos/KLZipReader.h"

namespace {
int Count(const std::string& S, const std::string& What) {
    int N = 0;
    for (size_t P = S.find(What); P != std::string::npos; P = S.find(What, P + 1)) ++N;
    return N;
}

// Whether the groups of an RTF text balance (escaped braces and binary-free text assumed).
bool Balanced(const std::string& S) {
    int Depth = 0;
    for (size_t i = 0; i < S.size(); ++i) {
        if (S[i] == '\\') {
            ++i;
            continue;
        }
        if (S[i] == '{') ++Depth;
        if (S[i] == '}' && --Depth < 0) return false;
    }
    return Depth == 0;
}
}  // namespace

TEST(RTFExport, EveryFeatureHasItsMarkup) {
    TFullDoc Doc;
    std::string R = KLSaveRTF(Doc.Data);
    ASSERT_EQ(R.rfind("{\\rtf1", 0), 0u);
    EXPECT_TRUE(Balanced(R));
    for (const char* Expected : {
             "Plain & <escaped> \\{braces\\} \\\\ text ",  // escaping
             "\\u233?\\u20013?",                           // characters beyond ASCII
             "Times New Roman;",
             "\\fs28\\b\\i\\cf",  // fonts, sizes, bold, italic, colour
             "\\ul\\cf",
             "\\chcbpat",
             "\\strike",
             "\\line ",
             "\\tab ",
             "\\qc\\fi120\\li300\\sb150\\sa75\\sl360\\slmult1",
             "\\qr\\ri180",
             "\\qj",  // paragraphs in twips
             "\\ls1\\ilvl0",
             "\\ls1\\ilvl1",
             "\\ls2\\ilvl0",
             "\\levelnfc23",
             "\\levelnfc0",
             "{\\leveltext\\'02\\'00.;}",
             "\\brdrb\\brdrs",
             "\\pagebb",                                           // horizontal line, page break
             "\\pngblip\\picw4\\pich3\\picwgoal600\\pichgoal450",  // picture at its shown size
             "\\chbrdr\\brdrs\\brdrw15\\brdrcf",
             "\\picw6\\pich6",  // the application item's own RTF
             "\\clvmgf",
             "\\clvmrg",
             "\\clcbpat",
             "\\cellx",
             "\\row",  // table with merges and colours
             "\\intbl\\itap2",
             "\\nestcell",
             "\\nestrow",                    // nested table
             "\\cellx1511",                  // the nested table takes its cell's width
             "\\red153\\green102\\blue51;",  // the cell's TColor 0x336699 as red, green, blue
         })
        EXPECT_NE(R.find(Expected), std::string::npos) << Expected;
    // Row 0 has 2 cells (one spanning two columns), rows 1 and 2 three.
    EXPECT_EQ(Count(R, "\\cell\n"), 8);
    EXPECT_EQ(Count(R, "\\row\n"), 3);
}

TEST(RTFExport, ColoursAndEscapes) {
    TKLRTFTables T;
    EXPECT_EQ(T.AddColor(clNone), 0);
    EXPECT_EQ(T.AddColor(0x336699), 1);
    EXPECT_EQ(T.AddColor(0x336699), 1);
    EXPECT_EQ(T.GetColorIndex(clRed), 0);
    EXPECT_EQ(T.ColorTable(), "{\\colortbl;\\red153\\green102\\blue51;}\n");
    EXPECT_EQ(KLRTFEscape(u"a{b}\\c\td\x01\u20AC"), "a\\{b\\}\\\\c\\tab d \\u8364?");
    EXPECT_EQ(KLRTFEscape(u"\uFFFD"), "\\u-3?");
    std::string Out;
    EXPECT_FALSE(KLSaveImageToRTF(Out, "not a picture", 1, clWhite, 0));
    EXPECT_TRUE(Out.empty());
}

TEST(Export, PicturesOfOtherKindsAreWrittenAsPNG) {
    TBitmap Bmp(5, 2);
    std::vector<uint8_t> B = Bmp.SaveToBytes();
    TKLExportPicture P;
    ASSERT_TRUE(KLPrepareExportPicture(std::string(B.begin(), B.end()), P));
    EXPECT_FALSE(P.Jpeg);
    EXPECT_EQ(P.Bytes.substr(1, 3), "PNG");
    EXPECT_EQ(P.Width, 5);
    EXPECT_FALSE(KLPrepareExportPicture("GIF89a broken", P));
    // A picture that cannot be written is left out of both formats; the rest of the paragraph stays.
    TKLStyle Style;
    TCustomKLData Doc(&Style);
    Doc.AddNL(u"before", 0, 0);
    auto G = std::make_unique<TKLGraphicItemInfo>();
    G->Data = "not a picture";
    G->SameAsPrev = true;
    Doc.InsertItemAt(1, std::move(G));
    EXPECT_EQ(KLSaveRTF(Doc).find("\\pict"), std::string::npos);
    EXPECT_EQ(KLSaveDocX(Doc).find("media/"), std::string::npos);
    EXPECT_NE(KLSaveRTF(Doc).find("before"), std::string::npos);
}

namespace {
struct TPackage {
    std::string Bytes;
    std::map<std::string, std::string> Parts;
    explicit TPackage(std::string B) : Bytes(std::move(B)) {
        TKLZipReader Z(Bytes);
        for (const std::string& N : Z.Names()) Parts[N] = Z.Read(N);
    }
};
}  // namespace

// A body of several megabytes goes to the package in slices: every row, in order, and what follows the
// table, with nothing lost or doubled at the seams.
TEST(DOCXExport, ALongBodyArrivesWhole) {
    TKLStyle Style;
    TCustomKLData Doc(&Style);
    constexpr int Rows = 8000;
    auto T = std::make_unique<TKLTableItemInfo>(Rows, 3, &Doc);
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < 3; ++c)
            T->GetCells(r, c)->AddNL(UTF8ToUnicode("cell " + std::to_string(r * 3 + c)), 0, 0);
    Doc.InsertItemAt(0, std::move(T));
    Doc.AddNL(u"after the table", 0, 0);
    TPackage P(KLSaveDocX(Doc));
    const std::string& Body = P.Parts["word/document.xml"];
    ASSERT_GT(Body.size(), size_t(2) << 20);  // several slices
    EXPECT_TRUE(Body.starts_with("<?xml"));
    EXPECT_TRUE(Body.ends_with("</w:body></w:document>"));
    size_t RowTags = 0, At = 0, Next = 0;
    for (int Cell = 0; Cell < Rows * 3; ++Cell) {
        Next = Body.find(">cell " + std::to_string(Cell) + "<", At);
        if (Next == std::string::npos) break;
        At = Next;
    }
    EXPECT_NE(Next, std::string::npos) << "a cell is missing or out of order";
    for (size_t Pos = Body.find("<w:tr>"); Pos != std::string::npos; Pos = Body.find("<w:tr>", Pos + 1))
        ++RowTags;
    EXPECT_EQ(RowTags, size_t(Rows));
    EXPECT_GT(Body.find(">after the table<"), At);
}

// Text is escaped and made UTF-8 in one pass: the same bytes as escaping its UTF-8, for entities,
// characters XML cannot hold, and characters of two, three and four bytes, paired or not.
TEST(DOCXExport, TextIsEscapedAsUTF8) {
    const std::vector<UnicodeString> Cases = {
        u"",
        u"plain ascii",
        u"a&b<c>d\"e'f",
        u"\x01\x1f\tkeep\r\n\x7f",
        u"\u00e9\u00df\u20ac\uffff",
        u"\U0001F600 pair",
        UnicodeString(1, char16_t(0xD83D)) + u"x",                                // high surrogate alone
        u"x" + UnicodeString(1, char16_t(0xDE00)),                                // low surrogate alone
        UnicodeString(1, char16_t(0xDE00)) + UnicodeString(1, char16_t(0xD83D)),  // reversed pair
    };
    for (const UnicodeString& T : Cases)
        EXPECT_EQ(KLOOXMLEscape(T), KLXMLEscape(UnicodeToUTF8(T))) << UnicodeToUTF8(T);
}

TEST(DOCXExport, PackageIsComplete) {
    TFullDoc Doc;
    TPackage P(KLSaveDocX(Doc.Data));
    for (const char* Part :
         {"[Content_Types].xml", "_rels/.rels", "word/_rels/document.xml.rels", "word/document.xml",
          "word/styles.xml", "word/numbering.xml", "word/media/img1.png", "word/media/img2.png"})
        EXPECT_TRUE(P.Parts.count(Part)) << Part;
    // Every XML part is well-formed; every relationship target exists; every part has a content type.
    std::string Types = P.Parts["[Content_Types].xml"];
    for (const auto& [Name, Bytes] : P.Parts) {
        bool Xml = Name.ends_with(".xml") || Name.ends_with(".rels");
        if (Xml) {
            EXPECT_NO_THROW(KLParseXML(Bytes)) << Name;
        }
        std::string Ext = Name.substr(Name.rfind('.') + 1);
        if (Name != "[Content_Types].xml") {
            EXPECT_TRUE(Types.find("Extension=\"" + Ext + "\"") != std::string::npos ||
                        Types.find("PartName=\"/" + Name + "\"") != std::string::npos)
                << Name;
        }
    }
    auto Rels = KLParseXML(P.Parts["word/_rels/document.xml.rels"]);
    int Images = 0;
    for (const auto& R : Rels->Children) {
        const std::string* Target = R->Attribute("Target");
        ASSERT_TRUE(Target);
        EXPECT_TRUE(P.Parts.count("word/" + *Target)) << *Target;
        Images += R->Attribute("Type")->ends_with("/image");
    }
    EXPECT_EQ(Images, 2);
    auto Root = KLParseXML(P.Parts["_rels/.rels"]);
    EXPECT_EQ(*Root->Children.at(0)->Attribute("Target"), "word/document.xml");
}

TEST(DOCXExport, DocumentHasEveryFeature) {
    TFullDoc Doc;
    TPackage P(KLSaveDocX(Doc.Data));
    const std::string& D = P.Parts["word/document.xml"];
    const std::string& S = P.Parts["word/styles.xml"];
    // text formatting lives in character styles; the runs only name them
    for (const char* Expected : {
             "<w:rFonts w:ascii=\"Times New Roman\"",
             "<w:b/><w:i/><w:color w:val=\"FF0000\"/><w:sz w:val=\"28\"/>",
             "<w:u w:val=\"single\"/><w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"FFFF00\"/>",
             "<w:strike/>",
             "<w:color w:val=\"204080\"/>",  // TColor 0x804020 written as RRGGBB
         })
        EXPECT_NE(S.find(Expected), std::string::npos) << Expected;
    EXPECT_EQ(D.find("<w:rFonts"), std::string::npos);
    EXPECT_NE(D.find("<w:r><w:rPr><w:rStyle w:val=\"KLText"), std::string::npos);
    for (const char* Expected : {
             "Plain &amp; &lt;escaped&gt; {braces} \\ text ",
             "under\xC3\xA9\xE4\xB8\xAD",
             "<w:r><w:br/></w:r>",
             "<w:tab/>",
             "<w:spacing w:before=\"150\" w:after=\"75\" w:line=\"360\" w:lineRule=\"auto\"/><w:ind "
             "w:left=\"300\" "
             "w:right=\"0\" w:firstLine=\"120\"/><w:jc w:val=\"center\"/>",
             "<w:jc w:val=\"right\"/>",
             "<w:jc w:val=\"both\"/>",
             "<w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"1\"/></w:numPr>",
             "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"2\"/></w:numPr>",
             "<w:pBdr><w:bottom w:val=\"single\"",
             "<w:pageBreakBefore/>",
             "<wp:extent cx=\"381000\" cy=\"285750\"/>",
             "r:embed=\"prId1\"",
             "r:embed=\"prId2\"",
             "<w:rPr><w:bdr w:val=\"single\" w:sz=\"6\" w:space=\"0\" "
             "w:color=\"00FF00\"/></w:rPr><w:drawing>",
             "<a:ln w=\"9525\"><a:solidFill><a:srgbClr val=\"00FF00\"/>",
             "<w:gridSpan w:val=\"2\"/>",
             "<w:gridCol w:w=\"1511\"/><w:gridCol w:w=\"1511\"/></w:tblGrid>",
             "<w:vMerge w:val=\"restart\"/>",
             "<w:vMerge/>",
             "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"996633\"/>",
         })
        EXPECT_NE(D.find(Expected), std::string::npos) << Expected;
    EXPECT_EQ(Count(D, "<w:tbl>"), 2);  // the table and the one nested in it
    EXPECT_EQ(Count(D, "<w:tr>"), 4);
    const std::string& N = P.Parts["word/numbering.xml"];
    for (const char* Expected :
         {"<w:numFmt w:val=\"bullet\"/>", "<w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/>",
          "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num>"})
        EXPECT_NE(N.find(Expected), std::string::npos) << Expected;
}

TEST(DOCXExport, ListRestartsGetTheirOwnNumbering) {
    TFullDoc Doc(false, false);
    auto* M = dynamic_cast<TKLListMarkerItemInfo*>(Doc.Data.GetItem(12));
    ASSERT_TRUE(M);
    M->UseStartFrom = true;
    M->StartFrom = 5;
    TPackage P(KLSaveDocX(Doc.Data));
    EXPECT_NE(P.Parts["word/numbering.xml"].find(
                  "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"1\"/><w:lvlOverride "
                  "w:ilvl=\"0\"><w:startOverride w:val=\"5\"/>"),
              std::string::npos);
    // The list continues in the restarted numbering.
    EXPECT_EQ(Count(P.Parts["word/document.xml"], "<w:numId w:val=\"3\"/>"), 2);
}

TEST(Export, OpensInLibreOffice) {
    const char* Candidates[] = {"libreoffice", "soffice"};
    std::string Office;
    for (const char* C : Candidates)
        if (std::system((std::string("command -v ") + C + " >/dev/null 2>&1").c_str()) == 0) Office = C;
    if (Office.empty()) GTEST_SKIP() << "LibreOffice is not installed";
    auto Dir = std::filesystem::temp_directory_path() / ("klformats_" + std::to_string(::getpid()));
    std::filesystem::create_directories(Dir);
    // US Letter in landscape: the office program lays the pages out as the document says.
    TFullDoc Doc;
    TKLPageSetup& Page = Doc.Data.GetRootProperties().PageSetup;
    Page.PaperWidth = 21590;
    Page.PaperHeight = 27940;
    Page.Orientation = klpoLandscape;
    std::ofstream(Dir / "doc.rtf", std::ios::binary) << KLSaveRTF(Doc.Data);
    std::ofstream(Dir / "doc.docx", std::ios::binary) << KLSaveDocX(Doc.Data);
    const bool HasPdfInfo = std::system("command -v pdfinfo >/dev/null 2>&1") == 0;
    for (const char* Name : {"doc.rtf", "doc.docx"}) {
        std::filesystem::remove(Dir / "doc.pdf");
        // A profile of its own, so that an office program running at the same time cannot answer instead.
        std::string Cmd = Office + " -env:UserInstallation=file://" + (Dir / "profile").string() +
                          " --headless --convert-to pdf --outdir '" + Dir.string() + "' '" +
                          (Dir / Name).string() + "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(Cmd.c_str()), 0) << Name;
        EXPECT_TRUE(std::filesystem::exists(Dir / "doc.pdf")) << Name;
        if (std::filesystem::exists(Dir / "doc.pdf")) {
            EXPECT_GT(std::filesystem::file_size(Dir / "doc.pdf"), 1000u);
            if (HasPdfInfo) {
                std::string Info =
                    "pdfinfo '" + (Dir / "doc.pdf").string() + "' > '" + (Dir / "info.txt").string() + "'";
                EXPECT_EQ(std::system(Info.c_str()), 0);
                std::ifstream In(Dir / "info.txt");
                std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
                EXPECT_NE(Text.find("792 x 612 pts"), std::string::npos) << Name << "\n" << Text;
                EXPECT_NE(Text.find("Pages:           2"), std::string::npos) << Name << "\n"
                                                                              << Text;  // the page break
            }
        }
    }
    std::filesystem::remove_all(Dir);
}
