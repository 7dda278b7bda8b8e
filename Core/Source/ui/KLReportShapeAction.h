// KLReportShapeAction.h — TklrActionInsertShape, the editor action that puts a shape item at the caret.
//
// The action carries the whole look of the shapes it inserts (kind and geometry, colours, gradient,
// opacities, size, padding, border and outer spacing). With UserInterface (the default) it drops down
// the shape palette next to the control that fired it and inserts the chosen cell's shape with its own
// look; without, it inserts a shape with its look at once. Lengths are integers in the control panel's
// program units; they are converted into the document's units when a shape is made.
//
// The palette, the prototype item it draws with, and the editor it works for live from the palette's
// opening to its destruction: the palette's OnDestroy inserts the choice (or drops the prototype), so
// every way of closing it (a choice, Escape, a click elsewhere, a second execution, the editor or the
// action going away) leaves nothing behind.
#pragma once
#include <memory>

#include "KLReportShapes.h"
#include "KLReportTypes.h"
#include "kalamos/KLStyle.h"
#include "kalamosactions/ui/KLAActions.h"

class TControl;
class TKLShapeItemInfo;
class TfrmKLShapeInsert;

class TklrActionInsertShape : public TklAction {
    KL_DECLARE_CLASS(TklrActionInsertShape, TklAction)
public:
    explicit TklrActionInsertShape(TComponent* AOwner);
    ~TklrActionInsertShape() override;

    // --- the look of new shapes (published)
    // Owned; SetShapeProperties copies the value given.
    TKLReportShapeProperties& ShapeProperties() const { return *FShapeProperties; }
    void SetShapeProperties(const TKLReportShapeProperties& Value);
    TColor Color = 0xC68E63;      // fill; the gradient's end colour
    TColor StartColor = clWhite;  // the gradient's start colour
    TColor LineColor = clBlack;
    int LineWidth = 1;  // program units
    bool LineUsesFillColor = false;
    TKLGradientType GradientType = klgtNone;
    bool EqualSides = true;
    TColor BackgroundColor = clNone;
    TKLOpacity BackgroundOpacity = 100000;
    TKLOpacity Opacity = 100000;
    // Lengths in program units.
    int Spacing = 0;
    int Width = 48;
    int Height = 48;
    int BorderWidth = 0;
    int OuterHSpacing = 0;
    int OuterVSpacing = 0;
    TColor BorderColor = clBlack;
    // True: drop down the palette; false: insert at once.
    bool UserInterface = true;
    // A control the application keeps with the action (watched; cleared when it is freed). The palette
    // is placed by the component that fired the action, not by this one.
    TControl* CallerControl() const { return FCallerControl; }
    void SetCallerControl(TControl* Value);

    // --- operations
    // Writes the look into Item, lengths converted from program units to Style's units.
    void AssignToItem(TKLShapeItemInfo& Item, const TKLStyle& Style) const;
    // Takes the look of Item, lengths converted from Style's units to program units.
    void AssignFromItem(const TKLShapeItemInfo& Item, const TKLStyle& Style);
    // Opens a palette for Edit (freeing one still open) with a new prototype; false, making nothing,
    // when the action is disabled for Edit.
    bool PrepareInsertDialog(TCustomKalamosEdit* Edit);
    // Prepares, then shows the palette next to Control (at the mouse pointer when Control is nullptr),
    // or next to the screen rectangle R.
    void ShowInsertDialog(TCustomKalamosEdit* Edit, TControl* Control);
    void ShowInsertDialog(TCustomKalamosEdit* Edit, const TRect& R);
    // The palette open now (nullptr when none).
    TfrmKLShapeInsert* InsertShapeDialog() const { return FInsertShapeDialog; }

    void UpdateTarget(TObject* Target) override;
    void ExecuteTarget(TObject* Target) override;
    void Localize() override;
    // The program units changed from OldUnits to NewUnits: every length is converted, the line width
    // included.
    void ConvertToDifferentUnits(TKLStyleUnits OldUnits, TKLStyleUnits NewUnits);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    std::unique_ptr<TKLReportShapeProperties> FShapeProperties;
    TControl* FCallerControl = nullptr;
    TfrmKLShapeInsert* FInsertShapeDialog = nullptr;  // owned by the dialog owner
    std::unique_ptr<TKLShapeItemInfo> FItem;          // the prototype, until the editor takes it
    TCustomKalamosEdit* FEdit = nullptr;              // watched

    // The palette's OnDestroy: inserts the chosen shape, then forgets palette, prototype and editor.
    void InsertFormDestroy(TfrmKLShapeInsert& Palette);
    void ReleaseEdit();
    TKLStyleUnits ProgramUnits() const;
};
