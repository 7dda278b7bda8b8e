// KLControls.h — the base of every control: a component that wraps one Qt widget.
//
// The widget is the one source of truth for what it shows (text, items, ticks, selection); the control
// adds what Qt lacks: anchors, docking (Align), size constraints, scaling by a zoom factor, the
// platform's fonts and captions, and events that fire by the platform's rules. Those rules differ from
// Qt's signals in a few places; each control fixes them once, and its header says which of its events
// fire on a change made in code and which only on a user's action.
//
// Ownership: the component owner frees the control (TComponent); the control frees its widget. A
// widget that Qt already deleted with its parent is not freed twice. Signals never reach a control
// that is being freed.
//
// Geometry is in logical pixels of the parent's client area. Painting code gets PixelsPerInch() =
// 96 x the screen's device pixel ratio, and draws in device pixels.
#pragma once
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "graphics/KLCanvas.h"
#include "graphics/KLGraphics.h"
#include "rtl/KLComponent.h"
#include "rtl/KLMath.h"  // MulDiv, the scaling rule

class QWidget;
class QEvent;
class TWinControl;
class TForm;

using TNotifyEvent = std::function<void(TObject& Sender)>;

enum TAnchorKind : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = unsigned;
constexpr TAnchors akTopLeft = akLeft | akTop;
constexpr TAnchors akAll = akLeft | akTop | akRight | akBottom;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

enum TMouseButton { mbLeft, mbRight, mbMiddle };
// Shift state bits of mouse and key events.
enum TShiftStateItem : unsigned {
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32
};
using TShiftState = unsigned;
// Key codes of key events (the platform's virtual keys for the keys the dialogs react to).
enum : unsigned short {
    VK_BACK = 8,
    VK_TAB = 9,
    VK_RETURN = 13,
    VK_ESCAPE = 27,
    VK_SPACE = 32,
    VK_PRIOR = 33,
    VK_NEXT = 34,
    VK_END = 35,
    VK_HOME = 36,
    VK_LEFT = 37,
    VK_UP = 38,
    VK_RIGHT = 39,
    VK_DOWN = 40,
    VK_DELETE = 46
};

using TMouseEvent =
    std::function<void(TObject& Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject& Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject& Sender, unsigned short& Key, TShiftState Shift)>;

// Size limits of a control; 0 means no limit.
struct TSizeConstraints {
    int MinWidth = 0;
    int MinHeight = 0;
    int MaxWidth = 0;
    int MaxHeight = 0;
    friend bool operator==(const TSizeConstraints&, const TSizeConstraints&) = default;
};

// A control's font. Height is in pixels at 96 pixels per inch, negative for the character height (the
// platform's convention); 0 means the platform's default font.
struct TControlFont {
    UnicodeString Name;  // empty: the default face
    int Height = 0;
    TColor Color = clDefault;  // clDefault: the theme's text colour
    TFontStyles Style = 0;
    // Points at 96 pixels per inch, from Height (0 when Height is 0).
    int Size() const;
    void SetSize(int Points);
    friend bool operator==(const TControlFont&, const TControlFont&) = default;
};

class TControl : public TComponent {
    KL_DECLARE_CLASS(TControl, TComponent)
public:
    ~TControl() override;

    // The wrapped widget; nullptr once Qt has deleted it.
    QWidget* Widget() const { return FWidget.data(); }

    TWinControl* Parent() const { return FParent; }
    // Moves the control into Value's client area (nullptr: out of every parent, hidden).
    virtual void SetParent(TWinControl* Value);
    // The form the control is on (itself for a form); nullptr when on none.
    TForm* ParentForm() const;

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    TRect BoundsRect() const;
    void SetLeft(int Value) { SetBounds(Value, Top(), Width(), Height()); }
    void SetTop(int Value) { SetBounds(Left(), Value, Width(), Height()); }
    void SetWidth(int Value) { SetBounds(Left(), Top(), Value, Height()); }
    void SetHeight(int Value) { SetBounds(Left(), Top(), Width(), Value); }
    // Places the control (sizes clamped by Constraints) and records its anchor distances.
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    // The size of the area children and contents are placed in.
    virtual int ClientWidth() const { return Width(); }
    virtual int ClientHeight() const { return Height(); }
    virtual void SetClientWidth(int Value) { SetWidth(Value); }
    virtual void SetClientHeight(int Value) { SetHeight(Value); }
    TPoint ClientToScreen(TPoint P) const;
    TPoint ScreenToClient(TPoint P) const;

    // Anchors: the edges of the parent the control keeps its distance to when the parent is resized.
    // Both edges of an axis stretch the control; neither keeps its centre at the same proportion.
    TAnchors Anchors() const { return FAnchors; }
    void SetAnchors(TAnchors Value);
    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign Value);
    const TSizeConstraints& Constraints() const { return FConstraints; }
    virtual void SetConstraints(const TSizeConstraints& Value);

    // Shown when the parent is (the flag; use Showing() for "on the screen now").
    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool Value);
    bool Showing() const;
    bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool Value);

    // The text the control shows: its caption, or its text for edits. "&" marks the accelerator.
    const UnicodeString& Caption() const { return FCaption; }
    void SetCaption(const UnicodeString& Value);
    const UnicodeString& Hint() const { return FHint; }
    void SetHint(const UnicodeString& Value);
    bool ShowHint = true;
    int HelpContext = 0;

    const TControlFont& Font() const { return FFont; }
    void SetFont(const TControlFont& Value);
    // Screen pixels per inch for painting: 96 x the device pixel ratio.
    int PixelsPerInch() const;

    // Scales position, size and font by M / D (zoom), children included; anchors are recorded anew.
    virtual void ScaleBy(int M, int D);

    void Invalidate();
    void Repaint();
    void BringToFront();
    void SendToBack();
    bool CanFocus() const;
    bool Focused() const;
    virtual void SetFocus();

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnResize;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TKeyEvent OnKeyDown;

    // Runs OnClick (the platform's programmatic click; controls with a state override it).
    virtual void Click();

protected:
    TControl(TComponent* AOwner, QWidget* AWidget);
    // Replaces the wrapped widget (a form makes its own top-level widget).
    void SetWidget(QWidget* AWidget);

    // Shows Value on the widget (labels strip or keep "&", edits set their text, ...).
    virtual void ApplyCaption(const UnicodeString& /*Value*/) {}
    // Widget events every control sees: mouse, keys, resize. True consumes the event.
    virtual bool WidgetEvent(QEvent& Event);
    void DoClick() {
        if (OnClick) OnClick(*this);
    }
    void RecordAnchors();
    // Geometry set by the parent's alignment: no anchor record.
    void PlaceWidget(const TRect& R);
    // The control is being freed: no more events.
    bool Destroying() const { return FDestroying || !FWidget; }

private:
    friend class TWinControl;
    friend class TKLControlEvents;
    struct TAnchorOrigin {
        int Left = 0, Top = 0, RightGap = 0, BottomGap = 0, ParentWidth = 0, ParentHeight = 0;
    };

    QPointer<QWidget> FWidget;
    std::unique_ptr<QObject> FEvents;  // the widget's event filter
    TWinControl* FParent = nullptr;
    TAnchors FAnchors = akTopLeft;
    TAlign FAlign = alNone;
    TSizeConstraints FConstraints;
    TAnchorOrigin FOrigin;
    bool FVisible = true;
    bool FEnabled = true;
    UnicodeString FCaption;
    UnicodeString FHint;
    TControlFont FFont;
    int FSizedWidth = -1;  // the size OnResize was last told of
    int FSizedHeight = -1;
    bool FDestroying = false;

    // After any change of the size: re-places the children and fires OnResize, once per new size.
    void SizeMaybeChanged();
};

// A control that holds other controls in its client area.
class TWinControl : public TControl {
    KL_DECLARE_CLASS(TWinControl, TControl)
public:
    ~TWinControl() override;

    int ControlCount() const { return static_cast<int>(FControls.size()); }
    TControl* Controls(int Index) const;  // EListError out of range
    // The widget children are placed in (the control's own widget unless it has an inner area).
    virtual QWidget* ClientWidget() const { return Widget(); }

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    int ClientWidth() const override;
    int ClientHeight() const override;
    void ScaleBy(int M, int D) override;

    // Places the docked children (Align, in creation order: top, bottom, left, right, client) and the
    // anchored ones for the present client size.
    void AlignControls();
    // Brackets of changes during which children are not re-placed (counted).
    void DisableAlign() { ++FAlignLock; }
    void EnableAlign();

protected:
    TWinControl(TComponent* AOwner, QWidget* AWidget);
    bool WidgetEvent(QEvent& Event) override;
    // Makes C a child whose widget this control places itself (tab pages): C's widget is not moved
    // into the client area, and alignment leaves it alone.
    void AdoptChild(TControl* C);
    void ReleaseChild(TControl* C);

private:
    friend class TControl;
    bool PlacedHere(const TControl* C) const;
    std::vector<TControl*> FControls;  // in the order they were put in
    int FAlignLock = 0;
    int FAlignedWidth = -1;
    int FAlignedHeight = -1;
};

// A control that paints itself through the platform's canvas: Paint draws on a bitmap of the
// control's size in device pixels (PixelsPerInch), which is then shown.
class TCustomControl : public TWinControl {
    KL_DECLARE_CLASS(TCustomControl, TWinControl)
public:
    explicit TCustomControl(TComponent* AOwner);

    // How often Paint ran (for tests and diagnostics).
    int PaintCount() const { return FPaintCount; }
    // Paints the control into a bitmap of its size at PixelsPerInch and returns it (also used by the
    // widget to show itself).
    std::unique_ptr<class TBitmap> PaintToBitmap();

protected:
    TCustomControl(TComponent* AOwner, QWidget* AWidget);
    // Draws the control on Canvas, whose size is the control's in device pixels.
    virtual void Paint(TCanvas& /*Canvas*/) {}

private:
    friend class TKLPaintedWidget;
    int FPaintCount = 0;
};

// A control without children of its own that paints itself (the platform's graphic control).
using TGraphicControl = TCustomControl;

// A copy of Bitmap's pixels as a Qt image of the given device pixel ratio.
class QImage;
QImage KLBitmapToQImage(const class TBitmap& Bitmap, double DevicePixelRatio = 1.0);
