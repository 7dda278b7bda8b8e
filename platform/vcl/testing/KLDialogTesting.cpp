/*
 * Plays modal dialogs and message boxes from scripts and drives controls with simulated Qt input.
 * The installed hooks lead into one static state that points at the innermost modal script and box
 * script; each script remembers the one it covers and puts it back when destroyed, so scripts must
 * go in reverse order of their creation. A shown dialog takes its step at once but plays it from a
 * timer inside its own loop, while a message box is answered on the spot. Reporting a failure does
 * not by itself stop the run, so each path still returns an answer or leaves its action undone.
 */
#include "vcl/testing/KLDialogTesting.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFocusEvent>
#include <QImage>
#include <QListWidget>
#include <QPointer>
#include <QRadioButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <exception>

#include "vcl/KLQtText.h"

int KLDialogWatchdogSeconds = 10;

// One instance for the process, made on first use. Modal and Boxes are the tops of two independent
// stacks of scripts linked through FOuter; they are not owned, and each script takes itself off in
// its destructor.
struct TKLDialogTestState {
    TKLTestFailure Failure;
    TKLModalScript* Modal = nullptr;
    TKLMessageBoxScript* Boxes = nullptr;
    bool Installed = false;

    static TKLDialogTestState& Get() {
        static TKLDialogTestState State;
        return State;
    }
    // The next step of the innermost script, or a step that cancels an unexpected dialog.
    static std::function<void(TForm&)> NextStep(TForm& Form);
    static void OnModalShow(TForm& Form);
    static int OnMessageBox(const UnicodeString& Text, const UnicodeString& Caption, int Flags);
};

namespace {
std::string Utf8(const UnicodeString& S) {
    return KLToQString(S).toStdString();
}

// Closes from the innermost modal window outwards, since ending one makes the next one active. The
// limit of 32 rounds keeps a window that refuses to close from looping here forever.
void CloseAllModals() {
    for (int Guard = 0; Guard < 32; ++Guard) {
        QWidget* W = QApplication::activeModalWidget();
        if (!W) return;
        if (auto* D = qobject_cast<QDialog*>(W))
            D->done(mrCancel);
        else
            W->close();
    }
}

void Cancel(TForm& Form) {
    Form.SetModalResult(mrCancel);
}
}  // namespace

// Without an installed reporter the message is dropped, so a script that outlives
// KLRemoveDialogTestHooks reports nothing about its unused entries.
void KLTestFail(const std::string& Message) {
    auto& S = TKLDialogTestState::Get();
    if (S.Failure) S.Failure(Message);
}

// Only the innermost script is asked: when it has run out, the dialog counts as unexpected even if
// an outer script still has steps.
std::function<void(TForm&)> TKLDialogTestState::NextStep(TForm& Form) {
    TKLModalScript* Script = Get().Modal;
    std::string Name = Utf8(Form.ClassName());
    if (!Script || Script->FNext >= static_cast<int>(Script->FSteps.size())) {
        KLTestFail("a dialog that no script expects was shown: " + Name);
        return Cancel;
    }
    // The step is used up before its class is checked, so a wrong dialog costs one step. With
    // steps A and B, showing B first fails and is cancelled, and the next dialog is then compared
    // with B.
    auto& Step = Script->FSteps[Script->FNext++];
    if (!Form.InheritsFrom(Step.Class)) {
        KLTestFail("the script expects a " + Utf8(Step.Class->Name) + ", but a " + Name + " was shown");
        return Cancel;
    }
    return Step.Play;
}

void TKLDialogTestState::OnModalShow(TForm& Form) {
    QPointer<QDialog> Dialog = Form.Dialog();
    std::string Name = Utf8(Form.ClassName());
    // Each modal run of a form has its own watchdog: a later run of the same form is not this one's.
    const int Run = Dialog->property("klModalRun").toInt() + 1;
    Dialog->setProperty("klModalRun", Run);
    // Dialog is the timer's context, so destroying it drops the timer. The run number covers a
    // dialog that is reused: shown at 0 s, closed, and shown again at 8 s, it has run 2 when the
    // first timer fires at 10 s, and that timer leaves it alone.
    QTimer::singleShot(KLDialogWatchdogSeconds * 1000, Dialog, [Dialog, Name, Run] {
        if (!Dialog || !Dialog->isVisible() || Dialog->property("klModalRun").toInt() != Run) return;
        KLTestFail("the dialog " + Name + " was still open after " + std::to_string(KLDialogWatchdogSeconds) +
                   " s; the watchdog closed it");
        CloseAllModals();
    });
    // The step is taken now, not when it is played, so steps are matched in the order the dialogs
    // are shown. Cancel comes back for an unexpected dialog and is played the same way, which ends
    // its loop.
    std::function<void(TForm&)> Play = NextStep(Form);
    // Play once the dialog is the modal window on the screen, inside its own loop.
    auto* Poll = new QTimer(Dialog);
    Poll->setInterval(1);
    QObject::connect(Poll, &QTimer::timeout, Poll, [Poll, Dialog, &Form, Play] {
        if (QApplication::activeModalWidget() != Dialog || !Dialog->isVisible()) return;
        // Stopped before Play, because an event loop run by the handler, such as that of a nested
        // dialog, could fire the timer again and play the step twice. Deletion is deferred, as the
        // timer's own callback is still running.
        Poll->stop();
        Poll->deleteLater();
        try {
            Play(Form);
        } catch (const std::exception& E) {
            // An exception must not travel through Qt's event loop, so it becomes a failure here,
            // and the dialog is cancelled to let the code that opened it go on.
            KLTestFail(std::string("a dialog script raised: ") + E.what());
            Form.SetModalResult(mrCancel);
        }
    });
    Poll->start();
}

int TKLDialogTestState::OnMessageBox(const UnicodeString& Text, const UnicodeString& Caption, int Flags) {
    if (TKLMessageBoxScript* Script = Get().Boxes) return Script->Ask(Text, Caption, Flags);
    KLTestFail("a message box that no script expects was shown: \"" + Utf8(Text) + "\"");
    return IDCANCEL;
}

void KLInstallDialogTestHooks(TKLTestFailure Failure) {
    auto& S = TKLDialogTestState::Get();
    S.Failure = std::move(Failure);
    S.Installed = true;
    KLSetModalShowHook(&TKLDialogTestState::OnModalShow);
    KLSetMessageBoxHook(&TKLDialogTestState::OnMessageBox);
}

// The hooks come out before the reporter, so no dialog can reach the scripts once failures are no
// longer recorded.
void KLRemoveDialogTestHooks() {
    auto& S = TKLDialogTestState::Get();
    KLSetModalShowHook(nullptr);
    KLSetMessageBoxHook(nullptr);
    S.Failure = nullptr;
    S.Installed = false;
}

// ---- scripts --------------------------------------------------------------------------------------

TKLModalScript::TKLModalScript() : FOuter(TKLDialogTestState::Get().Modal) {
    TKLDialogTestState::Get().Modal = this;
}

// Takes itself off the stack first, then reports. FSteps[FNext] exists whenever Pending is above
// zero, as FNext counts the steps already used.
TKLModalScript::~TKLModalScript() {
    TKLDialogTestState::Get().Modal = FOuter;
    if (Pending() > 0)
        KLTestFail(std::to_string(Pending()) + " scripted dialog(s) never opened, the first a " +
                   Utf8(FSteps[FNext].Class->Name));
}

TKLMessageBoxScript::TKLMessageBoxScript() : FOuter(TKLDialogTestState::Get().Boxes) {
    TKLDialogTestState::Get().Boxes = this;
}

TKLMessageBoxScript::~TKLMessageBoxScript() {
    TKLDialogTestState::Get().Boxes = FOuter;
    if (Pending() > 0) KLTestFail(std::to_string(Pending()) + " scripted message box(es) never shown");
}

TKLMessageBoxScript& TKLMessageBoxScript::Expect(int Flags, int Answer, const UnicodeString& TextPart) {
    FAnswers.push_back({Flags, Answer, TextPart});
    return *this;
}

// Every box is logged, expected or not, so Log can grow longer than the list of answers. Wrong
// flags and a missing text part are reported separately, and the scripted answer is still returned
// so that the caller carries on along the planned path; only a box beyond the last answer gets
// IDCANCEL.
int TKLMessageBoxScript::Ask(const UnicodeString& Text, const UnicodeString& Caption, int Flags) {
    FLog.push_back({Text, Caption, Flags});
    if (FNext >= static_cast<int>(FAnswers.size())) {
        KLTestFail("a message box that the script does not expect was shown: \"" + Utf8(Text) + "\"");
        return IDCANCEL;
    }
    const TAnswer& A = FAnswers[FNext++];
    if (A.Flags != Flags)
        KLTestFail("the message box \"" + Utf8(Text) + "\" has flags " + std::to_string(Flags) +
                   ", the script expects " + std::to_string(A.Flags));
    if (!A.TextPart.empty() && Text.find(A.TextPart) == UnicodeString::npos)
        KLTestFail("the message box \"" + Utf8(Text) + "\" does not hold \"" + Utf8(A.TextPart) + "\"");
    return A.Answer;
}

// The hook keeps a pointer to this object and gives the same reply to each request while it is
// installed, with Asked counting the cancelled ones too. The earlier hook is saved and put back by
// the destructor, so these scripts nest like the others.
TKLColorDialogScript::TKLColorDialogScript(TColor Color, TKLOpacity Opacity, bool Cancel) {
    FPrevious = KLSetColorDialogHook([this, Color, Opacity, Cancel](TColor& C, TKLOpacity& O) {
        ++FAsked;
        if (Cancel) return false;
        C = Color;
        O = Opacity;
        return true;
    });
}

TKLColorDialogScript::~TKLColorDialogScript() {
    KLSetColorDialogHook(std::move(FPrevious));
}

// ---- user actions ---------------------------------------------------------------------------------

bool KLUserCanReach(const TControl& Control, const char* Action) {
    QWidget* W = Control.Widget();
    std::string What =
        std::string(Action) + " on " + Utf8(Control.ClassName()) + " \"" + Utf8(Control.Name()) + "\"";
    if (!W) {
        KLTestFail(What + ": the control has no widget");
        return false;
    }
    // Qt's isVisible and isEnabled also take the parents into account, so a control on a hidden
    // page or in a disabled group is refused as well. The first reason found ends the check,
    // giving one failure per action.
    if (!W->isVisible()) {
        KLTestFail(What + ": the control is not visible");
        return false;
    }
    if (!W->isEnabled()) {
        KLTestFail(What + ": the control is disabled");
        return false;
    }
    return true;
}

namespace {
// Where a user clicks a control: on the indicator of check boxes and radio buttons, else the middle.
QPoint ClickPoint(QWidget& W) {
    // The middle of a wide check box can lie to the right of its label, where Qt ignores the
    // click. With an indicator 13 pixels wide the click lands at x = 7.
    if (qobject_cast<QCheckBox*>(&W) || qobject_cast<QRadioButton*>(&W))
        return QPoint(W.style()->pixelMetric(QStyle::PM_IndicatorWidth) / 2 + 1, W.height() / 2);
    return W.rect().center();
}

// With the mouse as the reason, a QLineEdit does not select its whole text as it does for Tab, so
// typing goes in at the caret.
void Focus(QWidget& W) {
    W.setFocus(Qt::MouseFocusReason);
}

// Opens the combo's list and clicks entry Index in it.
void ChooseFromList(QComboBox& Combo, int Index) {
    if (Index < 0 || Index >= Combo.count())
        return KLTestFail("no entry " + std::to_string(Index) + " to choose");
    Combo.showPopup();
    QAbstractItemView* View = Combo.view();
    QModelIndex Entry = View->model()->index(Index, Combo.modelColumn());
    // Scrolled into view before its rectangle is read, because visualRect is in viewport
    // coordinates and an entry outside the viewport could not be clicked.
    View->scrollTo(Entry);
    QTest::mouseClick(View->viewport(), Qt::LeftButton, Qt::NoModifier, View->visualRect(Entry).center());
    // If the click left the list open, it is closed here so that it does not catch the input of
    // the next action.
    if (View->isVisible()) Combo.hidePopup();
}

void ClickListEntry(QListWidget& List, int Index, bool Double) {
    if (Index < 0 || Index >= List.count())
        return KLTestFail("no entry " + std::to_string(Index) + " to click");
    QListWidgetItem* Item = List.item(Index);
    List.scrollToItem(Item);
    QPoint P = List.visualItemRect(Item).center();
    // A double click begins as a click: the view takes the second press as the double click.
    QTest::mouseClick(List.viewport(), Qt::LeftButton, Qt::NoModifier, P);
    if (Double) QTest::mouseDClick(List.viewport(), Qt::LeftButton, Qt::NoModifier, P);
}
}  // namespace

void UserClick(TControl& Control) {
    if (!KLUserCanReach(Control, "click")) return;
    QWidget& W = *Control.Widget();
    QTest::mouseClick(&W, Qt::LeftButton, Qt::NoModifier, ClickPoint(W));
}

void UserDoubleClick(TControl& Control) {
    if (!KLUserCanReach(Control, "double click")) return;
    QTest::mouseClick(Control.Widget(), Qt::LeftButton, Qt::NoModifier, ClickPoint(*Control.Widget()));
    QTest::mouseDClick(Control.Widget(), Qt::LeftButton, Qt::NoModifier, ClickPoint(*Control.Widget()));
}

void UserType(TCustomEdit& Edit, const UnicodeString& Text) {
    if (!KLUserCanReach(Edit, "type")) return;
    Focus(*Edit.Widget());
    QTest::keyClicks(Edit.Widget(), KLToQString(Text));
}

void UserSetText(TCustomEdit& Edit, const UnicodeString& Text) {
    if (!KLUserCanReach(Edit, "type")) return;
    Focus(*Edit.Widget());
    QTest::keyClick(Edit.Widget(), Qt::Key_A, Qt::ControlModifier);
    // Typing an empty string sends no keys and would leave the selected text in place, hence
    // Delete.
    if (Text.empty())
        QTest::keyClick(Edit.Widget(), Qt::Key_Delete);
    else
        QTest::keyClicks(Edit.Widget(), KLToQString(Text));
}

void UserKey(TControl& Control, int QtKey, Qt::KeyboardModifiers Modifiers) {
    if (!KLUserCanReach(Control, "press a key")) return;
    Focus(*Control.Widget());
    QTest::keyClick(Control.Widget(), static_cast<Qt::Key>(QtKey), Modifiers);
}

void UserSelectIndex(TComboBox& Combo, int Index) {
    if (KLUserCanReach(Combo, "choose an entry")) ChooseFromList(*Combo.Combo(), Index);
}

void UserSelectIndex(TListBox& List, int Index) {
    if (KLUserCanReach(List, "click an entry")) ClickListEntry(*List.List(), Index, false);
}

void UserDoubleClickIndex(TListBox& List, int Index) {
    if (KLUserCanReach(List, "double click an entry")) ClickListEntry(*List.List(), Index, true);
}

void UserCheck(TCheckListBox& List, int Index, bool Checked) {
    if (!KLUserCanReach(List, "tick an entry")) return;
    if (Index < 0 || Index >= List.Items().Count())
        return KLTestFail("no entry " + std::to_string(Index) + " to tick");
    // Space toggles the entry, so an entry already in the wanted state must be left alone.
    if (List.Checked(Index) == Checked) return;
    QListWidget* L = List.List();
    Focus(*L);
    L->setCurrentRow(Index);
    QTest::keyClick(L, Qt::Key_Space);
}

// Whether the box can be reached is checked only when a click is needed: a disabled box already in
// the wanted state passes without a failure.
void UserCheck(TCheckBox& Box, bool Checked) {
    if (Box.Checked() != Checked) UserClick(Box);
}

void UserSelectNode(TTreeView& Tree, TTreeNode& Node) {
    if (!KLUserCanReach(Tree, "select a node")) return;
    QTreeWidget* T = Tree.Tree();
    // Opens the ancestors from the parent up to the root, since an item under a collapsed one has
    // no rectangle to click. The node's own children stay as they are.
    for (QTreeWidgetItem* P = Node.Item()->parent(); P; P = P->parent()) P->setExpanded(true);
    T->scrollToItem(Node.Item());
    QTest::mouseClick(T->viewport(), Qt::LeftButton, Qt::NoModifier, T->visualItemRect(Node.Item()).center());
}

void UserSelectTab(TPageControl& Pages, int Index) {
    if (!KLUserCanReach(Pages, "choose a tab")) return;
    QTabBar* Bar = Pages.Tabs()->tabBar();
    if (Index < 0 || Index >= Bar->count() || !Bar->isTabVisible(Index))
        return KLTestFail("the tab " + std::to_string(Index) + " is not there to choose");
    QTest::mouseClick(Bar, Qt::LeftButton, Qt::NoModifier, Bar->tabRect(Index).center());
}

void UserSelectIndex(TKLOfficeRadioGroup& Group, int Index) {
    if (!KLUserCanReach(Group, "choose a button")) return;
    QWidget* B = Group.Button(Index);
    if (!B || !B->isVisible()) return KLTestFail("no button " + std::to_string(Index) + " to choose");
    QTest::mouseClick(B, Qt::LeftButton, Qt::NoModifier, B->rect().center());
}

void UserSelectCell(TKLGrid& Grid, int Col, int Row) {
    if (!KLUserCanReach(Grid, "click a cell")) return;
    TRect R = Grid.CellRect(Col, Row);
    // The middle of the cell in the grid widget's coordinates: a cell with Left 40 and Width 65 is
    // clicked at x = 72.
    QTest::mouseClick(
        Grid.Widget(), Qt::LeftButton, Qt::NoModifier,
        QPoint(R.Left + static_cast<int>(R.Width() / 2), R.Top + static_cast<int>(R.Height() / 2)));
}

void UserDrag(TControl& Control, int DX, int DY) {
    if (!KLUserCanReach(Control, "drag")) return;
    QWidget* W = Control.Widget();
    // The mouse moves on the screen: the points stay where they are while the control moves.
    QPoint Start = W->mapToGlobal(W->rect().center());
    // Converts at the time of each call, so it follows a control that moves under the mouse. For
    // DX = 10, if the first step (5) has already shifted the control by 5, the second point is
    // centre + 5 in the control, yet still Start + 10 on the screen.
    auto At = [W, Start](int X, int Y) { return W->mapFromGlobal(Start + QPoint(X, Y)); };
    QTest::mousePress(W, Qt::LeftButton, Qt::NoModifier, At(0, 0));
    QTest::mouseMove(W, At(DX / 2, DY / 2));
    QTest::mouseMove(W, At(DX, DY));
    QTest::mouseRelease(W, Qt::LeftButton, Qt::NoModifier, At(DX, DY));
}

void UserSetSpin(TKLSpinEdit& Spin, long double Value) {
    if (!KLUserCanReach(Spin, "type a number")) return;
    QWidget* W = Spin.Widget();
    Focus(*W);
    QTest::keyClick(W, Qt::Key_A, Qt::ControlModifier);
    // Fifteen significant digits are what a double holds reliably, so 0.1 is typed as 0.1 without
    // binary noise. From 1e15 upwards this format switches to an exponent.
    QTest::keyClicks(W, QString::number(static_cast<double>(Value), 'g', 15));
    QTest::keyClick(W, Qt::Key_Return);
}

void UserTypeSpin(TKLSpinEdit& Spin, long double Value) {
    if (!KLUserCanReach(Spin, "type a number")) return;
    QWidget* W = Spin.Widget();
    Focus(*W);
    QTest::keyClick(W, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(W, QString::number(static_cast<double>(Value), 'g', 15));
    // Only the event is delivered; Qt's focus widget stays the same. sendEvent handles it before
    // returning, so the event can live on the stack.
    QFocusEvent Leave(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(W, &Leave);
}

void UserPickColor(TKLColorCombo& Combo, TColor Color, TKLOpacity Opacity) {
    if (!KLUserCanReach(Combo, "choose a colour")) return;
    int Entry = Combo.EntryOf(Color);
    // A swatch sets only the colour, so it serves just when the wanted opacity is the one already
    // chosen. Any other opacity goes through the dialog entry, even for a listed colour.
    if (Entry >= 0 && Opacity == Combo.ChosenOpacity()) return ChooseFromList(*Combo.Combo(), Entry);
    // Must be in place before the entry is chosen and stay until the choice is done, as it is what
    // answers the dialog.
    TKLColorDialogScript Answer(Color, Opacity);
    ChooseFromList(*Combo.Combo(), Combo.MoreColorsEntry());
}

void ClickOk(TForm& Form) {
    if (TButton* B = Form.DefaultButton()) return UserClick(*B);
    KLTestFail("the form " + Utf8(Form.ClassName()) + " has no default button");
}

void ClickCancel(TForm& Form) {
    if (TButton* B = Form.CancelButton()) return UserClick(*B);
    KLTestFail("the form " + Utf8(Form.ClassName()) + " has no cancel button");
}

// Does not check whether a user could reach the control, so hidden and disabled ones can be
// grabbed too; without a widget the result is a null image.
QImage KLGrab(TControl& Control) {
    return Control.Widget() ? Control.Widget()->grab().toImage() : QImage();
}
