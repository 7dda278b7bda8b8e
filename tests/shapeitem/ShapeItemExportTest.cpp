// The shape item exported as a picture to HTML, RTF and DOCX, read back by the library's readers and
// opened by LibreOffice when it is installed; an item too large for a picture is left out.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "graphics/KLBitmap.h"
#include "kalamos/KLDOCXReader.h"
#include "kalamos/KLHTMLExport.h"
#include "kalamos/KLHTMLReader.h"
#include "kalamos/KLRTFReader.h"
#include "kalamos/KLZipReader.h"
#include "ShapeItemTestSupport.h"

namespace {

// Each group of up to three bytes is packed into the 24 bits of V and cut into four 6-bit digits.
// The uint8_t casts matter: a plain char of 0x80 or more may be negative, and its sign bits would
// spill over the bytes already in V.
std::string Base64(const std::string& Bytes) {
    static const char* A = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string Out;
    for (size_t i = 0; i < Bytes.size(); i += 3) {
        uint32_t V = uint8_t(Bytes[i]) << 16;
        if (i + 1 < Bytes.size()) V |= uint8_t(Bytes[i + 1]) << 8;
        if (i + 2 < Bytes.size()) V |= uint8_t(Bytes[i + 2]);
        // A digit is real while i + k <= size. With one byte left, k = 0 and 1 pass and two "="
        // follow; with two left, three digits and one "=".
        for (size_t k = 0; k < 4; ++k) Out += i + k <= Bytes.size() ? A[(V >> (18 - 6 * k)) & 63] : '=';
    }
    return Out;
}

size_t Count(const std::string& S, const std::string& What) {
    size_t N = 0;
    for (size_t At = S.find(What); At != std::string::npos; At = S.find(What, At + 1)) ++N;
    return N;
}

// "Shapes: " and a red star with a blue 1-pixel border, then a paragraph "end".
struct TExportDoc : TShapeDoc {
    TKLShapeItemInfo* Star;
    // Width and Height stay at the item's defaults; the 48 x 48 expected by every export test
    // rests on them.
    TExportDoc() {
        Data.AddNL(u"Shapes: ", 0, 0);
        Star = AddShape(
            Data,
            [](TKLShapeItemInfo& I) {
                I.ShapeProperties().SetShape(klrshStar);
                I.Color = clRed;
                // The text holds the characters that HTML must escape inside a double-quoted
                // attribute.
                I.Alt = u"star <1> & \"two\"";
                I.BorderWidth = 1;
                I.BorderColor = clBlue;
            },
            true);
        // The 0 as last argument starts a new paragraph, while the true given to AddShape above
        // keeps the star on the line of "Shapes: ".
        Data.AddNL(u"end", 0, 0);
    }
};

// The single picture item of a document read back, decoded.
std::unique_ptr<TBitmap> PictureOf(const TCustomKLData& Data, UnicodeString* Alt = nullptr) {
    // The first picture item found is the one returned. Without one the result is null, which
    // ExpectStarPicture reports as a failure.
    for (int i = 0; i < Data.ItemCount(); ++i)
        if (auto* G = dynamic_cast<const TKLGraphicItemInfo*>(const_cast<TCustomKLData&>(Data).GetItem(i))) {
            auto B = std::make_unique<TBitmap>();
            B->LoadFromPNG(
                std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(G->Data.data()), G->Data.size()));
            if (Alt) *Alt = G->Alt;
            return B;
        }
    return nullptr;
}

// The picture shows the item: 48 x 48, the star's red centre, white corners.
void ExpectStarPicture(const TBitmap* B) {
    // A fatal assertion leaves only this helper, so the pixel reads below never see a null bitmap,
    // but the calling test goes on.
    ASSERT_TRUE(B);
    EXPECT_EQ(B->Width(), 48);
    EXPECT_EQ(B->Height(), 48);
    EXPECT_TRUE(NearColor(B->GetPixel(24, 24), clRed, 8)) << std::hex << B->GetPixel(24, 24);
    EXPECT_EQ(B->GetPixel(1, 46), clWhite);
}

}  // namespace

TEST(ShapeItemExport, HTMLWritesAPictureWithItsEscapedAlternativeTextAndReadsBack) {
    TExportDoc Doc;
    TKLHTMLSavingData D;
    // No files are wanted here: the picture's bytes are taken from D.SavedPictures.
    D.WritePictureFiles = false;
    const std::string Html = KLSaveHTML(Doc.Data, D, u"shapes");
    ASSERT_EQ(D.SavedPictures.size(), 1u);
    // The size written is that of the image alone; the 1-pixel border does not add to the 48.
    EXPECT_NE(Html.find("<img src=\"img1.png\" alt=\"star &lt;1&gt; &amp; &quot;two&quot;\" width=\"48\" "
                        "height=\"48\">"),
              std::string::npos)
        << Html;
    auto Picture = std::make_unique<TBitmap>();
    const std::string& Png = D.SavedPictures[0].Bytes;
    Picture->LoadFromPNG(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(Png.data()), Png.size()));
    ExpectStarPicture(Picture.get());
    // Read back with the picture embedded, as the reader takes pictures.
    std::string Embedded = Html;
    // The 8 is the length of "img1.png", so just the file name inside the src attribute gives way
    // to the data URI.
    Embedded.replace(Embedded.find("img1.png"), 8, "data:image/png;base64," + Base64(Png));
    TShapeDoc Back;
    KLLoadHTML(Back.Data, Embedded);
    UnicodeString Alt;
    ExpectStarPicture(PictureOf(Back.Data, &Alt).get());
    EXPECT_EQ(Alt, u"star <1> & \"two\"");
}

TEST(ShapeItemExport, RTFWritesTheBorderAndAPictureAndReadsBack) {
    TExportDoc Doc;
    const std::string Rtf = KLSaveRTF(Doc.Data);
    // The border colour is in the colour table, after the text's black.
    EXPECT_NE(Rtf.find("{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;}"), std::string::npos)
        << Rtf.substr(0, 400);
    // One pixel at 96 per inch is 1440 / 96 = 15 twips, hence brdrw15. The colour table opens with
    // an empty entry 0, so black is 1 and the border's blue is 2.
    EXPECT_NE(Rtf.find("{\\chbrdr\\brdrs\\brdrw15\\brdrcf2{\\pict\\pngblip\\picw48\\pich48"),
              std::string::npos);
    EXPECT_EQ(Count(Rtf, "\\pngblip"), 1u);
    TShapeDoc Back;
    KLLoadRTF(Back.Data, Rtf);
    ExpectStarPicture(PictureOf(Back.Data).get());
    // The picture adds no characters to the text, and the paragraph break comes back as CR LF.
    EXPECT_EQ(UnicodeToUTF8(Back.Data.GetAllText()), "Shapes: \r\nend");
    // A hidden item is enclosed in a hidden group.
    Doc.Star->Hidden = true;
    const std::string Hidden = KLSaveRTF(Doc.Data);
    // The \v group must open directly before the border group, so that border and picture are
    // hidden together.
    const size_t At = Hidden.find("{\\v{\\chbrdr");
    ASSERT_NE(At, std::string::npos);
    EXPECT_NE(Hidden.find("}}", At), std::string::npos);
}

TEST(ShapeItemExport, DOCXWritesAnInlinePictureWithItsBorderAndReadsBack) {
    TExportDoc Doc;
    const std::string Docx = KLSaveDocX(Doc.Data);
    TKLZipReader Zip(Docx);
    const std::string Document = Zip.Read("word/document.xml");
    // DOCX gives border widths in eighths of a point: 1 pixel is 0.75 points, which makes 6.
    EXPECT_NE(
        Document.find("<w:rPr><w:bdr w:val=\"single\" w:sz=\"6\" w:space=\"0\" w:color=\"0000FF\"/></w:rPr>"),
        std::string::npos)
        << Document;
    // The drawing names its picture only by this relationship id; the .rels part read below leads
    // to the file in the package.
    EXPECT_NE(Document.find("r:embed=\"prId1\""), std::string::npos);
    // Extents are in EMU, 914400 to the inch: 48 pixels at 96 per inch are half an inch, 457200.
    EXPECT_NE(Document.find("cx=\"457200\" cy=\"457200\""), std::string::npos);
    EXPECT_NE(Zip.Read("word/_rels/document.xml.rels").find("media/img1.png"), std::string::npos);
    TShapeDoc Back;
    KLLoadDocX(Back.Data, Docx);
    ExpectStarPicture(PictureOf(Back.Data).get());
}

TEST(ShapeItemExport, AnItemTooLargeForAPictureIsLeftOut) {
    TExportDoc Doc;
    // Only the width is excessive and the height stays at its default, so one side is enough to
    // drop the picture. Each export must still return a document.
    Doc.Star->Width = 100000;
    TKLHTMLSavingData D;
    D.WritePictureFiles = false;
    EXPECT_EQ(KLSaveHTML(Doc.Data, D, u"").find("<img"), std::string::npos);
    EXPECT_EQ(KLSaveRTF(Doc.Data).find("\\pict"), std::string::npos);
    const std::string Docx = KLSaveDocX(Doc.Data);
    TKLZipReader Zip(Docx);
    EXPECT_EQ(Zip.Read("word/document.xml").find("<w:drawing"), std::string::npos);
    // A zero-sized one, too.
    Doc.Star->Width = 0;
    EXPECT_EQ(KLSaveRTF(Doc.Data).find("\\pict"), std::string::npos);
}

TEST(ShapeItemExport, OpensInLibreOffice) {
    std::string Office;
    // Both names are tried and the last one found wins, so soffice is used where both exist.
    for (const char* C : {"libreoffice", "soffice"})
        if (std::system((std::string("command -v ") + C + " >/dev/null 2>&1").c_str()) == 0) Office = C;
    if (Office.empty()) GTEST_SKIP() << "LibreOffice is not installed";
    // The process id keeps test runs at the same time out of each other's files.
    const auto Dir = std::filesystem::temp_directory_path() / ("klshapeitem_" + std::to_string(::getpid()));
    std::filesystem::create_directories(Dir);
    TExportDoc Doc;
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the converter opens it.
    std::ofstream(Dir / "shapes.rtf", std::ios::binary) << KLSaveRTF(Doc.Data);
    std::ofstream(Dir / "shapes.docx", std::ios::binary) << KLSaveDocX(Doc.Data);
    for (const char* Name : {"shapes.rtf", "shapes.docx"}) {
        SCOPED_TRACE(Name);
        // Both inputs convert to the same shapes.pdf. Without the removal, the RTF's result would
        // satisfy the existence check for the DOCX.
        std::filesystem::remove(Dir / "shapes.pdf");
        // A profile directory of its own keeps the conversion apart from a LibreOffice the user
        // may have running. Dir is absolute, so the URL gets its third slash from the path.
        const std::string Cmd = Office + " -env:UserInstallation=file://" + (Dir / "profile").string() +
                                " --headless --convert-to pdf --outdir '" + Dir.string() + "' '" +
                                (Dir / Name).string() + "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(Cmd.c_str()), 0);
        ASSERT_TRUE(std::filesystem::exists(Dir / "shapes.pdf"));
        // The picture is in the PDF as an image.
        const std::string Images = [&] {
            std::string Out;
            // If pdfimages is missing, the shell's message goes to /dev/null and the output is
            // empty, so the size check below is passed over.
            if (FILE* P = popen(
                    ("pdfimages -list '" + (Dir / "shapes.pdf").string() + "' 2>/dev/null").c_str(), "r")) {
                char Buf[4096];
                size_t N;
                while ((N = fread(Buf, 1, sizeof Buf, P)) > 0) Out.append(Buf, N);
                pclose(P);
            }
            return Out;
        }();
        if (!Images.empty()) {
            // These are the width and height columns of the listing: the picture must be embedded
            // at its own 48 x 48 pixels.
            EXPECT_NE(Images.find("   48    48 "), std::string::npos) << Images;
        }
    }
    std::filesystem::remove_all(Dir);
}
