// KLReportColorChangerFrm.h — TfrmKLColorChanger, the "Color Scale" dialog: the name, the expression
// and the value range of one colour scale, the colours and opacities of its begin, middle and end
// points, whether it has a middle point and where, with a live preview of the gradient.
//
// The dialog edits a working copy of its own; the scale given to Init changes only in GetResult,
// which the caller runs after OK with that same scale.
#pragma once
#include <memory>

#include "KLReportColorChanger.h"
#include "KLReportRangeControls.h"
#include "kalamosactions/ui/KLABase.h"
#include "vcl/KLColorCombo.h"
#include "vcl/KLComCtrls.h"
#include "vcl/KLExtCtrls.h"

class TKLReportDataProvider;
class TColorDialog;

class TfrmKLColorChanger : public TfrmKLBase {
    KL_DECLARE_CLASS(TfrmKLColorChanger, TfrmKLBase)
public:
    TfrmKLColorChanger(TComponent* AOwner, TKLAControlPanel* ControlPanel, bool UseThemes);
    ~TfrmKLColorChanger() override;

    // Loads the dialog from ColorChanger, which is not changed; DataProvider (may be nil) fills the
    // picker, and the colour pickers ask through ColorDialog (may be nil). False when the controls could
    // not be filled: the dialog must then not be shown, since OK would write what it failed to show.
    bool Init(TKLReportColorChangerItem& ColorChanger, TKLReportDataProvider* DataProvider,
              TColorDialog* ColorDialog);
    // Writes the dialog's scale into ColorChanger (which keeps its id).
    void GetResult(TKLReportColorChangerItem& ColorChanger);
    // The working copy, as the controls have made it so far.
    const TKLReportColorChangerItem& WorkingCopy() const { return *FColorChanger; }

    void CreateControls() override;
    void FormCreate() override;
    void Localize() override;
    bool GetMyClientSize(int& Width, int& Height) override;

    TButton* btnOk = nullptr;
    TButton* btnCancel = nullptr;
    TPageControl* pc = nullptr;
    TTabSheet* tsMain = nullptr;
    TTabSheet* tsColors = nullptr;
    TKLValueMainPage Main;  // the picker, the name and the expression
    TLabel* lblMin = nullptr;
    TLabel* lblMax = nullptr;
    TLabel* lblValue = nullptr;
    TLabel* lblColor = nullptr;
    TComboBox* cmbMinType = nullptr;
    TComboBox* cmbMaxType = nullptr;
    TKLSpinEdit* seMin = nullptr;
    TKLSpinEdit* seMax = nullptr;
    TKLColorCombo* cmbMin = nullptr;
    TKLColorCombo* cmbMiddle = nullptr;
    TKLColorCombo* cmbMax = nullptr;
    TCheckBox* cbMidpoint = nullptr;
    TLabel* lblMidpoint = nullptr;
    TTrackBar* TrackBar1 = nullptr;
    TLabel* lblPreview = nullptr;
    TImage* Image1 = nullptr;

private:
    void ColorControlChange();
    void cmbMinMaxTypeClick();
    void ReadRange();
    void UpdatePreview();

    bool FUpdating = false;
    TKLReportDataProvider* FDataProvider = nullptr;
    std::unique_ptr<TKLReportColorChangerItem> FColorChanger;
    // References through which the range ends are driven.
    TControl* _cmbMinType = nullptr;
    TControl* _cmbMaxType = nullptr;
    TKLRangeEndControls FMinEnd{_cmbMinType, seMin};
    TKLRangeEndControls FMaxEnd{_cmbMaxType, seMax};
};
