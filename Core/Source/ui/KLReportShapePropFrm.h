// KLReportShapePropFrm.h — TfrmKLShapeProp, the properties dialog of shape items, in four pages: the
// shape (kind, geometry, colours, line, gradient), its layout in the line (vertical alignment, shift,
// size), its appearance (background, padding, border, outer spacing) and the alternative text and hint.
//
// On OK the dialog writes every value back to the item at the caret as one undo group, and can store its
// look into the insert-shape actions as the look of new shapes (cbDefault). It is the dialog the actions
// library opens for shape items once InitializeKLReportShapePropFrm has registered it. What the values
// mean and which changes they make is KLReportShapeProp's.
#pragma once
#include <map>
#include <optional>

#include "KLReportShapeProp.h"
#include "kalamosactions/ui/KLAItemProperties.h"
#include "vcl/KLColorCombo.h"
#include "vcl/KLComCtrls.h"
#include "vcl/KLSpinEdit.h"

class TKLShapeItemInfo;
class TKLStyle;

class TfrmKLShapeProp : public TfrmKLCustomItemProperties {
    KL_DECLARE_CLASS(TfrmKLShapeProp, TfrmKLCustomItemProperties)
public:
    using TfrmKLCustomItemProperties::TfrmKLCustomItemProperties;

    TPageControl* pc = nullptr;
    TTabSheet *tsShape = nullptr, *tsImgLayout = nullptr, *tsImgAppearance = nullptr, *tsImgMisc = nullptr;
    // The shape page.
    TGroupBox *gbShape = nullptr, *gbShapeColors = nullptr;
    TLabel *lblShape = nullptr, *lblShapePointCount = nullptr, *lblShapeRotation = nullptr,
           *lblShapeMidpoint = nullptr, *lblLineColor = nullptr, *lblLineWidth = nullptr,
           *lblGradient = nullptr, *lblFillColor1 = nullptr, *lblFillColor2 = nullptr;
    TComboBox *cmbShape = nullptr, *cmbLineWidth = nullptr, *cmbGradient = nullptr;
    TKLSpinEdit *seShapePointCount = nullptr, *seShapeRotation = nullptr, *seShapeMiddlePercent = nullptr;
    TKLColorCombo *cmbLineColor = nullptr, *cmbFillColor1 = nullptr, *cmbFillColor2 = nullptr;
    TCheckBox* cbAutoLineColor = nullptr;
    // The layout page.
    TGroupBox *gbVAlign = nullptr, *gbSize = nullptr;
    TLabel *lblAlignTo = nullptr, *lblVShift = nullptr, *lblWidth = nullptr, *lblHeight = nullptr,
           *lblWidthMU = nullptr, *lblHeightMU = nullptr;
    TComboBox *cmbAlignTo = nullptr, *cmbVShiftType = nullptr;
    TKLSpinEdit *seVShift = nullptr, *seWidth = nullptr, *seHeight = nullptr;
    TCheckBox* cbEqualSides = nullptr;
    // The appearance page.
    TGroupBox *gbImgInsideBorder = nullptr, *gbImgBorder = nullptr, *gbImgOutsideBorder = nullptr;
    TLabel *lblImgColor = nullptr, *lblImgSpacing = nullptr, *lblImgSpacingMU = nullptr,
           *lblImgBorderWidth = nullptr, *lblImgBorderColor = nullptr, *lblImgOuterHSpacing = nullptr,
           *lblImgOuterVSpacing = nullptr, *lblImgOuterHSpacingMU = nullptr, *lblImgOuterVSpacingMU = nullptr;
    TKLColorCombo *cmbImgFillColor = nullptr, *cmbImgBorderColor = nullptr;
    TKLSpinEdit *seImgSpacing = nullptr, *seImgOuterHSpacing = nullptr, *seImgOuterVSpacing = nullptr;
    TComboBox* cmbImgBorderWidth = nullptr;
    // The miscellaneous page.
    TGroupBox *gbWeb = nullptr, *gbImgMisc = nullptr;
    TLabel *lblAlt = nullptr, *lblImgHint = nullptr;
    TEdit *txtAlt = nullptr, *txtImgHint = nullptr;
    // Below the pages.
    TCheckBox* cbDefault = nullptr;
    TButton *btnOk = nullptr, *btnCancel = nullptr;

    void CreateControls() override;
    void FormCreate() override;
    void Localize() override;
    bool GetMyClientSize(int& Width, int& Height) override;
    void DoFormResize() override;
    void SetColorDialog(TColorDialog* Dialog) override;

    // Loads the editor's current item; false, changing nothing else, when it is not a shape item.
    bool SetItem(TCustomKalamosEdit& Editor) override;
    // Writes the dialog's values into the current item as one undo group of the top-level editor.
    void GetItem(TCustomKalamosEdit& Editor) override;
    // With cbDefault checked, gives every insert-shape action owned by Owner the dialog's look, lengths
    // in the actions' program units (alignment, shift and texts are not stored).
    void ApplyDefaults(TComponent* Owner) override;
    bool IsDefaultChecked() const;

    // The values the controls show now.
    TKLShapePropValues Values() const;
    TKLShapePropUnits Units() const;

private:
    // Plain references for the base's control utilities.
    TControl *_cmbAlignTo = nullptr, *_cmbVShiftType = nullptr, *_cmbLineWidth = nullptr,
             *_cmbImgBorderWidth = nullptr, *_tsImgMisc = nullptr, *_txtAlt = nullptr,
             *_cbEqualSides = nullptr, *_cmbShape = nullptr, *_cmbGradient = nullptr,
             *_cbAutoLineColor = nullptr, *_txtImgHint = nullptr, *_cbDefault = nullptr, *_btnOk = nullptr,
             *_btnCancel = nullptr, *_pc = nullptr;
    const TKLStyle* FKLStyle = nullptr;
    TKLShapeItemInfo* FItem = nullptr;
    int FcmbVShiftItemIndex = 0;
    // The item's own values of the spin edits the user has not changed since loading: a value the
    // field could only show clamped is written back as it was.
    std::map<const TKLSpinEdit*, long double> FUntouched;
    bool FLoading = false;
    std::optional<long double> SpinValue(const TKLSpinEdit& Spin) const;
    void ShowSpin(TKLSpinEdit& Spin, const std::optional<long double>& Value);

    void ShowValues(const TKLShapePropValues& V);
    void SetShiftType(TKLShapeShiftType Type);
    void cmbVShiftTypeClick();
    void cmbAlignToChange();
    void cmbGradientClick();
    void pcChange();
    void ShapeControlsChange();
    void FillAlignList();
};

// Registers the dialog for shape items (the module's start-up), and takes it back (its shut-down).
void InitializeKLReportShapePropFrm();
void FinalizeKLReportShapePropFrm();
