// KLReportWizardFrm.h — the report wizard's "New Report" dialog. It walks the user through a chain of
// data levels, three pages each (the data table with the links of a detail level, the report type,
// the fields), then a page of captions, and keeps the answers in a TKLReportInitData (see
// KLReportWizardData.h) that the template writer reads.
#pragma once
#include <functional>
#include <memory>

#include "kalamosactions/ui/KLABase.h"
#include "vcl/KLComCtrls.h"
#include "vcl/KLExtCtrls.h"
#include "vcl/KLStdCtrls.h"
#include "KLReportNewTable.h"  // TKLIsIDFieldNameEvent
#include "KLReportWizardData.h"

class TKLReportDataProvider;

// The pages of the wizard.
enum TWizardPage {
    wpReportTypeRoot,
    wpReportTypeDocDetail,
    wpReportTypeTableDetail,
    wpTable,
    wpFields,
    wpTitles
};

class TfrmKLReportWizard : public TfrmKLBase {
    KL_DECLARE_CLASS(TfrmKLReportWizard, TfrmKLBase)
public:
    TfrmKLReportWizard(TComponent* AOwner, TKLAControlPanel* ControlPanel, bool UseThemes);
    ~TfrmKLReportWizard() override;

    TPageControl* pcWizard = nullptr;
    // Report type of the main level.
    TTabSheet* tsReportType = nullptr;
    TLabel* lblReportType = nullptr;
    TRadioButton *rbRT_Text = nullptr, *rbRT_Table = nullptr, *rbRT_Col = nullptr, *rbRT_Cards = nullptr,
                 *rbRT_Query = nullptr;
    TComboBox* cmbCardCount = nullptr;
    TCheckBox* cbPageBreaks = nullptr;
    // Report type of a detail in a document, a cell or a card.
    TTabSheet* tsReportTypeDoc = nullptr;
    TLabel* lblReportTypeDoc = nullptr;
    TRadioButton *rbRT_DD_Table = nullptr, *rbRT_DD_Col = nullptr, *rbRT_DD_Cards = nullptr,
                 *rbRT_DD_Query = nullptr;
    TComboBox* cmbDDCardCount = nullptr;
    // Report type of a detail in a table.
    TTabSheet* tsReportTypeTable = nullptr;
    TLabel *lblReportTypeTable = nullptr, *lblDetailsWillBePlaced = nullptr, *lblInACellAs = nullptr,
           *lblNewCols = nullptr;
    TComboBox* cmbDetailDirection = nullptr;
    TRadioButton *rbRT_TD_Text = nullptr, *rbRT_TD_Table = nullptr, *rbRT_TD_Col = nullptr,
                 *rbRT_TD_Cards = nullptr, *rbRT_TD_Query = nullptr, *rbRT_TD_NewCols = nullptr;
    TComboBox* cmbTDCardCount = nullptr;
    // The data table and the links.
    TTabSheet* tsTable = nullptr;
    TLabel *lblTable = nullptr, *lblTable2 = nullptr, *lblMD = nullptr;
    TComboBox* cmbTable = nullptr;
    TListBox* lstMD = nullptr;
    TButton *btnMDAdd = nullptr, *btnMDRemove = nullptr;
    // The fields.
    TTabSheet* tsFields = nullptr;
    TLabel* lblSelectFields = nullptr;
    TCheckListBox* clbFields = nullptr;
    TButton *btnUp = nullptr, *btnDown = nullptr;
    // The captions.
    TTabSheet* tsTitles = nullptr;
    TLabel *lblTitles = nullptr, *lblReportTitle = nullptr, *lblFooterText = nullptr,
           *lblTableHeading = nullptr;
    TEdit *txtMainTitle = nullptr, *txtFooter = nullptr, *txtTableHeading = nullptr;
    TButton *btnBack = nullptr, *btnNext = nullptr, *btnClose = nullptr;

    // Set by the caller before Init: the source of tables and fields (not owned, not nil), and the test
    // of ID fields (may be empty: every field starts ticked).
    TKLReportDataProvider* DataProvider = nullptr;
    TKLIsIDFieldNameEvent FOnIsIDFieldName;

    void CreateControls() override;
    void FormCreate() override;
    void Localize() override;
    bool GetMyClientSize(int& Width, int& Height) override;

    // Shows the table page of the main level. StartFromAllDataSets: a provider that knows its links
    // offers its detail tables there too; AllowSelfReferences: a table may be chosen on several levels.
    // False when the provider offers no table.
    bool Init(bool StartFromAllDataSets, bool AllowSelfReferences);
    // The answers (the dialog owns them); after Finish, LevelCount levels are in use.
    TKLReportInitData& Data() const { return *FData; }
    int Level() const { return FLevel; }
    TWizardPage CurrentPage() const;

private:
    int FLevel = 0;
    int FMaxLevelCount = 0;
    bool FStartFromAllDataSets = false;
    bool FCanFinish = false;
    bool FAllowSelfReferences = false;
    std::unique_ptr<TKLReportInitData> FData;

    TTabSheet* Sheet(TWizardPage Page) const;
    bool Predefined() const;
    void ShowPage(TWizardPage Page);
    void ShowReportTypePage();
    void InitPage(TWizardPage Page);
    void UpdateButtons();
    bool NextAllowed() const;
    bool CanAddLevel() const;
    void DonePage();
    void btnNextClick();
    void btnBackClick();
    void btnCloseClick();

    void SetReportTypeToUI(TReportType Type);
    TReportType GetReportTypeFromUI() const;
    TComboBox* CardCountCombo() const;
    void rbReportTypeClick();
    void cmbDetailDirectionClick();

    void MakeTableList();
    bool FinishEntryChosen() const;
    void cmbTableClick();
    bool LinksShown() const;
    void btnMDAddClick();
    void btnMDRemoveClick();
    void UpdateMDButtons();

    void MakeFieldsList();
    void LoadFieldList();
    void SaveFieldList();
    void MoveField(int Delta);
    void UpdateFieldButtons();
};
