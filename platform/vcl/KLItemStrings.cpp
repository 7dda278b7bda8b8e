/*
 * Presents the entries of a QComboBox or a QListWidget as a TStrings, and lets a control's handler
 * draw entries on a bitmap canvas. Each object serves one widget, so either FCombo or FList is
 * set, and the list methods pick their Qt calls by testing FCombo. Nothing is cached here: texts,
 * objects and check marks stay in the widget. When Qt paints an entry, the delegate either falls
 * back to standard drawing or hands the entry to KLPaintOwnerDrawnItem.
 */
#include "vcl/KLItemStrings.h"

#include <QComboBox>
#include <QListWidget>
#include <QPainter>
#include <QSignalBlocker>
#include <cmath>

#include "graphics/KLBitmap.h"
#include "vcl/KLQtText.h"

namespace {
// The object is stored as a bare pointer, so an entry does not own it and deleting the entry
// leaves the object alive.
QVariant ObjectData(TObject* AObject) {
    return QVariant::fromValue(static_cast<void*>(AObject));
}
TObject* DataObject(const QVariant& V) {
    return static_cast<TObject*>(V.value<void*>());
}
}  // namespace

int TKLItemStrings::Count() const {
    return FCombo ? FCombo->count() : FList->count();
}

UnicodeString TKLItemStrings::Get(int Index) const {
    Check(Index);
    return KLFromQString(FCombo ? FCombo->itemText(Index) : FList->item(Index)->text());
}

void TKLItemStrings::Put(int Index, const UnicodeString& S) {
    Check(Index);
    QSignalBlocker B(FCombo ? static_cast<QObject*>(FCombo) : FList);
    if (FCombo)
        FCombo->setItemText(Index, KLToQString(S));
    else
        FList->item(Index)->setText(KLToQString(S));
}

TObject* TKLItemStrings::GetObject(int Index) const {
    Check(Index);
    return DataObject(FCombo ? FCombo->itemData(Index) : FList->item(Index)->data(Qt::UserRole));
}

void TKLItemStrings::PutObject(int Index, TObject* AObject) {
    Check(Index);
    QSignalBlocker B(FCombo ? static_cast<QObject*>(FCombo) : FList);
    if (FCombo)
        FCombo->setItemData(Index, ObjectData(AObject));
    else
        FList->item(Index)->setData(Qt::UserRole, ObjectData(AObject));
}

void TKLItemStrings::InsertObject(int Index, const UnicodeString& S, TObject* AObject) {
    // Index may equal Count(), which appends; Check would refuse that.
    if (Index < 0 || Index > Count()) IndexError(Index);
    QSignalBlocker B(FCombo ? static_cast<QObject*>(FCombo) : FList);
    if (FCombo) {
        int Current = FCombo->currentIndex();
        FCombo->insertItem(Index, KLToQString(S), ObjectData(AObject));
        // Adding to an empty combo box chooses nothing, as on the platform.
        if (Current < 0) FCombo->setCurrentIndex(-1);
        return;
    }
    auto* Item = new QListWidgetItem(KLToQString(S));
    Item->setData(Qt::UserRole, ObjectData(AObject));
    // TListBox's constructor sets this property. Without an initial check state Qt would draw no
    // check box for the entry.
    if (FList->property("klCheckable").toBool()) {
        Item->setFlags(Item->flags() | Qt::ItemIsUserCheckable);
        Item->setCheckState(Qt::Unchecked);
    }
    FList->insertItem(Index, Item);
}

// For a list, takeItem only detaches the entry and passes its ownership to the caller, hence the
// delete.
void TKLItemStrings::Delete(int Index) {
    Check(Index);
    QSignalBlocker B(FCombo ? static_cast<QObject*>(FCombo) : FList);
    if (FCombo)
        FCombo->removeItem(Index);
    else
        delete FList->takeItem(Index);
}

void TKLItemStrings::Clear() {
    QSignalBlocker B(FCombo ? static_cast<QObject*>(FCombo) : FList);
    if (FCombo)
        FCombo->clear();
    else
        FList->clear();
}

void TKLItemStrings::Move(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex) return;
    Check(CurIndex);
    Check(NewIndex);
    if (FCombo) return TStrings::Move(CurIndex, NewIndex);
    QSignalBlocker B(FList);
    int Current = FList->currentRow();
    // The item itself is moved, so its text, object and check mark go with it.
    QListWidgetItem* Item = FList->takeItem(CurIndex);
    FList->insertItem(NewIndex, Item);
    // Taking out the current row makes Qt choose another one; this puts the choice back on the
    // moved entry.
    if (Current == CurIndex) FList->setCurrentRow(NewIndex);
}

// With Index1 the smaller, two moves swap the pair: for A B C D and indexes 0 and 2, Move(2, 0)
// gives C A B D and Move(1, 2) gives C B A D. For neighbours the second move has equal indexes and
// does nothing.
void TKLItemStrings::Exchange(int Index1, int Index2) {
    if (Index1 == Index2) return;
    if (Index1 > Index2) std::swap(Index1, Index2);
    Move(Index2, Index1);
    Move(Index1 + 1, Index2);
}

// ---- owner drawing --------------------------------------------------------------------------------

void KLPaintOwnerDrawnItem(QPainter& Painter, const QRect& Rect, double Ratio, TWinControl& Control,
                           const TDrawItemEvent& Handler, int Index, TOwnerDrawState State) {
    // The bitmap is in device pixels, rounded up so that it covers the whole rectangle: 100 x 17
    // at ratio 1.25 gives 125 x 22. The handler's rectangle has that size too.
    int W = static_cast<int>(std::ceil(Rect.width() * Ratio)),
        H = static_cast<int>(std::ceil(Rect.height() * Ratio));
    if (W <= 0 || H <= 0) return;
    TBitmap Bitmap(W, H);
    Bitmap.SetPixelsPerInch(Control.PixelsPerInch());
    Bitmap.Canvas().PixelsPerInch = Control.PixelsPerInch();
    Handler(Control, Index, Bitmap.Canvas(), TRect(0, 0, W, H), State);
    Painter.drawImage(Rect.topLeft(), KLBitmapToQImage(Bitmap, Ratio));
}

void TKLDrawItemDelegate::paint(QPainter* Painter, const QStyleOptionViewItem& Option,
                                const QModelIndex& Index) const {
    // FHandler refers to the control's own event, so a handler assigned or removed later counts
    // from the next paint.
    if (!FHandler) return QStyledItemDelegate::paint(Painter, Option, Index);
    TOwnerDrawState State = 0;
    if (Option.state & QStyle::State_Selected) State |= odSelected;
    if (Option.state & QStyle::State_HasFocus) State |= odFocused;
    if (!(Option.state & QStyle::State_Enabled)) State |= odDisabled;
    double Ratio = Painter->device() ? Painter->device()->devicePixelRatioF() : 1.0;
    KLPaintOwnerDrawnItem(*Painter, Option.rect, Ratio, FControl, FHandler, Index.row(), State);
}

QSize TKLDrawItemDelegate::sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const {
    QSize S = QStyledItemDelegate::sizeHint(Option, Index);
    if (FHandler) S.setHeight(FItemHeight);
    return S;
}
