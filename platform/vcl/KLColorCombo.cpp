/*
 * Offers colour swatches in a QComboBox and keeps the chosen colour and opacity beside it. Each
 * entry carries a colour as item data, and the last entry opens a dialog instead of standing for a
 * colour. The list follows FColor: SetChosenColor and UserChose store the value, then Show selects
 * its entry, adding a swatch if there is none, while Rebuild refills the list and ends in Show. A
 * dialog request goes to an installed hook first and to Qt's dialog otherwise.
 */
#include "vcl/KLColorCombo.h"

#include <QColorDialog>
#include <QComboBox>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <cmath>

#include "vcl/KLQtText.h"
#include "vcl/nonvisual/KLDialogs.h"

namespace {
TKLColorDialogHook& ColorDialogHook() {
    static TKLColorDialogHook Hook;
    return Hook;
}

constexpr TColor StandardColors[] = {clBlack, clMaroon,  clGreen,  clOlive, clNavy, clPurple,
                                     clTeal,  clGray,    clSilver, clRed,   clLime, clYellow,
                                     clBlue,  clFuchsia, clAqua,   clWhite};
constexpr int ColorRole = Qt::UserRole;

QIcon Swatch(TColor Color) {
    QPixmap P(16, 12);
    P.fill(Color == clNone ? QColor(Qt::transparent) : KLToQColor(Color));
    // drawRect with a one-pixel pen covers one pixel more than its size, so 15 by 11 outlines the
    // full 16 by 12 pixmap.
    QPainter(&P).drawRect(0, 0, 15, 11);
    return QIcon(P);
}
}  // namespace

TKLColorDialogHook KLSetColorDialogHook(TKLColorDialogHook Hook) {
    return std::exchange(ColorDialogHook(), std::move(Hook));
}

bool KLExecuteColorDialog(TColor& Color, TKLOpacity& Opacity) {
    if (ColorDialogHook()) return ColorDialogHook()(Color, Opacity);
    QColor Start = KLToQColor(Color);
    // Opacity runs from 0 to 100000 and alpha from 0 to 255: 50000 gives 127.5, rounded to 128,
    // which comes back as 50196.
    Start.setAlpha(static_cast<int>(std::lround(std::clamp(Opacity, 0, 100000) * 255.0 / 100000)));
    QColor C = QColorDialog::getColor(Start, nullptr, QString(), QColorDialog::ShowAlphaChannel);
    if (!C.isValid()) return false;
    Color = KLFromQColor(C);
    Opacity = static_cast<TKLOpacity>(std::lround(C.alpha() * 100000.0 / 255));
    return true;
}

bool KLExecuteColorDialog(TColorDialog& Dialog) {
    return KLExecuteColorDialog(Dialog.Color, Dialog.Opacity);
}

void TKLColorCombo::SetColorDialog(TColorDialog* Value) {
    if (Value == FColorDialog) return;
    if (FColorDialog) FColorDialog->RemoveFreeNotification(this);
    FColorDialog = Value;
    if (FColorDialog) FColorDialog->FreeNotification(this);
}

void TKLColorCombo::Notification(TComponent* AComponent, TOperation Operation) {
    TWinControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FColorDialog) FColorDialog = nullptr;
}

KL_IMPLEMENT_CLASS(TKLColorCombo, TWinControl) {}

TKLColorCombo::TKLColorCombo(TComponent* AOwner) : TWinControl(AOwner, new QComboBox) {
    Combo()->setMaxVisibleItems(20);
    QObject::connect(Combo(), &QComboBox::activated, Combo(), [this](int Index) { UserChose(Index); });
    Rebuild();
    SetBounds(0, 0, 145, 23);
}

QComboBox* TKLColorCombo::Combo() const {
    return static_cast<QComboBox*>(Widget());
}

int TKLColorCombo::EntryCount() const {
    return Combo() ? Combo()->count() : 0;
}

int TKLColorCombo::EntryOf(TColor Color) const {
    // The last entry is left out, since its data is clNone and would otherwise match that colour.
    // The first match wins, so an automatic colour of clBlack is found at entry 0, ahead of the
    // black swatch.
    for (int I = 0; I + 1 < EntryCount(); ++I)
        if (Combo()->itemData(I, ColorRole).toInt() == Color) return I;
    return -1;
}

void TKLColorCombo::Rebuild() {
    if (!Combo()) return;
    QSignalBlocker B(Combo());
    Combo()->clear();
    if (FShowAuto) Combo()->addItem(Swatch(FAutoColor), KLToQString(FDefaultCaption), FAutoColor);
    for (TColor C : StandardColors)
        Combo()->addItem(Swatch(C), QString::fromStdString("#" + KL_GetColorHex(C)), C);
    Combo()->addItem(KLToQString(MoreColorsCaption), clNone);
    Show();
}

void TKLColorCombo::Show() {
    if (!Combo()) return;
    QSignalBlocker B(Combo());
    int I = EntryOf(FColor);
    if (I < 0) {
        // A colour without a swatch gets one, before the dialog entry.
        int At = MoreColorsEntry();
        // With the 16 standard swatches and the dialog entry, At is 16: the new swatch takes that
        // place and the dialog entry moves to 17. The swatch stays until the next Rebuild.
        Combo()->insertItem(At, Swatch(FColor), QString::fromStdString("#" + KL_GetColorHex(FColor)), FColor);
        I = At;
    }
    Combo()->setCurrentIndex(I);
}

void TKLColorCombo::SetChosenColor(TColor Value) {
    FColor = Value;
    Show();
}

void TKLColorCombo::SetChosenOpacity(TKLOpacity Value) {
    FOpacity = Value;
}

void TKLColorCombo::SetAutoColorEntry(bool Show, TColor AutoColor, const UnicodeString& DefaultCaption) {
    FShowAuto = Show;
    FAutoColor = AutoColor;
    FDefaultCaption = DefaultCaption;
    Rebuild();
}

void TKLColorCombo::SetMoreColorsCaption(const UnicodeString& Value) {
    MoreColorsCaption = Value;
    Rebuild();
}

void TKLColorCombo::UserChose(int Index) {
    if (Destroying() || Index < 0) return;
    TColor Color = FColor;
    TKLOpacity Opacity = FOpacity;
    if (Index == MoreColorsEntry()) {
        if (FColorDialog) {
            FColorDialog->Color = Color;
            FColorDialog->Opacity = Opacity;
            // Picking the dialog entry has already made it current, so a cancelled dialog needs
            // Show to select the old colour again.
            if (!KLExecuteColorDialog(*FColorDialog)) return Show();
            Color = FColorDialog->Color;
            Opacity = FColorDialog->Opacity;
        } else if (!KLExecuteColorDialog(Color, Opacity)) {
            return Show();
        }
    } else {
        Color = Combo()->itemData(Index, ColorRole).toInt();
    }
    // Both values are stored before the handler runs, so it reads the new ones; choosing the same
    // colour and opacity again fires nothing.
    bool Changed = Color != FColor || Opacity != FOpacity;
    FColor = Color;
    FOpacity = Opacity;
    Show();
    if (Changed && OnColorChange) OnColorChange(*this);
}
