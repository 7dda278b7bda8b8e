// The library's design package: what a loaded package shows on the palette pages and in the action
// categories, the component editors found for each component, the palette pictures, the version notice,
// and the string property editor base.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>

#include "KLReportActions.h"
#include "KLReportActionsDM.h"
#include "KLReportBindSourceDataProvider.h"
#include "KLReportDBDataProvider.h"
#include "KLReportGenerator.h"
#include "KLReportReg.h"
#include "KLReportShapeAction.h"
#include "KLReportShapeComponent.h"
#include "graphics/KLBitmap.h"
#include "ide/KLKalamosDesign.h"
#include "rtl/KLStringList.h"
#include "vcl/KLControls.h"

namespace {
// The package loaded into the environment's registry for one test.
struct TLoadedPackage : ::testing::Test {
    // R refers to the registry that DesignRegistry() hands out, not to a private copy, so whatever
    // SetUp() registers stays there until TearDown() takes it out.
    TKLDesignRegistry& R = DesignRegistry();
    void SetUp() override {
        // An earlier load has to go first: Register() throws while the package is registered, as a
        // test below checks, and the tests should start from one fresh load.
        if (R.PackageLoaded(QuillonDesignPackageName)) QuillonDesign_Unload();  // a designer loaded it
        QuillonDesign_Load();
    }
    // The package ends up unloaded even when SetUp() found it loaded, so code that runs later in
    // this process has to load it again.
    void TearDown() override { QuillonDesign_Unload(); }
};

// Comparing vectors checks length and order too, so an extra class on a page or a swapped pair
// fails just like a missing one.
TEST_F(TLoadedPackage, ThePalettePagesHoldTheComponentsInOrder) {
    EXPECT_EQ(R.ComponentsOn(u"Quillon"), std::vector<TClass>{TKLReportGenerator::StaticClass()});
    EXPECT_EQ(R.ComponentsOn(u"Quillon Data"),
              (std::vector<TClass>{TKLReportBindSourceDataProvider::StaticClass(),
                                   TKLReportDBDataProvider::StaticClass()}));
    EXPECT_EQ(R.ComponentsOn(u"Kalamos Misc"), std::vector<TClass>{TKLShape::StaticClass()});
    EXPECT_EQ(R.PageOf(TKLReportDataProvider::StaticClass()), u"");  // abstract: on no page
    EXPECT_EQ(R.PageOf(TCustomKLReportGenerator::StaticClass()), u"");
    // The two data providers are expected in the TControl group as well, beside the generator and
    // the shape.
    for (TClass C : {TKLReportGenerator::StaticClass(), TKLShape::StaticClass(),
                     TKLReportDBDataProvider::StaticClass(), TKLReportBindSourceDataProvider::StaticClass()})
        EXPECT_EQ(ClassGroupOf(C), TControl::StaticClass()) << UnicodeToUTF8(C->Name);
}

TEST_F(TLoadedPackage, TheActionsAreInTheirCategoriesWithTheModuleAsResource) {
    EXPECT_EQ(R.ActionCategories(), (std::vector<UnicodeString>{u"KLE Insert", u"Quillon"}));
    EXPECT_EQ(R.ActionsIn(u"KLE Insert"), std::vector<TClass>{TklrActionInsertShape::StaticClass()});
    EXPECT_EQ(R.ActionsIn(u"Quillon"),
              (std::vector<TClass>{
                  TklrActionInsertTable::StaticClass(), TklrActionReportWizard::StaticClass(),
                  TklrActionConvertToReportTable::StaticClass(), TklrActionRowGenerationRules::StaticClass(),
                  TklrActionCrossTab::StaticClass(), TklrActionCellProperties::StaticClass(),
                  TklrActionDocProperties::StaticClass(), TklrActionHighlightRules::StaticClass()}));
    EXPECT_EQ(R.ResourceOf(TklrActionConvertToReportTable::StaticClass()), TdmReportActions::StaticClass());
    EXPECT_EQ(R.ResourceOf(TklrActionInsertShape::StaticClass()), TdmReportActions::StaticClass());
    // A new action in an application's list takes the module's preset.
    TComponent Form(nullptr);
    // Form is declared before List and Images and so is destroyed after them: the owner outlives
    // the two stack objects that name it.
    TActionList List(&Form);
    TImageList Images(&Form);
    // The image list is attached before the action is created because the preset's picture goes
    // into it. It starts empty, so the picture gets index 0 and the count becomes 1.
    List.SetImages(&Images);
    auto* A = dynamic_cast<TklrActionInsertShape*>(
        R.CreateNewAction(TklrActionInsertShape::StaticClass(), List, &Form));
    ASSERT_TRUE(A);
    // A bare TklrActionInsertShape has the caption "S&hape", so this text shows that the module's
    // preset was applied.
    EXPECT_EQ(A->Caption(), u"Insert Shape");
    EXPECT_EQ(A->Category, u"KLE Insert");
    EXPECT_EQ(A->ImageIndex(), 0);
    EXPECT_EQ(Images.Count(), 1);
}

TEST_F(TLoadedPackage, EveryComponentGetsTheGeneralComponentEditor) {
    for (TClass C :
         {TKLReportGenerator::StaticClass(), TKLShape::StaticClass(), TKLReportDBDataProvider::StaticClass(),
          TKLReportBindSourceDataProvider::StaticClass(), TKLReportDataProvider::StaticClass()})
        EXPECT_EQ(R.FindComponentEditor(C), TKLGeneralComponentEditor::StaticClass())
            << UnicodeToUTF8(C->Name);
    // nullptr is the answer for a class without an editor. Being on no palette page is not what
    // decides it: TKLReportDataProvider is on none either and does get one above.
    EXPECT_EQ(R.FindComponentEditor(TCustomKLReportGenerator::StaticClass()), nullptr);
}

TEST_F(TLoadedPackage, TheVersionNoticeIsGivenOnceAndRegisteringAgainRaises) {
    EXPECT_THROW(Register(), Exception);  // the environment refuses a second registration
    const auto& Notices = KLUpdateChecker::InstalledVersions();
    ASSERT_FALSE(Notices.empty());
    // The last entry is the one looked at and no total is expected, so notices given earlier in
    // the process do not disturb the test.
    EXPECT_EQ(Notices.back().Product, TKLProduct(2));
    EXPECT_EQ(Notices.back().Version, u"6.1.2");
    EXPECT_FALSE(Notices.back().Flag1 || Notices.back().Flag2);
    // The size is copied now and the list is asked for afresh at the end, so the comparison works
    // whether or not Notices follows later additions.
    const size_t Count = Notices.size();
    InitializeKLReportReg();  // started already: no second notice
    FinalizeKLReportReg();
    EXPECT_EQ(KLUpdateChecker::InstalledVersions().size(), Count);
}

// Ten 8-bit pictures with a palette; the bottom-left pixel is the transparent colour.
TEST(ReportRegistration, ThePalettePicturesAreEightBitBitmapsWithTheirTransparentColour) {
    const char16_t* Names[] = {u"TKLREPORTGENERATOR", u"TKLSHAPE", u"TKLREPORTDATAPROVIDER",
                               u"TKLREPORTDBDATAPROVIDER", u"TKLREPORTBINDSOURCEDATAPROVIDER"};
    // One column of 100 pixels per name, with the large picture in the upper row and the small one
    // in the lower.
    QImage Sheet(5 * 100, 2 * 100, QImage::Format_ARGB32);
    Sheet.fill(Qt::white);
    // P is declared after Sheet, so when an ASSERT leaves the test early the painter is destroyed
    // before the image it paints on, as QPainter requires.
    QPainter P(&Sheet);
    int Column = 0;
    for (const char16_t* Base : Names) {
        for (bool Small : {false, true}) {
            const UnicodeString Name = UnicodeString(Base) + (Small ? u"16" : u"");
            SCOPED_TRACE(UnicodeToUTF8(Name));
            const std::vector<uint8_t>* Bytes = KLReportRegResource(Name);
            ASSERT_TRUE(Bytes);
            // This guards the indexed reads below. A bitmap has a 14-byte file header and a
            // 40-byte info header, 54 together, and 256 palette entries of 4 bytes make 1024, so a
            // file of more than 1078 bytes has room for pixels too.
            ASSERT_GT(Bytes->size(), 54u + 1024u);
            EXPECT_EQ((*Bytes)[0], 'B');
            EXPECT_EQ((*Bytes)[28], 8);  // bits per pixel
            EXPECT_EQ((*Bytes)[30], 0);  // uncompressed
            EXPECT_EQ((*Bytes)[46], 0);  // 256 palette entries (low byte of 256)
            // High byte of the little-endian count: 0 + 1 * 256 = 256.
            EXPECT_EQ((*Bytes)[47], 1);
            TBitmap B;
            B.LoadFromBytes(*Bytes);
            const int Side = Small ? 16 : 24;
            EXPECT_EQ(B.Width(), Side);
            EXPECT_EQ(B.Height(), Side);
            const bool SilverOne = Name == u"TKLREPORTDATAPROVIDER" || Name == u"TKLREPORTDATAPROVIDER16";
            // Rows count from the top here, so the bottom-left pixel is (0, 23) in a large picture
            // and (0, 15) in a small one. The data provider's pair uses silver, the other names
            // magenta.
            EXPECT_EQ(B.GetPixel(0, Side - 1), SilverOne ? TColor(0xC0C0C0) : TColor(0xFF00FF));
            // Enlarged four times, a large picture is 96 pixels wide and with its margin of 4 just
            // fills the 100-pixel column; a small one takes 64.
            P.drawImage(QRect(Column * 100 + 4, Small ? 104 : 4, Side * 4, Side * 4), KLBitmapToQImage(B));
        }
        ++Column;
    }
    EXPECT_EQ(KLReportRegResource(u"TKLUNKNOWN"), nullptr);
    // Painting has to end before the image is saved.
    P.end();
    QDir().mkpath(QStringLiteral(KL_TEST_SHOTS));
    Sheet.save(QStringLiteral(KL_TEST_SHOTS "/palette_bitmaps.png"));
}

TEST(ReportRegistration, TheStringPropertyEditorOffersItsListSorted) {
    TKLShape Shape(nullptr);
    const TKLPropInfo* Prop = TKLShape::StaticClass()->FindProperty(u"Name");
    // A blank property stands in when FindProperty() finds no Name; the checks below concern the
    // value list, not the property's value.
    TKLPropInfo Any;
    struct TLetters : TKLReportStringProperty {
        using TKLReportStringProperty::TKLReportStringProperty;
        void GetValueList(TStrings& List) override {
            // Added out of order on purpose, so that a sort inside GetValues() would show in Got.
            List.Add(u"b");
            List.Add(u"a");
        }
    } Letters(Shape, Prop ? *Prop : Any);
    EXPECT_EQ(Letters.GetAttributes(), TPropertyAttributes(paValueList | paMultiSelect | paSortList));
    std::vector<UnicodeString> Got;
    Letters.GetValues([&Got](const UnicodeString& V) { Got.push_back(V); });
    EXPECT_EQ(Got, (std::vector<UnicodeString>{u"b", u"a"}));  // in the list's order; the inspector sorts
    TKLReportStringProperty Base(Shape, Any);
    // Without an override of GetValueList(), GetValues() ends in the abstract error, so a derived
    // editor has to supply the list.
    EXPECT_THROW(Base.GetValues([](const UnicodeString&) {}), EAbstractError);
}
}  // namespace
