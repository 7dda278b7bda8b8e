// The "Color Scale" dialog played as a user would: the picker, the name following the expression, the
// range ends, the middle point, the live preview and the texts.
#include <memory>

#include "KLReportColorChangerFrm.h"
#include "PseudoLanguage.h"
#include "VizDialogTestSupport.h"

namespace {
// The form has no owner, so the returned pointer alone frees it. It is not yet loaded: callers run
// Init with a scale before they play it or read its result.
std::unique_ptr<TfrmKLColorChanger> MakeDialog() {
    return std::unique_ptr<TfrmKLColorChanger>(CreateForm<TfrmKLColorChanger>(nullptr, nullptr, true));
}

// Plays the dialog once with Play, answering Result; the given scale is then updated only on OK.
void PlayDialog(TfrmKLColorChanger& F, TKLReportColorChangerItem& Scale,
                std::function<void(TfrmKLColorChanger&)> Play) {
    // Must exist before ShowModal, which does not return until the played dialog has closed.
    TKLModalScript Dialogs;
    Dialogs.Expect<TfrmKLColorChanger>(std::move(Play));
    // The dialog edits a working copy, so the caller's scale changes in GetResult and not while
    // the user works; skipping that call is what makes Cancel harmless.
    if (F.ShowModal() == mrOk) F.GetResult(Scale);
}

TEST(ColorScaleDialog, NewScaleTakesAFieldAndANameAndItsRange) {
    TTwoTablesProvider Provider;
    TKLReportColorChangers Scales(nullptr);
    TKLReportColorChangerItem& Scale = *Scales.Add();
    // Remembered to show that taking over the dialog's result does not replace the scale's
    // identity in its collection.
    int Id = Scale.GetId();
    auto F = MakeDialog();
    ASSERT_TRUE(F->Init(Scale, &Provider, nullptr));
    PlayDialog(*F, Scale, [](TfrmKLColorChanger& D) {
        // A new scale has no expression yet, and without one OK stays disabled.
        EXPECT_FALSE(D.btnOk->Enabled());
        ASSERT_EQ(D.Main.lstTables->Items().Count(), 2);
        UserSelectIndex(*D.Main.lstTables, 0);  // a table without fields: nothing to assign
        EXPECT_EQ(D.Main.lstFields->Items().Count(), 0);
        UserClick(*D.Main.btnSetValueString);
        EXPECT_EQ(D.Main.txtValueString->Text(), u"");
        UserSelectIndex(*D.Main.lstTables, 1);
        UserDoubleClickIndex(*D.Main.lstFields, 0);
        EXPECT_EQ(D.Main.txtValueString->Text(), u"Amount");
        EXPECT_EQ(D.Main.txtName->Text(), u"Amount");  // the name follows while the user gave none
        EXPECT_TRUE(D.btnOk->Enabled());
        // UserType adds to the text already there, giving "Amount*2", while UserSetText replaces
        // it.
        UserType(*D.Main.txtValueString, u"*2");
        EXPECT_EQ(D.Main.txtName->Text(), u"Amount*2");
        // From here the name differs from the expression, which marks it as the user's own; later
        // changes of the expression leave it alone.
        UserSetText(*D.Main.txtName, u"Revenue");
        UserType(*D.Main.txtValueString, u"+1");
        EXPECT_EQ(D.Main.txtName->Text(), u"Revenue");
        // Blanks do not count as an expression, so OK is disabled again.
        UserSetText(*D.Main.txtValueString, u"   ");
        EXPECT_FALSE(D.btnOk->Enabled());
        UserSetText(*D.Main.txtValueString, u"Price");
        SaveShot(D, "color-scale-main");

        UserSelectTab(*D.pc, 1);
        // An automatic end has no number to show: its box is disabled and blank until another type
        // is chosen.
        EXPECT_FALSE(D.seMin->Enabled());
        EXPECT_EQ(D.seMin->Text(), u"");
        UserSelectIndex(*D.cmbMinType, klretExact);
        // Ten steps of one from the blank box, which counts as 0, give the 10.0 read back after
        // OK.
        for (int K = 0; K < 10; ++K) UserKey(*D.seMin, Qt::Key_Up);
        UserSelectIndex(*D.cmbMaxType, klretBounded);
        SaveShot(D, "color-scale-colors");
        // Typed after the list was chosen, the number still counts; Enter presses OK.
        UserSetSpin(*D.seMax, 90);
    });
    EXPECT_EQ(Scale.Id(), Id);
    EXPECT_EQ(Scale.Name, u"Revenue");
    EXPECT_EQ(Scale.ValueString, u"Price");
    EXPECT_FALSE(Scale.AutoMinValue);
    // The boxes show whole numbers, but the scale stores the value as a floating-point one.
    EXPECT_EQ(VarType(Scale.MinValue), varDouble);
    EXPECT_EQ(Scale.MinValue.ToDouble(), 10.0);
    // A bounded end is still automatic; the number, 90 here, only limits it. An exact end, like
    // the minimum above, turns the flag off.
    EXPECT_TRUE(Scale.AutoMaxValue);
    EXPECT_EQ(Scale.MaxValue.ToDouble(), 90.0);
}

TEST(ColorScaleDialog, CancelLeavesTheScaleAsItWas) {
    TKLReportColorChangerItem Scale(nullptr);
    Scale.Name = u"Old";
    Scale.ValueString = u"Amount";
    Scale.MinValue = 0.5;
    // Together with the value 0.5 this makes the minimum an exact end.
    Scale.AutoMinValue = false;
    auto F = MakeDialog();
    ASSERT_TRUE(F->Init(Scale, nullptr, nullptr));
    PlayDialog(*F, Scale, [](TfrmKLColorChanger& D) {
        EXPECT_FALSE(D.Main.panHelper->Visible());  // no provider: no picker
        EXPECT_TRUE(D.btnOk->Enabled());
        UserSetText(*D.Main.txtValueString, u"Price");
        UserSelectTab(*D.pc, 1);
        // Gives the working copy a two-point scale, so the middle colour checked at the end would
        // be lost if Cancel let the change through.
        UserCheck(*D.cbMidpoint, false);
        SaveShot(D, "color-scale-two-point");
        ClickCancel(D);
    });
    EXPECT_EQ(Scale.ValueString, u"Amount");
    // The test sets no middle colour; this is the one a new scale starts with.
    EXPECT_EQ(Scale.ColorMiddle, TColor(0x84EBFF));
    EXPECT_EQ(Scale.MinValue.ToDouble(), 0.5);
}

// Values the whole-number boxes cannot show stand until the user changes them.
TEST(ColorScaleDialog, BoundsTheBoxesCannotShowAreKept) {
    TKLReportColorChangerItem Scale(nullptr);
    Scale.ValueString = u"x";
    // A fraction and a number beyond the box's range: the boxes can show neither as it is, so
    // reading the boxes back would give 1 and 1000000 instead of 0.5 and 5e6.
    Scale.MinValue = 0.5;
    Scale.AutoMinValue = false;
    // The automatic flag is left as a new scale has it, so a number here makes the maximum a
    // bounded end.
    Scale.MaxValue = 5e6;
    auto F = MakeDialog();
    ASSERT_TRUE(F->Init(Scale, nullptr, nullptr));
    EXPECT_EQ(F->cmbMinType->ItemIndex(), klretExact);
    EXPECT_EQ(F->cmbMaxType->ItemIndex(), klretBounded);
    // A fresh item, so the values found in it can only have come through the dialog. Init and
    // GetResult work without the dialog being shown.
    TKLReportColorChangerItem Result(nullptr);
    F->GetResult(Result);
    EXPECT_EQ(Result.MinValue.ToDouble(), 0.5);
    EXPECT_EQ(Result.MaxValue.ToDouble(), 5e6);
    EXPECT_TRUE(Result.AutoMaxValue);
}

TEST(ColorScaleDialog, MidpointIsAWholeNumberAndOffersTheBeginColour) {
    struct Case {
        float Percent;
        // Halves go to the even neighbour: 32.5 gives 32 where rounding away from zero would give
        // 33, and 33.5 gives 34 where cutting off would give 33.
        int Expected;
    } Cases[] = {{32.5f, 32}, {33.5f, 34}, {50.0f, 50}};
    for (const Case& C : Cases) {
        TKLReportColorChangerItem Scale(nullptr);
        Scale.SetPercentMiddle(C.Percent);
        auto F = MakeDialog();
        ASSERT_TRUE(F->Init(Scale, nullptr, nullptr));
        TKLReportColorChangerItem Result(nullptr);
        F->GetResult(Result);
        EXPECT_EQ(Result.PercentMiddle(), C.Expected) << C.Percent;
    }

    // A two-point scale: the middle controls are hidden until the box is ticked; unticking returns a
    // two-point scale with the middle opacity and position kept.
    TKLReportColorChangerItem Scale(nullptr);
    Scale.ValueString = u"x";
    // No middle colour is what makes this a two-point scale; the opacity and position are still
    // stored beside it.
    Scale.ColorMiddle = clNone;
    Scale.OpacityMiddle = 30000;
    Scale.SetPercentMiddle(70);
    Scale.ColorBegin = clRed;
    Scale.OpacityBegin = 60000;
    auto F = MakeDialog();
    ASSERT_TRUE(F->Init(Scale, nullptr, nullptr));
    PlayDialog(*F, Scale, [](TfrmKLColorChanger& D) {
        UserSelectTab(*D.pc, 1);
        EXPECT_FALSE(D.cbMidpoint->Checked());
        EXPECT_FALSE(D.TrackBar1->Visible());
        EXPECT_FALSE(D.cmbMiddle->Visible());
        UserCheck(*D.cbMidpoint, true);
        EXPECT_TRUE(D.TrackBar1->Visible());
        // The slider was loaded with the stored position while it was hidden.
        EXPECT_EQ(D.TrackBar1->Position(), 70);
        EXPECT_EQ(D.TrackBar1->Hint(), u"70%");
        // The scale had no middle colour to offer, so ticking the box takes the begin colour and
        // its opacity, 60000 in place of the stored 30000.
        EXPECT_EQ(D.WorkingCopy().ColorMiddle, clRed);
        EXPECT_EQ(D.WorkingCopy().OpacityMiddle, 60000);
        UserCheck(*D.cbMidpoint, false);
        ClickOk(D);
    });
    // Unticking removes the colour again, and that alone turns the result back into a two-point
    // scale.
    EXPECT_EQ(Scale.ColorMiddle, clNone);
    EXPECT_EQ(Scale.OpacityMiddle, 60000);  // what the middle picker held when it was last in use
    EXPECT_EQ(Scale.PercentMiddle(), 70);
}

// The preview: translucent colours are blended over white, a chosen colour reaches it at once.
TEST(ColorScaleDialog, PreviewShowsTheGradientBlendedOverWhite) {
    TKLReportColorChangerItem Scale(nullptr);
    Scale.ValueString = u"x";
    Scale.ColorBegin = clRed;
    Scale.OpacityBegin = 50000;
    // Without a middle colour the gradient runs straight from the left colour to the right one.
    Scale.ColorMiddle = clNone;
    Scale.ColorEnd = clBlue;
    auto F = MakeDialog();
    ASSERT_TRUE(F->Init(Scale, nullptr, nullptr));
    PlayDialog(*F, Scale, [](TfrmKLColorChanger& D) {
        UserSelectTab(*D.pc, 1);
        QImage Shot = SaveShot(*D.Image1, "color-scale-preview");
        int H = Shot.height();
        // Half-opaque red over white leaves green and blue at about 255 / 2, hence 128. The strip
        // starts 4 pixels in to keep clear of the edge, and the tolerance of 12 allows for the
        // gradient already moving towards the other end.
        EXPECT_GT(CountPixels(Shot, QRect(4, 4, 4, H - 8), qRgb(255, 128, 128), 12), 0);
        EXPECT_GT(CountPixels(Shot, QRect(Shot.width() - 8, 4, 4, H - 8), qRgb(0, 0, 255), 12), 0);
        UserPickColor(*D.cmbMax, clLime);
        // The earlier picture is a copy, so the preview is grabbed again after the new colour was
        // picked.
        Shot = KLGrab(*D.Image1).convertToFormat(QImage::Format_RGB32);
        EXPECT_GT(CountPixels(Shot, QRect(Shot.width() - 8, 4, 4, H - 8), qRgb(0, 255, 0), 12), 0);
        ClickCancel(D);
    });
}

TEST(ColorScaleDialog, TextsComeFromTheirMessageIds) {
    // Set up before the dialog is made, so that the texts it takes during its creation already
    // come from the pseudo language.
    TKLPseudoLanguage Pseudo;
    auto F = MakeDialog();
    EXPECT_EQ(F->Caption(), PseudoText(qnm_cs_Title));
    EXPECT_EQ(F->tsColors->Caption(), PseudoText(qnm_cs_TabColors));
    EXPECT_EQ(F->Main.lblName->Caption(), PseudoText(qnm_cs_ColorScaleName));
    EXPECT_EQ(F->Main.btnSetValueString->Hint(), PseudoText(qnm_cs_SetValueH));
    // The caption is a plain sign and is not translated; only the hint has a message.
    EXPECT_EQ(F->Main.btnSetValueString->Caption(), u">");
    EXPECT_EQ(F->lblMidpoint->Caption(), PseudoText(qnm_cs_MidpointPosition));
    // Guards the access to the third entry below.
    ASSERT_EQ(F->cmbMinType->Items().Count(), 3);
    // The third entry is worded for its end: the minimum reads "not greater", the maximum "not
    // less".
    EXPECT_EQ(F->cmbMinType->Items().Get(2), PseudoText(qnm_cs_NotGreater));
    EXPECT_EQ(F->cmbMaxType->Items().Get(2), PseudoText(qnm_cs_NotLess));
    EXPECT_EQ(F->HelpContext, 95200);
}
}  // namespace
