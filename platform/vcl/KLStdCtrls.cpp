/*
 * Wraps Qt widgets as the platform's standard controls. A constructor makes the widget and
 * connects its signals; from then on text, check marks and selection live in the widget, and
 * getters and setters work on it directly, doing nothing or answering a default when it is gone.
 * Signals reach the control's events through lambdas, largely by way of DoClick and DoChange. Code
 * changes are not treated alike: those to edits, check boxes and radio buttons raise events as the
 * user's do, while choosing a combo or list entry from code is silent.
 */
#include "vcl/KLStdCtrls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTextBlock>

#include "graphics/KLBitmap.h"
#include "vcl/KLForms.h"
#include "vcl/KLItemStrings.h"
#include "vcl/KLQtText.h"

// ---- labels ---------------------------------------------------------------------------------------

KL_IMPLEMENT_CLASS(TLabel, TControl) {}

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner, new QLabel) {
    Label()->setTextFormat(Qt::PlainText);
}

QLabel* TLabel::Label() const {
    return static_cast<QLabel*>(Widget());
}

void TLabel::SetFocusControl(TWinControl* Value) {
    // The old registration goes before the new one is made, so setting the same control again
    // leaves it registered.
    if (FFocusControl) FFocusControl->RemoveFreeNotification(this);
    FFocusControl = Value;
    if (Value) Value->FreeNotification(this);
    if (Label()) Label()->setBuddy(Value ? Value->Widget() : nullptr);
    // Whether the "&" marks are stripped depends on the focus control, so the caption is shown
    // anew.
    ApplyCaption(Caption());
}

void TLabel::Notification(TComponent* AComponent, TOperation Operation) {
    TControl::Notification(AComponent, Operation);
    // The label does not own its focus control. The notification asked for in SetFocusControl
    // arrives here when that control goes, so the pointer is dropped before it can dangle.
    if (Operation == opRemove && AComponent == FFocusControl) {
        FFocusControl = nullptr;
        if (Label()) Label()->setBuddy(nullptr);
    }
}

UnicodeString TLabel::ShownText() const {
    return FFocusControl ? Caption() : KLStripAccelerator(Caption());
}

void TLabel::ApplyCaption(const UnicodeString& /*Value: shown through ShownText*/) {
    if (!Label()) return;
    // With a buddy Qt draws the accelerator; without one it would show the "&" itself.
    Label()->setTextFormat(FFocusControl ? Qt::AutoText : Qt::PlainText);
    Label()->setText(KLToQString(ShownText()));
    AdjustSize();
}

void TLabel::SetWordWrap(bool Value) {
    FWordWrap = Value;
    if (Label()) Label()->setWordWrap(Value);
}

void TLabel::SetAlignment(TAlignment Value) {
    if (!Label()) return;
    Qt::Alignment H = Value == taCenter         ? Qt::AlignHCenter
                      : Value == taRightJustify ? Qt::AlignRight
                                                : Qt::AlignLeft;
    // setAlignment replaces the vertical part too, so the top has to be named each time.
    Label()->setAlignment(H | Qt::AlignTop);
}

void TLabel::AdjustSize() {
    // A wrapped label keeps the bounds it was given, because its height depends on the width
    // chosen for it.
    if (!AutoSize || FWordWrap || !Label()) return;
    QSize S = Label()->sizeHint();
    SetBounds(Left(), Top(), S.width(), S.height());
}

// ---- buttons --------------------------------------------------------------------------------------

KL_IMPLEMENT_CLASS(TButton, TWinControl) {}

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner, new QPushButton) {
    // Button() as the context ends the connection with the widget; the Destroying() test covers
    // clicks while the control is being torn down.
    QObject::connect(Button(), &QPushButton::clicked, Button(), [this] {
        if (!Destroying()) Click();
    });
    SetBounds(0, 0, 75, 25);
}

QPushButton* TButton::Button() const {
    return static_cast<QPushButton*>(Widget());
}

void TButton::SetDefault(bool Value) {
    FDefault = Value;
    if (Button()) Button()->setDefault(Value);
}

void TButton::SetGlyph(const TBitmap& Glyph) {
    if (Button()) Button()->setIcon(QIcon(QPixmap::fromImage(KLBitmapToQImage(Glyph))));
}

void TButton::ApplyCaption(const UnicodeString& Value) {
    if (Button()) Button()->setText(KLToQString(Value));
}

// The form's result is written straight to its field before DoClick, so OnClick finds it set and
// can replace it. The attempt to close follows for a button without a ModalResult too, because its
// OnClick may have set a result on the form. On a form that is not modal the result is only
// stored.
void TButton::Click() {
    TForm* Form = ParentForm();
    if (Form && ModalResult != mrNone) Form->FModalResult = ModalResult;
    DoClick();
    // After the click: OnClick may have set the result back to mrNone to keep the form open.
    if (Form && Form->Modal()) Form->TryCloseModal();
}

// ---- edits ----------------------------------------------------------------------------------------

KL_IMPLEMENT_CLASS(TCustomEdit, TWinControl) {}

UnicodeString TCustomEdit::SelText() const {
    UnicodeString T = Text();
    // substr throws when the start lies past the end, so both parts are limited to the text: start
    // 3 and length 4 in a five-character edit give the last two characters.
    size_t Start = std::min<size_t>(SelStart(), T.size());
    return T.substr(Start, std::min<size_t>(SelLength(), T.size() - Start));
}

// The start must be set first, as SetSelLength measures from SelStart(). In a memo Text() counts a
// line break as two characters and Qt counts one, so the length may be too large; SetSelLength
// cuts it at the end.
void TCustomEdit::SelectAll() {
    SetSelStart(0);
    SetSelLength(static_cast<int>(Text().size()));
}

KL_IMPLEMENT_CLASS(TEdit, TCustomEdit) {}

TEdit::TEdit(TComponent* AOwner) : TCustomEdit(AOwner, new QLineEdit) {
    // textChanged is raised by setText as well as by typing, so a SetText that alters the text
    // reaches DoChange too.
    QObject::connect(Edit(), &QLineEdit::textChanged, Edit(), [this] { DoChange(); });
    SetBounds(0, 0, 121, 23);
}

QLineEdit* TEdit::Edit() const {
    return static_cast<QLineEdit*>(Widget());
}

UnicodeString TEdit::Text() const {
    return Edit() ? KLFromQString(Edit()->text()) : UnicodeString();
}

void TEdit::SetText(const UnicodeString& Value) {
    if (Edit()) Edit()->setText(KLToQString(Value));
}

int TEdit::SelStart() const {
    if (!Edit()) return 0;
    // With a selection the cursor may stand at its end, so the selection's own start is asked for;
    // without one, selectionStart would be -1.
    return Edit()->hasSelectedText() ? Edit()->selectionStart() : Edit()->cursorPosition();
}

int TEdit::SelLength() const {
    return Edit() ? static_cast<int>(Edit()->selectionLength()) : 0;
}

void TEdit::SetSelStart(int Value) {
    // setCursorPosition also drops the selection; a position outside the text goes to the nearer
    // end.
    if (Edit()) Edit()->setCursorPosition(std::clamp(Value, 0, static_cast<int>(Edit()->text().size())));
}

void TEdit::SetSelLength(int Value) {
    if (!Edit()) return;
    int Start = SelStart();
    // Start is at most the text length, so the upper bound cannot be negative: "hello" with start
    // 3 allows a length of 0 to 2.
    Edit()->setSelection(Start, std::clamp(Value, 0, static_cast<int>(Edit()->text().size()) - Start));
}

void TEdit::SetSelText(const UnicodeString& Value) {
    if (Edit()) Edit()->insert(KLToQString(Value));
}

bool TEdit::ReadOnly() const {
    return Edit() && Edit()->isReadOnly();
}

void TEdit::SetReadOnly(bool Value) {
    if (Edit()) Edit()->setReadOnly(Value);
}

void TEdit::SetMaxLength(int Value) {
    // Zero or less removes the caller's limit and gives back 32767, QLineEdit's default.
    if (Edit()) Edit()->setMaxLength(Value > 0 ? Value : 32767);
}

void TEdit::SetPasswordChar(char16_t Value) {
    // Only zero or non-zero matters: the masking character drawn is the style's, not Value.
    if (Edit()) Edit()->setEchoMode(Value ? QLineEdit::Password : QLineEdit::Normal);
}

KL_IMPLEMENT_CLASS(TMemo, TCustomEdit) {}

TMemo::TMemo(TComponent* AOwner) : TCustomEdit(AOwner, new QPlainTextEdit) {
    QObject::connect(Memo(), &QPlainTextEdit::textChanged, Memo(), [this] { DoChange(); });
    SetBounds(0, 0, 185, 89);
}

QPlainTextEdit* TMemo::Memo() const {
    return static_cast<QPlainTextEdit*>(Widget());
}

namespace {
// The memo keeps lines split by "\n" (Qt's paragraph separator reads back as "\n" too).
UnicodeString ToPlatformLines(const QString& S) {
    UnicodeString U = KLFromQString(S), R;
    for (char16_t C : U) C == u'\n' ? R += u"\r\n" : R += C;
    return R;
}
// Drops the "\r" of a "\r\n" pair and turns a lone "\r" into "\n": "a\r\nb\rc" becomes "a\nb\nc",
// which ToPlatformLines gives back as "a\r\nb\r\nc".
QString ToQtLines(const UnicodeString& S) {
    UnicodeString R;
    for (size_t I = 0; I < S.size(); ++I) {
        if (S[I] == u'\r' && I + 1 < S.size() && S[I + 1] == u'\n') continue;
        R += S[I] == u'\r' ? u'\n' : S[I];
    }
    return KLToQString(R);
}
}  // namespace

UnicodeString TMemo::Text() const {
    return Memo() ? ToPlatformLines(Memo()->toPlainText()) : UnicodeString();
}

void TMemo::SetText(const UnicodeString& Value) {
    if (Memo()) Memo()->setPlainText(ToQtLines(Value));
}

int TMemo::SelStart() const {
    return Memo() ? Memo()->textCursor().selectionStart() : 0;
}

int TMemo::SelLength() const {
    if (!Memo()) return 0;
    QTextCursor C = Memo()->textCursor();
    return C.selectionEnd() - C.selectionStart();
}

void TMemo::SetSelStart(int Value) {
    if (!Memo()) return;
    QTextCursor C = Memo()->textCursor();
    // characterCount includes the final paragraph separator, so the last valid position is one
    // less; an empty memo has count 1 and position 0.
    C.setPosition(std::clamp(Value, 0, Memo()->document()->characterCount() - 1));
    // textCursor() returns a copy, so the move takes effect only once the cursor is set back.
    Memo()->setTextCursor(C);
}

void TMemo::SetSelLength(int Value) {
    if (!Memo()) return;
    QTextCursor C = Memo()->textCursor();
    int Start = C.selectionStart();
    // Brings anchor and position together at the start, so the KeepAnchor move below selects
    // forward from there. A negative Value ends in an empty selection.
    C.setPosition(Start);
    C.setPosition(std::clamp(Start + Value, Start, Memo()->document()->characterCount() - 1),
                  QTextCursor::KeepAnchor);
    Memo()->setTextCursor(C);
}

void TMemo::SetSelText(const UnicodeString& Value) {
    if (Memo()) Memo()->insertPlainText(ToQtLines(Value));
}

bool TMemo::ReadOnly() const {
    return Memo() && Memo()->isReadOnly();
}

void TMemo::SetReadOnly(bool Value) {
    if (Memo()) Memo()->setReadOnly(Value);
}

void TMemo::SetWordWrap(bool Value) {
    if (Memo()) Memo()->setLineWrapMode(Value ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

int TMemo::LineCount() const {
    // Blocks are lines split by line breaks, not wrapped rows; an empty memo counts 1.
    return Memo() ? Memo()->document()->blockCount() : 0;
}

UnicodeString TMemo::Line(int Index) const {
    if (!Memo() || Index < 0 || Index >= LineCount()) return UnicodeString();
    return KLFromQString(Memo()->document()->findBlockByNumber(Index).text());
}

// ---- check boxes and radio buttons ----------------------------------------------------------------

KL_IMPLEMENT_CLASS(TCheckBox, TWinControl) {}

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner, new QCheckBox) {
    // stateChanged fires for code and user changes alike, as OnClick must.
    QObject::connect(Box(), &QCheckBox::stateChanged, Box(), [this] {
        if (!Destroying()) DoClick();
    });
    SetBounds(0, 0, 97, 17);
}

QCheckBox* TCheckBox::Box() const {
    return static_cast<QCheckBox*>(Widget());
}

bool TCheckBox::Checked() const {
    // The grayed state counts as not checked.
    return Box() && Box()->checkState() == Qt::Checked;
}

void TCheckBox::SetChecked(bool Value) {
    SetState(Value ? cbChecked : cbUnchecked);
}

TCheckBoxState TCheckBox::State() const {
    if (!Box()) return cbUnchecked;
    auto S = Box()->checkState();
    return S == Qt::Checked ? cbChecked : S == Qt::PartiallyChecked ? cbGrayed : cbUnchecked;
}

void TCheckBox::SetState(TCheckBoxState Value) {
    if (Box())
        Box()->setCheckState(Value == cbChecked  ? Qt::Checked
                             : Value == cbGrayed ? Qt::PartiallyChecked
                                                 : Qt::Unchecked);
}

void TCheckBox::SetAllowGrayed(bool Value) {
    if (Box()) Box()->setTristate(Value);
}

void TCheckBox::ApplyCaption(const UnicodeString& Value) {
    if (Box()) Box()->setText(KLToQString(Value));
}

KL_IMPLEMENT_CLASS(TRadioButton, TWinControl) {}

TRadioButton::TRadioButton(TComponent* AOwner) : TWinControl(AOwner, new QRadioButton) {
    // toggled also comes when a button goes off because a sibling was chosen; only the one
    // switched on counts as clicked.
    QObject::connect(Radio(), &QRadioButton::toggled, Radio(), [this](bool On) {
        if (On && !Destroying()) DoClick();
    });
    SetBounds(0, 0, 113, 17);
}

QRadioButton* TRadioButton::Radio() const {
    return static_cast<QRadioButton*>(Widget());
}

bool TRadioButton::Checked() const {
    return Radio() && Radio()->isChecked();
}

void TRadioButton::SetChecked(bool Value) {
    if (Radio()) Radio()->setChecked(Value);
}

void TRadioButton::ApplyCaption(const UnicodeString& Value) {
    if (Radio()) Radio()->setText(KLToQString(Value));
}

// ---- combo boxes ----------------------------------------------------------------------------------

namespace {
// A combo box whose closed field an owner-draw handler may paint.
class TKLComboWidget : public QComboBox {
public:
    // The references point at the control's own event and style, so a paint uses their present
    // values.
    TKLComboWidget(TWinControl& Control, const TDrawItemEvent& Handler, const TComboBoxStyle& Style)
        : FControl(Control), FHandler(Handler), FStyle(Style) {}

protected:
    void paintEvent(QPaintEvent* Event) override {
        // SetStyle makes only csDropDown editable, so with csOwnerDrawFixed no line edit covers
        // the painted field.
        if (FStyle != csOwnerDrawFixed || !FHandler) return QComboBox::paintEvent(Event);
        QStylePainter Painter(this);
        QStyleOptionComboBox Option;
        initStyleOption(&Option);
        Option.currentText.clear();
        Option.currentIcon = QIcon();
        Painter.drawComplexControl(QStyle::CC_ComboBox, Option);
        // Without a choice there is no entry to hand over, so the field keeps just the style's
        // frame and arrow.
        if (currentIndex() < 0) return;
        QRect Field =
            style()->subControlRect(QStyle::CC_ComboBox, &Option, QStyle::SC_ComboBoxEditField, this);
        // odComboBoxEdit lets a handler tell the closed field from an entry in the dropped-down
        // list.
        TOwnerDrawState State = odComboBoxEdit | (hasFocus() ? odFocused | odSelected : 0u);
        KLPaintOwnerDrawnItem(Painter, Field, devicePixelRatioF(), FControl, FHandler, currentIndex(), State);
    }

private:
    TWinControl& FControl;
    const TDrawItemEvent& FHandler;
    const TComboBoxStyle& FStyle;
};
}  // namespace

KL_IMPLEMENT_CLASS(TComboBox, TWinControl) {}

TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner, nullptr) {
    auto* Combo = new TKLComboWidget(*this, OnDrawItem, FStyle);
    // Must come before the delegate is made, whose constructor takes Control.Widget() as its
    // parent.
    SetWidget(Combo);
    FItems = std::make_unique<TKLItemStrings>(Combo);
    Combo->setItemDelegate(new TKLDrawItemDelegate(*this, OnDrawItem, FItemHeight));
    SetStyle(csDropDown);
    SetDropDownCount(8);
    // activated is the user's choice only; code changes of ItemIndex stay silent.
    QObject::connect(Combo, &QComboBox::activated, Combo, [this] { UserChose(); });
    SetBounds(0, 0, 145, 23);
}

TComboBox::~TComboBox() = default;

QComboBox* TComboBox::Combo() const {
    return static_cast<QComboBox*>(Widget());
}

TStrings& TComboBox::Items() const {
    return *FItems;
}

int TComboBox::ItemIndex() const {
    return Combo() ? Combo()->currentIndex() : -1;
}

void TComboBox::SetItemIndex(int Value) {
    if (!Combo()) return;
    QSignalBlocker B(Combo());
    // An index outside the entries clears the choice.
    Combo()->setCurrentIndex(Value >= 0 && Value < Combo()->count() ? Value : -1);
    Combo()->update();
}

UnicodeString TComboBox::Text() const {
    return Combo() ? KLFromQString(Combo()->currentText()) : UnicodeString();
}

void TComboBox::SetText(const UnicodeString& Value) {
    if (!Combo()) return;
    // An editable box takes any text; otherwise the text has to be that of an entry, and
    // SetItemIndex clears the choice when the index found is not valid.
    if (Combo()->isEditable()) {
        QSignalBlocker B(Combo());
        Combo()->setEditText(KLToQString(Value));
    } else {
        SetItemIndex(Items().IndexOf(Value));
    }
}

void TComboBox::SetStyle(TComboBoxStyle Value) {
    FStyle = Value;
    if (!Combo()) return;
    QSignalBlocker B(Combo());
    Combo()->setEditable(Value == csDropDown);
    // setEditable keeps the line edit of a box that is already editable. Without this, a second
    // SetStyle(csDropDown) would add a second connection and one keystroke would call OnChange
    // twice.
    QObject::disconnect(FTyping);
    // textEdited is raised by typing but not by setEditText, so SetText fires no OnChange.
    if (Value == csDropDown && Combo()->lineEdit())
        FTyping = QObject::connect(Combo()->lineEdit(), &QLineEdit::textEdited, Combo(), [this] {
            if (OnChange && !Destroying()) OnChange(*this);
        });
    Combo()->update();
}

void TComboBox::SetItemHeight(int Value) {
    FItemHeight = std::max(Value, 1);
}

void TComboBox::SetDropDownCount(int Value) {
    if (Combo()) Combo()->setMaxVisibleItems(std::max(Value, 1));
}

void TComboBox::DropDown() {
    if (Combo()) Combo()->showPopup();
}

// Qt has stored the choice by now, so handlers read the new ItemIndex. They run in the order
// OnSelect, OnChange, click, and also when the user picks the present entry again.
void TComboBox::UserChose() {
    if (Destroying()) return;
    if (OnSelect) OnSelect(*this);
    if (OnChange) OnChange(*this);
    DoClick();
}

// ---- list boxes -----------------------------------------------------------------------------------

// A list whose selection changes by keys are the user's, as clicks are.
class TKLListWidget : public QListWidget {
public:
    // True only while keyPressEvent runs, so TListBox can tell a row change made by a key from one
    // made by the mouse or by code.
    bool KeyDriven = false;

protected:
    void keyPressEvent(QKeyEvent* Event) override {
        KeyDriven = true;
        QListWidget::keyPressEvent(Event);
        KeyDriven = false;
    }
};

KL_IMPLEMENT_CLASS(TListBox, TWinControl) {}

TListBox::TListBox(TComponent* AOwner) : TListBox(AOwner, false) {}

TListBox::TListBox(TComponent* AOwner, bool Checkable) : TWinControl(AOwner, new TKLListWidget) {
    auto* L = static_cast<TKLListWidget*>(List());
    // TKLItemStrings reads this when it inserts, to give new entries a check box, so it must be
    // set before an entry is added.
    L->setProperty("klCheckable", Checkable);
    FItems = std::make_unique<TKLItemStrings>(L);
    L->setItemDelegate(new TKLDrawItemDelegate(*this, OnDrawItem, FItemHeight));
    QObject::connect(L, &QListWidget::itemClicked, L, [this] {
        if (!Destroying()) DoClick();
    });
    QObject::connect(L, &QListWidget::currentRowChanged, L, [this, L] {
        // A mouse press changes the row too, but itemClicked already reports it; without the
        // KeyDriven test one click would call DoClick twice.
        if (L->KeyDriven && !Destroying()) DoClick();
    });
    QObject::connect(L, &QListWidget::itemDoubleClicked, L, [this] {
        if (OnDblClick && !Destroying()) OnDblClick(*this);
    });
    SetBounds(0, 0, 121, 97);
}

TListBox::~TListBox() = default;

QListWidget* TListBox::List() const {
    return static_cast<QListWidget*>(Widget());
}

TStrings& TListBox::Items() const {
    return *FItems;
}

int TListBox::ItemIndex() const {
    return List() ? List()->currentRow() : -1;
}

void TListBox::SetItemIndex(int Value) {
    if (!List()) return;
    // Keeps a choice made in code silent even when a handler makes it during a key press, while
    // KeyDriven is still true.
    QSignalBlocker B(List());
    if (Value >= 0 && Value < List()->count())
        List()->setCurrentRow(Value);
    else
        List()->setCurrentRow(-1);
    List()->viewport()->update();
}

int TListBox::TopIndex() const {
    if (!List()) return 0;
    // A point just inside the viewport's top left corner finds the first visible entry, even one
    // partly scrolled out; an empty list gives 0.
    QListWidgetItem* Item = List()->itemAt(1, 1);
    return Item ? List()->row(Item) : 0;
}

void TListBox::SetTopIndex(int Value) {
    if (List() && Value >= 0 && Value < List()->count())
        List()->scrollToItem(List()->item(Value), QAbstractItemView::PositionAtTop);
}

void TListBox::SetOwnerDraw(int ItemHeight) {
    // The delegate holds a reference to FItemHeight, so the layout run below already asks for rows
    // of the new height.
    FItemHeight = std::max(ItemHeight, 1);
    if (List()) List()->setUniformItemSizes(true), List()->doItemsLayout();
}

TRect TListBox::ItemRect(int Index) const {
    if (!List() || Index < 0 || Index >= List()->count()) return TRect();
    QRect R = List()->visualItemRect(List()->item(Index));
    // visualItemRect is relative to the viewport; the shift makes it relative to the list widget,
    // the coordinates ItemAtPos takes.
    R.translate(List()->viewport()->pos());
    return KLFromQRect(R);
}

int TListBox::ItemAtPos(TPoint P) const {
    if (!List()) return -1;
    QListWidgetItem* Item = List()->itemAt(List()->viewport()->mapFrom(List(), QPoint(P.X, P.Y)));
    return Item ? List()->row(Item) : -1;
}

KL_IMPLEMENT_CLASS(TCheckListBox, TListBox) {}

TCheckListBox::TCheckListBox(TComponent* AOwner) : TListBox(AOwner, true) {
    // itemChanged also fires for changes in code; only the user's ticks reach OnClickCheck.
    QObject::connect(List(), &QListWidget::itemChanged, List(), [this] {
        // SetChecked raises FSilent; changes through Items are silent already, because
        // TKLItemStrings blocks the list's signals.
        if (FSilent == 0 && OnClickCheck && !Destroying()) OnClickCheck(*this);
    });
}

bool TCheckListBox::Checked(int Index) const {
    if (!List() || Index < 0 || Index >= List()->count()) return false;
    return List()->item(Index)->checkState() == Qt::Checked;
}

void TCheckListBox::SetChecked(int Index, bool Value) {
    if (!List() || Index < 0 || Index >= List()->count()) return;
    // The itemChanged handler runs inside setCheckState, so the count has to cover just that call.
    ++FSilent;
    List()->item(Index)->setCheckState(Value ? Qt::Checked : Qt::Unchecked);
    --FSilent;
}

// ---- group boxes, panels, bevels ------------------------------------------------------------------

KL_IMPLEMENT_CLASS(TGroupBox, TWinControl) {}

TGroupBox::TGroupBox(TComponent* AOwner) : TWinControl(AOwner, new QGroupBox) {
    SetBounds(0, 0, 185, 105);
}

void TGroupBox::ApplyCaption(const UnicodeString& Value) {
    if (Widget()) static_cast<QGroupBox*>(Widget())->setTitle(KLToQString(Value));
}

KL_IMPLEMENT_CLASS(TPanel, TWinControl) {}

TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner, new QFrame) {
    SetBevelOuter(bvNone);
    SetBounds(0, 0, 185, 41);
}

void TPanel::SetBevelOuter(TBevelCut Value) {
    auto* F = static_cast<QFrame*>(Widget());
    if (!F) return;
    F->setFrameStyle(Value == bvNone ? QFrame::NoFrame
                                     : QFrame::Panel | (Value == bvRaised ? QFrame::Raised : QFrame::Sunken));
}

void TPanel::SetColor(TColor Value) {
    QWidget* W = Widget();
    if (!W) return;
    // A child widget shows its parent's background unless it fills its own, so clNone turns the
    // filling off and leaves the palette as it was.
    W->setAutoFillBackground(Value != clNone);
    if (Value == clNone) return;
    QPalette P = W->palette();
    P.setColor(QPalette::Window, KLToQColor(Value));
    W->setPalette(P);
}

KL_IMPLEMENT_CLASS(TBevel, TControl) {}

TBevel::TBevel(TComponent* AOwner) : TControl(AOwner, new QFrame) {
    SetShape(bsBox);
    SetBounds(0, 0, 50, 50);
}

void TBevel::SetShape(TBevelShape Value) {
    auto* F = static_cast<QFrame*>(Widget());
    if (!F) return;
    bool Horizontal = Value == bsTopLine || Value == bsBottomLine;
    bool Vertical = Value == bsLeftLine || Value == bsRightLine;
    // A shape other than the four lines is drawn as a box.
    F->setFrameShape(Horizontal ? QFrame::HLine : Vertical ? QFrame::VLine : QFrame::Box);
    F->setFrameShadow(QFrame::Sunken);
}
