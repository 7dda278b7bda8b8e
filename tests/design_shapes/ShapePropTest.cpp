// The shape properties dialog: the changes its values make (empty fields none), the rotation's storage,
// the shift's conversions, and the dialog played through every page, applied as one undo step and
// stored as the insert-shape actions' defaults.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QAbstractSpinBox>
#include <QTest>
#include <QWidget>

#include "KLReportShapeAction.h"
#include "KLReportShapeItem.h"
#include "KLReportShapeProp.h"
#include "KLReportShapePropFrm.h"
#include "kalamos/KLEdit.h"
#include "kalamosactions/KLAControlPanel.h"
#include "vcl/testing/KLDialogTesting.h"

namespace {
// Checks the shape properties dialog at two levels. The first tests call the value functions
// alone: KLShapePropValuesOf turns an item into field values, KLShapePropWrites turns field values
// into a list of property writes, and two more functions convert the shift between percent and
// length. The fixture tests then drive the real dialog through KLAShowItemProperties: a script of
// user actions is queued first, runs while the dialog is open, and the item, the actions and the
// undo count are read afterwards. The fixture's document counts in twips and its panel in pixels,
// 15 twips to a pixel.
const TKLShapePropUnits Pixels{klunPixels, klunPixels};

// Whether the writes change the integer property Id (text properties have ids of their own).
bool Writes(const std::vector<TKLShapePropWrite>& W, int Id) {
    return std::any_of(W.begin(), W.end(),
                       [Id](const TKLShapePropWrite& X) { return !X.IsText && X.Id == Id; });
}
// Gives the value of the first integer write for Id, or -999 when there is none, so that a missing
// write shows up as a failed comparison.
int Written(const std::vector<TKLShapePropWrite>& W, int Id) {
    for (const auto& X : W)
        if (!X.IsText && X.Id == Id) return X.Value;
    return -999;
}

TEST(ShapePropValues, AnEmptyFieldChangesNothingOfItsProperty) {
    TKLStyle Style;
    TKLShapeItemInfo Item;
    // The 7 is the number of alignment entries offered. The default item's alignment has to lie
    // within them, or the first case would have no write to lose.
    const TKLShapePropValues Full = KLShapePropValuesOf(Item, Style, Pixels, 7);
    // Alignment and shape are list indexes, where -1 stands for no choice; the numeric fields are
    // optionals emptied with reset(). One field can govern several ids: an empty shift also holds
    // back kleipVShiftAbs, so the type is not written without its number.
    struct TCase {
        const char* Field;
        std::function<void(TKLShapePropValues&)> Empty;
        std::vector<int> Ids;
    } Cases[] = {
        {"alignment", [](auto& V) { V.AlignTo = -1; }, {kleipVAlign}},
        {"width", [](auto& V) { V.Width.reset(); }, {kleipImageWidth}},
        {"height", [](auto& V) { V.Height.reset(); }, {kleipImageHeight}},
        {"shift", [](auto& V) { V.VShift.reset(); }, {kleipVShift, kleipVShiftAbs}},
        {"padding", [](auto& V) { V.Spacing.reset(); }, {kleipSpacing}},
        {"outer spacings",
         [](auto& V) { V.OuterHSpacing.reset(), V.OuterVSpacing.reset(); },
         {kleipHSpacing, kleipVSpacing}},
        {"border width", [](auto& V) { V.BorderWidth.reset(); }, {kleipBorderWidth}},
        {"line width", [](auto& V) { V.LineWidth.reset(); }, {klsipLineWidth}},
        {"shape", [](auto& V) { V.Shape = -1; }, {klsipShape}},
        {"geometry",
         [](auto& V) { V.PointCount.reset(), V.MiddlePercent.reset(), V.Rotation.reset(); },
         {klsipPointCount, klsipMiddlePercent, klsipStartAngle}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Field);
        // A fresh copy for each case keeps a field emptied by one case from hiding writes in the
        // next.
        TKLShapePropValues V = Full;
        // Shows that the write exists while the field is filled. Without this check the
        // EXPECT_FALSE below would also pass for an id that is never written at all.
        for (int Id : C.Ids) EXPECT_TRUE(Writes(KLShapePropWrites(V, Style, Pixels), Id)) << Id;
        C.Empty(V);
        const auto W = KLShapePropWrites(V, Style, Pixels);
        for (int Id : C.Ids) EXPECT_FALSE(Writes(W, Id)) << Id;
        EXPECT_TRUE(Writes(W, klsipShapeColor));  // the colours are always written
        EXPECT_TRUE(Writes(W, klsipEqualSides));
    }
}

TEST(ShapePropValues, TheRotationIsKeptInHundredthsOfADegree) {
    TKLStyle Style;
    TKLShapePropValues V;
    V.Rotation = 12.34L;
    const auto W = KLShapePropWrites(V, Style, Pixels);
    EXPECT_EQ(Written(W, klsipStartAngle), 1234);
    TKLShapeItemInfo Item;
    ASSERT_TRUE(Item.SetExtraIntPropertyEx(klsipStartAngle, 1234));
    // Compared with a tolerance because 12.34 has no exact binary form.
    EXPECT_NEAR(double(*KLShapePropValuesOf(Item, Style, Pixels, 7).Rotation), 12.34, 1e-9);
}

TEST(ShapePropValues, LengthsAreShownAndWrittenInTheirUnits) {
    TKLStyle Twips;
    Twips.SetUnits(klstuTwips);
    TKLShapeItemInfo Item;
    Item.Width = 1440;   // an inch: 2.54 cm
    Item.Spacing = 144;  // a tenth of an inch: 2.54 mm
    Item.VAlign = 6;
    // The first unit applies to width and height, the second to the finer lengths such as padding.
    // Both fields therefore show 2.54, although the item stores 1440 and 144.
    const TKLShapePropUnits Cm{klunCm, klunMm};
    TKLShapePropValues V = KLShapePropValuesOf(Item, Twips, Cm, 7);
    EXPECT_NEAR(double(*V.Width), 2.54, 1e-9);
    EXPECT_NEAR(double(*V.Spacing), 2.54, 1e-9);
    EXPECT_EQ(V.AlignTo, 6);
    V.Width = 5.08L;
    V.Spacing = 5.08L;
    const auto W = KLShapePropWrites(V, Twips, Cm);
    // 5.08 cm is two inches, 2 * 1440 = 2880 twips; 5.08 mm is a fifth of an inch, 288 twips.
    EXPECT_EQ(Written(W, kleipImageWidth), 2880);
    EXPECT_EQ(Written(W, kleipSpacing), 288);
    // An alignment beyond the entries a rich-text panel offers is neither shown nor written.
    EXPECT_EQ(KLShapePropValuesOf(Item, Twips, Cm, 1).AlignTo, -1);
    // The -1 has to pass through as an empty field, or confirming the dialog in such a panel would
    // replace the stored alignment 6.
    EXPECT_FALSE(Writes(KLShapePropWrites(KLShapePropValuesOf(Item, Twips, Cm, 1), Twips, Cm), kleipVAlign));
}

TEST(ShapePropValues, TheShiftFollowsTheHeightWhenItsTypeChanges) {
    EXPECT_EQ(KLShapeShiftToLength(50, 100, Pixels), 50);
    EXPECT_EQ(KLShapeShiftToPercent(50, 100, Pixels), 50);
    // A height of zero gives 0 percent rather than a division by zero.
    EXPECT_EQ(KLShapeShiftToPercent(50, 0, Pixels), 0);
    // The height in display units (2 cm) is taken into the fine units of the shift (20 mm).
    const TKLShapePropUnits Cm{klunCm, klunMm};
    // 50 % of 20 mm is 10 mm, and the next line goes back: 10 mm of 20 mm is 50 %.
    EXPECT_EQ(KLShapeShiftToLength(50, 2, Cm), 10);
    EXPECT_EQ(KLShapeShiftToPercent(10, 2, Cm), 50);
}

// ---- the dialog -----------------------------------------------------------------------------------

void Shot(TForm& F, const char* Name) {
    // mkpath also succeeds when the folder exists, so each picture can call it. The result of save
    // is dropped: a picture that cannot be written does not fail the test.
    QDir().mkpath(QStringLiteral(KL_TEST_SHOTS));
    KLGrab(F).save(QStringLiteral(KL_TEST_SHOTS "/") + QString::fromUtf8(Name) + QStringLiteral(".png"));
}

// An editor holding a text item followed by one selected shape, with an empty undo list. Shape is
// a plain pointer to an item the editor owns; the tests use it for preparation and read results
// from the editor again.
struct TShapePropDialog : ::testing::Test {
    std::unique_ptr<TCustomKalamosEdit> E = std::make_unique<TCustomKalamosEdit>(nullptr);
    TComponent Form{nullptr};
    TKLAControlPanel Panel{nullptr};
    TKLShapeItemInfo* Shape = nullptr;
    void SetUp() override {
        InitializeKLReportShapePropFrm();
        Panel.UnitsDisplay = klunPixels;  // fine units: pixels too
        Panel.UnitsProgram = klstuPixels;
        E->GetKLStyle().SetUnits(klstuTwips);
        E->GetKLData().AddNL(u"A shape: ", 0, 0);
        // The text has nine characters, so offset 10 puts the caret behind the last one. The shape
        // then follows the text as item 1 without splitting it.
        E->SetSelectionBounds(0, 10, 0, 10);
        auto Item = std::make_unique<TKLShapeItemInfo>(&E->GetKLData());
        // 720 twips are 48 pixels at 15 twips each.
        Item->Width = Item->Height = 720;
        Item->ShapeProperties().SetPointCount(60);  // more than the field shows
        Shape = Item.get();
        ASSERT_TRUE(E->InsertItem(u"", std::move(Item)));
        // Forgets the preparation, so that the undo count later covers the dialog's change alone.
        E->ClearUndo();
    }
    void TearDown() override { FinalizeKLReportShapePropFrm(); }
    TKLShapeItemInfo& Current() { return dynamic_cast<TKLShapeItemInfo&>(*E->GetCurrentItem()); }
};

TEST_F(TShapePropDialog, EveryPageIsAppliedAsOneUndoStepAndStoredAsDefaults) {
    // Neither action is deleted by the test, as Form is given as their owner. A1 gets no control
    // panel and A2 gets Panel, yet both must receive the same defaults.
    auto* A1 = new TklrActionInsertShape(&Form);
    auto* A2 = new TklrActionInsertShape(&Form);
    A2->SetControlPanel(&Panel);
    TKLModalScript Dialogs;
    Dialogs.Expect<TfrmKLShapeProp>([](TfrmKLShapeProp& F) {
        EXPECT_EQ(F.seShapePointCount->Value(), 50);  // shown clamped
        Shot(F, "shape_properties_shape");
        // The enum value serves as the list index, so the entries must stand in the order of the
        // shape constants.
        UserSelectIndex(*F.cmbShape, klrshStar);
        UserTypeSpin(*F.seShapeRotation, 12.34L);
        UserTypeSpin(*F.seShapeMiddlePercent, 40);
        UserSelectIndex(*F.cmbGradient, 1);
        EXPECT_TRUE(F.cmbFillColor1->Enabled());
        UserSelectIndex(*F.cmbLineWidth, 2);  // 3 pixels
        UserCheck(*F.cbAutoLineColor, true);

        UserSelectTab(*F.pc, 1);
        Shot(F, "shape_properties_layout");
        UserSelectIndex(*F.cmbAlignTo, 5);  // the left side: no shift
        EXPECT_FALSE(F.seVShift->Enabled());
        UserSelectIndex(*F.cmbAlignTo, 2);
        UserTypeSpin(*F.seWidth, 96);
        UserCheck(*F.cbEqualSides, false);

        UserSelectTab(*F.pc, 2);
        Shot(F, "shape_properties_appearance");
        UserTypeSpin(*F.seImgSpacing, 4);
        UserSelectIndex(*F.cmbImgBorderWidth, 1);  // 2 pixels

        UserSelectTab(*F.pc, 3);
        EXPECT_FALSE(F.cbDefault->Visible());
        Shot(F, "shape_properties_misc");
        UserType(*F.txtAlt, u"A star");
        // The defaults box is hidden on the last page, so the script goes back to the first one
        // before checking it.
        UserSelectTab(*F.pc, 0);
        UserCheck(*F.cbDefault, true);
        ClickOk(F);
    });
    ASSERT_TRUE(KLAShowItemProperties(*E, Application(), &Panel, true, &Form));

    TKLShapeItemInfo* S = dynamic_cast<TKLShapeItemInfo*>(E->GetCurrentItem());
    ASSERT_TRUE(S);
    EXPECT_EQ(S->ShapeProperties().Shape(), klrshStar);
    EXPECT_EQ(S->ShapeProperties().PointCount(), 60);  // untouched: kept, not clamped
    EXPECT_NEAR(S->ShapeProperties().StartAngle(), 12.34, 1e-9);
    EXPECT_EQ(S->ShapeProperties().MiddlePercent(), 40);
    EXPECT_EQ(S->GradientType, klgtVertical);
    // 3 pixels times 15; in the same way 96 pixels give 1440, 4 give 60 and 2 give 30 below.
    EXPECT_EQ(S->LineWidth, 45);
    EXPECT_TRUE(S->LineUsesFillColor);
    EXPECT_EQ(S->VAlign, 2);
    EXPECT_EQ(S->Width, 1440);
    // Height was never typed and keeps its 720 although the width doubled.
    EXPECT_EQ(S->Height, 720);
    EXPECT_FALSE(S->EqualSides);
    EXPECT_EQ(S->Spacing, 60);
    EXPECT_EQ(S->BorderWidth, 30);
    EXPECT_EQ(S->Alt, u"A star");

    // The defaults, in each action's program units.
    for (TklrActionInsertShape* A : {A1, A2}) {
        EXPECT_EQ(A->ShapeProperties().Shape(), klrshStar);
        // Taken from the shape's real count, not from the 50 the field displayed.
        EXPECT_EQ(A->ShapeProperties().PointCount(), 60);
        EXPECT_EQ(A->Width, 96);
        EXPECT_EQ(A->Height, 48);
        EXPECT_EQ(A->LineWidth, 3);
        EXPECT_EQ(A->BorderWidth, 2);
        EXPECT_EQ(A->Spacing, 4);
        EXPECT_FALSE(A->EqualSides);
        EXPECT_EQ(A->GradientType, klgtVertical);
    }

    // Changes from four pages must form a single step, so one Undo has to bring back the shape,
    // sizes, text and rotation together.
    ASSERT_EQ(E->UndoCount(), 1);
    EXPECT_EQ(E->GetUndoKind(), 13);
    ASSERT_TRUE(E->Undo());
    // Fetched again by index, since a pointer taken before the undo need not point to the item
    // that is in the document now.
    S = dynamic_cast<TKLShapeItemInfo*>(E->GetKLData().GetItem(1));
    ASSERT_TRUE(S);
    EXPECT_EQ(S->ShapeProperties().Shape(), klrshCircle);
    EXPECT_EQ(S->Width, 720);
    EXPECT_EQ(S->Spacing, 0);
    EXPECT_TRUE(S->EqualSides);
    EXPECT_EQ(S->Alt, u"");
    EXPECT_EQ(S->ShapeProperties().StartAngle(), 0);
    ASSERT_TRUE(E->Redo());
    S = dynamic_cast<TKLShapeItemInfo*>(E->GetKLData().GetItem(1));
    EXPECT_EQ(S->ShapeProperties().Shape(), klrshStar);
}

// The first dialog is confirmed without the defaults box, the second has the box checked but is
// cancelled. The item ends with 20 from the first, and the action keeps its initial 50 through
// both.
TEST_F(TShapePropDialog, CancelOrAnUncheckedDefaultsBoxChangesNoAction) {
    auto* A = new TklrActionInsertShape(&Form);
    TKLModalScript Dialogs;
    Dialogs.Expect<TfrmKLShapeProp>([](TfrmKLShapeProp& F) {
        UserTypeSpin(*F.seShapeMiddlePercent, 20);
        ClickOk(F);
    });
    Dialogs.Expect<TfrmKLShapeProp>([](TfrmKLShapeProp& F) {
        UserCheck(*F.cbDefault, true);
        UserTypeSpin(*F.seShapeMiddlePercent, 30);
        ClickCancel(F);
    });
    EXPECT_TRUE(KLAShowItemProperties(*E, Application(), &Panel, true, &Form));
    EXPECT_FALSE(KLAShowItemProperties(*E, Application(), &Panel, true, &Form));
    EXPECT_EQ(A->ShapeProperties().MiddlePercent(), 50);
    EXPECT_EQ(Current().ShapeProperties().MiddlePercent(), 20);
}

TEST_F(TShapePropDialog, SwitchingTheShiftTypeConvertsTheShift) {
    // Set directly on the item, before the dialog reads it.
    Shape->VShift = 25;  // percent
    TKLModalScript Dialogs;
    Dialogs.Expect<TfrmKLShapeProp>([](TfrmKLShapeProp& F) {
        UserSelectTab(*F.pc, 1);
        UserTypeSpin(*F.seHeight, 100);
        UserTypeSpin(*F.seVShift, 50);
        UserSelectIndex(*F.cmbVShiftType, 1);
        EXPECT_EQ(F.seVShift->Value(), 50);  // 50 % of 100 pixels
        UserTypeSpin(*F.seVShift, 20);
        UserSelectIndex(*F.cmbVShiftType, 0);
        // 20 pixels of a height of 100 are 20 %. With this height the number stays the same in
        // both directions, so the later switch back yields 20 pixels.
        EXPECT_EQ(F.seVShift->Value(), 20);
        UserSelectIndex(*F.cmbVShiftType, 1);
        ClickOk(F);
    });
    ASSERT_TRUE(KLAShowItemProperties(*E, Application(), &Panel, true, &Form));
    EXPECT_TRUE(Current().VShiftAbs);
    EXPECT_EQ(Current().VShift, 300);  // 20 pixels in twips
}

TEST_F(TShapePropDialog, AnItemThatIsNoShapeHasNoDialog) {
    // Offset 3 lies inside the text, so the current item is no shape. No dialog is scripted, and
    // the call has to return false.
    E->SetSelectionBounds(0, 3, 0, 3);
    EXPECT_FALSE(KLAShowItemProperties(*E, Application(), &Panel, true, &Form));
}
}  // namespace
