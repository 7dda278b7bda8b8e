// The services the design side relies on beyond the editor: lengths in the units a person sees, the
// control panel's settings, the text helpers, the shared colour dialog and the actions' document modes.
#include <gtest/gtest.h>

#include <cmath>

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "KLReportLocalize.h"
#include "editor/KLEditorWidget.h"
#include "kalamos/KLEdit.h"
#include "kalamos/KLTable.h"
#include "kalamosactions/KLAControlPanel.h"
#include "kalamosactions/KLAStrings.h"
#include "kalamosactions/ui/KLAActions.h"
#include "kalamosactions/ui/KLABase.h"
#include "rtl/KLStrings.h"
#include "vcl/KLColorCombo.h"
#include "vcl/KLForms.h"
#include "vcl/KLSpinEdit.h"
#include "vcl/nonvisual/KLDialogs.h"
#include "vcl/testing/KLDialogTesting.h"

namespace {

// Into style units a displayed length rounds to nearest, halves away from zero, and saturates; out
// of them it is exact, so a value shown and read back unchanged keeps its length.
TEST(DisplayUnits, ConvertBetweenStyleUnitsAndTheUnitsShown) {
    struct TCase {
        long double Value;
        TKLUnits Units;
        TKLStyleUnits StyleUnits;
        TKLStyleLength Expected;
    };
    const TCase Cases[] = {
        {1, klunInches, klstuPixels, 96},     {1, klunCm, klstuTwips, 567},
        {72, klunPoints, klstuTwips, 1440},   {1, klunPicas, klstuTwips, 240},
        {2.5L, klunMm, klstuEMU, 90000},      {0.5L, klunPixels, klstuPixels, 1},
        {-0.5L, klunPixels, klstuPixels, -1}, {1e12L, klunInches, klstuEMU, INT32_MAX},
        {NAN, klunCm, klstuTwips, 0},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << double(C.Value) << " in units " << C.Units);
        EXPECT_EQ(TKLStyle::KLUnitsToUnitsEx(C.Value, C.Units, C.StyleUnits), C.Expected);
    }
    TKLStyle Style;
    Style.SetUnits(klstuTwips);
    EXPECT_EQ(Style.KLUnitsToUnits(1, klunInches), 1440);
    EXPECT_DOUBLE_EQ(double(Style.GetAsKLUnitsEx(567, klunMm)), 567 * 25.4 / 1440);
    EXPECT_EQ(Style.KLUnitsToUnits(Style.GetAsKLUnitsEx(1234, klunCm), klunCm), 1234);
    EXPECT_DOUBLE_EQ(double(TKLStyle::StandardPixelsToKLUnits(96, klunPoints)), 72);
    EXPECT_EQ(Style.DifferentUnitsToUnits(48, klstuPixels), 720);
    EXPECT_EQ(Style.GetAsDifferentUnits(720, klstuPixels), 48);
    EXPECT_EQ(TKLStyle::PixelsToUnitsEx(192, 192, klstuTwips), 1440);
    EXPECT_EQ(TKLStyle::PixelsToUnitsEx(96, 0, klstuPixels), 96);  // no resolution: 96 dpi
    EXPECT_EQ(KLConvertFrom96DPI(43, 144), 65);                    // 64.5 rounds away from zero
}

TEST(ControlPanel, KeepsTheSettingsDialogsAndActionsShare) {
    TKLAControlPanel Panel(nullptr);
    EXPECT_EQ(Panel.DialogZoomPercent(), 100);
    Panel.SetDialogZoomPercent(1000);
    EXPECT_EQ(Panel.DialogZoomPercent(), 400);
    EXPECT_EQ(KLAGetDialogZoomPercent(&Panel), 400);
    EXPECT_EQ(KLAGetDialogZoomPercent(nullptr), MainKLAControlPanel().DialogZoomPercent());

    auto Dialog = std::make_unique<TColorDialog>(nullptr);
    Panel.SetColorDialog(Dialog.get());
    EXPECT_EQ(Panel.ColorDialog(), Dialog.get());
    Dialog.reset();
    EXPECT_EQ(Panel.ColorDialog(), nullptr);  // a freed dialog is forgotten

    EXPECT_TRUE(Panel.GetActionControlCoords(nullptr).IsEmpty());
    TAction Action(nullptr);
    Panel.OnGetActionControlCoords = [&](const TKLAControlPanel&, const TBasicAction* A) {
        return A == &Action ? TRect(10, 20, 110, 45) : TRect();
    };
    EXPECT_EQ(Panel.GetActionControlCoords(&Action), TRect(10, 20, 110, 45));

    std::vector<std::string> Added;
    Panel.OnAddStyle = [&](TKLAControlPanel& P, TBasicAction* A, const TFontInfo* Text,
                           const TParaInfo* Para) {
        EXPECT_EQ(&P, &Panel);
        EXPECT_EQ(A, &Action);
        Added.push_back(Text ? "text" : Para ? "para" : "none");
    };
    Panel.DoOnAddStyle(&Action, TParaInfo());
    Panel.DoOnAddStyle(&Action, TFontInfo());
    EXPECT_EQ(Added, (std::vector<std::string>{"para", "text"}));
}

TEST(ControlPanel, UnitCaptionsFollowTheDisplayAndFineUnits) {
    TKLAControlPanel Panel(nullptr);
    struct TCase {
        TKLUnits Display;
        TKLUnits Fine;
        const char16_t* Name;
    };
    const TCase Cases[] = {{klunInches, klunPoints, u"in"}, {klunCm, klunMm, u"cm"},
                           {klunMm, klunMm, u"mm"},         {klunPicas, klunPoints, u"pc"},
                           {klunPixels, klunPixels, u"px"}, {klunPoints, klunPoints, u"pt"}};
    for (const TCase& C : Cases) {
        Panel.UnitsDisplay = C.Display;
        EXPECT_EQ(KLA_GetFineUnits(&Panel), C.Fine);
        EXPECT_EQ(KLA_GetUnitsName(C.Display, false, &Panel), C.Name);
    }
    EXPECT_EQ(KLA_GetUnitsNameAsIs(klunCm, true, nullptr), u"centimeters");
    EXPECT_EQ(QNA_GetSHUnits2(u"Sizes", klunCm, nullptr), u" Sizes, cm ");
    EXPECT_EQ(QNA_GetSHUnits2AsIs(u"", klunPoints, nullptr), u" , pt ");
    EXPECT_EQ(QNA_GetSHUnitsAsIs(qnm_dq_Tables, klunMm, nullptr), u" &Tables:, mm ");
}

TEST(TextHelpers, FormatSafelyAndLeaveUnicodeTextAlone) {
    // A table text is never a printf format: placeholders without arguments stay as they stand.
    EXPECT_EQ(KLAFormat(u"Level %d of %s %s", {2, u"rules"}), u"Level 2 of rules %s");
    EXPECT_EQ(KLA_FromUnicodeString(u"Zoë {x}"), u"Zoë {x}");
    EXPECT_EQ(KLA_FromStringEx(u"Ünits", 0), u"Ünits");
    EXPECT_TRUE(KLEndsWithW(u"customerid", u"id"));
    EXPECT_FALSE(KLEndsWithW(u"id", u"customerid"));
}

// "More colours" asks through the shared dialog, which keeps the choice.
TEST(ColorCombo, MoreColorsAsksThroughTheSharedDialog) {
    std::unique_ptr<TForm> Form(CreateForm<TForm>(nullptr));
    Form->SetBounds(0, 0, 200, 60);
    Form->Show();
    auto* Combo = new TKLColorCombo(Form.get());
    Combo->SetParent(Form.get());
    auto* Dialog = new TColorDialog(Form.get());
    Combo->SetColorDialog(Dialog);
    int Changes = 0;
    Combo->OnColorChange = [&](TObject&) { ++Changes; };
    UserPickColor(*Combo, 0x123456, 40000);
    EXPECT_EQ(Combo->ChosenColor(), 0x123456);
    EXPECT_EQ(Combo->ChosenOpacity(), 40000);
    EXPECT_EQ(Dialog->Color, 0x123456);
    EXPECT_EQ(Dialog->Opacity, 40000);
    EXPECT_EQ(Changes, 1);
    delete Dialog;
    EXPECT_EQ(Combo->ColorDialog(), nullptr);
}

// Actions that need what a document kind cannot hold disable themselves in a panel of that kind.
TEST(EditorActions, DisableThemselvesForDocumentModesTheyCannotServe) {
    TComponent Owner(nullptr);
    auto* Panel = new TKLAControlPanel(&Owner);
    auto* Editor = new TCustomKalamosEdit(&Owner);
    Editor->InsertItem(u"", std::make_unique<TKLTableItemInfo>(2, 2, &Editor->GetKLData()));
    Editor->SetSelectionBounds(0, 0, 0, 0);

    struct TNoPlainText : TklAction {
        using TklAction::TklAction;
        bool CanApplyToPlainText() const override { return false; }
    };
    struct TNativeTableOnly : TklActionTableCell {
        using TklActionTableCell::TklActionTableCell;
        bool CanApplyToHTML() const override { return false; }
        bool CanApplyToRTF() const override { return false; }
    };
    auto* Plain = new TNoPlainText(&Owner);
    auto* Table = new TNativeTableOnly(&Owner);
    struct TCase {
        TKLADocumentMode Mode;
        bool PlainEnabled, TableEnabled;
    };
    for (TCase C : {TCase{kladmNative, true, true}, TCase{kladmHTML, true, false},
                    TCase{kladmRTF, true, false}, TCase{kladmPlainText, false, true}}) {
        SCOPED_TRACE(C.Mode);
        Panel->DocumentMode = C.Mode;
        for (TklCustomAction* A : std::initializer_list<TklCustomAction*>{Plain, Table})
            A->SetControlPanel(Panel);
        Plain->UpdateTarget(Editor);
        Table->UpdateTarget(Editor);
        EXPECT_EQ(Plain->Enabled(), C.PlainEnabled);
        EXPECT_EQ(Table->Enabled(), C.TableEnabled);
    }
}

// Length spin edits take the decimals and step of the units they show, and the panel's units.
TEST(LengthSpinEdits, FollowTheUnitsTheyShow) {
    std::unique_ptr<TForm> Form(CreateForm<TForm>(nullptr));
    auto* Spin = new TKLSpinEdit(Form.get());
    struct TCase {
        TKLUnits Units;
        bool IntegerOnly;
        int Digits;
        long double Increment, Max;
    };
    for (const TCase& C :
         {TCase{klunPixels, true, 0, 1, 10000}, TCase{klunCm, false, 2, 0.1L, 10000 * 2.54L / 96},
          TCase{klunPoints, false, 1, 0.5L, 7500}}) {
        SCOPED_TRACE(C.Units);
        UpdateLengthSpinEditForUnits(Spin, C.Units, true);
        EXPECT_EQ(Spin->IntegerOnly(), C.IntegerOnly);
        EXPECT_EQ(Spin->Digits(), C.Digits);
        EXPECT_DOUBLE_EQ(double(Spin->Increment()), double(C.Increment));
        EXPECT_DOUBLE_EQ(double(Spin->MaxValue()), double(C.Max));
        EXPECT_EQ(Spin->MinValue(), 0);
    }
    UpdateLengthSpinEditForUnits(Spin, klunMm, false);
    EXPECT_LT(Spin->MinValue(), 0);

    // A dialog prepares them in its panel's display units, or their fine units.
    TKLAControlPanel Panel(nullptr);
    Panel.UnitsDisplay = klunInches;
    std::unique_ptr<TfrmKLBase> Dialog(CreateForm<TfrmKLBase>(nullptr, &Panel, false));
    Dialog->UpdateLengthSpinEdit(Spin, false, true);
    EXPECT_EQ(Spin->Digits(), 2);
    EXPECT_DOUBLE_EQ(double(Spin->Increment()), 0.05);
    Dialog->UpdateLengthSpinEdit(Spin, true, true);  // points
    EXPECT_DOUBLE_EQ(double(Spin->MaxValue()), 7500);
    Spin->SetValue(2.25L);
    EXPECT_EQ(Spin->Text(), u"2.3");  // one decimal of a point
}

// An action that closed a pop-up hands the focus back to the editor's window.
TEST(EditorServices, SetFocusSilentFocusesTheWindowShowingTheEditor) {
    TCustomKalamosEdit Editor(nullptr);
    Editor.SetFocusSilent();  // no window shows it yet: nothing happens
    {
        QWidget Window;
        auto* Layout = new QVBoxLayout(&Window);
        auto* Other = new QLineEdit(&Window);
        auto* View = new TKLEditorWidget(&Editor, &Window);
        Layout->addWidget(Other);
        Layout->addWidget(View);
        Window.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
        Other->setFocus();
        ASSERT_TRUE(Other->hasFocus());
        Editor.SetFocusSilent();
        EXPECT_TRUE(View->hasFocus());
    }
    Editor.SetFocusSilent();  // the window is gone: nothing happens
    EXPECT_FALSE(Editor.FocusWindow);
}

}  // namespace
