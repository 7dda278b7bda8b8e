// KLReportShapeAction.cpp — the insert-shape action.
#include "KLReportShapeAction.h"

#include "KLReportLocalize.h"
#include "KLReportShapeInsertFrm.h"
#include "KLReportShapeItem.h"
#include "kalamos/KLEdit.h"
#include "kalamosactions/ui/KLABase.h"

// Inserts a shape at once or lets the user pick one in a popup palette, depending on
// UserInterface. The action's fields hold the look, with lengths in the control panel's program
// units, and ExchangeLook carries them to and from an item, converting those lengths to or from
// the style's units. For the palette, PrepareInsertDialog makes a prototype item, FItem, which the
// action owns and the palette uses by pointer. The insertion happens when the palette is
// destroyed: its OnDestroy runs InsertFormDestroy, which completes the prototype, moves it into
// the editor and clears FItem, FInsertShapeDialog and FEdit for the next run.
KL_IMPLEMENT_CLASS(TklrActionInsertShape, TklAction) {
    P.Object("ShapeProperties",
             [](TklrActionInsertShape& A) -> TKLReportShapeProperties& { return A.ShapeProperties(); });
    P.Prop("Color", &TklrActionInsertShape::Color).Default(0xC68E63);
    P.Prop("StartColor", &TklrActionInsertShape::StartColor).Default(clWhite);
    P.Prop("LineColor", &TklrActionInsertShape::LineColor).Default(clBlack);
    P.Prop("LineWidth", &TklrActionInsertShape::LineWidth).Default(1);
    P.Prop("LineUsesFillColor", &TklrActionInsertShape::LineUsesFillColor).Default(false);
    P.Prop("GradientType", &TklrActionInsertShape::GradientType)
        .Names({"klgtNone", "klgtVertical", "klgtHorizontal"})
        .Default(klgtNone);
    P.Prop("EqualSides", &TklrActionInsertShape::EqualSides).Default(true);
    P.Prop("BackgroundColor", &TklrActionInsertShape::BackgroundColor).Default(clNone);
    P.Prop("BackgroundOpacity", &TklrActionInsertShape::BackgroundOpacity).Default(100000);
    P.Prop("Opacity", &TklrActionInsertShape::Opacity).Default(100000);
    P.Prop("Spacing", &TklrActionInsertShape::Spacing).Default(0);
    P.Prop("Width", &TklrActionInsertShape::Width).Default(48);
    P.Prop("Height", &TklrActionInsertShape::Height).Default(48);
    P.Prop("BorderWidth", &TklrActionInsertShape::BorderWidth).Default(0);
    P.Prop("OuterHSpacing", &TklrActionInsertShape::OuterHSpacing).Default(0);
    P.Prop("OuterVSpacing", &TklrActionInsertShape::OuterVSpacing).Default(0);
    P.Prop("BorderColor", &TklrActionInsertShape::BorderColor).Default(clBlack);
    P.Prop("UserInterface", &TklrActionInsertShape::UserInterface).Default(true);
    // Goes through the setter, so the free notification follows the value.
    P.Prop("CallerControl", &TklrActionInsertShape::CallerControl, &TklrActionInsertShape::SetCallerControl);
}

TklrActionInsertShape::TklrActionInsertShape(TComponent* AOwner)
    : TklAction(AOwner), FShapeProperties(std::make_unique<TKLReportShapeProperties>()) {
    Localize();
}

TklrActionInsertShape::~TklrActionInsertShape() {
    // A palette still open must neither reach this action nor draw with the prototype freed here.
    if (FInsertShapeDialog) {
        // Cleared first: the handler captures this action and would otherwise run
        // InsertFormDestroy on a destroyed object once the palette closes.
        FInsertShapeDialog->OnDestroy = nullptr;
        FInsertShapeDialog->Detach();
        FInsertShapeDialog = nullptr;
    }
    ReleaseEdit();
}

// Copies the values into the object the action already owns, so Value may go away afterwards.
void TklrActionInsertShape::SetShapeProperties(const TKLReportShapeProperties& Value) {
    FShapeProperties->Assign(Value);
}

void TklrActionInsertShape::SetCallerControl(TControl* Value) {
    if (Value == FCallerControl) return;
    // The old control's registration is dropped before the pointer is replaced; afterwards there
    // would be nothing left to reach it by.
    if (FCallerControl) FCallerControl->RemoveFreeNotification(this);
    FCallerControl = Value;
    if (Value) Value->FreeNotification(this);
}

// Drops pointers to components being freed. The two tests are independent because one component
// may be both the editor and the caller control. With FEdit null, a palette closing later inserts
// nothing and just cleans up.
void TklrActionInsertShape::Notification(TComponent* AComponent, TOperation Operation) {
    TklAction::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == FEdit) FEdit = nullptr;
    if (AComponent == FCallerControl) FCallerControl = nullptr;
}

// Does nothing when no editor is held, so it can be called again after the editor was freed or
// released.
void TklrActionInsertShape::ReleaseEdit() {
    if (FEdit) FEdit->RemoveFreeNotification(this);
    FEdit = nullptr;
}

TKLStyleUnits TklrActionInsertShape::ProgramUnits() const {
    return GetControlPanel().UnitsProgram;
}

// ---- the look -------------------------------------------------------------------------------------

namespace {
// One mapping for both directions: Copy(action field, item field) copies a plain property, Length
// converts a length between the program units and the style's.
template <class TAction, class TItem, class TCopy, class TLength>
void ExchangeLook(TAction& A, TItem& I, TCopy Copy, TLength Length) {
    // Fields passed to Copy have no unit. Those passed to Length need converting, and a new length
    // must also join the list in ConvertToDifferentUnits.
    Copy(A.Color, I.Color);
    Copy(A.StartColor, I.StartColor);
    Copy(A.LineColor, I.LineColor);
    Copy(A.LineUsesFillColor, I.LineUsesFillColor);
    Copy(A.GradientType, I.GradientType);
    Copy(A.EqualSides, I.EqualSides);
    Copy(A.BackgroundOpacity, I.BackgroundOpacity);
    Copy(A.BackgroundColor, I.BackgroundColor);
    Copy(A.Opacity, I.Opacity);
    Copy(A.BorderColor, I.BorderColor);
    Length(A.LineWidth, I.LineWidth);
    Length(A.Spacing, I.Spacing);
    Length(A.BorderWidth, I.BorderWidth);
    Length(A.OuterHSpacing, I.HSpacing);
    Length(A.OuterVSpacing, I.VSpacing);
    Length(A.Width, I.Width);
    Length(A.Height, I.Height);
}
}  // namespace

// The shape properties are an object and are assigned separately; ExchangeLook handles the plain
// fields. Style must be the one the item will be drawn with, since its units decide the stored
// numbers.
void TklrActionInsertShape::AssignToItem(TKLShapeItemInfo& Item, const TKLStyle& Style) const {
    const TKLStyleUnits From = ProgramUnits(), To = Style.GetUnits();
    Item.SetShapeProperties(*FShapeProperties);
    ExchangeLook(
        *this, Item, [](const auto& Mine, auto& Its) { Its = Mine; },
        [From, To](int Mine, int& Its) { Its = TKLStyle::GetAsDifferentUnitsEx(Mine, From, To); });
}

void TklrActionInsertShape::AssignFromItem(const TKLShapeItemInfo& Item, const TKLStyle& Style) {
    const TKLStyleUnits From = Style.GetUnits(), To = ProgramUnits();
    SetShapeProperties(Item.ShapeProperties());
    ExchangeLook(
        *this, Item, [](auto& Mine, const auto& Its) { Mine = Its; },
        [From, To](int& Mine, int Its) { Mine = TKLStyle::GetAsDifferentUnitsEx(Its, From, To); });
}

// Rescales the stored lengths in place, so it has to run exactly once per change of the program
// units. Skipped, AssignToItem would read the old numbers as if they were in the new units.
void TklrActionInsertShape::ConvertToDifferentUnits(TKLStyleUnits OldUnits, TKLStyleUnits NewUnits) {
    for (int* Length : {&Spacing, &OuterHSpacing, &OuterVSpacing, &BorderWidth, &Width, &Height, &LineWidth})
        *Length = TKLStyle::GetAsDifferentUnitsEx(*Length, OldUnits, NewUnits);
}

void TklrActionInsertShape::Localize() {
    SetCaption(QNA_GetS(qnm_act_InsertShape, nullptr));
    SetHint(QNA_GetS(qnm_act_InsertShapeH, nullptr));
}

// ---- running --------------------------------------------------------------------------------------

void TklrActionInsertShape::UpdateTarget(TObject* Target) {
    // Enabled needs all three: the panel allows inserting objects, the document is not in plain
    // text mode, and the base action accepts the editor.
    const TKLAControlPanel& Panel = GetControlPanel();
    SetEnabled(Panel.ActionsCanInsertObjects && Panel.DocumentMode != kladmPlainText &&
               GetEnabledDefault(GetControl(Target)));
}

void TklrActionInsertShape::ExecuteTarget(TObject* Target) {
    TCustomKalamosEdit* Edit = GetControl(Target);
    if (!Edit) return;
    if (!UserInterface) {
        // The item is built for the target document's data and gets the full look, frame included,
        // before ownership passes to the editor.
        auto Item = std::make_unique<TKLShapeItemInfo>(&Edit->GetKLData());
        AssignToItem(*Item, Edit->GetKLStyle());
        (void)Edit->InsertItem(UnicodeString(), std::move(Item));  // a refused item is freed there
        return;
    }
    // Next to the component that fired the action: a control's client area, else what the panel knows.
    TRect R;
    // Both corners are turned into screen coordinates: a control 100 by 24 whose origin is at
    // (300, 200) gives (300, 200, 400, 224).
    if (auto* Control = dynamic_cast<TControl*>(ActionComponent())) {
        TPoint TopLeft = Control->ClientToScreen(TPoint(0, 0));
        TPoint BottomRight = Control->ClientToScreen(TPoint(Control->Width(), Control->Height()));
        R = TRect(TopLeft.X, TopLeft.Y, BottomRight.X, BottomRight.Y);
    } else if (ActionComponent()) {
        R = GetControlPanel().GetActionControlCoords(this);
    }
    // An empty rectangle gives no place to pop up at, so the null control sends the palette to the
    // mouse position.
    if (R.Width() > 0 && R.Height() > 0)
        ShowInsertDialog(Edit, R);
    else
        ShowInsertDialog(Edit, static_cast<TControl*>(nullptr));
}

// Returns false when the action is disabled or no editor is found; the palette must then not be
// shown. On true, FEdit, FItem and FInsertShapeDialog are all set.
bool TklrActionInsertShape::PrepareInsertDialog(TCustomKalamosEdit* Edit) {
    UpdateTarget(Edit);
    if (!Enabled()) return false;
    // Must come before FEdit is set: destroying the old palette runs InsertFormDestroy, which
    // inserts into the old editor, then resets FItem and releases FEdit. Done later, it would wipe
    // the new state.
    if (FInsertShapeDialog) delete FInsertShapeDialog;  // its OnDestroy inserts only a choice made
    FEdit = GetControl(Edit);
    if (!FEdit) return false;
    // The palette stays open after this returns, so the editor may be freed meanwhile;
    // Notification then clears FEdit.
    FEdit->FreeNotification(this);
    FInsertShapeDialog = CreateForm<TfrmKLShapeInsert>(GetDialogOwner(FEdit));
    FItem = std::make_unique<TKLShapeItemInfo>(&FEdit->GetKLData());
    AssignToItem(*FItem, FEdit->GetKLStyle());
    FInsertShapeDialog->Init(FItem.get(), &FEdit->GetKLStyle(), GetControlPanel().DialogZoomPercent());
    FInsertShapeDialog->OnDestroy = [this](TObject& Sender) {
        InsertFormDestroy(static_cast<TfrmKLShapeInsert&>(Sender));
    };
    return true;
}

void TklrActionInsertShape::ShowInsertDialog(TCustomKalamosEdit* Edit, TControl* Control) {
    if (!PrepareInsertDialog(Edit)) return;
    if (Control)
        FInsertShapeDialog->PopupAtControl(*Control);
    else
        FInsertShapeDialog->PopupAtMouse();
}

void TklrActionInsertShape::ShowInsertDialog(TCustomKalamosEdit* Edit, const TRect& R) {
    if (PrepareInsertDialog(Edit)) FInsertShapeDialog->PopupAt(R);
}

// Runs while the palette is being destroyed, whether a shape was chosen or not. PrepareItem is
// called just for an uncancelled palette whose editor still exists.
void TklrActionInsertShape::InsertFormDestroy(TfrmKLShapeInsert& Palette) {
    const bool Decided = !Palette.Cancelled() && FEdit;
    if (Decided && FItem && Palette.PrepareItem()) {
        // The palette drew without the frame; the inserted shape has the action's.
        const TKLStyle& Style = FEdit->GetKLStyle();
        auto Length = [this, &Style](int Value) {
            return TKLStyle::GetAsDifferentUnitsEx(Value, ProgramUnits(), Style.GetUnits());
        };
        // Taken from the action's current fields, converted again from program units; the rest of
        // FItem stays as PrepareItem left it.
        FItem->Spacing = Length(Spacing);
        FItem->BorderWidth = Length(BorderWidth);
        FItem->HSpacing = Length(OuterHSpacing);
        FItem->VSpacing = Length(OuterVSpacing);
        FItem->BackgroundColor = BackgroundColor;
        (void)FEdit->InsertItem(UnicodeString(), std::move(FItem));  // a refused item is freed there
    }
    if (Decided) FEdit->SetFocusSilent();  // back to the editor's window, which the palette had
    // Frees a prototype that was not inserted; after the move above it is already empty.
    FItem.reset();
    // The form is already going, so the pointer is cleared to keep PrepareInsertDialog from
    // deleting it a second time.
    FInsertShapeDialog = nullptr;
    ReleaseEdit();
}
