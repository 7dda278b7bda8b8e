// KLEdit.h — the Kalamos editor: a control with a caret and selection, editing operations that
// refuse changes of a read-only document, and undo and redo.
//
// Undo limit: -1 keeps no undo at all, 0 keeps every step, N > 0 keeps the last N steps. A new
// change clears the redo list. BeginUndoGroup(Kind) with SetUndoGroupMode(true) .. (false) makes
// every step in between one step of that kind.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "KLControl.h"
#include "KLUndo.h"

class TKLTableItemInfo;
class TKLTableCellData;

// The document data of an editor.
class TKLEditKLData : public TCustomKLData {
    KL_DECLARE_CLASS(TKLEditKLData, TCustomKLData)
public:
    explicit TKLEditKLData(TKLStyle* Style = nullptr) : TCustomKLData(Style) {}
};

class TCustomKalamosEdit : public TCustomKalamos {
    KL_DECLARE_CLASS(TCustomKalamosEdit, TCustomKalamos)
public:
    explicit TCustomKalamosEdit(TComponent* AOwner);
    ~TCustomKalamosEdit() override;

    TCustomKalamosEdit* GetTopLevelEditor() { return this; }
    TCustomKalamosEdit* AsEditor() override { return this; }

    // --- caret and selection (offsets as in the split bracket: 1-based inside text items, 0 before
    // and 1 after other items). The caret lies in one document data: the editor's own, or the
    // document of a table cell being edited, found again by its place after every change (undo
    // replaces tables by copies). Item numbers of the caret, the selection and the current item
    // count in that data; editing applies there.
    // Selects in the editor's own document (leaving any cell).
    void SetSelectionBounds(int StartItemNo, int StartOffs, int EndItemNo, int EndOffs);
    // Selects in Data, the editor's document or a cell document under it; a cell's table is told
    // which cell is edited. False (nothing changed) when Data is not in this editor's document.
    bool SetSelectionBoundsIn(TCustomKLData& Data, int StartItemNo, int StartOffs, int EndItemNo,
                              int EndOffs);
    // The data the caret lies in (the editor's document when the cell is gone).
    TCustomKLData& GetCaretData() const;
    bool CaretInCell() const { return !FCaretLocation.Steps.empty(); }
    void GetSelectionBounds(int& StartItemNo, int& StartOffs, int& EndItemNo, int& EndOffs,
                            bool Normalize) const;
    bool SelectionExists() const;
    int GetCurrentItemNo() const { return FEndItemNo; }
    int GetOffsetInCurrentItem() const { return FEndOffs; }
    TCustomKLItemInfo* GetCurrentItem() const;
    // The table at the caret, when the current item is one.
    TKLTableItemInfo* GetCurrentTable() const;
    // The current table and its edited cell (Row, Col -1 when no cell is edited); false without a
    // table. With the caret in a cell, the table holding that cell and its number in its data.
    bool GetCurrentTableCell(TKLTableItemInfo*& Table, int& ItemNo, int& Row, int& Col) const;

    // --- editing (each one undoable step; false when the document may not change)
    // Replaces the selection with Item; the caret goes after it. On false the item is freed.
    bool InsertItem(const UnicodeString& Name, TKLItemPtr Item);
    // Inserts text at the caret in the current text style; line breaks start paragraphs.
    bool InsertTextW(const UnicodeString& Text);
    // The same for text a person types: text typed on where the last typing ended (no selection, no
    // line break, nothing else done meanwhile) joins that typing's undo step.
    bool TypeTextW(const UnicodeString& Text);
    bool DeleteSelection();
    // Replaces the selection with native content (KLF), its paragraphs joined to the text around
    // the caret; the caret goes after it. False, changing nothing, when Klf is malformed.
    bool InsertKLF(std::string_view Klf);
    // Gives the selected text the text style Convert makes of each item's style (text items cut at
    // the selection's ends); false without a selection.
    bool ApplyTextStyle(const std::function<int(int StyleNo)>& Convert);
    // Gives the paragraphs of the selection (or of the caret) the paragraph style Convert makes.
    bool ApplyParaStyle(const std::function<int(int ParaNo)>& Convert);
    // Undoable changes of the current item's properties by id.
    bool SetCurrentItemExtraIntProperty(int Id, int Value, bool AsUndoStep = true);
    bool SetCurrentItemExtraStrProperty(int Id, const UnicodeString& Value, bool AsUndoStep = true);
    bool SetCurrentItemExtraExtendedProperty(int Id, long double Value, bool AsUndoStep = true);
    // Undoable change of a table cell's property by name; Table lies in the editor's document.
    bool SetCellStrProperty(TKLTableItemInfo& Table, const std::string& PropName, const UnicodeString& Value,
                            int Row, int Col);
    bool SetCellIntProperty(TKLTableItemInfo& Table, const std::string& PropName, int Value, int Row,
                            int Col);
    // Brackets a change made directly to the item ItemNo of Data (and its neighbours' paragraph
    // flags): the state before is kept for undo. BeginItemModify answers -1 when the change is
    // refused; the caller must not change the item then.
    int BeginItemModify(TCustomKLData& Data, int ItemNo);
    void EndItemModify(int Token);
    int BeginCurrentItemModify() { return BeginItemModify(GetCaretData(), FEndItemNo); }
    void EndCurrentItemModify(int Token) { EndItemModify(Token); }

    // --- undo
    int GetUndoLimit() const { return FUndoLimit; }
    void SetUndoLimit(int Value);
    void ClearUndo();
    // Starts a new step of Kind (inside a group: continues the group's step).
    void BeginUndoSequence(int Kind, bool Flag = true);
    void BeginUndoGroup(int Kind);
    void SetUndoGroupMode(bool Value);
    // Adds a record to the current step, which owns it. Answers the record, or null (the record
    // freed) when undo is off or no step was begun.
    TKLUndoInfo* AddInfo(std::unique_ptr<TKLUndoInfo> Record);
    // Adds an item record for the item ItemNo of Data (its place is filled in).
    TKLUndoModifyItemProps* AddTableUndoInfo(TCustomKLData& Data,
                                             std::unique_ptr<TKLUndoModifyItemProps> Record, int ItemNo,
                                             bool Flag1 = false, bool Flag2 = false);
    bool Undo();
    bool Redo();
    // Steps that hold records.
    int UndoCount() const;
    int RedoCount() const;
    int GetUndoKind() const { return FUndoList.Last() ? FUndoList.Last()->Kind : klutNone; }
    int GetRedoKind() const { return FRedoList.Last() ? FRedoList.Last()->Kind : klutNone; }
    const TKLUndoList& UndoList() const { return FUndoList; }

    // --- painting bookkeeping
    void BeginUpdate() { ++FUpdateLock; }
    void EndUpdate();
    int RepaintCount = 0;
    void RefreshAll() { ++RepaintCount; }
    int VScrollPos = 0, HScrollPos = 0;
    void SetVScrollPos(int Value) { VScrollPos = Value; }
    void SetHScrollPos(int Value) { HScrollPos = Value; }

    void Clear() override;

protected:
    bool SaveSelectionKLF(std::string& Out) const override;

private:
    enum TMode { mNormal, mUndoing, mRedoing };
    TKLUndoList FUndoList, FRedoList;
    int FUndoLimit = 100;
    TMode FMode = mNormal;
    int FGroupKind = klutNone;
    bool FGroupMode = false;
    bool FGroupStarted = false;
    int FUpdateLock = 0;
    int FStartItemNo = 0, FStartOffs = 0, FEndItemNo = 0, FEndOffs = 0;
    TKLDataLocation FCaretLocation;  // empty: the editor's own document
    // Where the last typing left the caret (its data's place, item, offset); Steps of -1: none.
    struct TTypingMark {
        TKLDataLocation Location;
        int ItemNo = -1, Offs = -1;
    } FTyping;
    bool TypesOn() const;
    // Keeps the caret inside its data (which may have changed under it).
    void ClampSelection();
    // Open item modifications by token.
    std::vector<std::unique_ptr<TKLUndoReplaceItems>> FOpenModifies;

    // Starts capturing Data's items First..Last (widened to whole paragraphs and one item around).
    std::unique_ptr<TKLUndoReplaceItems> Capture(TCustomKLData& Data, int First, int Last);
    // Completes a capture after the change and records it as a step of Kind.
    void Commit(std::unique_ptr<TKLUndoReplaceItems> Record, TCustomKLData& Data, int CountBefore, int Kind);
    void TrimUndo();
    // Undoes (Mode mUndoing) or redoes the last step of From and moves it to To.
    bool ReplayStep(TKLUndoList& From, TKLUndoList& To, TMode Mode);
    void DeleteRange(TCustomKLData& Data, int StartItemNo, int StartOffs, int EndItemNo, int EndOffs);
    void SetCaret(int ItemNo, int Offs);
    // Applies a change of the item ItemNo of Data that Old can undo; Known: the old value was read.
    bool ChangeItem(TCustomKLData& Data, int ItemNo, std::unique_ptr<TKLUndoModifyItemProps> Old, bool Known,
                    int Kind, const std::function<bool()>& Apply, bool AsUndoStep = true);
    // The same for a cell property whose old value Old holds (null: no such cell or property).
    bool ChangeCell(TKLTableItemInfo& Table, std::unique_ptr<TKLUndoCellProperty> Old,
                    const std::function<bool(TKLTableCellData&)>& Apply);
    bool Done();
};

// A hidden editor for scratch work: its own style sheet, copied from a document's.
class TKLHiddenEditor : public TCustomKalamosEdit {
    KL_DECLARE_CLASS(TKLHiddenEditor, TCustomKalamosEdit)
public:
    explicit TKLHiddenEditor(TComponent* AOwner);
    // Copies the styles, units and native-format options of Source.
    void AssignSettingsFrom(const TCustomKalamos& Source);
};
