/*
 * Runs forms as QDialog windows, and adds the application object, screen queries and message
 * boxes. Window events enter through TKLFormWidget, which hands close requests and Escape to the
 * form instead of letting QDialog act on them. A modal form closes through TryCloseModal, which
 * asks the handlers and then ends the loop that ShowModal waits in; any other form closes through
 * Close, which hides it and may free it later. FInModal picks between the two paths, and
 * FModalResult carries the answer back to the caller. Hooks can step in before a modal loop starts
 * or answer a message box in place of Qt.
 */
#include "vcl/KLForms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFontInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include "vcl/KLQtText.h"

// The window of a form: routes the window system's close, Escape and activation to the form.
class TKLFormWidget : public QDialog {
public:
    explicit TKLFormWidget(TForm& Form) : FForm(Form) {}
    // Calls QDialog's own done, which ends exec(); reject would only lead back to the form's close
    // request.
    void Finish(int Result) { QDialog::done(Result); }
    // Cleared by the form's destructor. The widget outlives that part of the form, and events sent
    // while it is torn down must not use FForm.
    bool Alive = true;

    void reject() override {
        if (Alive) FForm.CloseRequested();
    }

protected:
    // QDialog would reject on a plain Escape. Here it clicks the form's cancel button, and a form
    // without one stays open.
    void keyPressEvent(QKeyEvent* Event) override {
        if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier) {
            if (Alive) FForm.EscapePressed();
            return;
        }
        QDialog::keyPressEvent(Event);
    }
    void closeEvent(QCloseEvent* Event) override {
        if (!Alive) return QDialog::closeEvent(Event);
        // The form decides; it hides the window itself when it closes.
        Event->ignore();
        FForm.CloseRequested();
    }
    void showEvent(QShowEvent* Event) override {
        QDialog::showEvent(Event);
        if (!Alive) return;
        // Focus is set before OnShow, so a handler can still move it elsewhere.
        if (FForm.ActiveControl() && FForm.ActiveControl()->Widget())
            FForm.ActiveControl()->Widget()->setFocus(Qt::ActiveWindowFocusReason);
        if (FForm.OnShow) FForm.OnShow(FForm);
    }
    void hideEvent(QHideEvent* Event) override {
        QDialog::hideEvent(Event);
        if (Alive && FForm.OnHide) FForm.OnHide(FForm);
    }
    void changeEvent(QEvent* Event) override {
        QDialog::changeEvent(Event);
        if (!Alive || Event->type() != QEvent::ActivationChange) return;
        // Qt sends the same event for gaining and losing activation; the window's present state
        // tells which it was.
        auto& Handler = isActiveWindow() ? FForm.OnActivate : FForm.OnDeactivate;
        if (Handler) Handler(FForm);
    }

private:
    TForm& FForm;
};

namespace {
// The hook is created on first use, so it can be set during static initialisation of another file.
TKLModalShowHook& ModalShowHook() {
    static TKLModalShowHook Hook;
    return Hook;
}
TKLMessageBoxHook& MessageBoxHook() {
    static TKLMessageBoxHook Hook;
    return Hook;
}
TRect& WorkAreaOverride() {
    static TRect Area;
    return Area;
}
}  // namespace

KL_IMPLEMENT_CLASS(TForm, TWinControl) {}

// The base starts with no widget because the dialog needs a reference to this form; SetWidget must
// come before the first SetBounds, which does nothing without a dialog.
TForm::TForm(TComponent* AOwner) : TWinControl(AOwner, nullptr) {
    auto* W = new TKLFormWidget(*this);
    SetWidget(W);
    W->setModal(false);
    W->setSizeGripEnabled(false);
    TForm::SetBounds(0, 0, 400, 300);
}

TForm::~TForm() {
    // The handler runs first, while the form's members and window still exist.
    if (OnDestroy) OnDestroy(*this);
    if (auto* W = static_cast<TKLFormWidget*>(Dialog())) W->Alive = false;
}

QDialog* TForm::Dialog() const {
    return static_cast<QDialog*>(Widget());
}

void TForm::FormCreate() {
    if (OnCreate) OnCreate(*this);
}

void TForm::ApplyCaption(const UnicodeString& Value) {
    if (Dialog()) Dialog()->setWindowTitle(KLToQString(KLStripAccelerator(Value)));
}

// A fixed-size border is kept by equal minimum and maximum sizes. These are lifted first, or Qt
// would hold the window at its old size, and set again from the size that results after the
// constraints.
void TForm::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    if (!Dialog()) return;
    bool Fixed = FBorderStyle == bsDialog || FBorderStyle == bsSingle || FBorderStyle == bsToolWindow;
    if (Fixed) {
        Dialog()->setMinimumSize(0, 0);
        Dialog()->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (Fixed) Dialog()->setFixedSize(Width(), Height());
}

void TForm::ScaleBy(int M, int D) {
    if (M == D || D == 0 || !Dialog()) return;
    // Keeps children from being re-placed for the new form size before they are scaled themselves,
    // which would stretch anchored ones twice.
    DisableAlign();
    // The size is read before the scaled limits apply, so that a form at its minimum is scaled once.
    const int W = MulDiv(Width(), M, D), H = MulDiv(Height(), M, D);
    TSizeConstraints C = Constraints();
    for (int* V : {&C.MinWidth, &C.MinHeight, &C.MaxWidth, &C.MaxHeight}) *V = MulDiv(*V, M, D);
    SetConstraints(C);
    SetBounds(Left(), Top(), W, H);
    TControlFont F = Font();
    // A height of 0 means the default font and would stay 0 when multiplied, so the real pixel
    // size is taken, negative as a character height: -12 scaled by 5 / 4 is -15.
    if (F.Height == 0) F.Height = -QFontInfo(Dialog()->font()).pixelSize();
    F.Height = MulDiv(F.Height, M, D);
    SetFont(F);
    for (int I = 0; I < ControlCount(); ++I) Controls(I)->ScaleBy(M, D);
    EnableAlign();
}

void TForm::SetConstraints(const TSizeConstraints& Value) {
    TWinControl::SetConstraints(Value);
}

void TForm::SetBorderStyle(TFormBorderStyle Value) {
    FBorderStyle = Value;
    if (!Dialog()) return;
    Qt::WindowFlags Flags = Qt::Dialog;
    if (Value == bsNone) Flags = Qt::Tool | Qt::FramelessWindowHint;
    if (StayOnTop) Flags |= Qt::WindowStaysOnTopHint;
    // Qt hides a window whose flags change, so a form that was on the screen has to be shown
    // again.
    Dialog()->setWindowFlags(Flags);
    SetBounds(Left(), Top(), Width(), Height());
}

void TForm::SetActiveControl(TWinControl* Value) {
    FActiveControl = Value;
    // A hidden form only remembers the control; the window's show event gives it the focus.
    if (Value && Dialog() && Dialog()->isVisible()) Value->SetFocus();
}

// Centres on the owner form only while that is showing, otherwise on the work area. A form of 400
// x 300 in an area of 1024 x 768 at the origin goes to (312, 234).
void TForm::Place() {
    if (Position == poDesigned || Position == poDefault) return;
    TRect Area;
    auto* OwnerForm = dynamic_cast<TForm*>(Owner());
    if ((Position == poOwnerFormCenter || Position == poMainFormCenter) && OwnerForm && OwnerForm->Showing())
        Area = Bounds(OwnerForm->Left(), OwnerForm->Top(), OwnerForm->Width(), OwnerForm->Height());
    else
        Area = KLScreenWorkArea();
    int L = Area.Left + static_cast<int>(Area.Width() - Width()) / 2;
    int T = Area.Top + static_cast<int>(Area.Height() - Height()) / 2;
    Dialog()->move(L, T);
}

TModalResult TForm::ShowModal() {
    // A second call while the form is already modal returns mrCancel at once and starts no inner
    // loop.
    if (!Dialog() || FInModal) return mrCancel;
    FModalResult = mrNone;
    // Set before the hook and exec(), so that a modal result set by the hook or by OnShow already
    // schedules the close.
    FInModal = true;
    Place();
    Dialog()->setModal(true);
    if (ModalShowHook()) ModalShowHook()(*this);
    // A handler may free the form during the loop. The pointer then turns null, and no member may
    // be touched after that.
    QPointer<QDialog> Window = Dialog();
    Window->exec();
    if (!Window) return mrCancel;  // the form was freed inside its own loop
    FInModal = false;
    Window->setModal(false);
    return FModalResult;
}

void TForm::Show() {
    if (!Dialog()) return;
    // Only a hidden form is placed, so showing a visible one again leaves it where the user put
    // it.
    if (!Dialog()->isVisible()) Place();
    Dialog()->show();
    // The offscreen platform has no window stacking (and says so for every raise).
    if (QGuiApplication::platformName() != QStringLiteral("offscreen")) Dialog()->raise();
    Dialog()->activateWindow();
}

void TForm::SetVisible(bool Value) {
    Value ? Show() : Hide();
}

void TForm::Hide() {
    if (Dialog()) Dialog()->hide();
}

// The close waits for the event loop, so the handler that set the result finishes first. Further
// values set before then replace the result without a second timer, and mrNone calls the close
// off. The dialog is the timer's context, so nothing runs once it is gone.
void TForm::SetModalResult(TModalResult Value) {
    FModalResult = Value;
    if (!FInModal || Value == mrNone || FCloseScheduled) return;
    FCloseScheduled = true;
    QTimer::singleShot(0, Dialog(), [this] {
        FCloseScheduled = false;
        TryCloseModal();
    });
}

void TForm::TryCloseModal() {
    if (!FInModal || FModalResult == mrNone) return;
    bool CanClose = true;
    if (OnCloseQuery) OnCloseQuery(*this, CanClose);
    TCloseAction Action = caHide;
    if (CanClose && OnClose) OnClose(*this, Action);
    if (!CanClose || Action == caNone) {
        // Back to mrNone, so that the form stays open and a later result starts a fresh attempt.
        FModalResult = mrNone;
        return;
    }
    // Reached for each action but caNone; caFree does not free a modal form, which stays with the
    // caller of ShowModal.
    static_cast<TKLFormWidget*>(Dialog())->Finish(FModalResult);
}

void TForm::CloseRequested() {
    if (FInModal) {
        // Closing the window gives the modal caller mrCancel, unless a close handler sets another
        // result.
        FModalResult = mrCancel;
        TryCloseModal();
    } else {
        Close();
    }
}

void TForm::EscapePressed() {
    TButton* B = CancelButton();
    if (B && B->Showing() && B->Enabled()) B->Click();
}

void TForm::Close() {
    // Cannot loop: CloseRequested comes back to Close only when the form is not modal.
    if (FInModal) return CloseRequested();
    bool CanClose = true;
    if (OnCloseQuery) OnCloseQuery(*this, CanClose);
    if (!CanClose) return;
    TCloseAction Action = caHide;
    if (OnClose) OnClose(*this, Action);
    if (Action == caNone) return;
    Hide();
    // Freed once the event loop is back; a form freed before then is not freed again.
    if (Action == caFree)
        QTimer::singleShot(0, qApp, [this, Window = QPointer<QDialog>(Dialog())] {
            if (Window) delete this;
        });
}

namespace {
// Searches depth first in child order: a match inside a panel wins over one that comes after the
// panel.
TButton* FindButton(const TWinControl& Parent, bool WantDefault) {
    for (int I = 0; I < Parent.ControlCount(); ++I) {
        TControl* C = Parent.Controls(I);
        if (auto* B = dynamic_cast<TButton*>(C); B && (WantDefault ? B->Default() : B->Cancel)) return B;
        if (auto* W = dynamic_cast<TWinControl*>(C))
            if (TButton* Inner = FindButton(*W, WantDefault)) return Inner;
    }
    return nullptr;
}
}  // namespace

TButton* TForm::DefaultButton() const {
    return FindButton(*this, true);
}

TButton* TForm::CancelButton() const {
    return FindButton(*this, false);
}

bool TForm::WidgetEvent(QEvent& Event) {
    return TWinControl::WidgetEvent(Event);
}

// ---- application and screen -----------------------------------------------------------------------

KL_IMPLEMENT_CLASS(TApplication, TComponent) {}

TApplication* Application() {
    // Lives as long as the process: forms it owns outlive every caller.
    static TApplication* Instance = new TApplication;
    return Instance;
}

// Handlers of pending events run inside this call, so a caller must expect its forms to have
// changed or closed on return.
void TApplication::ProcessMessages() {
    QApplication::processEvents();
}

// Finds only forms owned directly by the application object; for another active window the result
// is nullptr.
TForm* TApplication::ActiveForm() const {
    QWidget* W = QApplication::activeWindow();
    for (int I = 0; W && I < ComponentCount(); ++I)
        if (auto* F = dynamic_cast<TForm*>(Components(I)); F && F->Widget() == W) return F;
    return nullptr;
}

// An empty Area removes the override.
void KLSetScreenWorkAreaOverride(const TRect& Area) {
    WorkAreaOverride() = Area;
}

// The override wins over real screens. Otherwise the centre of Near picks the screen: (100, 100,
// 500, 300) asks for the one at (300, 200). An empty Near, or a centre on no screen, falls back to
// the primary screen, and without one to a fixed area.
TRect KLScreenWorkArea(const TRect& Near) {
    if (!WorkAreaOverride().IsEmpty()) return WorkAreaOverride();
    QScreen* S = nullptr;
    if (!Near.IsEmpty())
        S = QGuiApplication::screenAt(QPoint(Near.Left + static_cast<int>(Near.Width() / 2),
                                             Near.Top + static_cast<int>(Near.Height() / 2)));
    if (!S) S = QGuiApplication::primaryScreen();
    return S ? KLFromQRect(S->availableGeometry()) : TRect(0, 0, 1024, 768);
}

TPoint KLMouseCursorPos() {
    QPoint P = QCursor::pos();
    return TPoint(P.x(), P.y());
}

// ---- message boxes --------------------------------------------------------------------------------

int KLShowQtMessageBox(const UnicodeString& Text, const UnicodeString& Caption, int Flags) {
    QMessageBox Box;
    Box.setWindowTitle(KLToQString(Caption));
    Box.setText(KLToQString(Text));
    // The second hex digit of Flags selects the icon and the lowest one the buttons, so each is
    // masked out on its own.
    switch (Flags & 0xF0) {
        case MB_ICONERROR:
            Box.setIcon(QMessageBox::Critical);
            break;
        case MB_ICONQUESTION:
            Box.setIcon(QMessageBox::Question);
            break;
        case MB_ICONWARNING:
            Box.setIcon(QMessageBox::Warning);
            break;
        case MB_ICONINFORMATION:
            Box.setIcon(QMessageBox::Information);
            break;
        default:
            break;
    }
    switch (Flags & 0x0F) {
        case MB_OKCANCEL:
            Box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case MB_YESNOCANCEL:
            Box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        case MB_YESNO:
            Box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        default:
            Box.setStandardButtons(QMessageBox::Ok);
            break;
    }
    switch (Box.exec()) {
        case QMessageBox::Ok:
            return IDOK;
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::No:
            return IDNO;
        default:
            return IDCANCEL;
    }
}

int KLMessageBox(const UnicodeString& Text, const UnicodeString& Caption, int Flags) {
    // KLShowQtMessageBox does not look at the hook, so a hook can call it to show the real box
    // without recursion.
    if (MessageBoxHook()) return MessageBoxHook()(Text, Caption, Flags);
    return KLShowQtMessageBox(Text, Caption, Flags);
}

void MessageBeep(unsigned) {
    QApplication::beep();
}

TKLMessageBoxHook KLSetMessageBoxHook(TKLMessageBoxHook Hook) {
    // Returns the previous hook so the caller can put it back; an empty hook brings back the Qt
    // box.
    return std::exchange(MessageBoxHook(), std::move(Hook));
}

TKLModalShowHook KLSetModalShowHook(TKLModalShowHook Hook) {
    return std::exchange(ModalShowHook(), std::move(Hook));
}
