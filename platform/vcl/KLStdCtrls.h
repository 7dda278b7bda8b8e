// KLStdCtrls.h — the standard controls: labels, buttons, edits, check boxes, radio buttons, combo
// boxes, list boxes, check list boxes, group boxes, panels and bevels.
//
// Event rules (fixed here, whatever Qt's signals do; tests/vcl checks them as one table):
//   control          event          on a change in code      on a user's action
//   TEdit, TMemo     OnChange       yes (Text, SelText)      yes (typing)
//   TCheckBox        OnClick        yes (Checked)            yes
//   TRadioButton     OnClick        yes (Checked := true)    yes
//   TComboBox        OnChange       no (ItemIndex, Items)    yes (choosing an entry)
//   TComboBox        OnClick        no                       yes
//   TListBox         OnClick        no (ItemIndex, Items)    yes (click, keys)
//   TListBox         OnDblClick     no                       yes
//   TCheckListBox    OnClickCheck   no (Checked[i])          yes (ticking a box)
//   TButton          OnClick        Click() only             yes
#pragma once
#include <QMetaObject>
#include <memory>

#include "rtl/KLStringList.h"
#include "vcl/KLControls.h"

class QLabel;
class QPushButton;
class QLineEdit;
class QPlainTextEdit;
class QCheckBox;
class QRadioButton;
class QComboBox;
class QListWidget;
class QGroupBox;
class QFrame;

// Modal results: what a button sets on its form, and what ShowModal answers.
using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
                       mrNo = 7, mrClose = 8;

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// Owner-draw states of a list or combo entry.
enum TOwnerDrawStateItem : unsigned {
    odSelected = 1,
    odGrayed = 2,
    odDisabled = 4,
    odChecked = 8,
    odFocused = 16,
    odComboBoxEdit = 0x1000  // the entry shown in a closed combo box
};
using TOwnerDrawState = unsigned;
// Paints entry Index of Control into Rect on Canvas (a bitmap of the entry's size, at the control's
// pixels per inch).
using TDrawItemEvent = std::function<void(TWinControl& Control, int Index, TCanvas& Canvas, const TRect& Rect,
                                          TOwnerDrawState State)>;

class TLabel : public TControl {
    KL_DECLARE_CLASS(TLabel, TControl)
public:
    explicit TLabel(TComponent* AOwner);

    // The control its accelerator focuses; the caption's "&" is then shown as an underline, and
    // without one the "&" marks are left out.
    TWinControl* FocusControl() const { return FFocusControl; }
    void SetFocusControl(TWinControl* Value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    // Sizes the label to its text whenever the caption or font changes (not with WordWrap).
    bool AutoSize = true;
    void SetAlignment(TAlignment Value);
    // The text as shown (the accelerator marks applied).
    UnicodeString ShownText() const;

protected:
    void ApplyCaption(const UnicodeString& Value) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    QLabel* Label() const;
    void AdjustSize();
    TWinControl* FFocusControl = nullptr;
    bool FWordWrap = false;
};

class TButton : public TWinControl {
    KL_DECLARE_CLASS(TButton, TWinControl)
public:
    explicit TButton(TComponent* AOwner);

    // Set on the form before OnClick runs, so that OnClick can take it back (mrNone) to keep the form
    // open; the form closes with it after the click.
    TModalResult ModalResult = mrNone;
    bool Default() const { return FDefault; }
    void SetDefault(bool Value);  // Enter presses it when the focus is not on another button
    bool Cancel = false;          // Escape presses it
    // The picture shown beside the caption.
    void SetGlyph(const class TBitmap& Glyph);
    void Click() override;

protected:
    void ApplyCaption(const UnicodeString& Value) override;

private:
    QPushButton* Button() const;
    bool FDefault = false;
};

// Edits: one line (TEdit) or several (TMemo). OnChange fires after every change of the text.
class TCustomEdit : public TWinControl {
    KL_DECLARE_CLASS(TCustomEdit, TWinControl)
public:
    virtual UnicodeString Text() const = 0;
    virtual void SetText(const UnicodeString& Value) = 0;
    // The selection in UTF-16 units; the caret stands at its end.
    virtual int SelStart() const = 0;
    virtual int SelLength() const = 0;
    virtual void SetSelStart(int Value) = 0;   // empties the selection
    virtual void SetSelLength(int Value) = 0;  // from SelStart
    UnicodeString SelText() const;
    // Replaces the selection (at the caret when empty) with Value; the caret then follows it.
    virtual void SetSelText(const UnicodeString& Value) = 0;
    virtual bool ReadOnly() const = 0;
    virtual void SetReadOnly(bool Value) = 0;
    void SelectAll();
    TNotifyEvent OnChange;

protected:
    using TWinControl::TWinControl;
    void DoChange() {
        if (OnChange && !Destroying()) OnChange(*this);
    }
};

class TEdit : public TCustomEdit {
    KL_DECLARE_CLASS(TEdit, TCustomEdit)
public:
    explicit TEdit(TComponent* AOwner);
    UnicodeString Text() const override;
    void SetText(const UnicodeString& Value) override;
    int SelStart() const override;
    int SelLength() const override;
    void SetSelStart(int Value) override;
    void SetSelLength(int Value) override;
    void SetSelText(const UnicodeString& Value) override;
    bool ReadOnly() const override;
    void SetReadOnly(bool Value) override;
    void SetMaxLength(int Value);  // 0: no limit
    void SetPasswordChar(char16_t Value);

private:
    QLineEdit* Edit() const;
};

class TMemo : public TCustomEdit {
    KL_DECLARE_CLASS(TMemo, TCustomEdit)
public:
    explicit TMemo(TComponent* AOwner);
    UnicodeString Text() const override;  // lines joined by CR LF
    void SetText(const UnicodeString& Value) override;
    int SelStart() const override;
    int SelLength() const override;
    void SetSelStart(int Value) override;
    void SetSelLength(int Value) override;
    void SetSelText(const UnicodeString& Value) override;
    bool ReadOnly() const override;
    void SetReadOnly(bool Value) override;
    void SetWordWrap(bool Value);
    int LineCount() const;
    UnicodeString Line(int Index) const;  // "" out of range

private:
    QPlainTextEdit* Memo() const;
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TCheckBox : public TWinControl {
    KL_DECLARE_CLASS(TCheckBox, TWinControl)
public:
    explicit TCheckBox(TComponent* AOwner);
    bool Checked() const;
    void SetChecked(bool Value);  // fires OnClick when it changes
    TCheckBoxState State() const;
    void SetState(TCheckBoxState Value);
    void SetAllowGrayed(bool Value);

protected:
    void ApplyCaption(const UnicodeString& Value) override;

private:
    QCheckBox* Box() const;
};

class TRadioButton : public TWinControl {
    KL_DECLARE_CLASS(TRadioButton, TWinControl)
public:
    explicit TRadioButton(TComponent* AOwner);
    // Radio buttons of one parent exclude each other; checking one fires its OnClick.
    bool Checked() const;
    void SetChecked(bool Value);

protected:
    void ApplyCaption(const UnicodeString& Value) override;

private:
    QRadioButton* Radio() const;
};

// Entries of a combo or list box, as the platform's string list: texts with an object each. Changes
// through it fire no event of the control.
class TKLItemStrings;

enum TComboBoxStyle { csDropDown, csDropDownList, csOwnerDrawFixed };

class TComboBox : public TWinControl {
    KL_DECLARE_CLASS(TComboBox, TWinControl)
public:
    explicit TComboBox(TComponent* AOwner);
    ~TComboBox() override;

    TStrings& Items() const;
    int ItemIndex() const;         // -1 none
    void SetItemIndex(int Value);  // silent; out of range selects none
    UnicodeString Text() const;    // the chosen entry's text, or the typed text of an editable combo
    void SetText(const UnicodeString& Value);
    TComboBoxStyle Style() const { return FStyle; }
    // csDropDown: editable; csDropDownList: a fixed list; csOwnerDrawFixed: a fixed list whose entries
    // OnDrawItem paints, ItemHeight high.
    void SetStyle(TComboBoxStyle Value);
    void SetItemHeight(int Value);
    int ItemHeight() const { return FItemHeight; }
    void SetDropDownCount(int Value);  // the rows the open list shows
    TNotifyEvent OnChange;
    TNotifyEvent OnSelect;
    TDrawItemEvent OnDrawItem;

    // Opens the entry list (as the user's click on the arrow does).
    void DropDown();

    QComboBox* Combo() const;

private:
    std::unique_ptr<TKLItemStrings> FItems;
    TComboBoxStyle FStyle = csDropDown;
    int FItemHeight = 16;
    QMetaObject::Connection FTyping;  // the editable field's edits, connected once
    void UserChose();
};

class TListBox : public TWinControl {
    KL_DECLARE_CLASS(TListBox, TWinControl)
public:
    explicit TListBox(TComponent* AOwner);
    ~TListBox() override;

    TStrings& Items() const;
    int ItemIndex() const;         // -1 none
    void SetItemIndex(int Value);  // silent
    int TopIndex() const;
    void SetTopIndex(int Value);
    // Entries painted by OnDrawItem, ItemHeight high.
    void SetOwnerDraw(int ItemHeight);
    int ItemHeight() const { return FItemHeight; }
    TDrawItemEvent OnDrawItem;
    // The rectangle of entry Index in the control's coordinates (empty when it is not shown).
    TRect ItemRect(int Index) const;
    // The entry at a point of the control, -1 none.
    int ItemAtPos(TPoint P) const;

    QListWidget* List() const;

protected:
    TListBox(TComponent* AOwner, bool Checkable);

private:
    friend class TKLListWidget;
    std::unique_ptr<TKLItemStrings> FItems;
    int FItemHeight = 16;
};

class TCheckListBox : public TListBox {
    KL_DECLARE_CLASS(TCheckListBox, TListBox)
public:
    explicit TCheckListBox(TComponent* AOwner);
    bool Checked(int Index) const;           // false out of range
    void SetChecked(int Index, bool Value);  // silent; out of range ignored
    TNotifyEvent OnClickCheck;

private:
    int FSilent = 0;
};

class TGroupBox : public TWinControl {
    KL_DECLARE_CLASS(TGroupBox, TWinControl)
public:
    explicit TGroupBox(TComponent* AOwner);

protected:
    void ApplyCaption(const UnicodeString& Value) override;
};

enum TBevelCut { bvNone, bvLowered, bvRaised };

class TPanel : public TWinControl {
    KL_DECLARE_CLASS(TPanel, TWinControl)
public:
    explicit TPanel(TComponent* AOwner);
    void SetBevelOuter(TBevelCut Value);
    // clNone: the parent shows through.
    void SetColor(TColor Value);
};

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine };

// A line or a frame that groups controls visually.
class TBevel : public TControl {
    KL_DECLARE_CLASS(TBevel, TControl)
public:
    explicit TBevel(TComponent* AOwner);
    void SetShape(TBevelShape Value);
};
