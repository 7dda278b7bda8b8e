// The actions library's dialog side: the dialog base with its creation steps, zoom and languages, the
// list chooser, the operations on plain control references, the item-properties registry, the editor
// action bases, the message box and pop-up placement.
#include <gtest/gtest.h>

#include "VclTestSupport.h"
#include "kalamos/KLEdit.h"
#include "kalamos/KLTable.h"
#include "kalamosactions/KLALanguages.h"
#include "kalamosactions/ui/KLAActions.h"
#include "kalamosactions/ui/KLAItemProperties.h"
#include "kalamosactions/ui/KLAList.h"
#include "kalamosactions/ui/KLAMessageBox.h"
#include "vcl/KLComCtrls.h"
#include "vcl/KLSpinEdit.h"
#include "vcl/testing/KLDialogTesting.h"

namespace {
// A dialog that records its creation steps and wants a client size of its own.
class TfrmSteps : public TfrmKLBase {
    KL_DECLARE_CLASS(TfrmSteps, TfrmKLBase)
public:
    using TfrmKLBase::TfrmKLBase;
    TPanel* panMain = nullptr;
    TButton* btnOk = nullptr;
    TButton* btnCancel = nullptr;
    // Each overridden step adds its name, so a test can compare the whole sequence and also count
    // repeated calls.
    std::vector<std::string> Steps;
    int Resizes = 0;

    void CreateControls() override {
        Steps.push_back("controls");
        SetBounds(0, 0, 300, 200);
        panMain = new TPanel(this);
        panMain->SetParent(this);
        panMain->SetBounds(8, 8, 284, 150);
        MakeOkCancelButtons(btnOk, btnCancel);
        // The form takes its final size after the buttons are placed. Anchors to the right or
        // bottom would then move them away from where GetMyClientSize measured them.
        for (TButton* B : {btnOk, btnCancel}) B->SetAnchors(akTopLeft);
        // Places the buttons from the right: with a top of 166, a right edge of 292 and a gap of
        // 5, Cancel starts at 292 - 75 = 217 and OK at 217 - 5 - 75 = 137.
        SetOKCancelHelpButtonsPositions(166, 292, 5);
    }
    void Localize() override { Steps.push_back("localize"); }
    void ApplyZoomPercent() override {
        Steps.push_back("zoom");
        // The base class does the scaling. Without this call the step would be recorded but the
        // controls would keep their size.
        TfrmKLBase::ApplyZoomPercent();
    }
    // As the dialogs do: the margins around the main panel, and under the buttons the gap above them.
    bool GetMyClientSize(int& Width, int& Height) override {
        // Reads the controls' present places, so it gives the zoomed size only if the zoom has
        // run. Unzoomed, the width is 2 x 8 + 284 = 300 and the height 166 + 25 + (166 - 8 - 150)
        // = 199.
        Steps.push_back("size");
        Width = 2 * panMain->Left() + panMain->Width();
        Height = btnOk->Top() + btnOk->Height() + (btnOk->Top() - panMain->Top() - panMain->Height());
        return true;
    }
    void DoFormResize() override { ++Resizes; }
};
KL_IMPLEMENT_CLASS(TfrmSteps, TfrmKLBase) {}

TEST(DialogBase, CreationRunsItsStepsInOrderAndSizesTheForm) {
    // No control panel is passed, and the form then works with the main one. The last argument
    // comes back as UseThemes.
    std::unique_ptr<TfrmSteps> F(CreateForm<TfrmSteps>(nullptr, nullptr, true));
    EXPECT_EQ(F->Steps, (std::vector<std::string>{"controls", "localize", "zoom", "size"}));
    EXPECT_EQ(&F->GetControlPanel(), &MainKLAControlPanel());
    EXPECT_TRUE(F->UseThemes());
    EXPECT_EQ(F->ClientWidth(), 300);
    EXPECT_EQ(F->ClientHeight(), 166 + 25 + 8);
    EXPECT_EQ(F->btnCancel->BoundsRect(), Bounds(217, 166, 75, 25));
    EXPECT_EQ(F->btnOk->BoundsRect(), Bounds(137, 166, 75, 25));
    // Only that it happened: how often the form is resized on its way to the final size is left
    // open.
    EXPECT_GT(F->Resizes, 0);
}

TEST(DialogBase, ZoomScalesTheControlsBeforeTheFormIsSized) {
    KLASetDialogZoomPercent(150);
    std::unique_ptr<TfrmSteps> F(CreateForm<TfrmSteps>(nullptr, nullptr, false));
    // The zoom is a global setting read while the form is created, so it can go back to 100 at
    // once. The form keeps its 150 percent and later tests are not affected.
    KLASetDialogZoomPercent(100);
    // Every number of the panel times 1.5: 8 becomes 12, 284 becomes 426 and 150 becomes 225.
    EXPECT_EQ(F->panMain->BoundsRect(), Bounds(12, 12, 426, 225));
    EXPECT_EQ(F->ClientWidth(), 2 * 12 + 426);
    EXPECT_EQ(F->btnOk->Top(), 249);
}

TEST(DialogBase, ALanguageChangeLocalizesTheOpenDialogsAndActionsOfThatPanel) {
    // Declared before the dialog that uses it, so it is destroyed after that dialog.
    TKLAControlPanel Other(nullptr);
    std::unique_ptr<TfrmSteps> Main(CreateForm<TfrmSteps>(nullptr, nullptr, false));
    std::unique_ptr<TfrmSteps> Own(CreateForm<TfrmSteps>(nullptr, &Other, false));
    struct TCounting : TklCustomAction {
        using TklCustomAction::TklCustomAction;
        void Localize() override { ++Count; }
        int Count = 0;
    };
    TCounting Action(nullptr);
    ASSERT_TRUE(Other.SetLanguage(UnicodeString(KLA_GetLanguageName(1))));
    KLALanguageChanged(&Other);
    // One call from creation and one from the change. The dialog on the main panel still has only
    // the one from its creation.
    EXPECT_EQ(std::count(Own->Steps.begin(), Own->Steps.end(), "localize"), 2);
    EXPECT_EQ(std::count(Main->Steps.begin(), Main->Steps.end(), "localize"), 1);
    // A null panel stands for the main one here. The count of 1 also shows that the earlier change
    // on the other panel did not reach this action.
    KLALanguageChanged(nullptr);
    EXPECT_EQ(Action.Count, 1);
}

TEST(DialogBase, TheListChooserIsPlayedToOkAndToCancel) {
    for (bool Ok : {true, false}) {
        SCOPED_TRACE(Ok ? "OK" : "Cancel");
        std::unique_ptr<TfrmKLList> F(CreateForm<TfrmKLList>(nullptr, nullptr, false));
        F->SetCaption(u"Choose Diagram Type");
        F->SetPrompt(u"&Diagram:");
        for (const char16_t* S : {u"Bars", u"Gauge", u"Pie"}) F->Items().Add(S);
        F->Prepare();
        EXPECT_EQ(F->btnOk->Caption(), u"OK");
        TKLModalScript Dialogs;
        Dialogs.Expect<TfrmKLList>([Ok](TfrmKLList& L) {
            // The double click alone selects entry 2 and closes the dialog with mrOk, so no click
            // on OK follows.
            if (Ok) return UserDoubleClickIndex(*L.lstItems, 2);
            UserSelectIndex(*L.lstItems, 1);
            SaveShot(KLGrab(L), "list-chooser");
            ClickCancel(L);
        });
        EXPECT_EQ(F->ShowModal(), Ok ? mrOk : mrCancel);
        // Cancel does not take the selection back: index 1 can still be read. A caller has to look
        // at the result of ShowModal before using the index.
        EXPECT_EQ(F->ItemIndex(), Ok ? 2 : 1);
    }
}

// Each operation on every kind of control it serves, and on a control of another kind.
TEST(ControlUtils, OperationsOnPlainControlReferences) {
    auto Form = MakeShownForm();
    auto* Combo = MakeOn<TComboBox>(*Form, 10, 10);
    auto* List = MakeOn<TCheckListBox>(*Form, 10, 40);
    auto* Edit = MakeOn<TEdit>(*Form, 200, 10);
    auto* Label = MakeOn<TLabel>(*Form, 200, 40);
    TStringList Names;
    for (const char16_t* S : {u"Customers", u"Orders", u"Items"}) Names.Add(S);
    // Only its address matters: it is attached to the fourth entry and recognised again when that
    // entry is selected.
    TObject Tag;
    // The functions take a plain TControl pointer and have to find the kind of control themselves,
    // so one loop checks the combo box and the list with the same calls.
    for (TControl* X : {static_cast<TControl*>(Combo), static_cast<TControl*>(List)}) {
        SetXBoxItems2(X, Names);
        XBoxItemsAddObject(X, u"Tagged", &Tag);
        EXPECT_EQ(GetXBoxItemCount(X), 4);
        // Filling the control selects nothing, even though it now has four entries.
        EXPECT_EQ(GetXBoxItemIndex(X), -1);
        SetXBoxItemIndex(X, 3);
        EXPECT_EQ(GetXBoxSelectedItem(X), &Tag);
        XBoxItemsDelete(X, 0);
        EXPECT_EQ(GetXBoxItems(X)->Strings(0), u"Orders");
    }
    SetListBoxChecked(List, 0, true);
    // The mark travels with its entry, from index 0 to index 1.
    SwapCheckListBoxItems(List, 0, 1);
    EXPECT_TRUE(GetListBoxChecked(List, 1));
    EXPECT_FALSE(GetListBoxChecked(List, 0));

    int Changes = 0;
    Edit->OnChange = [&](TObject&) { ++Changes; };
    SetControlCaption(Edit, u"Total: ");
    // 7 is the length of "Total: ", so the field is inserted at the end and the caret lands at 7 +
    // 5 = 12. The caption and the insertion make the two changes counted below.
    Edit->SetSelStart(7);
    SetEditSelText(Edit, u"{Sum}");
    EXPECT_EQ(GetEditText(Edit), u"Total: {Sum}");
    EXPECT_EQ(Edit->SelStart(), 12);
    EXPECT_EQ(Changes, 2);
    SetControlCaption(Label, u"&Fields:");
    EXPECT_EQ(Label->Caption(), u"&Fields:");

    // Controls of another kind: empty answers, nothing changed.
    EXPECT_EQ(GetXBoxItemIndex(Edit), -1);
    EXPECT_EQ(GetXBoxSelectedItem(nullptr), nullptr);
    EXPECT_EQ(GetEditText(Label), u"");
    EXPECT_FALSE(GetCheckBoxChecked(Combo));
    // There is no result to check here: the call has to return without harm on a control that has
    // no items.
    SetXBoxItems2(Label, Names);

    auto* Box = MakeOn<TCheckBox>(*Form, 200, 70);
    int Clicks = 0;
    Box->OnClick = [&](TObject&) { ++Clicks; };
    // Setting the box from code does raise OnClick once, so a dialog's handler also runs while the
    // dialog is being filled.
    SetCheckBoxChecked(Box, true);
    EXPECT_TRUE(GetCheckBoxChecked(Box));
    EXPECT_EQ(Clicks, 1);

    auto* Pages = MakeOn<TPageControl>(*Form, 10, 150, 300, 100);
    auto* A = new TTabSheet(Form.get());
    auto* B = new TTabSheet(Form.get());
    A->SetPageControl(Pages);
    B->SetPageControl(Pages);
    HideTabSheet(B);
    EXPECT_FALSE(B->TabVisible());
    ShowTabSheet(B);
    SetPageControlActivePage(Pages, B);
    EXPECT_EQ(Pages->ActivePage(), B);

    auto* Spin = MakeOn<TKLSpinEdit>(*Form, 200, 100);
    // Shown by its effect: -3 is raised to the lower limit 0, while the fraction in 2.5 is kept.
    UpdateLengthSpinEdit(Spin, false, true);
    Spin->SetValue(-3);
    EXPECT_EQ(Spin->Value(), 0);
    Spin->SetValue(2.5L);
    EXPECT_EQ(Spin->Text(), u"2.5");
}

TEST(ItemProperties, TheNearestRegisteredClassGivesTheDialog) {
    // The registry is global, so the entry is removed again at the end. It is made for the
    // rectangle class, and the picture finds it through its ancestry, while the text item does
    // not.
    RegisterItemPropertiesForm<TfrmKLCustomItemProperties>(TKLRectItemInfo::StaticClass());
    TKLGraphicItemInfo Picture;  // a rectangle item of its own class
    TKLTextItemInfo Text(0, u"text");
    EXPECT_EQ(FindItemPropertiesForm(Picture), TfrmKLCustomItemProperties::StaticClass());
    EXPECT_EQ(FindItemPropertiesForm(Text), nullptr);
    auto Form = CreateItemPropertiesForm(Picture, nullptr, nullptr, false);
    ASSERT_NE(Form, nullptr);
    TCustomKalamosEdit Editor(nullptr);
    // A new editor has no item for the form to take, so the answer is false and the form must cope
    // with that.
    EXPECT_FALSE(Form->SetItem(Editor));
    UnRegisterItemPropertiesForm(TKLRectItemInfo::StaticClass());
    EXPECT_EQ(FindItemPropertiesForm(Picture), nullptr);
}

TEST(EditorActions, EnabledByTheEditorAndRunOnIt) {
    // Owns the editor and the actions and frees what is left of them at the end of the test.
    TComponent Owner(nullptr);
    auto* Editor = new TCustomKalamosEdit(&Owner);
    auto* Insert = new TklActionInsertTable(&Owner);
    Insert->RowCount = 3;
    EXPECT_FALSE(Insert->HandlesTarget(nullptr));
    // Updating only sets Enabled from the editor's state. It has to be called again after ReadOnly
    // changes, as below, because the action does not notice by itself.
    Insert->UpdateTarget(Editor);
    EXPECT_TRUE(Insert->Enabled());
    Editor->ReadOnly = true;
    Insert->UpdateTarget(Editor);
    EXPECT_FALSE(Insert->Enabled());
    Editor->ReadOnly = false;
    Insert->ExecuteTarget(Editor);
    // The caret ends up inside the new table. The cell action below depends on it, since it works
    // on the table at the caret.
    auto* Table = Editor->GetCurrentTable();
    ASSERT_NE(Table, nullptr);
    EXPECT_EQ(Table->GetRowCount(), 3);
    // The whole table is one step, so a single undo takes it back.
    EXPECT_EQ(Editor->UndoCount(), 1);

    struct TCellAction : TklActionTableCell {
        using TklActionTableCell::TklActionTableCell;
        TKLTableItemInfo* Seen = nullptr;
        bool ExecuteCommand(TCustomKalamosEdit&, TKLTableItemInfo& T, int) override {
            Seen = &T;
            return true;
        }
    };
    auto* Cell = new TCellAction(&Owner);
    // With a fixed editor the action ignores the target it is given, so null can be passed to both
    // calls below.
    Cell->SetControl(Editor);
    Cell->UpdateTarget(nullptr);
    EXPECT_TRUE(Cell->Enabled());
    Cell->ExecuteTarget(nullptr);
    EXPECT_EQ(Cell->Seen, Table);
    // Deleting the editor before its owner is allowed, since a component leaves its owner's list
    // when destroyed. Table must not be used after this.
    delete Editor;  // the action forgets its fixed editor
    EXPECT_EQ(Cell->Control(), nullptr);
}

TEST(EditorActions, NewAsksBeforeDroppingAModifiedDocument) {
    TComponent Owner(nullptr);
    auto* Editor = new TCustomKalamosEdit(&Owner);
    auto* New = new TklActionNew(&Owner);
    int Saves = 0;
    // Counts the calls and answers true each time, so a document the user wants to save is always
    // reported as saved.
    New->OnSave = [&](TCustomKalamosEdit&) { return ++Saves > 0; };
    struct TCase {
        int Answer;
        bool Cleared;
        int Saves;
    };
    // Saves is a running total over the three rounds: Cancel saves nothing, Yes makes it 1, and No
    // clears the text while leaving it at 1.
    for (TCase Case : {TCase{IDCANCEL, false, 0}, TCase{IDYES, true, 1}, TCase{IDNO, true, 1}}) {
        Editor->InsertTextW(u"draft");
        Editor->Modified = true;
        TKLMessageBoxScript Boxes;
        Boxes.Expect(MB_YESNOCANCEL | MB_ICONQUESTION, Case.Answer, u"Save");
        New->ExecuteTarget(Editor);
        EXPECT_EQ(Editor->GetAllText().empty(), Case.Cleared);
        EXPECT_EQ(Saves, Case.Saves);
        // After Cancel the draft is still there, so it is removed to let every round begin with an
        // empty document.
        Editor->Clear();
    }
}

TEST(KalamosActions, MessageBoxGoesThroughTheFormsHook) {
    TKLMessageBoxScript Boxes;
    Boxes.Expect(0x24, IDYES, u"Replace");
    EXPECT_EQ(KLA_MessageBox(u"Replace the rule?", u"Rules", 0x24), IDYES);
    KLSetHelpKeyword(95400, u"crosstab");
    EXPECT_EQ(KLGetHelpKeyword(95400), u"crosstab");
    EXPECT_EQ(KLGetHelpKeyword(1), u"");
}

// Below the control when it fits, above it when not, always inside the work area.
TEST(KalamosActions, PopUpsAreKeptInsideTheMonitor) {
    // A fixed area makes the expected places independent of the screen the test runs on.
    KLSetScreenWorkAreaOverride(TRect(0, 0, 800, 600));
    struct TCase {
        TRect Control;
        int W, H;
        TPoint Expected;
    };
    // Below ends at 120 + 200 = 320 and fits. 520 + 200 passes 600, so it goes above, at 500 - 200
    // = 300. 700 + 300 passes 800, so it moves left to 500. A pop-up larger than the area starts
    // at its top left corner.
    const TCase Cases[] = {
        {TRect(100, 100, 200, 120), 300, 200, TPoint(100, 120)},
        {TRect(100, 500, 200, 520), 300, 200, TPoint(100, 300)},
        {TRect(700, 100, 780, 120), 300, 200, TPoint(500, 120)},
        {TRect(10, 10, 20, 20), 900, 700, TPoint(0, 0)},
    };
    for (const TCase& C : Cases) {
        TPoint P = KLAFitToMonitorEx(C.Control, C.W, C.H);
        EXPECT_EQ(P, C.Expected) << C.Control.Left << "," << C.Control.Top;
    }
    // The override is global, so it is emptied here to keep the 800 by 600 area out of later
    // tests.
    KLSetScreenWorkAreaOverride(TRect());
}
}  // namespace
