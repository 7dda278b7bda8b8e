// KLForms.h — forms (windows and dialogs), the application object, and the message box.
//
// A form is built in two steps, because the controls of a derived form do not exist while the base
// constructor runs: the constructor makes the window, CreateForm<T> then calls the virtual
// CreateControls (where a form makes its controls, as a form resource would) and FormCreate (the
// OnCreate handler), so a derived form's overrides run for both.
//
// ShowModal runs a real modal loop. A button with a ModalResult sets the form's ModalResult before its
// OnClick runs; once the click is over the form closes with that result unless OnClick set it back to
// mrNone or OnCloseQuery refused. Escape presses the Cancel button (nothing without one); Enter presses
// the Default button unless the focus is on another button. Closing the window answers mrCancel.
//
// Tests replace two hooks: KLModalShowHook runs before each modal loop starts (the dialog test driver
// arms its player there), and KLMessageBoxHook answers message boxes without showing them.
#pragma once
#include <functional>

#include "vcl/KLStdCtrls.h"

class QDialog;

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TPosition { poDesigned, poDefault, poScreenCenter, poMainFormCenter, poOwnerFormCenter };
enum TCloseAction { caNone, caHide, caFree, caMinimize };

class TForm : public TWinControl {
    KL_DECLARE_CLASS(TForm, TWinControl)
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;  // runs OnDestroy first

    // The window's client area is the form's client area: Width and Height equal ClientWidth and
    // ClientHeight (the window frame is the window system's).
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void SetClientWidth(int Value) override { SetBounds(Left(), Top(), Value, Height()); }
    void SetClientHeight(int Value) override { SetBounds(Left(), Top(), Width(), Value); }
    // Scales the client size, the controls and the font; the window stays where it is.
    void ScaleBy(int M, int D) override;
    void SetConstraints(const TSizeConstraints& Value) override;

    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    // bsDialog and bsSingle fix the size; bsNone makes a frameless pop-up.
    void SetBorderStyle(TFormBorderStyle Value);
    TPosition Position = poOwnerFormCenter;
    bool StayOnTop = false;
    // The control that gets the focus when the form is shown.
    TWinControl* ActiveControl() const { return FActiveControl; }
    void SetActiveControl(TWinControl* Value);

    // Runs the modal loop; answers the ModalResult the form closed with.
    virtual TModalResult ShowModal();
    // Shows the form without a modal loop (at its position).
    void Show();
    void Hide();
    // Shows or hides the window (Visible is whether it is shown).
    void SetVisible(bool Value) override;
    // Asks OnCloseQuery, then OnClose decides what happens (caHide by default; caFree frees the form
    // once the event loop is back).
    void Close();
    bool Modal() const { return FInModal; }
    TModalResult ModalResult() const { return FModalResult; }
    // A non-zero result closes a modal form once the current event (a click) is over.
    void SetModalResult(TModalResult Value);
    // The buttons Enter and Escape press, found among the form's controls; nullptr when none.
    TButton* DefaultButton() const;
    TButton* CancelButton() const;

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    std::function<void(TObject& Sender, TCloseAction& Action)> OnClose;
    std::function<void(TObject& Sender, bool& CanClose)> OnCloseQuery;

    // The two steps after construction (CreateForm<T> calls them).
    virtual void CreateControls() {}
    virtual void FormCreate();

    QDialog* Dialog() const;

protected:
    void ApplyCaption(const UnicodeString& Value) override;
    bool WidgetEvent(QEvent& Event) override;

private:
    friend class TKLFormWidget;
    friend class TButton;
    void CloseRequested();  // the window's close button, or Escape without a Cancel button
    void TryCloseModal();
    void EscapePressed();
    void Place();

    TFormBorderStyle FBorderStyle = bsSizeable;
    TWinControl* FActiveControl = nullptr;
    TModalResult FModalResult = mrNone;
    bool FInModal = false;
    bool FCloseScheduled = false;
};

// Makes a form of class T (with Args after the owner), then runs its CreateControls and FormCreate.
template <class T, class... A>
T* CreateForm(TComponent* Owner, A&&... Args) {
    auto* Form = new T(Owner, std::forward<A>(Args)...);
    Form->CreateControls();
    Form->FormCreate();
    return Form;
}

// ---- application and screen -----------------------------------------------------------------------

// The owner of a program's long-lived forms and modules, and the place of process-wide hooks.
class TApplication : public TComponent {
    KL_DECLARE_CLASS(TApplication, TComponent)
public:
    TApplication() : TComponent(nullptr) {}
    UnicodeString Title;
    // Runs posted work and paint requests (as the platform's ProcessMessages).
    void ProcessMessages();
    // The form that is active now (nullptr when none of ours is).
    TForm* ActiveForm() const;
};
TApplication* Application();

// The work area of the screen a rectangle is on (the primary screen when none), and the mouse.
TRect KLScreenWorkArea(const TRect& Near = TRect());
TPoint KLMouseCursorPos();
// Tests may pin the work area (an empty rectangle restores the screen's).
void KLSetScreenWorkAreaOverride(const TRect& Area);

// ---- message boxes --------------------------------------------------------------------------------

// Flags: the buttons in the low nibble (MB_OK 0, MB_OKCANCEL 1, MB_YESNOCANCEL 3, MB_YESNO 4), the
// icon in the next (MB_ICONERROR 0x10, MB_ICONQUESTION 0x20, MB_ICONWARNING 0x30, MB_ICONINFORMATION 0x40).
// Answers: IDOK 1, IDCANCEL 2, IDYES 6, IDNO 7.
constexpr int MB_OK = 0, MB_OKCANCEL = 1, MB_YESNOCANCEL = 3, MB_YESNO = 4, MB_ICONERROR = 0x10,
              MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7;

using TKLMessageBoxHook =
    std::function<int(const UnicodeString& Text, const UnicodeString& Caption, int Flags)>;
// Shows a message box (through the hook when one is installed) and answers the button pressed.
int KLMessageBox(const UnicodeString& Text, const UnicodeString& Caption, int Flags);
// The system's alert sound (Type is the kind of alert; every kind sounds the same here).
void MessageBeep(unsigned Type);
// Shows a real message box, whatever hook is installed.
int KLShowQtMessageBox(const UnicodeString& Text, const UnicodeString& Caption, int Flags);
// Installs Hook (empty: real boxes) and answers the previous one.
TKLMessageBoxHook KLSetMessageBoxHook(TKLMessageBoxHook Hook);

// Runs before every modal loop, with the form about to run it (the dialog test driver's entry).
using TKLModalShowHook = std::function<void(TForm& Form)>;
TKLModalShowHook KLSetModalShowHook(TKLModalShowHook Hook);
