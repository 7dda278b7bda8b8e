// KLItemStrings.h — the entries of a combo box or a list box as the platform's string list, and the
// delegate that lets a control's OnDrawItem paint its entries through the canvas.
#pragma once
#include <QStyledItemDelegate>

#include "rtl/KLStringList.h"
#include "vcl/KLStdCtrls.h"

class QComboBox;
class QListWidget;

// Texts with an object each, stored in the widget itself (the object in the entry's user data). Every
// change is made with the widget's signals blocked: code changes of the entries fire no event.
// Exchange and Move keep an entry's check mark with it.
class TKLItemStrings : public TStrings {
public:
    explicit TKLItemStrings(QComboBox* Combo) : FCombo(Combo) {}
    explicit TKLItemStrings(QListWidget* List) : FList(List) {}

    int Count() const override;
    UnicodeString Get(int Index) const override;
    void Put(int Index, const UnicodeString& S) override;
    TObject* GetObject(int Index) const override;
    void PutObject(int Index, TObject* AObject) override;
    void InsertObject(int Index, const UnicodeString& S, TObject* AObject) override;
    void Delete(int Index) override;
    void Clear() override;
    void Move(int CurIndex, int NewIndex) override;
    void Exchange(int Index1, int Index2) override;

private:
    void Check(int Index) const {
        if (Index < 0 || Index >= Count()) IndexError(Index);
    }
    QComboBox* FCombo = nullptr;
    QListWidget* FList = nullptr;
};

// Paints each entry by calling the control's OnDrawItem on a bitmap of the entry's size; entries are
// ItemHeight pixels high. Without a handler the entries are drawn as usual.
class TKLDrawItemDelegate : public QStyledItemDelegate {
public:
    // The delegate belongs to the control's widget.
    TKLDrawItemDelegate(TWinControl& Control, const TDrawItemEvent& Handler, const int& ItemHeight)
        : QStyledItemDelegate(Control.Widget()),
          FControl(Control),
          FHandler(Handler),
          FItemHeight(ItemHeight) {}
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
               const QModelIndex& Index) const override;
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;

private:
    TWinControl& FControl;
    const TDrawItemEvent& FHandler;
    const int& FItemHeight;
};

// Paints one entry through Handler into Rect of Painter (device pixel ratio Ratio).
void KLPaintOwnerDrawnItem(QPainter& Painter, const QRect& Rect, double Ratio, TWinControl& Control,
                           const TDrawItemEvent& Handler, int Index, TOwnerDrawState State);
