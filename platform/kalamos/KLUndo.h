// KLUndo.h — undo records, sequences and the undo and redo lists of an editor.
//
// A sequence is one user-visible step (an undo kind and its records). Undo calls the records of the
// last sequence in reverse order and moves the sequence to the redo list; Redo calls them forward
// and moves it back. Records are written so that undoing and redoing are the same exchange of the
// document's state with the state the record holds; a record owns everything it holds.
// Items and documents are found again by their place (item numbers and cell positions from the
// editor's document down), never by pointers, since undo replaces items by copies.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "KLData.h"

class TCustomKalamosEdit;

// Undo kinds. 13, 18 and 26 are the kinds applications use for item, document-settings and table
// settings dialogs.
enum TKLUndoType {
    klutNone = 0,
    klutInsert = 1,
    klutDelete = 2,
    klutTyping = 3,
    klutModifyItem = 4,
    klutModifyCell = 5,
    klutModifyItemProps = 13,
    klutModifyDocProperties = 18,
    klutModifyTable = 26,
};

// The place of a document data inside the editor's document: the (item, row, column) of each table
// cell on the way down; empty for the editor's own document.
struct TKLDataLocation {
    struct TStep {
        int ItemNo, Row, Col;
    };
    std::vector<TStep> Steps;
    static TKLDataLocation Of(TCustomKLData& Data);
    // The data at this place under Root, or null when the document no longer has it.
    TCustomKLData* Resolve(TCustomKLData& Root) const;
};

class TKLUndoInfo {
public:
    virtual ~TKLUndoInfo() = default;
    int Kind = klutNone;
    // Records of this library answer false.
    virtual bool GetBoolValue(int) const { return false; }
    virtual void Undo(TCustomKalamosEdit& Editor) = 0;
    virtual void Redo(TCustomKalamosEdit& Editor) { Undo(Editor); }
};

// A record about one item: its document's place and its number there.
class TKLUndoModifyItemProps : public TKLUndoInfo {
public:
    TKLDataLocation Location;
    int ItemNo = -1;
    // The item now at the record's place, or null.
    TCustomKLItemInfo* FindItem(TCustomKalamosEdit& Editor) const;
    TCustomKLData* FindData(TCustomKalamosEdit& Editor) const;
};

// Replaces a run of items with the copies it holds (and keeps what it replaced).
class TKLUndoReplaceItems : public TKLUndoInfo {
public:
    TKLDataLocation Location;
    int First = 0;
    int Count = 0;                 // items now in the document at First that the record replaces
    std::vector<TKLItemPtr> Held;  // what goes back
    void Undo(TCustomKalamosEdit& Editor) override;
};

// An integer, string or extended item property by id.
class TKLUndoItemProperty : public TKLUndoModifyItemProps {
public:
    enum TValueKind { vkInt, vkStr, vkExtended } ValueKind = vkInt;
    int Id = 0;
    int IntValue = 0;
    UnicodeString StrValue;
    long double ExtValue = 0;
    void Undo(TCustomKalamosEdit& Editor) override;
};

// A cell property by name, on the table at ItemNo.
class TKLUndoCellProperty : public TKLUndoModifyItemProps {
public:
    int Row = 0, Col = 0;
    std::string PropName;
    bool IsString = false;
    int IntValue = 0;
    UnicodeString StrValue;
    void Undo(TCustomKalamosEdit& Editor) override;
};

struct TKLUndoSequence {
    int Kind = klutNone;
    std::vector<std::unique_ptr<TKLUndoInfo>> Records;
};

class TKLUndoList {
public:
    std::vector<std::unique_ptr<TKLUndoSequence>> Items;
    int Count() const { return int(Items.size()); }
    TKLUndoSequence* Last() const { return Items.empty() ? nullptr : Items.back().get(); }
    void Clear() { Items.clear(); }
};
