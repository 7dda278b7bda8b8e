// KLDialogTesting.h — playing dialogs in tests, without a display: scripts for the modal dialogs and
// message boxes a test expects, a watchdog, and user actions that go through the real widgets.
//
// A test scripts the dialogs it expects, in the order they open, and then starts the action:
//
//   TKLModalScript Dialogs;
//   Dialogs.Expect<TfrmRules>([](TfrmRules& F) {
//       UserType(*F.edtName, u"Orders");
//       ClickOk(F);
//   });
//   TKLMessageBoxScript Boxes;
//   Boxes.Expect(MB_YESNO | MB_ICONQUESTION, IDYES, u"Delete");
//   Form->ShowModal();
//
// Each handler runs inside the dialog's own modal loop, once the dialog is on the screen. A dialog or a
// box that the scripts do not expect fails the test and is cancelled; a script left with unused entries
// fails it when it goes out of scope. The watchdog fails the test and closes every modal dialog that is
// still open after WatchdogSeconds, so that no test can hang.
//
// The user actions fail the test (and do nothing) when their control is hidden or disabled, as a user
// could not reach it; otherwise they send the mouse clicks and key presses a user would.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vcl/KLColorCombo.h"
#include "vcl/KLComCtrls.h"
#include "vcl/KLExtCtrls.h"
#include "vcl/KLForms.h"
#include "vcl/KLSpinEdit.h"
#include "vcl/KLStdCtrls.h"

class QImage;

using TKLTestFailure = std::function<void(const std::string& Message)>;
// Installs the scripts' hooks into the forms layer; Failure records a failed test. Every message box
// and modal dialog then goes through the scripts.
void KLInstallDialogTestHooks(TKLTestFailure Failure);
void KLRemoveDialogTestHooks();
// Records a failure through the installed reporter.
void KLTestFail(const std::string& Message);
// Seconds a modal dialog may stay open in a test.
extern int KLDialogWatchdogSeconds;

class TKLModalScript {
public:
    TKLModalScript();
    ~TKLModalScript();  // fails the test when handlers are left
    TKLModalScript(const TKLModalScript&) = delete;
    TKLModalScript& operator=(const TKLModalScript&) = delete;

    // The next modal dialog must be a T (or a descendant); Handler plays it.
    template <class T>
    TKLModalScript& Expect(std::function<void(T&)> Handler) {
        FSteps.push_back({T::StaticClass(), [Handler](TForm& F) { Handler(static_cast<T&>(F)); }});
        return *this;
    }
    int Pending() const { return static_cast<int>(FSteps.size()) - FNext; }

private:
    friend struct TKLDialogTestState;
    struct TStep {
        TClass Class;
        std::function<void(TForm&)> Play;
    };
    std::vector<TStep> FSteps;
    int FNext = 0;
    TKLModalScript* FOuter;
};

class TKLMessageBoxScript {
public:
    struct TEntry {
        UnicodeString Text;
        UnicodeString Caption;
        int Flags;
    };
    TKLMessageBoxScript();
    ~TKLMessageBoxScript();  // fails the test when answers are left
    TKLMessageBoxScript(const TKLMessageBoxScript&) = delete;
    TKLMessageBoxScript& operator=(const TKLMessageBoxScript&) = delete;

    // The next box must have these flags (and hold TextPart, when given); it is answered Answer.
    TKLMessageBoxScript& Expect(int Flags, int Answer, const UnicodeString& TextPart = UnicodeString());
    // The boxes asked so far.
    const std::vector<TEntry>& Log() const { return FLog; }
    int Pending() const { return static_cast<int>(FAnswers.size()) - FNext; }

private:
    friend struct TKLDialogTestState;
    struct TAnswer {
        int Flags;
        int Answer;
        UnicodeString TextPart;
    };
    int Ask(const UnicodeString& Text, const UnicodeString& Caption, int Flags);
    std::vector<TAnswer> FAnswers;
    std::vector<TEntry> FLog;
    int FNext = 0;
    TKLMessageBoxScript* FOuter;
};

// Answers the colour dialog of colour combos with Color and Opacity (once), or cancels it.
class TKLColorDialogScript {
public:
    TKLColorDialogScript(TColor Color, TKLOpacity Opacity = 100000, bool Cancel = false);
    ~TKLColorDialogScript();
    int Asked() const { return FAsked; }

private:
    TKLColorDialogHook FPrevious;
    int FAsked = 0;
};

// ---- user actions ---------------------------------------------------------------------------------

// True when a user could use Control (shown, enabled); otherwise the test fails, naming Action.
bool KLUserCanReach(const TControl& Control, const char* Action);
void UserClick(TControl& Control);
void UserDoubleClick(TControl& Control);
// Types Text at the caret (replacing the selection).
void UserType(TCustomEdit& Edit, const UnicodeString& Text);
// Selects the whole text and types Text over it.
void UserSetText(TCustomEdit& Edit, const UnicodeString& Text);
void UserKey(TControl& Control, int QtKey, Qt::KeyboardModifiers Modifiers = Qt::NoModifier);
// Chooses entry Index from the open list.
void UserSelectIndex(TComboBox& Combo, int Index);
// Clicks entry Index.
void UserSelectIndex(TListBox& List, int Index);
void UserDoubleClickIndex(TListBox& List, int Index);
// Ticks or clears the box of entry Index (with the space key on the entry).
void UserCheck(TCheckListBox& List, int Index, bool Checked);
void UserCheck(TCheckBox& Box, bool Checked);
void UserSelectNode(TTreeView& Tree, TTreeNode& Node);
void UserSelectTab(TPageControl& Pages, int Index);
void UserSelectIndex(TKLOfficeRadioGroup& Group, int Index);
void UserSelectCell(TKLGrid& Grid, int Col, int Row);
// Presses the mouse on Control, moves it by (DX, DY) in two steps and lets go.
void UserDrag(TControl& Control, int DX, int DY);
// Types the number into the field and presses Enter.
void UserSetSpin(TKLSpinEdit& Spin, long double Value);
// Types the number into the field and leaves it, as a user who moves on to the next control does
// (Enter would also press the dialog's default button).
void UserTypeSpin(TKLSpinEdit& Spin, long double Value);
// Chooses Color: its swatch, or the dialog entry answered with Color and Opacity.
void UserPickColor(TKLColorCombo& Combo, TColor Color, TKLOpacity Opacity = 100000);
// Presses the form's Default button, or its Cancel button.
void ClickOk(TForm& Form);
void ClickCancel(TForm& Form);

// What the control shows now (a window's content included).
QImage KLGrab(TControl& Control);
