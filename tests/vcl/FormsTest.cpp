// Forms: the modal loop with its results, default and cancel buttons, nested message boxes and dialogs
// played by the test driver, the watchdog, and the geometry rules (anchors, docking, zoom).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTabBar>
#include <QTabWidget>
#include <QImage>

#include "VclTestSupport.h"
#include "vcl/KLColorCombo.h"
#include "vcl/KLComCtrls.h"
#include "vcl/KLExtCtrls.h"
#include "vcl/KLSpinEdit.h"
#include "vcl/testing/KLDialogTesting.h"

namespace {
// A small dialog as the system's dialogs are written: controls made in CreateControls, the check of
// the OK button in its OnClick, which runs before the form closes.
class TfrmSample : public TForm {
    KL_DECLARE_CLASS(TfrmSample, TForm)
public:
    using TForm::TForm;
    // These pointers have no initial value. CreateControls sets them, so nothing may read them
    // before it has run.
    TLabel* lblName;
    TEdit* edtName;
    TCheckBox* cbCapitals;
    TComboBox* cmbKind;
    TButton* btnDelete;
    TButton* btnMore;
    TButton* btnOk;
    TButton* btnCancel;
    int Deleted = 0;
    // Holds what the nested dialog answered and stays mrNone until the ShowModal started by
    // btnMore returns.
    TModalResult InnerResult = mrNone;

    void CreateControls() override {
        SetCaption(u"Sample Settings");
        SetBounds(0, 0, 340, 170);
        // Made before its label, since lblName needs an existing control to pass the focus to.
        edtName = Put<TEdit>(90, 12, 236);
        lblName = Put<TLabel>(12, 16);
        lblName->SetFocusControl(edtName);
        lblName->SetCaption(u"&Name:");
        cbCapitals = Put<TCheckBox>(90, 44, 150);
        cbCapitals->SetCaption(u"&Capitals");
        cmbKind = Put<TComboBox>(90, 72, 236);
        cmbKind->SetStyle(csDropDownList);
        for (const char16_t* S : {u"Table", u"List", u"Cross-tab"}) cmbKind->Items().Add(S);
        // Starts with a selection, so Text is "Table" from the outset. The tests pick index 2,
        // "Cross-tab", to see a change.
        cmbKind->SetItemIndex(0);
        btnDelete = Put<TButton>(12, 132);
        btnDelete->SetCaption(u"&Delete");
        // The two left buttons keep their distance to the left edge, and OK and Cancel below keep
        // theirs to the right. Widening the form moves only the second pair.
        btnDelete->SetAnchors(akLeft | akBottom);
        btnMore = Put<TButton>(90, 132);
        btnMore->SetCaption(u"&More...");
        btnMore->SetAnchors(akLeft | akBottom);
        btnOk = Put<TButton>(172, 132);
        btnOk->SetCaption(u"OK");
        btnOk->SetDefault(true);
        // Clicking the button gives the form this result without a handler. Being the default
        // button as well, it is also what Enter presses from the edit field.
        btnOk->ModalResult = mrOk;
        btnOk->SetAnchors(akRight | akBottom);
        btnCancel = Put<TButton>(254, 132);
        btnCancel->SetCaption(u"Cancel");
        // Escape presses the button marked this way, whatever its caption or result.
        btnCancel->Cancel = true;
        btnCancel->ModalResult = mrCancel;
        btnCancel->SetAnchors(akRight | akBottom);
        // With a name it returns at once and the button's mrOk stands. Without one it shows the
        // warning and sets mrNone, which has to outlast mrOk, or the form would close with an
        // empty name.
        btnOk->OnClick = [this](TObject&) {
            if (!edtName->Text().empty()) return;
            KLMessageBox(u"Please enter a name.", u"Sample", MB_OK | MB_ICONWARNING);
            SetModalResult(mrNone);  // keep the dialog open
        };
        btnDelete->OnClick = [this](TObject&) {
            if (KLMessageBox(u"Delete the sample?", u"Sample", MB_YESNO | MB_ICONQUESTION) == IDYES)
                ++Deleted;
        };
        btnMore->OnClick = [this](TObject&) {
            // The nested form lives only for this handler: its result is copied to InnerResult,
            // then the pointer frees the form before the click returns to the outer dialog's loop.
            std::unique_ptr<TfrmSample> Inner(CreateForm<TfrmSample>(this));
            InnerResult = Inner->ShowModal();
        };
        // Has to follow the creation of edtName. It makes the name field the one that gets the
        // first keystrokes.
        SetActiveControl(edtName);
    }

private:
    // Makes a control that the form both owns and shows. A Width of 0 keeps the control's own
    // width, and the height is always its own, so the four buttons are given a place only.
    template <class T>
    T* Put(int Left, int Top, int Width = 0) {
        auto* C = new T(this);
        C->SetParent(this);
        C->SetBounds(Left, Top, Width > 0 ? Width : C->Width(), C->Height());
        return C;
    }
};
KL_IMPLEMENT_CLASS(TfrmSample, TForm) {}

// A test that collects the driver's failures instead of failing, for the cases that must fail.
class TCollectedFailures {
public:
    // The hook captures this object by address, so it must stay in place, and the messages are
    // kept in the order in which they arrive.
    TCollectedFailures() {
        KLInstallDialogTestHooks([this](const std::string& M) { Messages.push_back(M); });
    }
    // Puts back a hook that fails the test on any message. Leaving the collecting one would keep a
    // pointer to a destroyed object and hide failures in later tests.
    ~TCollectedFailures() {
        KLInstallDialogTestHooks([](const std::string& M) { ADD_FAILURE() << M; });
    }
    std::vector<std::string> Messages;
};

TEST(Forms, OkRunsItsCheckBeforeClosingAndANestedBoxKeepsTheDialogOpen) {
    std::unique_ptr<TfrmSample> Form(CreateForm<TfrmSample>(nullptr));
    TKLMessageBoxScript Boxes;
    // Both scripts must be set up before ShowModal, because that call returns only after the
    // dialog has been played to its end.
    Boxes.Expect(MB_OK | MB_ICONWARNING, IDOK, u"enter a name");
    TKLModalScript Dialogs;
    // Runs inside the modal loop. The first OK is held back by the empty name, the second one goes
    // through with "Orders" and ends ShowModal with mrOk.
    Dialogs.Expect<TfrmSample>([](TfrmSample& F) {
        ClickOk(F);  // no name: the box, and the dialog stays
        EXPECT_TRUE(F.Dialog()->isVisible());
        UserType(*F.edtName, u"Orders");
        UserCheck(*F.cbCapitals, true);
        UserSelectIndex(*F.cmbKind, 2);
        SaveShot(KLGrab(F), "sample-dialog");
        ClickOk(F);
    });
    EXPECT_EQ(Form->ShowModal(), mrOk);
    // Closing does not free the form, so its controls can still be read after ShowModal.
    EXPECT_EQ(Form->edtName->Text(), u"Orders");
    EXPECT_TRUE(Form->cbCapitals->Checked());
    EXPECT_EQ(Form->cmbKind->Text(), u"Cross-tab");
    // Exactly one box: the second OK found a name and asked nothing. ASSERT protects the access to
    // entry 0.
    ASSERT_EQ(Boxes.Log().size(), 1u);
    EXPECT_EQ(Boxes.Log()[0].Caption, u"Sample");
}

TEST(Forms, CancelAfterANestedQuestionAndANestedDialog) {
    std::unique_ptr<TfrmSample> Form(CreateForm<TfrmSample>(nullptr));
    TKLMessageBoxScript Boxes;
    // The answers are used up in the order they were added, so the first question gets No and the
    // second Yes, and Deleted ends at 1.
    Boxes.Expect(MB_YESNO | MB_ICONQUESTION, IDNO, u"Delete").Expect(MB_YESNO | MB_ICONQUESTION, IDYES);
    TKLModalScript Dialogs;
    // Two expectations for the same class, told apart by order: the first plays the outer dialog
    // and the second plays the one its btnMore opens, while the first script is still running.
    Dialogs
        .Expect<TfrmSample>([](TfrmSample& F) {
            UserClick(*F.btnDelete);  // answered No
            UserClick(*F.btnDelete);  // answered Yes
            UserClick(*F.btnMore);    // the nested dialog below, played in its own loop
            // The click on btnMore returns only after the nested loop has ended, so the inner
            // result is already there.
            EXPECT_EQ(F.InnerResult, mrOk);
            ClickCancel(F);
        })
        .Expect<TfrmSample>([](TfrmSample& Inner) {
            // Needed before Enter: with an empty name the OK button would open a warning box that
            // no script here expects, and the inner dialog would stay open.
            UserType(*Inner.edtName, u"Inner");
            UserKey(*Inner.edtName, Qt::Key_Return);  // Enter presses the default button
        });
    EXPECT_EQ(Form->ShowModal(), mrCancel);
    EXPECT_EQ(Form->Deleted, 1);
}

// How a modal form can end: Escape presses Cancel, the window's close button answers Cancel, a
// handler's result closes it once the click is over, and OnCloseQuery may refuse.
TEST(Forms, ModalResultsOfEveryWayOut) {
    struct TCase {
        const char* Name;
        std::function<void(TfrmSample&)> Play;
        TModalResult Expected;
    };
    const TCase Cases[] = {
        {"Escape", [](TfrmSample& F) { UserKey(*F.edtName, Qt::Key_Escape); }, mrCancel},
        {"close button", [](TfrmSample& F) { F.Dialog()->close(); }, mrCancel},
        {"result from a handler", [](TfrmSample& F) { F.SetModalResult(mrYes); }, mrYes},
        {"refused once",
         [](TfrmSample& F) {
             int Asked = 0;
             // The first question makes Asked 1, and 1 > 1 is false, so closing is refused and the
             // dialog stays visible.
             F.OnCloseQuery = [&Asked](TObject&, bool& CanClose) { CanClose = ++Asked > 1; };
             ClickCancel(F);
             EXPECT_TRUE(F.Dialog()->isVisible());
             // The handler refers to the local Asked, so it is removed before this lambda returns.
             // The second Cancel then closes without a question.
             F.OnCloseQuery = nullptr;
             ClickCancel(F);
         },
         mrCancel},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // A new form for each case, so no result or handler of one case reaches the next.
        std::unique_ptr<TfrmSample> Form(CreateForm<TfrmSample>(nullptr));
        TKLModalScript Dialogs;
        Dialogs.Expect<TfrmSample>(Case.Play);
        EXPECT_EQ(Form->ShowModal(), Case.Expected);
    }
}

TEST(Forms, UnscriptedDialogsAndDialogsLeftOpenFailTheTest) {
    TCollectedFailures Failures;
    // The limit is global, so it is saved here and put back below, or the tests that follow would
    // run with 0 seconds.
    int Saved = KLDialogWatchdogSeconds;
    {
        std::unique_ptr<TfrmSample> Form(CreateForm<TfrmSample>(nullptr));
        EXPECT_EQ(Form->ShowModal(), mrCancel);  // no script: cancelled
        // Set only after the first dialog, which has to fail for its missing script. With 0
        // seconds the dialog left open below is ended without a long wait.
        KLDialogWatchdogSeconds = 0;
        TKLModalScript Dialogs;
        Dialogs.Expect<TfrmSample>([](TfrmSample&) {});  // forgets to close it
        Form->ShowModal();
        KLMessageBox(u"Surprise", u"", MB_OK);
    }
    KLDialogWatchdogSeconds = Saved;
    // One message for each of the three mistakes, in the order they were made: dialog without
    // script, dialog left open, box without script.
    ASSERT_EQ(Failures.Messages.size(), 3u);
    EXPECT_NE(Failures.Messages[0].find("no script expects"), std::string::npos);
    EXPECT_NE(Failures.Messages[1].find("watchdog"), std::string::npos);
    EXPECT_NE(Failures.Messages[2].find("Surprise"), std::string::npos);
}

// A frameless pop-up shown at a place, closed by the program; caFree frees it once the loop is back.
TEST(Forms, PopUpsShowWithoutALoopAndFreeThemselvesOnClose) {
    // A plain pointer on purpose: the form frees itself through caFree, and a unique_ptr would
    // delete it a second time.
    auto* Popup = CreateForm<TForm>(nullptr);
    Popup->SetBorderStyle(bsNone);
    Popup->Position = poDesigned;
    Popup->SetBounds(120, 80, 200, 150);
    bool Destroyed = false;
    int Asked = 0;
    Popup->OnDestroy = [&](TObject&) { Destroyed = true; };
    // Leaves CanClose as it came, so closing goes ahead. It only counts, to show that freeing the
    // form later does not ask again.
    Popup->OnCloseQuery = [&](TObject&, bool&) { ++Asked; };
    Popup->OnClose = [](TObject&, TCloseAction& Action) { Action = caFree; };
    Popup->Show();
    EXPECT_TRUE(Popup->Showing());
    EXPECT_EQ(Popup->BoundsRect(), Bounds(120, 80, 200, 150));
    // Closing hides the form at once but does not destroy it, so a handler of the form that calls
    // Close can still finish.
    Popup->Close();
    EXPECT_FALSE(Popup->Showing());
    EXPECT_FALSE(Destroyed);
    // The pending destruction happens here, and Popup must not be used afterwards. It also falls
    // within the life of the locals that the handlers refer to.
    QApplication::processEvents();
    EXPECT_TRUE(Destroyed);
    EXPECT_EQ(Asked, 1);
}

TEST(Forms, LabelsShowAcceleratorsOnlyWithAControlToFocus) {
    auto Form = MakeShownForm();
    auto* Plain = MakeOn<TLabel>(*Form, 10, 10);
    // Without a control to focus, the single mark is dropped and the doubled one is shown as one:
    // "First row & more".
    Plain->SetCaption(u"&First row && more");
    EXPECT_EQ(Plain->ShownText(), u"First row & more");
    auto* Edit = MakeOn<TEdit>(*Form, 100, 10);
    Plain->SetFocusControl(Edit);
    EXPECT_EQ(Plain->ShownText(), u"&First row && more");
    // The label must drop its pointer when the edit goes, or the next use of its accelerator would
    // reach a deleted control.
    delete Edit;  // the label forgets it
    EXPECT_EQ(Plain->FocusControl(), nullptr);
}

// Anchored controls keep their distances to the anchored edges; both edges stretch; docked controls
// share the client area in the order top, bottom, left, right, client.
TEST(Forms, AnchorsAndDockingFollowTheClientSize) {
    auto Form = MakeShownForm(300, 200);
    auto* Ok = MakeOn<TButton>(*Form, 200, 160, 75, 25);
    // The right edge is at 275, so 25 from the form's right side, and the bottom is 15 above its
    // lower edge. Growth of 100 by 50 therefore moves the button to (300, 210) at its old size.
    Ok->SetAnchors(akRight | akBottom);
    auto* Memo = MakeOn<TMemo>(*Form, 10, 10, 280, 140);
    // Held at all four edges, the memo keeps its place and takes the whole growth: 280 + 100 wide
    // and 140 + 50 high.
    Memo->SetAnchors(akAll);
    auto* Centred = MakeOn<TLabel>(*Form, 140, 20, 20, 10);
    // Otherwise the label could fit itself to its text, and its centre would no longer be the 150
    // that the check starts from.
    Centred->AutoSize = false;
    Centred->SetAnchors(0);
    auto* Fixed = MakeOn<TEdit>(*Form, 10, 160, 100, 23);

    Form->SetClientWidth(400);
    Form->SetClientHeight(250);
    EXPECT_EQ(Ok->BoundsRect(), Bounds(300, 210, 75, 25));
    EXPECT_EQ(Memo->BoundsRect(), Bounds(10, 10, 380, 190));
    EXPECT_EQ(Centred->Left(), 190);  // centre 150 of 300 becomes 200 of 400
    EXPECT_EQ(Fixed->BoundsRect(), Bounds(10, 160, 100, 23));

    auto Docked = MakeShownForm(200, 100);
    auto* Top = MakeOn<TPanel>(*Docked, 0, 0, 10, 20);
    Top->SetAlign(alTop);
    // The client panel is made before the bottom and left ones, to show that the order of docking
    // goes by the alignment, not by the order of creation.
    auto* Client = MakeOn<TPanel>(*Docked, 0, 0, 10, 10);
    Client->SetAlign(alClient);
    auto* Bottom = MakeOn<TPanel>(*Docked, 0, 0, 10, 30);
    Bottom->SetAlign(alBottom);
    auto* Left = MakeOn<TPanel>(*Docked, 0, 0, 40, 10);
    Left->SetAlign(alLeft);
    EXPECT_EQ(Top->BoundsRect(), Bounds(0, 0, 200, 20));
    // The bottom panel takes the last 30 of 100, so the left one gets what lies between 20 and 70,
    // and the client panel gets 200 - 40 = 160 of the width.
    EXPECT_EQ(Bottom->BoundsRect(), Bounds(0, 70, 200, 30));
    EXPECT_EQ(Left->BoundsRect(), Bounds(0, 20, 40, 50));
    EXPECT_EQ(Client->BoundsRect(), Bounds(40, 20, 160, 50));
    // Only the panels between top and bottom grow: the extra 50 turns the client panel's height
    // from 50 into 100.
    Docked->SetClientHeight(150);
    EXPECT_EQ(Client->BoundsRect(), Bounds(40, 20, 160, 100));
}

// Zoom scales every edge by MulDiv (halves away from zero), the client size and the font; anchors are
// then kept for the zoomed size.
TEST(Forms, ZoomScalesEdgesAndKeepsAnchors) {
    std::unique_ptr<TfrmSample> Form(CreateForm<TfrmSample>(nullptr));
    TControlFont Font;
    Font.Height = -12;
    Form->SetFont(Font);
    Form->ScaleBy(125, 100);
    // 340 x 1.25 is exactly 425, while the height comes to 212.5 and is rounded up to 213.
    EXPECT_EQ(Form->ClientWidth(), 425);
    EXPECT_EQ(Form->ClientHeight(), MulDiv(170, 125, 100));
    // OK was (172, 132, 75 x 25): edges 172..247 and 132..157 become 215..309 and 165..196.
    EXPECT_EQ(Form->btnOk->BoundsRect(), Rect(215, 165, 309, 196));
    EXPECT_EQ(Form->Font().Height, -15);
    // 100 wider than the zoomed 425, so OK moves from 215 to 315. An anchor distance kept from
    // before the zoom would give another place.
    Form->SetClientWidth(525);
    EXPECT_EQ(Form->btnOk->Left(), 315);
    EXPECT_EQ(Form->btnDelete->Left(), MulDiv(12, 125, 100));
}
}  // namespace

namespace {
// For review: one of every control on a form, as a person sees them.
TEST(Forms, ScreenshotOfEveryControl) {
    auto Form = MakeShownForm(620, 400);
    Form->SetCaption(u"Every Control");
    auto* Group = MakeOn<TGroupBox>(*Form, 10, 10, 290, 150);
    Group->SetCaption(u"&Standard");
    // The form owns these controls, but the group box is their parent, so the places passed here
    // count from the group box.
    auto Put = [&](TControl* C, int L, int T, int W, int H) {
        C->SetParent(Group);
        C->SetBounds(L, T, W, H);
    };
    auto* Edit = new TEdit(Form.get());
    Put(Edit, 90, 22, 190, 23);
    Edit->SetText(u"Orders by month");
    auto* Label = new TLabel(Form.get());
    Put(Label, 10, 26, 70, 16);
    Label->SetFocusControl(Edit);
    Label->SetCaption(u"&Title:");
    auto* Check = new TCheckBox(Form.get());
    Put(Check, 10, 54, 120, 20);
    Check->SetCaption(u"&Group rows");
    Check->SetChecked(true);
    auto* Radio1 = new TRadioButton(Form.get());
    Put(Radio1, 130, 54, 65, 20);
    Radio1->SetCaption(u"&Rows");
    Radio1->SetChecked(true);
    auto* Radio2 = new TRadioButton(Form.get());
    Put(Radio2, 195, 54, 85, 20);
    Radio2->SetCaption(u"&Columns");
    auto* Combo = new TComboBox(Form.get());
    Put(Combo, 10, 82, 130, 24);
    Combo->SetStyle(csDropDownList);
    for (const char16_t* S : {u"Customers", u"Orders"}) Combo->Items().Add(S);
    Combo->SetItemIndex(1);
    auto* Spin = new TKLSpinEdit(Form.get());
    Put(Spin, 150, 82, 60, 24);
    Spin->SetValue(12);
    auto* Colors = new TKLColorCombo(Form.get());
    Put(Colors, 10, 114, 130, 24);
    Colors->SetChosenColor(clTeal);
    auto* Date = new TDateTimePicker(Form.get());
    Put(Date, 150, 114, 130, 24);
    Date->SetDateTime(45000);

    auto* Checks = MakeOn<TCheckListBox>(*Form, 10, 170, 140, 90);
    for (const char16_t* S : {u"Name", u"City", u"Total", u"Date"}) Checks->Items().Add(S);
    Checks->SetChecked(0, true);
    Checks->SetChecked(2, true);
    auto* Tree = MakeOn<TTreeView>(*Form, 160, 170, 140, 90);
    TTreeNode* Root = Tree->AddChild(nullptr, u"Customers");
    // The inner call returns the new "Orders" node, so "Items" goes beneath it and the tree is
    // three levels deep.
    Tree->AddChild(Tree->AddChild(Root, u"Orders"), u"Items");
    Tree->FullExpand();
    Tree->SetSelected(Root);
    auto* Track = MakeOn<TTrackBar>(*Form, 10, 270, 140, 40);
    Track->SetPosition(4);
    auto* Memo = MakeOn<TMemo>(*Form, 160, 270, 140, 60);
    Memo->SetText(u"{Customers.Name}\r\n{Orders.Total}");

    auto* Pages = MakeOn<TPageControl>(*Form, 310, 10, 300, 150);
    for (const char16_t* Caption : {u"General", u"Hidden", u"Layout"}) {
        auto* Sheet = new TTabSheet(Form.get());
        Sheet->SetCaption(Caption);
        Sheet->SetPageControl(Pages);
    }
    // A hidden page keeps its index, so "Layout" is still page 2. The check at the end asks Qt's
    // own tab bar whether tab 1 is really hidden.
    Pages->Pages(1)->SetTabVisible(false);
    auto* Radios = new TKLOfficeRadioGroup(Form.get());
    Radios->SetParent(Pages->Pages(0));
    Radios->SetBounds(10, 10, 270, 90);
    Radios->SetColumns(4);
    Radios->SetItems({u"Bars", u"Pie", u"Gauge", u"Shape", u"Signal", u"Area", u"Repeat", u"None"});
    Radios->SetItemIndex(1);

    auto* Grid = MakeOn<TKLGrid>(*Form, 310, 170, 240, 96);
    Grid->SetGridSize(10, 4);
    // Each cell gets its own colour from its place: column 9 gives 40 + 180 = 220 and row 3 gives
    // 200 - 120 = 80. A larger grid would soon leave the range 0 to 255.
    Grid->OnDrawCell = [](TObject&, int C, int R, TCanvas& Canvas, const TRect& Rect, TGridDrawState State) {
        Canvas.Brush.Color = (State & gdSelected) ? clHighlight : RGBToColor(40 + C * 20, 200 - R * 40, 160);
        Canvas.Pen.Color = clWhite;
        Canvas.Rectangle(Rect);
    };
    Grid->SetCurrentCell(3, 1);
    auto* Panel = MakeOn<TPanel>(*Form, 310, 280, 300, 50);
    Panel->SetBevelOuter(bvLowered);
    auto* Line = MakeOn<TBevel>(*Form, 10, 340, 600, 2);
    Line->SetShape(bsTopLine);
    auto* Ok = MakeOn<TButton>(*Form, 450, 360);
    Ok->SetCaption(u"OK");
    Ok->SetDefault(true);
    auto* Cancel = MakeOn<TButton>(*Form, 535, 360);
    Cancel->SetCaption(u"Cancel");

    // Lets the waiting layout and paint events run before the picture is taken.
    QApplication::processEvents();
    EXPECT_FALSE(SaveShot(KLGrab(*Form), "every-control").isEmpty());
    EXPECT_FALSE(Pages->Tabs()->tabBar()->isTabVisible(1));
    EXPECT_GT(Grid->PaintCount(), 0);
}
}  // namespace
