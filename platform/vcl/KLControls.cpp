/*
 * Wraps Qt widgets in a parent-and-child tree of controls with stored anchors, alignment and event
 * handlers. Qt events reach a control through an event filter, which passes them to WidgetEvent
 * and from there to the handlers the program has set. Geometry lives in the widget: SetBounds
 * places it and records the distances to the parent's edges, and AlignControls later uses those
 * distances when the parent changes size. Any size change ends in SizeMaybeChanged, which lays out
 * the children before OnResize runs. Painted controls draw into a bitmap that their widget then
 * copies to the screen.
 */
#include "vcl/KLControls.h"

#include <QApplication>
#include <QEvent>
#include <QFontInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include <cairo.h>

#include "graphics/KLBitmap.h"
#include "vcl/KLForms.h"
#include "vcl/KLQtText.h"

// A negative Height is a character height in pixels at 96 per inch, so -12 gives 9 points. Zero
// means no height has been set and is returned as 0.
int TControlFont::Size() const {
    return Height == 0 ? 0 : MulDiv(-Height, 72, 96);
}

void TControlFont::SetSize(int Points) {
    // The sign is the inverse of the one in Size: 9 points are stored as -12, and Size turns that
    // back into 9.
    Height = -MulDiv(Points, 96, 72);
}

// ---- the widget's events, forwarded to its control -------------------------------------------------

class TKLControlEvents : public QObject {
public:
    explicit TKLControlEvents(TControl& Control) : FControl(Control) {}
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        // Returning false hands the event on to the widget. Once destruction has begun the derived
        // parts of the control may be gone, so WidgetEvent must not be called.
        if (Watched != FControl.Widget() || FControl.Destroying()) return false;
        return FControl.WidgetEvent(*Event);
    }

private:
    TControl& FControl;
};

namespace {
// Qt leaves the released button out of the buttons of a release event, so OnMouseUp sees in its
// shift state only those still held down.
TShiftState ShiftOf(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons = Qt::NoButton) {
    TShiftState S = 0;
    if (Modifiers & Qt::ShiftModifier) S |= ssShift;
    if (Modifiers & Qt::AltModifier) S |= ssAlt;
    if (Modifiers & Qt::ControlModifier) S |= ssCtrl;
    if (Buttons & Qt::LeftButton) S |= ssLeft;
    if (Buttons & Qt::RightButton) S |= ssRight;
    if (Buttons & Qt::MiddleButton) S |= ssMiddle;
    return S;
}

TMouseButton ButtonOf(Qt::MouseButton Button) {
    // Buttons other than right and middle, such as the extra side buttons, are reported as the
    // left one.
    return Button == Qt::RightButton ? mbRight : Button == Qt::MiddleButton ? mbMiddle : mbLeft;
}

// The platform's key code of a Qt key; 0 for keys the platform's handlers do not see.
unsigned short KeyCodeOf(int Key) {
    switch (Key) {
        case Qt::Key_Backspace:
            return VK_BACK;
        case Qt::Key_Tab:
            return VK_TAB;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return VK_RETURN;
        case Qt::Key_Escape:
            return VK_ESCAPE;
        case Qt::Key_Space:
            return VK_SPACE;
        case Qt::Key_PageUp:
            return VK_PRIOR;
        case Qt::Key_PageDown:
            return VK_NEXT;
        case Qt::Key_End:
            return VK_END;
        case Qt::Key_Home:
            return VK_HOME;
        case Qt::Key_Left:
            return VK_LEFT;
        case Qt::Key_Up:
            return VK_UP;
        case Qt::Key_Right:
            return VK_RIGHT;
        case Qt::Key_Down:
            return VK_DOWN;
        case Qt::Key_Delete:
            return VK_DELETE;
        default:
            break;
    }
    // Qt numbers digits and capital letters by their ASCII codes, which are also the platform's
    // key codes, so they need no table. Letters come out as capitals whether or not Shift is down.
    if ((Key >= Qt::Key_0 && Key <= Qt::Key_9) || (Key >= Qt::Key_A && Key <= Qt::Key_Z))
        return static_cast<unsigned short>(Key);
    return 0;
}

void ApplyFontToWidget(QWidget& W, const TControlFont& F) {
    // Starting from the widget's present font lets an empty name or a zero height keep what is
    // there. The four style bits are written each time, so a cleared bit also switches its style
    // off; Style 5 is bold and underlined.
    QFont Q = W.font();
    if (!F.Name.empty()) Q.setFamily(KLToQString(F.Name));
    if (F.Height != 0) Q.setPixelSize(std::max(1, std::abs(F.Height)));
    Q.setBold((F.Style & 1) != 0);
    Q.setItalic((F.Style & 2) != 0);
    Q.setUnderline((F.Style & 4) != 0);
    Q.setStrikeOut((F.Style & 8) != 0);
    W.setFont(Q);
    // These two colours leave the palette untouched. Any other is set for three roles, since
    // labels, edit fields and buttons take their text colour from different ones.
    if (F.Color != clDefault && F.Color != clNone) {
        QPalette P = W.palette();
        for (auto Role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            P.setColor(Role, KLToQColor(F.Color));
        W.setPalette(P);
    }
}
}  // namespace

// ---- controls -------------------------------------------------------------------------------------

KL_IMPLEMENT_CLASS(TControl, TComponent) {
    // Position and size are always stored, as forms store them.
    P.Prop("Left", &TControl::Left, &TControl::SetLeft).NoDefault();
    P.Prop("Top", &TControl::Top, &TControl::SetTop).NoDefault();
    P.Prop("Width", &TControl::Width, &TControl::SetWidth).NoDefault();
    P.Prop("Height", &TControl::Height, &TControl::SetHeight).NoDefault();
    P.Prop("Anchors", &TControl::Anchors, &TControl::SetAnchors).Default(akTopLeft);
    P.Prop("Align", &TControl::Align, &TControl::SetAlign)
        .Names({"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"})
        .Default(alNone);
    P.Prop("Visible", &TControl::Visible, &TControl::SetVisible).Default(true);
    P.Prop("Enabled", &TControl::Enabled, &TControl::SetEnabled).Default(true);
    P.Prop("Hint", &TControl::Hint, &TControl::SetHint);
    P.Prop("ShowHint", &TControl::ShowHint).Default(true);
}

TControl::TControl(TComponent* AOwner, QWidget* AWidget) : TComponent(AOwner) {
    SetWidget(AWidget);
}

TControl::~TControl() {
    // Set before anything is torn down, so that the event filter stops forwarding. The filter goes
    // next, and the control leaves its parent's list before its widget is deleted.
    FDestroying = true;
    FEvents.reset();
    if (FParent) std::erase(FParent->FControls, this);
    if (QWidget* W = FWidget.data()) {
        // No signal of the widget or of its inner widgets may reach a control being freed.
        W->blockSignals(true);
        for (QWidget* Child : W->findChildren<QWidget*>()) Child->blockSignals(true);
        delete W;
    }
}

void TControl::SetWidget(QWidget* AWidget) {
    // Destroying the old filter object also removes it from the widget it watched. The previous
    // widget itself is not deleted here, while the current one is deleted by the destructor.
    FEvents.reset();
    FWidget = AWidget;
    if (!AWidget) return;
    FEvents = std::make_unique<TKLControlEvents>(*this);
    AWidget->installEventFilter(FEvents.get());
}

void TControl::SetParent(TWinControl* Value) {
    if (Value == FParent) return;
    if (FParent) std::erase(FParent->FControls, this);
    FParent = Value;
    if (QWidget* W = Widget()) {
        // Qt moves a widget to (0, 0) and hides it when its parent changes, so the geometry is
        // saved and put back, and visibility is applied again. With no new parent the widget stays
        // hidden, as it would otherwise be a window of its own.
        QRect G = W->geometry();
        W->setParent(Value ? Value->ClientWidget() : nullptr);
        W->setGeometry(G);
        if (Value) W->setVisible(FVisible);
    }
    if (!Value) return;
    Value->FControls.push_back(this);
    // Must follow the restored geometry and the new FParent, because the distances are measured
    // from both.
    RecordAnchors();
    if (FAlign != alNone) Value->AlignControls();
}

TForm* TControl::ParentForm() const {
    for (const TControl* C = this; C; C = C->FParent)
        if (auto* F = dynamic_cast<TForm*>(const_cast<TControl*>(C))) return F;
    return nullptr;
}

int TControl::Left() const {
    // Position and size are read from the widget and have no stored copy, so a control without a
    // widget reports 0 and ignores SetBounds.
    return FWidget ? FWidget->x() : 0;
}
int TControl::Top() const {
    return FWidget ? FWidget->y() : 0;
}
int TControl::Width() const {
    return FWidget ? FWidget->width() : 0;
}
int TControl::Height() const {
    return FWidget ? FWidget->height() : 0;
}
TRect TControl::BoundsRect() const {
    return Bounds(Left(), Top(), Width(), Height());
}

namespace {
int Clamp(int V, int Min, int Max) {
    // A Max of 0 means no limit. Min is applied last and so wins over a smaller Max: 50 with Min
    // 80 and Max 60 gives 80. The result is never negative.
    if (Max > 0) V = std::min(V, Max);
    return std::max({V, Min, 0});
}
}  // namespace

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    PlaceWidget(Bounds(ALeft, ATop, AWidth, AHeight));
    // Only a placement asked for by the program records new distances. AlignControls calls
    // PlaceWidget directly, so a parent that shrinks and grows again brings its anchored controls
    // back to where they were.
    RecordAnchors();
}

void TControl::PlaceWidget(const TRect& R) {
    if (!FWidget) return;
    int W = Clamp(static_cast<int>(R.Width()), FConstraints.MinWidth, FConstraints.MaxWidth);
    int H = Clamp(static_cast<int>(R.Height()), FConstraints.MinHeight, FConstraints.MaxHeight);
    FWidget->setGeometry(R.Left, R.Top, W, H);
    // Qt holds back the resize event of a hidden widget until it is shown, so the change is
    // handled here at once. If the event comes later, the size comparison there makes it do
    // nothing.
    SizeMaybeChanged();
}

void TControl::SizeMaybeChanged() {
    if (Width() == FSizedWidth && Height() == FSizedHeight) return;
    // The new size is stored before children and handler run, so a nested call with the same size
    // returns at once instead of repeating the work.
    FSizedWidth = Width();
    FSizedHeight = Height();
    if (auto* Container = dynamic_cast<TWinControl*>(this)) Container->AlignControls();
    if (OnResize) OnResize(*this);
}

void TControl::RecordAnchors() {
    if (!FParent) return;
    int PW = FParent->ClientWidth(), PH = FParent->ClientHeight();
    // The gaps are measured from the control's right and bottom edges to the parent's client
    // edges: at left 200 and width 80 in a client width of 300, the right gap is 20.
    FOrigin = {Left(), Top(), PW - (Left() + Width()), PH - (Top() + Height()), PW, PH};
}

TPoint TControl::ClientToScreen(TPoint P) const {
    if (!FWidget) return P;
    QPoint Q = FWidget->mapToGlobal(QPoint(P.X, P.Y));
    return TPoint(Q.x(), Q.y());
}

TPoint TControl::ScreenToClient(TPoint P) const {
    if (!FWidget) return P;
    QPoint Q = FWidget->mapFromGlobal(QPoint(P.X, P.Y));
    return TPoint(Q.x(), Q.y());
}

void TControl::SetAnchors(TAnchors Value) {
    FAnchors = Value;
    // Measuring again from the current place keeps a change of anchors from moving the control;
    // the new anchors take effect when the parent is next laid out.
    RecordAnchors();
}

void TControl::SetAlign(TAlign Value) {
    if (Value == FAlign) return;
    FAlign = Value;
    if (FParent) FParent->AlignControls();
}

void TControl::SetConstraints(const TSizeConstraints& Value) {
    FConstraints = Value;
    if (!FWidget) return;
    FWidget->setMinimumSize(Value.MinWidth, Value.MinHeight);
    // Qt has no value for "no maximum" other than its own largest size, so 0 is translated.
    // Setting the limits on the widget as well makes Qt's own resizing obey them.
    FWidget->setMaximumSize(Value.MaxWidth > 0 ? Value.MaxWidth : QWIDGETSIZE_MAX,
                            Value.MaxHeight > 0 ? Value.MaxHeight : QWIDGETSIZE_MAX);
    PlaceWidget(BoundsRect());
}

void TControl::SetVisible(bool Value) {
    FVisible = Value;
    // Without a parent only the wish is stored, and SetParent applies it later. Showing the widget
    // now would open it as a separate window.
    if (FWidget && FParent) FWidget->setVisible(Value);
    // Hidden controls take no space in the layout, so the aligned siblings must be placed again.
    if (FParent && FAlign != alNone) FParent->AlignControls();
}

bool TControl::Showing() const {
    // Tells whether the widget is shown along with its ancestors, whereas FVisible holds only what
    // was asked for this control.
    return FWidget && FWidget->isVisible();
}

void TControl::SetEnabled(bool Value) {
    FEnabled = Value;
    if (FWidget) FWidget->setEnabled(Value);
}

void TControl::SetCaption(const UnicodeString& Value) {
    FCaption = Value;
    ApplyCaption(Value);
}

void TControl::SetHint(const UnicodeString& Value) {
    FHint = Value;
    if (FWidget) FWidget->setToolTip(KLToQString(Value));
}

void TControl::SetFont(const TControlFont& Value) {
    FFont = Value;
    if (FWidget) ApplyFontToWidget(*FWidget, Value);
}

int TControl::PixelsPerInch() const {
    // The ratio comes from the widget, else from the application, else it is 1; a ratio of 1.5
    // gives 144.
    double Ratio = FWidget ? FWidget->devicePixelRatioF() : qApp ? qApp->devicePixelRatio() : 1.0;
    return static_cast<int>(std::lround(96 * Ratio));
}

void TControl::ScaleBy(int M, int D) {
    if (M == D || D == 0) return;
    int L = MulDiv(Left(), M, D), T = MulDiv(Top(), M, D);
    // The right and bottom edges are scaled and the sizes derived from them, so two controls that
    // meet at 11 still meet: both compute the shared edge from the same 11. Scaling the width by
    // itself could leave a gap or an overlap through rounding.
    int W = MulDiv(Left() + Width(), M, D) - L, H = MulDiv(Top() + Height(), M, D) - T;
    TSizeConstraints C = FConstraints;
    for (int* V : {&C.MinWidth, &C.MinHeight, &C.MaxWidth, &C.MaxHeight}) *V = MulDiv(*V, M, D);
    // Limits are scaled before the bounds are set, or a width going from 100 to 150 would be cut
    // back by an old maximum of 100. The new bounds were computed above because this call may
    // already resize the control. A limit of 0 stays 0.
    if (!(C == FConstraints)) SetConstraints(C);
    SetBounds(L, T, W, H);
    if (FFont.Height != 0) {
        TControlFont F = FFont;
        F.Height = MulDiv(F.Height, M, D);
        SetFont(F);
    }
}

void TControl::Invalidate() {
    if (FWidget) FWidget->update();
}

void TControl::Repaint() {
    if (FWidget) FWidget->repaint();
}

void TControl::BringToFront() {
    if (FWidget) FWidget->raise();
}

void TControl::SendToBack() {
    if (FWidget) FWidget->lower();
}

bool TControl::CanFocus() const {
    return FWidget && FWidget->isVisible() && FWidget->isEnabled() && FWidget->focusPolicy() != Qt::NoFocus;
}

bool TControl::Focused() const {
    return FWidget && FWidget->hasFocus();
}

void TControl::SetFocus() {
    if (FWidget) FWidget->setFocus(Qt::OtherFocusReason);
}

void TControl::Click() {
    DoClick();
}

// Returning true consumes the event and false lets the widget handle it too. Only a key press can
// be consumed here.
bool TControl::WidgetEvent(QEvent& Event) {
    switch (Event.type()) {
        case QEvent::Resize:
            SizeMaybeChanged();
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: {
            auto& M = static_cast<QMouseEvent&>(Event);
            auto& Handler = Event.type() == QEvent::MouseButtonPress ? OnMouseDown : OnMouseUp;
            if (Handler)
                Handler(*this, ButtonOf(M.button()), ShiftOf(M.modifiers(), M.buttons()),
                        static_cast<int>(M.position().x()), static_cast<int>(M.position().y()));
            return false;
        }
        case QEvent::MouseMove: {
            auto& M = static_cast<QMouseEvent&>(Event);
            if (OnMouseMove)
                OnMouseMove(*this, ShiftOf(M.modifiers(), M.buttons()), static_cast<int>(M.position().x()),
                            static_cast<int>(M.position().y()));
            return false;
        }
        case QEvent::MouseButtonDblClick:
            // Qt sends the second press of a double click as this event, so OnMouseDown does not
            // run for it.
            if (OnDblClick) OnDblClick(*this);
            return false;
        case QEvent::Enter:
            if (OnMouseEnter) OnMouseEnter(*this);
            return false;
        case QEvent::Leave:
            if (OnMouseLeave) OnMouseLeave(*this);
            return false;
        case QEvent::KeyPress: {
            if (!OnKeyDown) return false;
            auto& K = static_cast<QKeyEvent&>(Event);
            unsigned short Key = KeyCodeOf(K.key());
            if (Key == 0) return false;
            // Key is passed so that the handler can change it. Clearing it stops the widget from
            // seeing the key; changing it to another code has no effect on the widget.
            OnKeyDown(*this, Key, ShiftOf(K.modifiers()));
            return Key == 0;  // a handler that clears the key consumes it
        }
        default:
            return false;
    }
}

// ---- containers -----------------------------------------------------------------------------------

KL_IMPLEMENT_CLASS(TWinControl, TControl) {}

TWinControl::TWinControl(TComponent* AOwner, QWidget* AWidget) : TControl(AOwner, AWidget) {}

TWinControl::~TWinControl() {
    // Children are detached, not deleted. Clearing their FParent keeps their own destructors from
    // reaching into this list after it is gone.
    for (TControl* C : FControls) C->FParent = nullptr;
    FControls.clear();
}

TControl* TWinControl::Controls(int Index) const {
    if (Index < 0 || Index >= ControlCount()) KLListIndexError(Index);
    return FControls[Index];
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

int TWinControl::ClientWidth() const {
    QWidget* W = ClientWidget();
    return W ? W->contentsRect().width() : 0;
}

int TWinControl::ClientHeight() const {
    QWidget* W = ClientWidget();
    return W ? W->contentsRect().height() : 0;
}

void TWinControl::ScaleBy(int M, int D) {
    if (M == D || D == 0) return;
    // Alignment is held back until all children are scaled, since a layout in between would place
    // them by distances recorded at the old scale. The container is scaled first, so that its
    // children then record their distances against its new size.
    DisableAlign();
    TControl::ScaleBy(M, D);
    for (TControl* C : FControls) C->ScaleBy(M, D);
    EnableAlign();
}

// Links the child in the control tree only. Unlike SetParent, it leaves the widget's parent and
// geometry alone, records no distances and starts no layout.
void TWinControl::AdoptChild(TControl* C) {
    if (C->FParent == this) return;
    if (C->FParent) std::erase(C->FParent->FControls, C);
    C->FParent = this;
    FControls.push_back(C);
}

void TWinControl::ReleaseChild(TControl* C) {
    if (C->FParent != this) return;
    std::erase(FControls, C);
    C->FParent = nullptr;
}

void TWinControl::EnableAlign() {
    // Locks nest, and only the call that releases the last one runs the layout. A call with no
    // lock held does nothing.
    if (FAlignLock > 0 && --FAlignLock == 0) AlignControls();
}

bool TWinControl::WidgetEvent(QEvent& Event) {
    return TControl::WidgetEvent(Event);
}

namespace {
// The new position and length on one axis of a control anchored as given, for a parent length of
// Length; the origin holds the distances recorded when the control was placed.
void AnchorAxis(bool Near, bool Far, int OriginPos, int FarGap, int OriginLength, int Length, int& Pos,
                int& Size) {
    if (Near && Far) {
        Pos = OriginPos;
        // With both edges held the control stretches: position 10 and far gap 20 in a length of
        // 400 give a size of 370. A parent too small for both gaps gives 0.
        Size = std::max(0, Length - OriginPos - FarGap);
    } else if (Far) {
        // The size is kept and the control follows the far edge: size 80 and gap 20 in a length of
        // 400 give position 300.
        Pos = Length - FarGap - Size;
    } else if (!Near && OriginLength > 0) {
        // Neither edge: the centre stays at the same proportion of the parent.
        double Centre = (OriginPos + Size / 2.0) * Length / OriginLength;
        // For position 100 and size 50 in a length that grows from 300 to 600, the centre goes
        // from 125 to 250 and the position becomes 225. An original length of 0 cannot be divided
        // by and falls through to the recorded position.
        Pos = static_cast<int>(std::lround(Centre - Size / 2.0));
    } else {
        Pos = OriginPos;
    }
}
}  // namespace

bool TWinControl::PlacedHere(const TControl* C) const {
    // An adopted child may have its widget under another widget. Its coordinates would then not
    // refer to this client area, so the layout skips it.
    return C->Widget() && C->Widget()->parentWidget() == ClientWidget();
}

void TWinControl::AlignControls() {
    if (FAlignLock > 0) return;
    const int W = ClientWidth(), H = ClientHeight();
    TRect Free(0, 0, W, H);
    // The order of kinds decides who gets the corners: top and bottom span the full width, left
    // and right share the height between them, and client takes the rest. In 400 by 300 with a top
    // of height 40 and a left of width 100, the client control gets (100, 40) and 300 by 260.
    // Within one kind, earlier controls lie further out.
    for (TAlign Kind : {alTop, alBottom, alLeft, alRight, alClient}) {
        for (TControl* C : FControls) {
            // The stored wish is tested and not whether the widget is on screen, so the layout is
            // also right before the window is shown.
            if (C->FAlign != Kind || !C->FVisible || !PlacedHere(C)) continue;
            int FW = static_cast<int>(Free.Width()), FH = static_cast<int>(Free.Height());
            switch (Kind) {
                case alTop:
                    C->PlaceWidget(Bounds(Free.Left, Free.Top, FW, C->Height()));
                    // The height is read again after placing, because the control's constraints
                    // may have changed it.
                    Free.Top += C->Height();
                    break;
                case alBottom:
                    C->PlaceWidget(Bounds(Free.Left, Free.Bottom - C->Height(), FW, C->Height()));
                    Free.Bottom -= C->Height();
                    break;
                case alLeft:
                    C->PlaceWidget(Bounds(Free.Left, Free.Top, C->Width(), FH));
                    Free.Left += C->Width();
                    break;
                case alRight:
                    C->PlaceWidget(Bounds(Free.Right - C->Width(), Free.Top, C->Width(), FH));
                    Free.Right -= C->Width();
                    break;
                default:
                    // The free area is not reduced, so several client controls share the same
                    // rectangle. It can be negative when the edge controls exceed the parent,
                    // hence the lower bound of 0.
                    C->PlaceWidget(Bounds(Free.Left, Free.Top, std::max(FW, 0), std::max(FH, 0)));
                    break;
            }
        }
    }
    for (TControl* C : FControls) {
        // Hidden controls are moved as well, so that they are in place when shown.
        if (C->FAlign != alNone || !PlacedHere(C)) continue;
        const auto& O = C->FOrigin;
        int L = C->Left(), T = C->Top(), CW = C->Width(), CH = C->Height();
        AnchorAxis(C->FAnchors & akLeft, C->FAnchors & akRight, O.Left, O.RightGap, O.ParentWidth, W, L, CW);
        AnchorAxis(C->FAnchors & akTop, C->FAnchors & akBottom, O.Top, O.BottomGap, O.ParentHeight, H, T, CH);
        C->PlaceWidget(Bounds(L, T, CW, CH));
    }
    FAlignedWidth = W;
    FAlignedHeight = H;
}

QImage KLBitmapToQImage(const TBitmap& Bitmap, double DevicePixelRatio) {
    cairo_surface_t* S = Bitmap.Surface();
    // Cairo may still hold drawing that has not reached the pixel memory, and the flush must come
    // before that memory is read.
    cairo_surface_flush(S);
    // Cairo's ARGB32 is premultiplied and native-endian, as this QImage format; the copy detaches the
    // image from the bitmap's memory.
    QImage Image(cairo_image_surface_get_data(S), Bitmap.Width(), Bitmap.Height(),
                 cairo_image_surface_get_stride(S), QImage::Format_ARGB32_Premultiplied);
    QImage Copy = Image.copy();
    // The ratio tells Qt that the pixels are device pixels: 300 of them at a ratio of 1.5 are
    // drawn 200 units wide.
    Copy.setDevicePixelRatio(DevicePixelRatio);
    return Copy;
}

// ---- painted controls -----------------------------------------------------------------------------

class TKLPaintedWidget : public QWidget {
public:
    explicit TKLPaintedWidget(TCustomControl* Control) : FControl(Control) {}

protected:
    void paintEvent(QPaintEvent*) override {
        if (!FControl) return;
        // The whole control is painted afresh for each paint event, whatever part of it needs
        // updating.
        std::unique_ptr<TBitmap> Bitmap = FControl->PaintToBitmap();
        if (!Bitmap || Bitmap->Width() == 0 || Bitmap->Height() == 0) return;
        QPainter(this).drawImage(0, 0, KLBitmapToQImage(*Bitmap, devicePixelRatioF()));
    }

private:
    TCustomControl* FControl;
};

KL_IMPLEMENT_CLASS(TCustomControl, TWinControl) {}

TCustomControl::TCustomControl(TComponent* AOwner) : TCustomControl(AOwner, nullptr) {}

TCustomControl::TCustomControl(TComponent* AOwner, QWidget* AWidget)
    : TWinControl(AOwner, AWidget ? AWidget : new TKLPaintedWidget(this)) {}

std::unique_ptr<TBitmap> TCustomControl::PaintToBitmap() {
    QWidget* W = Widget();
    if (!W) return nullptr;
    double Ratio = W->devicePixelRatioF();
    // Rounding up covers the last partial pixel: a width of 101 at a ratio of 1.5 needs 152
    // pixels.
    int PW = static_cast<int>(std::ceil(W->width() * Ratio)),
        PH = static_cast<int>(std::ceil(W->height() * Ratio));
    auto Bitmap = std::make_unique<TBitmap>(std::max(PW, 0), std::max(PH, 0));
    // Places that Paint leaves untouched stay transparent and show the widget's background.
    Bitmap->MakeTransparent();
    Bitmap->SetPixelsPerInch(PixelsPerInch());
    TCanvas& Canvas = Bitmap->Canvas();
    Canvas.PixelsPerInch = PixelsPerInch();
    ++FPaintCount;
    Paint(Canvas);
    return Bitmap;
}
