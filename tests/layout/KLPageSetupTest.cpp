// Page setup: defaults, its native-format line, refusal of setups that cannot be printed, and the
// device rule of lengths that layout and printing use.
#include <gtest/gtest.h>

#include "kalamos/KLDOCXExport.h"
#include "kalamos/KLDOCXReader.h"
#include "kalamos/KLData.h"
#include "kalamos/KLPageSetup.h"
#include "kalamos/KLZipReader.h"
#include "kalamos/KLZipWriter.h"
#include "rtl/KLExceptions.h"

namespace {
struct TRootDoc {
    TKLStyle Style;
    TCustomKLData Data{&Style};
    TRootDoc() {
        Data.SetFlags(kldfRootDocument);
        Data.AddNL(u"text", 0, 0);
    }
};
}  // namespace

TEST(PageSetup, DefaultsAreA4PortraitWith25mmMargins) {
    TKLPageSetup S;
    EXPECT_EQ(S.PageWidth(), 21000);
    EXPECT_EQ(S.PageHeight(), 29700);
    EXPECT_EQ(S.LeftMargin, 2500);
    EXPECT_EQ(S.BottomMargin, 2500);
    EXPECT_EQ(S.Check(), "");
    S.Orientation = klpoLandscape;
    EXPECT_EQ(S.PageWidth(), 29700);
    EXPECT_EQ(S.PageHeight(), 21000);
    EXPECT_EQ(KLPageLengthToPixels(21000, 96), 794);  // 210 mm at 96 dpi
    EXPECT_EQ(KLPageLengthToPixels(2540, 600), 600);  // one inch
}

TEST(PageSetup, TravelsInTheNativeFormatOnlyWhenNotTheDefault) {
    TRootDoc Doc;
    EXPECT_EQ(Doc.Data.SaveKLFToString().find("pagesetup"), std::string::npos);

    TKLPageSetup& S = Doc.Data.GetRootProperties().PageSetup;
    S = TKLPageSetup{21590, 27940, klpoLandscape, 1000, 1500, 2000, 2500};  // US Letter
    std::string Saved = Doc.Data.SaveKLFToString();
    EXPECT_NE(Saved.find("pagesetup 21590 27940 1 1000 1500 2000 2500"), std::string::npos);

    TRootDoc Copy;
    Copy.Data.LoadKLFFromString(Saved);
    EXPECT_EQ(Copy.Data.GetRootProperties().PageSetup, S);
    // A document without the line has the default setup again.
    Copy.Data.LoadKLFFromString(TRootDoc().Data.SaveKLFToString());
    EXPECT_EQ(Copy.Data.GetRootProperties().PageSetup, TKLPageSetup());
}

TEST(PageSetup, MalformedOrUnprintableSetupsAreRefusedAndChangeNothing) {
    TRootDoc Good;
    Good.Data.GetRootProperties().PageSetup.LeftMargin = 1000;
    const std::string Saved = Good.Data.SaveKLFToString();
    const std::string Line = "pagesetup 21000 29700 0 1000 2500 2500 2500";
    ASSERT_NE(Saved.find(Line), std::string::npos);
    for (const char* Bad : {"pagesetup 21000 29700 2 1000 2500 2500 2500",    // orientation
                            "pagesetup 21000 29700 0 -1 2500 2500 2500",      // negative margin
                            "pagesetup 21000 29700 0 10500 2500 10500 2500",  // no room for text
                            "pagesetup 0 29700 0 1000 2500 2500 2500",        // paper size
                            "pagesetup 21000 29700 0 1000 2500 2500",         // a field missing
                            "pagesetup 21000 29700 0 x 2500 2500 2500"}) {
        SCOPED_TRACE(Bad);
        std::string Text = Saved;
        Text.replace(Text.find(Line), Line.size(), Bad);
        TRootDoc Doc;
        Doc.Data.GetRootProperties().PageSetup.TopMargin = 777;
        EXPECT_THROW(Doc.Data.LoadKLFFromString(Text), EKalamosError);
        EXPECT_EQ(Doc.Data.GetRootProperties().PageSetup.TopMargin, 777);
        EXPECT_EQ(Doc.Data.GetAllText(), u"text");
    }
}

// Device lengths: the device's own resolution per axis; twips and EMU never vanish, pixels may.
TEST(PageSetup, DeviceRuleConvertsPerAxis) {
    const TKLScreenAndDevice Printer{96, 96, 600, 300};
    struct {
        TKLStyleUnits Units;
        int Value;
        int X, Y;       // on the printer
        int Screen192;  // by the screen rule at 192 ppi
    } Cases[] = {
        {klstuPixels, 96, 600, 300, 192},  {klstuPixels, 0, 0, 0, 0},
        {klstuTwips, 1440, 600, 300, 192}, {klstuTwips, 1, 1, 1, 1},  // a non-zero length stays visible
        {klstuEMU, 914400, 600, 300, 192}, {klstuEMU, -1, -1, -1, -1},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Units) + " " + std::to_string(C.Value));
        TKLStyle Style;
        Style.SetUnits(C.Units);
        EXPECT_EQ(Style.GetAsDevicePixelsX(C.Value, &Printer, 96), C.X);
        EXPECT_EQ(Style.GetAsDevicePixelsY(C.Value, &Printer, 96), C.Y);
        EXPECT_EQ(Style.GetAsDevicePixelsX(C.Value, nullptr, 192), C.Screen192);
    }
}

// A DOCX states its page in its last section: size, orientation and margins in twips.
TEST(PageSetup, ReadFromTheSectionOfADocx) {
    TRootDoc Doc;
    const std::string Written = KLSaveDocX(Doc.Data);
    TKLZipReader Zip(Written);
    TKLZipWriter Out;
    for (const std::string& Name : Zip.Names()) {
        std::string Part = Zip.Read(Name);
        if (Name == "word/document.xml") {
            size_t At = Part.find("<w:sectPr>"), End = Part.find("</w:sectPr>");
            ASSERT_NE(At, std::string::npos);
            Part.replace(At, End - At,
                         "<w:sectPr><w:pgSz w:w=\"15840\" w:h=\"12240\" w:orient=\"landscape\"/>"
                         "<w:pgMar w:top=\"720\" w:right=\"1440\" w:bottom=\"720\" w:left=\"1440\"/>");
        }
        Out.Add(Name, Part);
    }
    TRootDoc Read;
    KLLoadDocX(Read.Data, Out.Finish());
    const TKLPageSetup& S = Read.Data.GetRootProperties().PageSetup;
    EXPECT_EQ(S.Orientation, klpoLandscape);
    EXPECT_EQ(S.PaperWidth, 21590);  // US Letter, 8.5 x 11 inches
    EXPECT_EQ(S.PaperHeight, 27940);
    EXPECT_EQ(S.LeftMargin, 2540);
    EXPECT_EQ(S.TopMargin, 1270);
    // The writer's own section: A4 with 2 cm margins.
    TRootDoc Plain;
    KLLoadDocX(Plain.Data, Written);
    EXPECT_EQ(Plain.Data.GetRootProperties().PageSetup.PaperWidth, 21000);
    EXPECT_EQ(Plain.Data.GetRootProperties().PageSetup.LeftMargin, 2000);
}
