// The actions data module: its actions in order with their categories, design-time captions and images,
// its texts outside design time, its images, and the module variable.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>

#include "KLReportActions.h"
#include "KLReportActionsDM.h"
#include "KLReportShapeAction.h"
#include "graphics/KLBitmap.h"
#include "vcl/KLControls.h"

namespace {
// Creates the actions module in two settings, under a designing owner and without an owner, and
// checks what its action list and image list hold. Presets gives the expected design-time state
// and is compared with ActionList1 by position, so its order is part of the check. The last test
// counts opaque pixels to find empty or fully covered images, and also paints all images onto one
// sheet on disk.
struct TPreset {
    const char16_t* Name;
    TClass Class;
    const char16_t* Category;
    const char16_t* Caption;
    int Image;
};

// The numbers are indices into ImageList1, and -1 means no image. Image 4 is in the list but
// belongs to none of these actions.
std::vector<TPreset> Presets() {
    return {
        {u"klrActionCellProperties1", TklrActionCellProperties::StaticClass(), u"Quillon",
         u"Report Table Cell...", 0},
        {u"klrActionConvertToReportTable1", TklrActionConvertToReportTable::StaticClass(), u"Quillon",
         u"Convert to Report Table", 1},
        {u"klrActionCrossTab1", TklrActionCrossTab::StaticClass(), u"Quillon", u"Cross Tabulation...", 2},
        {u"klrActionDocProperties1", TklrActionDocProperties::StaticClass(), u"Quillon",
         u"Report Properties...", 3},
        {u"klrActionHighlightRules1", TklrActionHighlightRules::StaticClass(), u"Quillon",
         u"Highlight Data Queries", -1},
        {u"klrActionInsertShape1", TklrActionInsertShape::StaticClass(), u"KLE Insert", u"Insert Shape", 7},
        {u"klrActionInsertTable1", TklrActionInsertTable::StaticClass(), u"Quillon",
         u"Insert Report Table...", 5},
        {u"klrActionReportWizard1", TklrActionReportWizard::StaticClass(), u"Quillon", u"New Report...", 8},
        {u"klrActionRowGenerationRules1", TklrActionRowGenerationRules::StaticClass(), u"Quillon",
         u"Row Generation Rules...", 6},
    };
}

TEST(ActionsModule, AtDesignTimeTheActionsKeepTheirPresets) {
    TComponent Designer(nullptr);
    // Set before the module is created, so that the constructor already meets a designing owner.
    Designer.SetDesigning(true);
    // Designer owns the module and frees it, so there is no delete here.
    auto* M = new TdmReportActions(&Designer);
    const auto Expected = Presets();
    // Stops the test on a different count, since the loop indexes Expected by the actions'
    // positions.
    ASSERT_EQ(M->ActionList1->ActionCount(), static_cast<int>(Expected.size()));
    for (int I = 0; I < M->ActionList1->ActionCount(); ++I) {
        SCOPED_TRACE(I);
        auto* A = dynamic_cast<TCustomAction*>(M->ActionList1->Actions(I));
        ASSERT_TRUE(A);
        EXPECT_EQ(A->Name(), Expected[I].Name);
        // Compares the exact class; a descendant would not pass.
        EXPECT_EQ(A->ClassType(), Expected[I].Class);
        EXPECT_EQ(A->Category, Expected[I].Category);
        EXPECT_EQ(A->Caption(), Expected[I].Caption);
        EXPECT_EQ(A->ImageIndex(), Expected[I].Image);
        EXPECT_EQ(A->Owner(), M);
    }
    EXPECT_EQ(M->ActionList1->Images(), M->ImageList1);
}

TEST(ActionsModule, OutsideDesignTimeTheActionsShowTheirOwnTexts) {
    TdmReportActions M(nullptr);
    // Constructing the module is enough to set the global variable.
    EXPECT_EQ(dmReportActions, &M);
    // The preset caption was "Insert Shape"; here the action's own text is shown, with & marking
    // the access key. The category stays the same in both settings.
    EXPECT_EQ(M.klrActionInsertShape1->Caption(), u"S&hape");
    EXPECT_EQ(M.klrActionInsertShape1->Category, u"KLE Insert");
}

TEST(ActionsModule, NineImagesOfSixteenPixels) {
    TdmReportActions M(nullptr);
    ASSERT_EQ(M.ImageList1->Count(), 9);
    EXPECT_EQ(M.ImageList1->Width(), 16);
    EXPECT_EQ(M.ImageList1->Height(), 16);
    // A sheet of the images at eight times their size, for people to look at.
    QImage Sheet(9 * 136, 136, QImage::Format_ARGB32);
    // Each image takes a cell of 136 pixels: 16 * 8 = 128 plus a margin of 4 on either side.
    Sheet.fill(Qt::white);
    QPainter P(&Sheet);
    for (int I = 0; I < 9; ++I) {
        const TBitmap* B = M.ImageList1->Image(I);
        ASSERT_TRUE(B);
        int Opaque = 0;
        // Counts the pixels that are at least partly opaque. Of 16 * 16 = 256, more than 30 must
        // be covered, and at least one must be fully transparent.
        for (int Y = 0; Y < 16; ++Y)
            for (int X = 0; X < 16; ++X) Opaque += B->GetPixelAlpha(X, Y) > 0;
        EXPECT_GT(Opaque, 30) << "image " << I << " is nearly empty";
        EXPECT_LT(Opaque, 256) << "image " << I << " has no transparent pixel";
        P.drawImage(QRect(I * 136 + 4, 4, 128, 128), KLBitmapToQImage(*B));
    }
    // The painter has to finish before the sheet it paints on is saved.
    P.end();
    QDir().mkpath(QStringLiteral(KL_TEST_SHOTS));
    Sheet.save(QStringLiteral(KL_TEST_SHOTS "/report_action_images.png"));
}
}  // namespace
