// KLAActions.h — the bases of the editor actions: actions that work on a rich-text editor (the one
// they are fixed to, or the focused one they are offered), enable themselves by the editor's state,
// and take their texts from a control panel's language.
#pragma once
#include <functional>

#include "kalamosactions/KLAControlPanel.h"
#include "vcl/nonvisual/KLActions.h"

class TCustomKalamosEdit;
class TCustomKLData;
class TKLTableItemInfo;

class TklCustomAction : public TAction {
    KL_DECLARE_CLASS(TklCustomAction, TAction)
public:
    explicit TklCustomAction(TComponent* AOwner);
    ~TklCustomAction() override;

    // The panel (nullptr: the main one); GetControlPanel never answers nullptr.
    TKLAControlPanel* ControlPanel() const { return FControlPanel; }
    void SetControlPanel(TKLAControlPanel* Value);
    TKLAControlPanel& GetControlPanel() const;
    // The owner for the dialogs the action shows: the form that owns Editor, else the application.
    TComponent* GetDialogOwner(TCustomKalamosEdit* Editor) const;
    // Sets the texts in the panel's language; runs after creation and on every language change.
    virtual void Localize() {}
    // An action may disable itself whatever the editor's state (set by the program).
    bool SelfDisabled = false;
    void Loaded() override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TKLAControlPanel* FControlPanel = nullptr;
};

class TklAction : public TklCustomAction {
    KL_DECLARE_CLASS(TklAction, TklCustomAction)
public:
    explicit TklAction(TComponent* AOwner);

    // The editor the action always works on (nullptr: the focused one it is offered).
    TCustomKalamosEdit* Control() const { return FControl; }
    void SetControl(TCustomKalamosEdit* Value);
    // The editor to work on for Target: Control, else Target when it is an editor; with
    // RequiresMainDoc its top-level editor.
    TCustomKalamosEdit* GetControl(TObject* Target) const;
    virtual bool RequiresMainDoc() const { return false; }
    virtual bool CanApplyToPlainText() const { return true; }
    // Works on read-only documents too (the default: only on editable ones).
    virtual bool WorksReadOnly() const { return false; }

    bool HandlesTarget(TObject* Target) override;
    // Enabled by GetEnabledDefault.
    void UpdateTarget(TObject* Target) override;
    // An editor to work on, editable unless WorksReadOnly, the action not SelfDisabled, and a panel
    // whose document mode the action can work in (CanApplyToPlainText).
    bool GetEnabledDefault(TCustomKalamosEdit* Editor) const;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TCustomKalamosEdit* FControl = nullptr;
};

// An action on the table at the caret.
class TklActionTableCell : public TklAction {
    KL_DECLARE_CLASS(TklActionTableCell, TklAction)
public:
    explicit TklActionTableCell(TComponent* AOwner) : TklAction(AOwner) {}

    // The table at the caret of Editor, with its item number (-1 when not known); false when none.
    static bool FindTable(TCustomKalamosEdit& Editor, TKLTableItemInfo*& Table, int& ItemNo);
    void ExecuteTarget(TObject* Target) override;
    // Enabled when a table is at the caret, the panel's document mode fits (CanApplyToHTML,
    // CanApplyToRTF) and IsApplicable says yes.
    void UpdateTarget(TObject* Target) override;
    virtual bool CanApplyToHTML() const { return true; }
    virtual bool CanApplyToRTF() const { return true; }

protected:
    // The command itself; ItemNo below 0: not known. True when it changed the document as asked (a
    // dialog confirmed and applied); the caller does not need the answer.
    virtual bool ExecuteCommand(TCustomKalamosEdit& /*Editor*/, TKLTableItemInfo& /*Table*/, int /*ItemNo*/) {
        return false;
    }
    virtual bool IsApplicable(TCustomKalamosEdit& /*Editor*/, TKLTableItemInfo& /*Table*/, int /*ItemNo*/) {
        return true;
    }
};

// Inserts a table of RowCount x ColCount at the caret, as one undoable step.
class TklActionInsertTable : public TklAction {
    KL_DECLARE_CLASS(TklActionInsertTable, TklAction)
public:
    explicit TklActionInsertTable(TComponent* AOwner) : TklAction(AOwner) {}
    int RowCount = 2;
    int ColCount = 2;
    void ExecuteTarget(TObject* Target) override;

protected:
    virtual std::unique_ptr<TKLTableItemInfo> CreateTable(TCustomKLData& Data, int Rows, int Cols);
    // Gives a new table its look before it is inserted: thin borders, the full width.
    virtual void ApplyToTable(TKLTableItemInfo& Table);
};

// Starts a new empty document, after asking to save a modified one.
class TklActionNew : public TklAction {
    KL_DECLARE_CLASS(TklActionNew, TklAction)
public:
    explicit TklActionNew(TComponent* AOwner) : TklAction(AOwner) {}
    bool WorksReadOnly() const override { return true; }
    // Saves the document when the program says so; false cancels the new document.
    std::function<bool(TCustomKalamosEdit& Editor)> OnSave;
    // A modified document: asks whether to save it (Yes saves through OnSave, No drops the changes,
    // Cancel cancels). False: cancelled.
    bool SaveBeforeExecution(TCustomKalamosEdit& Editor);
    void ExecuteTarget(TObject* Target) override;

protected:
    virtual void CompleteFormat(TCustomKalamosEdit& Editor);
};

// Localizes every action of Panel (nullptr: the main panel) again.
void KLALocalizeActions(const TKLAControlPanel* Panel);
