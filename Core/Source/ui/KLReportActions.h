// KLReportActions.h — the report actions of the template designer: the bases of the actions on the
// report table at the caret, the way every report action runs its dialog, the conversion of a plain
// table into a report table, and the help keywords of the report dialogs.
//
// A report table action works on the table at the caret of its editor. When that table is a plain
// one, an action that needs a report table first offers to convert it (OfferReportTableConversion):
// the table is copied through the native format and the copy put in its place, as one undoable
// insertion. Dialogs are run by KLRExecuteDialog: created for the action's control panel, initialised,
// shown modally, applied on OK only, and freed in every case.
#pragma once
#include <memory>

#include "KLReportLocalize.h"
#include "KLReportNewTable.h"
#include "KLReportTable.h"  // KLRMakeTableCopy, the report-table copy of any table
#include "kalamos/KLEdit.h"
#include "kalamosactions/KLAStrings.h"
#include "kalamosactions/ui/KLAActions.h"
#include "kalamosactions/ui/KLAMessageBox.h"
#include "vcl/KLForms.h"

class TKLReportDataProvider;

// Help context numbers of the report dialogs; each form carries its number as its HelpContext.
enum TKLRHelpContext : int {
    klrhcReportCell = 95000,
    klrhcValueVisualizer = 95100,
    klrhcColorChanger = 95200,
    klrhcRowGenerationRules = 95300,
    klrhcCrossTab = 95400,
    klrhcReportDocProperties = 95500,
    klrhcValueVisualizerKind = 95600,
    klrhcShapeProperties = 95700,
    klrhcNewReportTable = 95800,
    klrhcReportWizard = 95900,
    klrhcMDLink = 96000
};

// Registers the help keywords of the eleven report dialogs with the actions library, once per
// process (every report action and dialog makes sure of it when it is created). They stay
// registered.
void KLRRegisterHelpKeywords();

// Points Field of Owner at Value, a component Owner does not own: Owner is told when Value is freed
// (its Notification then clears Field) and stops watching the old component. Nothing happens when
// Field already holds Value.
template <class T>
void KLRSetReference(TComponent& Owner, T*& Field, T* Value) {
    if (Value == Field) return;
    if (Field) Field->RemoveFreeNotification(&Owner);
    Field = Value;
    if (Value) Value->FreeNotification(&Owner);
}

// ---- actions on the report table at the caret --------------------------------------------------

// The base of the actions on a report table. Captions and hints come from the message table:
// FQNMessageID is the caption's id and the next id the hint's (0: the action has no texts of its
// own). A derived constructor sets FQNMessageID and then calls Localize.
class TklrCustomActionReportTable : public TklActionTableCell {
    KL_DECLARE_CLASS(TklrCustomActionReportTable, TklActionTableCell)
public:
    explicit TklrCustomActionReportTable(TComponent* AOwner);

    // Report tables exist only in native documents.
    bool CanApplyToHTML() const override { return false; }
    bool CanApplyToRTF() const override { return false; }
    void Localize() override;

protected:
    bool IsApplicable(TCustomKalamosEdit& Editor, TKLTableItemInfo& Table, int ItemNo) override;
    TQNMessageID FQNMessageID = qnm_Empty;
};

// A report table action whose dialog offers the tables and fields of a data provider.
class TklrCustomActionReportTableWithDataProvider : public TklrCustomActionReportTable {
    KL_DECLARE_CLASS(TklrCustomActionReportTableWithDataProvider, TklrCustomActionReportTable)
public:
    explicit TklrCustomActionReportTableWithDataProvider(TComponent* AOwner);
    ~TklrCustomActionReportTableWithDataProvider() override;

    // Not owned, may be nullptr; cleared when the provider is freed.
    TKLReportDataProvider* DataProvider() const { return FDataProvider; }
    void SetDataProvider(TKLReportDataProvider* Value);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TKLReportDataProvider* FDataProvider = nullptr;
};

// Replaces the table at the caret by a report table with the same contents and settings, at once and
// without a dialog (a report table by a fresh copy of itself). The caret ends at the new table.
class TklrActionConvertToReportTable : public TklActionTableCell {
    KL_DECLARE_CLASS(TklrActionConvertToReportTable, TklActionTableCell)
public:
    explicit TklrActionConvertToReportTable(TComponent* AOwner);

    bool CanApplyToHTML() const override { return false; }
    bool CanApplyToRTF() const override { return false; }
    void Localize() override;

protected:
    // Always false: no dialog was confirmed.
    bool ExecuteCommand(TCustomKalamosEdit& Editor, TKLTableItemInfo& Table, int ItemNo) override;
    bool IsApplicable(TCustomKalamosEdit& Editor, TKLTableItemInfo& Table, int ItemNo) override;
};

// ---- conversion ----------------------------------------------------------------------------------

// Puts a report-table copy of Table (item ItemNo of its document; below 0: looked up) in its place as
// one undoable insertion, keeping the editor's scroll position. Answers the new table, which the
// document owns; Table is gone then. Nullptr when the copy cannot be made or the editor refuses the
// change: Table stays, and with ShowError the user is told.
TKLReportTableItemInfo* ReplaceByReportTable(TCustomKalamosEdit& Editor, TKLTableItemInfo& Table, int ItemNo,
                                             const TKLAControlPanel& ControlPanel, bool ShowError);
// Asks whether the plain table Table is to be converted; on Yes, ReplaceByReportTable. Nullptr when
// the user said no (nothing else is shown then) or the conversion failed.
TKLReportTableItemInfo* OfferReportTableConversion(TCustomKalamosEdit& Editor, TKLTableItemInfo& Table,
                                                   int ItemNo, const TKLAControlPanel& ControlPanel,
                                                   bool ShowError);

// ---- running a dialog ----------------------------------------------------------------------------

// Tells the user that a dialog could not be initialised.
void KLRShowInitError(const TKLAControlPanel& ControlPanel);

// Runs a report dialog of class TDialog for Action on Editor: creates it with Owner (nullptr: the
// action's dialog owner for Editor), the action's control panel and the editor's themes flag; Init
// (TDialog& -> bool) prepares it (a dialog with a preview editor gives it Editor's look there first),
// and a false answer shows the initialisation error instead of the dialog; on OK, Apply (TDialog&) writes the
// result. The dialog is freed in every case, also when Init or Apply raises (the exception then goes on).
// True when the dialog was confirmed and applied.
template <class TDialog, class FInit, class FApply>
bool KLRExecuteDialog(TklCustomAction& Action, TCustomKalamosEdit& Editor, TComponent* Owner, FInit&& Init,
                      FApply&& Apply) {
    TKLAControlPanel& Panel = Action.GetControlPanel();
    std::unique_ptr<TDialog> Dialog(
        CreateForm<TDialog>(Owner ? Owner : Action.GetDialogOwner(&Editor), &Panel, Editor.GetUseThemes()));
    if (!Init(*Dialog)) {
        KLRShowInitError(Panel);
        return false;
    }
    if (Dialog->ShowModal() != mrOk) return false;
    Apply(*Dialog);
    return true;
}

// ---- inserting a report table --------------------------------------------------------------------

class TfrmKLNewReportTable;

// Inserts a report table that lists the records of one table of the data provider, chosen with its
// fields in the "New Report Table" dialog: an optional merged header row, an optional row of field
// names (both heading rows, in the heading styles), a data row of field codes, and a rule repeating
// the data row per record. Without a provider, with UseDataTables off or a provider without tables it
// inserts a plain table as its base does.
class TklrActionInsertTable : public TklActionInsertTable {
    KL_DECLARE_CLASS(TklrActionInsertTable, TklActionInsertTable)
public:
    explicit TklrActionInsertTable(TComponent* AOwner);
    ~TklrActionInsertTable() override;

    bool UseDataTables = true;
    // Codes name the table too ("{Orders:Total}" rather than "{Total}").
    bool FullFieldNames = true;
    // May change the verdict of DoIsIDFieldName (Sender: this action).
    TKLIsIDFieldNameEvent OnIsIDFieldName;
    // The style templates of the heading texts and paragraphs, when the document uses style templates.
    UnicodeString HeadingTextStyleTemplateName = u"Strong";
    UnicodeString HeadingParaStyleTemplateName;

    // Not owned, may be nullptr; cleared when the provider is freed.
    TKLReportDataProvider* DataProvider() const { return FDataProvider; }
    void SetDataProvider(TKLReportDataProvider* Value);

    void ExecuteTarget(TObject* Target) override;
    void Localize() override;
    // Whether FieldName identifies records: ends with "id" or "code" in any case, unless
    // OnIsIDFieldName says otherwise. Sender is not used.
    void DoIsIDFieldName(TObject& Sender, const UnicodeString& FieldName, bool& IsID);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // A report table of Rows x Cols for Data.
    std::unique_ptr<TKLTableItemInfo> CreateTable(TCustomKLData& Data, int Rows, int Cols) override;
    // The text and paragraph styles of the heading rows (0 and 0: the document's first ones).
    void GetHeadingStyles(TCustomKalamosEdit& Editor, int& TextStyleNo, int& ParaNo);

private:
    TKLReportDataProvider* FDataProvider = nullptr;
    // Builds the table the confirmed dialog describes and inserts it at the caret.
    void InsertReportTable(TCustomKalamosEdit& Editor, TfrmKLNewReportTable& Dialog);
};

// ---- report properties and highlighting
// ----------------------------------------------------------

// Opens the "Report Properties" dialog for the main document of its editor: the
// root data query and the page breaks between copies, applied as one undo step.
class TklrActionDocProperties : public TklAction {
    KL_DECLARE_CLASS(TklrActionDocProperties, TklAction)
public:
    explicit TklrActionDocProperties(TComponent* AOwner);
    ~TklrActionDocProperties() override;

    // Not owned, may be nullptr; cleared when the provider is freed.
    TKLReportDataProvider* DataProvider() const { return FDataProvider; }
    void SetDataProvider(TKLReportDataProvider* Value);

    void ExecuteTarget(TObject* Target) override;
    bool RequiresMainDoc() const override { return true; }
    bool CanApplyToPlainText() const override { return false; }
    void Localize() override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TKLReportDataProvider* FDataProvider = nullptr;
};

// Switches the highlighting of rules, cell data queries and cross-tab headers
// of the main document's report tables. Checked mirrors the document's setting;
// the switch records no undo step.
class TklrActionHighlightRules : public TklAction {
    KL_DECLARE_CLASS(TklrActionHighlightRules, TklAction)
public:
    explicit TklrActionHighlightRules(TComponent* AOwner);

    void UpdateTarget(TObject* Target) override;
    // Turns the document's present setting over (whatever Checked showed last)
    // and repaints.
    void ExecuteTarget(TObject* Target) override;
    bool RequiresMainDoc() const override { return true; }
    void Localize() override;
};

// ---- report wizard -------------------------------------------------------------------------------

#include "KLReportWizard.h"  // the template writer and its options

// "New Report": replaces the editor's document by a new report template. The user may first save
// the document; then the wizard dialog (KLReportWizardFrm.h) collects the levels, tables and fields
// of the data provider, the new-document action clears the editor, and the template writer
// (KLReportWizard.h) writes the template. Cancelling anywhere leaves the document as it was.
class TklrActionReportWizard : public TklAction {
    KL_DECLARE_CLASS(TklrActionReportWizard, TklAction)
public:
    explicit TklrActionReportWizard(TComponent* AOwner);
    ~TklrActionReportWizard() override;

    // The three references are not owned and are cleared when their component is freed.
    // The insert-table action whose test of ID fields the wizard uses (they start unticked).
    TklrActionInsertTable* ActionInsertTable() const { return FActionInsertTable; }
    void SetActionInsertTable(TklrActionInsertTable* Value);
    // Clears the editor for the new template.
    TklActionNew* ActionNew() const { return FActionNew; }
    void SetActionNew(TklActionNew* Value);
    // The source of tables and fields; the action is disabled without one.
    TKLReportDataProvider* DataProvider() const { return FDataProvider; }
    void SetDataProvider(TKLReportDataProvider* Value);

    bool StartFromAllDataSets = false;  // the first level also offers detail tables
    bool FullWidthTables = true;        // the template's tables take the full width
    bool AllowSelfReferences = false;   // a table may be chosen again on a deeper level
    UnicodeString ReportFooterStyleTemplateName = u"Normal";
    UnicodeString AccentedTextStyleTemplateName = u"Strong";
    // The new document keeps the editor's style templates (the new-document action installs none
    // here, so the setting changes nothing yet).
    bool UseCurrentStyleTemplates = false;

    // ActionNew, else the first new-document action of the action's owner, else nullptr.
    TklActionNew* GetActionNew() const;
    // ActionInsertTable, else the first insert-table action of the action's owner, else nullptr.
    TklrActionInsertTable* GetActionInsertTable() const;
    // What the template writer takes from this action.
    TKLReportTemplateOptions TemplateOptions() const;

    void UpdateTarget(TObject* Target) override;
    // Raises EKalamosError without a data provider or a new-document action.
    void ExecuteTarget(TObject* Target) override;
    void Localize() override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TklrActionInsertTable* FActionInsertTable = nullptr;
    TklActionNew* FActionNew = nullptr;
    TKLReportDataProvider* FDataProvider = nullptr;
};
