// KLEdit.cpp — caret, editing operations and undo.
#include "KLEdit.h"

#include <algorithm>

#include "KLTable.h"
#include "KLTextInsert.h"

// Keeps a caret and selection in one data, the root document or a table cell, and edits it with
// undo. The data is remembered as a path from the root, so it is looked up again on use. Edits
// that change items take the selection in document order, let Capture copy the paragraphs
// concerned, change them and hand the copies to Commit, which files them as an undo step. Property
// edits go through ChangeItem with a record of the old value instead. Undo and Redo pass whole
// steps between two lists through ReplayStep.
KL_IMPLEMENT_CLASS(TKLEditKLData, TCustomKLData) {}
KL_IMPLEMENT_CLASS(TCustomKalamosEdit, TCustomKalamos) {}
KL_IMPLEMENT_CLASS(TKLHiddenEditor, TCustomKalamosEdit) {}

namespace {
// The factory handed to the base constructor, so that data made through it has the editor's own
// class.
std::unique_ptr<TCustomKLData> MakeEditData(TKLStyle* Style) {
    return std::make_unique<TKLEditKLData>(Style);
}
}  // namespace

TCustomKalamosEdit::TCustomKalamosEdit(TComponent* AOwner) : TCustomKalamos(AOwner, &MakeEditData) {}
TCustomKalamosEdit::~TCustomKalamosEdit() = default;

// ------------------------------------------------------------------------------------- selection

void TCustomKalamosEdit::SetCaret(int ItemNo, int Offs) {
    // Equal ends mean that nothing is selected. The caret stays in the data it is in; moving to
    // another cell takes SetSelectionBoundsIn.
    FStartItemNo = FEndItemNo = ItemNo;
    FStartOffs = FEndOffs = Offs;
    ClampSelection();
}

TCustomKLData& TCustomKalamosEdit::GetCaretData() const {
    if (FCaretLocation.Steps.empty()) return GetKLData();
    TCustomKLData* D = FCaretLocation.Resolve(GetKLData());
    // A path that leads nowhere any more, for instance after its table was deleted, falls back to
    // the root, so callers get a usable data in each case.
    return D ? *D : GetKLData();
}

bool TCustomKalamosEdit::SetSelectionBoundsIn(TCustomKLData& Data, int StartItemNo, int StartOffs,
                                              int EndItemNo, int EndOffs) {
    TKLDataLocation L = TKLDataLocation::Of(Data);
    // The path must lead from this editor's root back to the very same object. Data of another
    // document fails here, before anything has been changed.
    if (L.Resolve(GetKLData()) != &Data) return false;
    // The tables on the old way down edit no cell any more, those on the new way the cell leading on.
    auto Walk = [&](const TKLDataLocation& Way, bool Enter) {
        TCustomKLData* D = &GetKLData();
        for (const TKLDataLocation::TStep& S : Way.Steps) {
            // The old path may be stale, so each step is checked before use and the walk ends
            // quietly at the first one that is no table.
            auto* Table = D && S.ItemNo >= 0 && S.ItemNo < D->ItemCount()
                              ? dynamic_cast<TKLTableItemInfo*>(D->GetItem(S.ItemNo))
                              : nullptr;
            if (!Table) return;
            D = Table->GetCells(S.Row, S.Col);
            Table->EditCell(Enter ? S.Row : -1, Enter ? S.Col : -1);
        }
    };
    // Leave first, then enter: both paths may run through the same table, and in the other order
    // the reset to -1 would wipe out the cell just entered.
    Walk(FCaretLocation, false);
    Walk(L, true);
    // Moving the selection ends the run of typing, so text typed next gets an undo step of its
    // own.
    FTyping.ItemNo = -1;
    FCaretLocation = std::move(L);
    FStartItemNo = StartItemNo;
    FStartOffs = StartOffs;
    FEndItemNo = EndItemNo;
    FEndOffs = EndOffs;
    ClampSelection();
    return true;
}

void TCustomKalamosEdit::SetSelectionBounds(int StartItemNo, int StartOffs, int EndItemNo, int EndOffs) {
    // Addresses the root document, so a caret inside a cell leaves it.
    SetSelectionBoundsIn(GetKLData(), StartItemNo, StartOffs, EndItemNo, EndOffs);
}

void TCustomKalamosEdit::ClampSelection() {
    // A dead path is dropped before the numbers are checked, so that they are clamped against the
    // same data that GetCaretData returns.
    if (!FCaretLocation.Steps.empty() && !FCaretLocation.Resolve(GetKLData())) FCaretLocation.Steps.clear();
    TCustomKLData& D = GetCaretData();
    int StartItemNo = FStartItemNo, StartOffs = FStartOffs, EndItemNo = FEndItemNo, EndOffs = FEndOffs;
    auto Clamp = [&](int& ItemNo, int& Offs) {
        if (D.ItemCount() == 0) {
            ItemNo = 0;
            Offs = 0;
            return;
        }
        ItemNo = std::clamp(ItemNo, 0, D.ItemCount() - 1);
        // Offsets in a text item count from 1 and stand before a character: "abc" allows 1 to 4,
        // with 4 after the last one. Other items know just 0, before the item, and 1, after it.
        int Max = D.GetItem(ItemNo)->IsText() ? int(D.GetItemTextW(ItemNo).size()) + 1 : 1;
        Offs = std::clamp(Offs, D.GetItem(ItemNo)->IsText() ? 1 : 0, Max);
    };
    Clamp(StartItemNo, StartOffs);
    Clamp(EndItemNo, EndOffs);
    FStartItemNo = StartItemNo;
    FStartOffs = StartOffs;
    FEndItemNo = EndItemNo;
    FEndOffs = EndOffs;
}

void TCustomKalamosEdit::GetSelectionBounds(int& StartItemNo, int& StartOffs, int& EndItemNo, int& EndOffs,
                                            bool Normalize) const {
    // The document may have changed under the caret: keep it inside.
    const_cast<TCustomKalamosEdit*>(this)->ClampSelection();
    StartItemNo = FStartItemNo;
    StartOffs = FStartOffs;
    EndItemNo = FEndItemNo;
    EndOffs = FEndOffs;
    // A selection made backwards, say from item 5 offset 2 to item 3 offset 1, is handed out as
    // 3,1 to 5,2. The swap touches the caller's values alone; in the members the end stays where
    // the caret is.
    if (Normalize && (EndItemNo < StartItemNo || (EndItemNo == StartItemNo && EndOffs < StartOffs))) {
        std::swap(StartItemNo, EndItemNo);
        std::swap(StartOffs, EndOffs);
    }
}

bool TCustomKalamosEdit::SelectionExists() const {
    return FStartItemNo != FEndItemNo || FStartOffs != FEndOffs;
}

TCustomKLItemInfo* TCustomKalamosEdit::GetCurrentItem() const {
    TCustomKLData& D = GetCaretData();
    // The current item is the one at the caret end of the selection; a document without items has
    // none.
    return FEndItemNo >= 0 && FEndItemNo < D.ItemCount() ? D.GetItem(FEndItemNo) : nullptr;
}

TKLTableItemInfo* TCustomKalamosEdit::GetCurrentTable() const {
    return dynamic_cast<TKLTableItemInfo*>(GetCurrentItem());
}

bool TCustomKalamosEdit::GetCurrentTableCell(TKLTableItemInfo*& Table, int& ItemNo, int& Row,
                                             int& Col) const {
    // Two cases: the caret stands at a table item, or it stands inside a cell. In the second case
    // ItemNo counts in the data that owns the table, not in the caret's data.
    Table = GetCurrentTable();
    ItemNo = Table ? FEndItemNo : -1;
    Row = Col = -1;
    if (!Table) {
        auto* Cell = dynamic_cast<TKLTableCellData*>(&GetCaretData());
        Table = Cell ? Cell->GetTable() : nullptr;
        if (!Table || !Table->GetOwnerData()) return false;
        ItemNo = Table->GetOwnerData()->GetItemNo(Table);
    }
    Table->GetEditedCell(Row, Col);
    return true;
}

bool TCustomKalamosEdit::SaveSelectionKLF(std::string& Out) const {
    if (!SelectionExists()) return false;
    int si, so, ei, eo;
    GetSelectionBounds(si, so, ei, eo, true);
    TCustomKLData& D = GetCaretData();
    // Copies of the selected items, the text items at both ends cut at the selection.
    TCustomKLData Part(D.GetKLStyle());
    // Taken from the root even when the selection lies in a cell, as the part is saved as a
    // document of its own.
    Part.GetRootProperties() = GetKLData().GetRootProperties();
    for (int i = si; i <= ei; ++i) {
        const TCustomKLItemInfo* I = D.GetItem(i);
        // A picture, table or other item without text counts as selected when the selection runs
        // from before it to after it. Text items at the ends may be cut down to nothing but are
        // still copied.
        bool Included = I->IsText() || ((i > si || so == 0) && (i < ei || eo >= 1));
        if (!Included) continue;
        TKLItemPtr Copy = I->CreateCopy(&Part);
        if (auto* T = dynamic_cast<TKLTextItemInfo*>(Copy.get())) {
            // Offsets from 1 become indexes from 0: in "Hello", 2 to 4 gives From 1 and To 3,
            // hence "el".
            int From = i == si ? so - 1 : 0;
            int To = i == ei ? eo - 1 : int(T->Text.size());
            T->Text = T->Text.substr(From, std::max(To - From, 0));
        }
        Part.InsertItemAt(Part.ItemCount(), std::move(Copy));
    }
    // The item in front of the first one was not copied, so the part has to begin with a paragraph
    // start.
    if (Part.ItemCount() > 0) Part.GetItem(0)->SameAsPrev = Part.GetItem(0)->BR = false;
    Out = Part.SaveKLFToString();
    return true;
}

// ------------------------------------------------------------------------------------ capturing

std::unique_ptr<TKLUndoReplaceItems> TCustomKalamosEdit::Capture(TCustomKLData& Data, int First, int Last) {
    // Call it before the change. The range is widened to whole paragraphs and one item more on
    // either side, because an edit can join or split paragraphs at its edges. With paragraphs of
    // items 0-1, 2-4 and 5-6, a change to item 3 holds items 1 to 5. Empty data gives a record
    // that holds nothing.
    auto R = std::make_unique<TKLUndoReplaceItems>();
    R->Location = TKLDataLocation::Of(Data);
    if (Data.ItemCount() == 0) return R;
    First = std::clamp(First, 0, Data.ItemCount() - 1);
    Last = std::clamp(Last, First, Data.ItemCount() - 1);
    int F = std::max(Data.GetFirstParaItem(First) - 1, 0);
    int L = std::min(Data.GetLastParaItem(Last) + 1, Data.ItemCount() - 1);
    R->First = F;
    for (int i = F; i <= L; ++i) R->Held.push_back(Data.GetItem(i)->CreateCopy(nullptr));
    return R;
}

void TCustomKalamosEdit::Commit(std::unique_ptr<TKLUndoReplaceItems> Record, TCustomKLData& Data,
                                int CountBefore, int Kind) {
    // The number of items now standing where the held ones stood: with 5 held and the document
    // going from 20 items to 18, it is 3. CountBefore must therefore date from the time of
    // Capture.
    Record->Count = int(Record->Held.size()) + Data.ItemCount() - CountBefore;
    Record->Kind = Kind;
    FTyping.ItemNo = -1;
    // The step has to be opened first, since AddInfo appends to the newest step. With undo
    // switched off, AddInfo drops the record and the edit still stands.
    BeginUndoSequence(Kind);
    AddInfo(std::move(Record));
    Data.Changed();
    Change();
}

bool TCustomKalamosEdit::Done() {
    // A property change or a replayed step ends the run of typing as well.
    FTyping.ItemNo = -1;
    Change();
    return true;
}

// -------------------------------------------------------------------------------------- editing

namespace {

// Characters [From, To) of text item ItemNo go (clamped to its text).
void EraseText(TCustomKLData& D, int ItemNo, int From, int To) {
    UnicodeString T = D.GetItemTextW(ItemNo);
    From = std::clamp(From, 0, int(T.size()));
    // To is clamped from From upwards, so the length passed to erase cannot be negative.
    To = std::clamp(To, From, int(T.size()));
    T.erase(From, To - From);
    D.SetItemTextW(ItemNo, T);
}

// An editor keeps one empty paragraph to type into.
void KeepOneParagraph(TCustomKLData& D, int ParaNo) {
    if (D.ItemCount() > 0) return;
    auto Empty = std::make_unique<TKLTextItemInfo>(0, UnicodeString());
    // The paragraph style of what was deleted lives on in the empty paragraph; the text style
    // falls back to number 0.
    Empty->ParaNo = ParaNo;
    D.InsertItemAt(0, std::move(Empty));
}

// After a deletion across paragraphs: the paragraph that follows the first item (from item Next)
// joins the first item's paragraph ParaNo, unless one of them is a full-line item; a list marker
// that would land inside the joined paragraph goes.
void JoinAfterDeletion(TCustomKLData& D, int First, int Next, int ParaNo, bool FirstGone) {
    if (Next >= D.ItemCount()) return;
    TCustomKLItemInfo* FirstItem = D.GetItem(First);
    if (D.GetItem(Next)->StyleNo == klsnListMarker && !FirstItem->GetBoolValue(klbpFullLine))
        D.DeleteItems(Next, 1);
    // Asked again, as the marker just deleted may have been the last item.
    if (Next >= D.ItemCount()) return;
    TCustomKLItemInfo* NextItem = D.GetItem(Next);
    // When the first item is about to go, there is nothing to join to, and the following paragraph
    // keeps its own start and style.
    if (NextItem->GetBoolValue(klbpFullLine) || FirstItem->GetBoolValue(klbpFullLine) || FirstGone) return;
    const int Last = D.GetLastParaItem(Next);
    NextItem->SameAsPrev = true;
    NextItem->BR = NextItem->PageBreakBefore = false;
    // The whole rest of the joined paragraph takes the first one's style, so that a single
    // paragraph does not mix two.
    for (int K = Next; K <= Last; ++K) D.GetItem(K)->ParaNo = ParaNo;
}

// Empty text items left at the join (at First and after it) go, unless they are all that is left
// of a paragraph or stand alone after a list marker.
void DropEmptyJoinItems(TCustomKLData& D, int First) {
    // The later item comes first, so that deleting it does not shift First. Each test looks at the
    // state left by the one before: of two empty items that make up a paragraph, the second goes,
    // then the first stands alone and is kept.
    for (int K : {std::min(First + 1, D.ItemCount() - 1), First}) {
        if (K < 0 || K >= D.ItemCount() || !D.GetItem(K)->IsText() || !D.GetItemTextW(K).empty()) continue;
        const bool Alone = D.GetFirstParaItem(K) == D.GetLastParaItem(K);
        const bool AfterMarker =
            K > 0 && D.GetItemStyle(K - 1) == klsnListMarker && D.GetLastParaItem(K) == K;
        if (!Alone && !AfterMarker) D.DeleteItems(K, 1);
    }
}

}  // namespace

void TCustomKalamosEdit::DeleteRange(TCustomKLData& D, int StartItemNo, int StartOffs, int EndItemNo,
                                     int EndOffs) {
    // Expects clamped bounds in document order, and D to be the caret's data, because the caret is
    // set in here. Undo is the caller's job. The paragraph style is read now, while the first item
    // surely exists.
    const int ParaNo = D.GetItemPara(StartItemNo);
    if (StartItemNo == EndItemNo) {
        // The end offset is exclusive: 2 to 4 in "Hello" takes out "el" and leaves "Hlo". An item
        // without text goes when the range spans it from 0 to 1, otherwise it stays.
        if (D.GetItem(StartItemNo)->IsText())
            EraseText(D, StartItemNo, StartOffs - 1, EndOffs - 1);
        else if (StartOffs == 0 && EndOffs >= 1)
            D.DeleteItems(StartItemNo, 1);
        KeepOneParagraph(D, ParaNo);
        // With the last item gone the caret goes to the end of the item before it (not its start), so
        // that what replaces the item takes its place.
        if (StartItemNo >= D.ItemCount())
            return SetCaret(D.ItemCount() - 1, D.GetOffsAfterItem(D.ItemCount() - 1));
        SetCaret(StartItemNo, StartOffs);
        return;
    }
    bool Cross = false;  // the range spans a paragraph break
    // An item that starts a new line after a line break lacks SameAsPrev too, so a range over such
    // a break is also joined.
    for (int K = StartItemNo + 1; K <= EndItemNo; ++K) Cross = Cross || !D.GetItem(K)->SameAsPrev;
    // Last item, the items between, then the first item, so that numbers stay valid.
    if (D.GetItem(EndItemNo)->IsText())
        EraseText(D, EndItemNo, 0, EndOffs - 1);
    else if (EndOffs >= 1)
        D.DeleteItems(EndItemNo, 1);
    // May be a count of zero when the two ends are neighbours. Afterwards StartItemNo + 1 is the
    // end item if it survived, otherwise the item that followed it.
    D.DeleteItems(StartItemNo + 1, EndItemNo - StartItemNo - 1);
    // The first item is just marked here and deleted after the join, which still has to look at
    // it.
    bool FirstGone = false;
    if (D.GetItem(StartItemNo)->IsText())
        EraseText(D, StartItemNo, StartOffs - 1, int(D.GetItemTextW(StartItemNo).size()));
    else if (StartOffs == 0)
        FirstGone = true;
    if (Cross) JoinAfterDeletion(D, StartItemNo, StartItemNo + 1, ParaNo, FirstGone);
    if (FirstGone) D.DeleteItems(StartItemNo, 1);
    DropEmptyJoinItems(D, StartItemNo);
    KeepOneParagraph(D, ParaNo);
    // Deletions above may have removed the first item or the end of the list. If a text item still
    // stands there, the caret returns to the old offset within its length; otherwise it goes to
    // the start of the item now in that place.
    const int C = std::min(StartItemNo, D.ItemCount() - 1);
    if (C >= 0 && C == StartItemNo && !FirstGone && D.GetItem(C)->IsText())
        SetCaret(C, std::min(StartOffs, int(D.GetItemTextW(C).size()) + 1));
    else
        SetCaret(C, C >= 0 && D.GetItem(C)->IsText() ? 1 : 0);
}

bool TCustomKalamosEdit::DeleteSelection() {
    if (!SelectionExists()) return false;
    if (!CanChange()) return false;
    TCustomKLData& D = GetCaretData();
    int si, so, ei, eo;
    GetSelectionBounds(si, so, ei, eo, true);
    int Before = D.ItemCount();
    auto R = Capture(D, si, ei);
    DeleteRange(D, si, so, ei, eo);
    Commit(std::move(R), D, Before, klutDelete);
    return true;
}

bool TCustomKalamosEdit::InsertItem(const UnicodeString& Name, TKLItemPtr Item) {
    // The item is owned by this call from the start, so a refused one is destroyed.
    if (!Item || !CanChange()) return false;
    Item->SetName(Name);
    TCustomKLData& D = GetCaretData();
    int si, so, ei, eo;
    GetSelectionBounds(si, so, ei, eo, true);
    int Before = D.ItemCount();
    auto R = Capture(D, si, ei);
    if (SelectionExists()) DeleteRange(D, si, so, ei, eo);
    // The caret as DeleteRange left it, not ei and eo, which may point past what has been deleted.
    int Result = KLInsertItemInText(D, FEndItemNo, FEndOffs, std::move(Item));
    SetCaret(Result, D.GetOffsAfterItem(Result));
    Commit(std::move(R), D, Before, klutInsert);
    return true;
}

bool TCustomKalamosEdit::InsertKLF(std::string_view Klf) {
    if (!CanChange()) return false;
    TCustomKLData& D = GetCaretData();
    {
        // Read once aside, on a copy of the style sheet, so that a malformed stream changes nothing.
        TKLStyle Sheet;
        if (D.GetKLStyle()) Sheet.AssignStyles(*D.GetKLStyle());
        TCustomKLData Scratch(&Sheet);
        TColor Color = clNone;
        if (!Scratch.InsertKLFFromString(Klf, 0, Color)) return false;
        // A well-formed stream without items counts as success: the selection stays and no undo
        // step appears.
        if (Scratch.ItemCount() == 0) return true;
    }
    int si, so, ei, eo;
    GetSelectionBounds(si, so, ei, eo, true);
    int Before = D.ItemCount();
    auto R = Capture(D, si, ei);
    if (SelectionExists()) DeleteRange(D, si, so, ei, eo);
    TKLInsertState State;
    // A document with items is prepared at the caret, and State carries the place for the new
    // items over to the matching call after the insertion. An empty document needs neither call.
    if (D.ItemCount() > 0) KLBeforeInsertInTextItem(D, FEndItemNo, FEndOffs, State, false);
    const int Count = D.ItemCount();
    TColor Color = clNone;
    D.InsertKLFFromString(Klf, State.ItemNo, Color);
    if (Count > 0) {
        KLAfterInsertInTextItem(D, State);
    } else {
        State.ResultItemNo = D.ItemCount() - 1;
        // Nothing comes before the first item of a document, so it cannot continue a line.
        if (D.ItemCount() > 0) D.GetItem(0)->SameAsPrev = D.GetItem(0)->BR = false;
    }
    if (State.ResultItemNo >= 0 && State.ResultItemNo < D.ItemCount())
        SetCaret(State.ResultItemNo, D.GetOffsAfterItem(State.ResultItemNo));
    Commit(std::move(R), D, Before, klutInsert);
    return true;
}

namespace {
// Cuts the text item ItemNo of D before its character Pos (1-based); the tail continues the paragraph.
void CutTextItem(TCustomKLData& D, int ItemNo, int Pos) {
    const UnicodeString T = D.GetItemTextW(ItemNo);
    // The tail is a full copy, so it keeps the style and the other properties of the item. ItemNo
    // must be a text item and Pos at most one past its length: "Hello" cut at 3 gives "He" and
    // "llo".
    TKLItemPtr Tail = D.GetItem(ItemNo)->CreateCopy(&D);
    static_cast<TKLTextItemInfo*>(Tail.get())->Text = T.substr(Pos - 1);
    Tail->SameAsPrev = true;
    Tail->BR = Tail->PageBreakBefore = false;
    D.SetItemTextW(ItemNo, T.substr(0, Pos - 1));
    D.InsertItemAt(ItemNo + 1, std::move(Tail));
}
}  // namespace

bool TCustomKalamosEdit::ApplyTextStyle(const std::function<int(int StyleNo)>& Convert) {
    // Unlike ApplyParaStyle, this needs a selection; a bare caret changes nothing.
    if (!SelectionExists() || !CanChange()) return false;
    TCustomKLData& D = GetCaretData();
    int si, so, ei, eo;
    GetSelectionBounds(si, so, ei, eo, true);
    const int Before = D.ItemCount();
    auto R = Capture(D, si, ei);
    // True when characters lie on both sides of the position: in "abc" that is 2 and 3. At 1 or 4
    // a cut would leave an empty item.
    auto Inside = [&](int i, int Pos) {
        return D.GetItem(i)->IsText() && Pos > 1 && Pos <= int(D.GetItemTextW(i).size());
    };
    // The end is cut first, which leaves the start valid; cutting the start then moves both
    // numbers up by one. For item 4 "Hello" with bounds 2 to 4, the steps are "Hel" + "lo", then
    // "H" + "el" + "lo", and item 5 is left to convert.
    if (Inside(ei, eo)) CutTextItem(D, ei, eo);
    if (Inside(si, so)) {
        CutTextItem(D, si, so);
        ++si;
        ++ei;
    } else if (D.GetItem(si)->IsText() && so > int(D.GetItemTextW(si).size())) {
        ++si;  // the selection starts at the item's end
    }
    // An end standing before the first character of a text item takes in none of it, so the range
    // steps back one item, though not in front of si.
    if (D.GetItem(ei)->IsText() && eo <= 1 && ei > si) --ei;
    for (int i = si; i <= ei; ++i)
        if (D.GetItem(i)->IsText()) D.GetItem(i)->StyleNo = Convert(D.GetItem(i)->StyleNo);
    // The cuts have renumbered the items, so the selection is set anew around the converted ones.
    // A selection made backwards comes out forwards.
    FStartItemNo = si;
    FStartOffs = D.GetItem(si)->IsText() ? 1 : 0;
    FEndItemNo = ei;
    FEndOffs = D.GetOffsAfterItem(ei);
    ClampSelection();
    Commit(std::move(R), D, Before, klutModifyItem);
    return true;
}

bool TCustomKalamosEdit::ApplyParaStyle(const std::function<int(int ParaNo)>& Convert) {
    TCustomKLData& D = GetCaretData();
    // No selection is needed: with a bare caret, the paragraph it stands in is changed.
    if (D.ItemCount() == 0 || !CanChange()) return false;
    int si, so, ei, eo;
    GetSelectionBounds(si, so, ei, eo, true);
    const int Before = D.ItemCount();
    auto R = Capture(D, si, ei);
    for (int i = D.GetFirstParaItem(si); i <= D.GetLastParaItem(ei); ++i)
        if (D.IsParaStart(i)) D.SetItemPara(i, Convert(D.GetItemPara(i)));
    Commit(std::move(R), D, Before, klutModifyItem);
    return true;
}

bool TCustomKalamosEdit::TypesOn() const {
    // Typing goes on when the caret is exactly where the last typed text ended and the newest undo
    // step is a typing step. After an undo the redo list is not empty, so a new step begins, which
    // clears that list. Group mode keeps its own step.
    if (FTyping.ItemNo < 0 || SelectionExists() || FTyping.ItemNo != FEndItemNo || FTyping.Offs != FEndOffs ||
        !FRedoList.Items.empty() || !FUndoList.Last() || FUndoList.Last()->Kind != klutTyping || FGroupMode)
        return false;
    const TCustomKLData& D = GetCaretData();
    // The same item number and offset in another cell must not pass for the same place, so the
    // remembered path has to lead to the caret's data.
    if (FTyping.Location.Resolve(GetKLData()) != &D) return false;
    return FEndItemNo < D.ItemCount() && D.GetItem(FEndItemNo)->IsText();
}

bool TCustomKalamosEdit::TypeTextW(const UnicodeString& Text) {
    if (!CanChange()) return false;
    TCustomKLData& D = GetCaretData();
    // The tests and the insertion below use the raw caret, which may be out of range if the
    // document changed.
    ClampSelection();
    if (Text.find_first_of(u"\r\n") == Text.npos && TypesOn()) {
        // The step of the typing before holds the paragraph as it was: the item only grows.
        UnicodeString T = D.GetItemTextW(FEndItemNo);
        // Since the number of items stays the same, the count in the existing undo record still
        // holds and no new record is needed.
        T.insert(size_t(FEndOffs - 1), Text);
        D.SetItemTextW(FEndItemNo, T);
        SetCaret(FEndItemNo, FEndOffs + int(Text.size()));
        D.Changed();
        Change();
        // Move the mark along with the caret, otherwise the next character would start a new step.
        FTyping.ItemNo = FEndItemNo;
        FTyping.Offs = FEndOffs;
        return true;
    }
    if (!InsertTextW(Text)) return false;
    // Set after the call, because Commit inside InsertTextW resets the mark.
    FTyping = {TKLDataLocation::Of(GetCaretData()), FEndItemNo, FEndOffs};
    return true;
}

bool TCustomKalamosEdit::InsertTextW(const UnicodeString& Text) {
    if (!CanChange()) return false;
    TCustomKLData& D = GetCaretData();
    int si, so, ei, eo;
    GetSelectionBounds(si, so, ei, eo, true);
    int Before = D.ItemCount();
    auto R = Capture(D, si, ei);
    if (SelectionExists()) DeleteRange(D, si, so, ei, eo);
    // Text needs a text item to go into. At a picture or table, or in an empty document, an empty
    // one is put in first and the caret placed at its start.
    if (D.ItemCount() == 0 || !D.GetItem(FEndItemNo)->IsText()) {
        int StyleNo = 0;
        int At = D.ItemCount() == 0
                     ? 0
                     : KLInsertItemInText(D, FEndItemNo, FEndOffs,
                                          std::make_unique<TKLTextItemInfo>(StyleNo, UnicodeString()));
        if (D.ItemCount() == 0)
            D.InsertItemAt(0, std::make_unique<TKLTextItemInfo>(StyleNo, UnicodeString()));
        SetCaret(At, 1);
    }
    size_t Start = 0;
    bool FirstLine = true;
    while (true) {
        size_t Br = Text.find_first_of(u"\r\n", Start);
        // Each round handles one line; without a further break, the rest of the text is the last
        // line.
        UnicodeString Line = Text.substr(Start, Br == Text.npos ? Text.npos : Br - Start);
        int i = FEndItemNo, Pos = FEndOffs;
        if (!FirstLine) {
            // A new paragraph: the rest of the item moves into it.
            UnicodeString T = D.GetItemTextW(i);
            // The tail keeps the text style, and the next line its paragraph style. Inserting "x",
            // a line feed and "y" between "ab" and "cd" first gives "abxcd" with the caret at 4,
            // then "abx" and "cd", and finally "ycd" with the caret at 2.
            auto Tail = std::make_unique<TKLTextItemInfo>(D.GetItemStyle(i), T.substr(Pos - 1));
            Tail->ParaNo = D.GetItemPara(i);
            D.SetItemTextW(i, T.substr(0, Pos - 1));
            D.InsertItemAt(i + 1, std::move(Tail));
            i += 1;
            Pos = 1;
        }
        UnicodeString T = D.GetItemTextW(i);
        T.insert(Pos - 1, Line);
        D.SetItemTextW(i, T);
        SetCaret(i, Pos + int(Line.size()));
        if (Br == Text.npos) break;
        Start = Br + 1;
        // A carriage return with a line feed after it is one break; two line feeds are two, with
        // an empty paragraph between them.
        if (Text[Br] == u'\r' && Start < Text.size() && Text[Start] == u'\n') ++Start;
        FirstLine = false;
    }
    // However many lines were inserted, they are undone together. The typing kind lets TypeTextW
    // extend this step later.
    Commit(std::move(R), D, Before, klutTyping);
    return true;
}

bool TCustomKalamosEdit::ChangeItem(TCustomKLData& Data, int ItemNo,
                                    std::unique_ptr<TKLUndoModifyItemProps> Old, bool Known, int Kind,
                                    const std::function<bool()>& Apply, bool AsUndoStep) {
    // The tests run from left to right, so Apply is not reached unless the old value was read and
    // the editor may be changed. The undo step is made after Apply succeeds; a refused value
    // leaves none behind.
    if (!Known || !CanChange() || !Apply()) return false;
    if (AsUndoStep) {
        BeginUndoSequence(Kind);
        AddTableUndoInfo(Data, std::move(Old), ItemNo);
    }
    return Done();
}

namespace {
// The value is still unset: the caller reads the old one straight into the record.
std::unique_ptr<TKLUndoItemProperty> ItemRecord(TKLUndoItemProperty::TValueKind Kind, int Id) {
    auto R = std::make_unique<TKLUndoItemProperty>();
    R->ValueKind = Kind;
    R->Id = Id;
    return R;
}
}  // namespace

bool TCustomKalamosEdit::SetCurrentItemExtraIntProperty(int Id, int Value, bool AsUndoStep) {
    TCustomKLItemInfo* I = GetCurrentItem();
    auto R = ItemRecord(TKLUndoItemProperty::vkInt, Id);
    bool Known = I && I->GetExtraIntPropertyEx(Id, R->IntValue);
    return ChangeItem(
        GetCaretData(), FEndItemNo, std::move(R), Known, klutModifyItem,
        [&] { return I->SetExtraIntPropertyEx(Id, Value); }, AsUndoStep);
}

bool TCustomKalamosEdit::SetCurrentItemExtraStrProperty(int Id, const UnicodeString& Value, bool AsUndoStep) {
    TCustomKLItemInfo* I = GetCurrentItem();
    auto R = ItemRecord(TKLUndoItemProperty::vkStr, Id);
    // False for a missing item or an Id the item refuses, and then neither the value nor the undo
    // list changes.
    bool Known = I && I->GetExtraStrPropertyEx(Id, R->StrValue);
    return ChangeItem(
        GetCaretData(), FEndItemNo, std::move(R), Known, klutModifyItem,
        [&] { return I->SetExtraStrPropertyEx(Id, Value); }, AsUndoStep);
}

bool TCustomKalamosEdit::SetCurrentItemExtraExtendedProperty(int Id, long double Value, bool AsUndoStep) {
    TCustomKLItemInfo* I = GetCurrentItem();
    auto R = ItemRecord(TKLUndoItemProperty::vkExtended, Id);
    // The old value is kept as long double, so undo restores it without rounding.
    bool Known = I && I->GetExtraExtendedPropertyEx(Id, R->ExtValue);
    return ChangeItem(
        GetCaretData(), FEndItemNo, std::move(R), Known, klutModifyItem,
        [&] { return I->SetExtraExtendedPropertyEx(Id, Value); }, AsUndoStep);
}

namespace {
// A cell property's old value read into an undo record through Read; null when the cell or the
// property does not exist.
std::unique_ptr<TKLUndoCellProperty> CellRecord(
    TKLTableItemInfo& Table, const std::string& PropName, bool IsString, int Row, int Col,
    const std::function<bool(TKLTableCellData&, TKLUndoCellProperty&)>& Read) {
    TKLTableCellData* Cell = Table.GetCells(Row, Col);
    auto R = std::make_unique<TKLUndoCellProperty>();
    R->Row = Row;
    R->Col = Col;
    R->PropName = PropName;
    R->IsString = IsString;
    // A position covered by a merged cell has no cell and ends here. The owner is checked too,
    // since ChangeCell dereferences it without asking again.
    if (!Cell || !Table.GetOwnerData() || !Read(*Cell, *R)) return nullptr;
    return R;
}
}  // namespace

bool TCustomKalamosEdit::ChangeCell(TKLTableItemInfo& Table, std::unique_ptr<TKLUndoCellProperty> Old,
                                    const std::function<bool(TKLTableCellData&)>& Apply) {
    if (!Old) return false;
    // Looked up while Old still holds the row and column; it is moved away in the next statement.
    // CellRecord has made sure that the cell exists.
    TKLTableCellData* Cell = Table.GetCells(Old->Row, Old->Col);
    // The record is filed for the table's item in the data that owns it, so the caret need not be
    // in this table.
    return ChangeItem(*Table.GetOwnerData(), Table.GetMyItemNo(), std::move(Old), true, klutModifyCell, [&] {
        bool Set = Apply(*Cell);
        Table.Changed();
        return Set;
    });
}

bool TCustomKalamosEdit::SetCellStrProperty(TKLTableItemInfo& Table, const std::string& PropName,
                                            const UnicodeString& Value, int Row, int Col) {
    // The old text goes into the record first; a property name the cell refuses makes Old null,
    // and ChangeCell then returns false.
    auto Old = CellRecord(Table, PropName, true, Row, Col, [&](TKLTableCellData& C, TKLUndoCellProperty& R) {
        return C.GetStrProperty(PropName, R.StrValue);
    });
    return ChangeCell(Table, std::move(Old),
                      [&](TKLTableCellData& C) { return C.SetStrProperty(PropName, Value); });
}

bool TCustomKalamosEdit::SetCellIntProperty(TKLTableItemInfo& Table, const std::string& PropName, int Value,
                                            int Row, int Col) {
    auto Old = CellRecord(Table, PropName, false, Row, Col, [&](TKLTableCellData& C, TKLUndoCellProperty& R) {
        return C.GetIntProperty(PropName, R.IntValue);
    });
    return ChangeCell(Table, std::move(Old),
                      [&](TKLTableCellData& C) { return C.SetIntProperty(PropName, Value); });
}

int TCustomKalamosEdit::BeginItemModify(TCustomKLData& Data, int ItemNo) {
    // The token -1 tells that nothing was opened; EndItemModify ignores it, so a caller may pass
    // it on unchecked.
    if (!CanChange() || ItemNo < 0 || ItemNo >= Data.ItemCount()) return -1;
    auto R = Capture(Data, ItemNo, ItemNo);
    R->Count = Data.ItemCount();  // the count before, until the end of the modification
    // The token is the index in this list. Between the two calls the caller may change the item,
    // and even add or remove items, as the new extent is worked out at the end.
    FOpenModifies.push_back(std::move(R));
    return int(FOpenModifies.size()) - 1;
}

void TCustomKalamosEdit::EndItemModify(int Token) {
    if (Token < 0 || Token >= int(FOpenModifies.size()) || !FOpenModifies[Token]) return;
    // The slot is emptied rather than erased, so that tokens still open keep their index; empty
    // slots go once they are last. With 0 and 1 open, ending 0 leaves a gap and ending 1 removes
    // both. A used token must not be kept, since its number can be given out again.
    std::unique_ptr<TKLUndoReplaceItems> R = std::move(FOpenModifies[Token]);
    while (!FOpenModifies.empty() && !FOpenModifies.back()) FOpenModifies.pop_back();
    TCustomKLData* D = R->Location.Resolve(GetKLData());
    // If the data has gone in the meantime, the record is dropped and no undo step is made.
    if (!D) return;
    // Copied out first, because Commit overwrites Count with the final number.
    int Before = R->Count;
    Commit(std::move(R), *D, Before, klutModifyItem);
}

// ------------------------------------------------------------------------------------------- undo

void TCustomKalamosEdit::SetUndoLimit(int Value) {
    // -1, and any value below it, switches undo off and empties both lists; 0 means no limit; a
    // positive number is how many steps are kept.
    FUndoLimit = Value < -1 ? -1 : Value;
    if (FUndoLimit == -1) ClearUndo();
    TrimUndo();
}

void TCustomKalamosEdit::ClearUndo() {
    FUndoList.Clear();
    FRedoList.Clear();
}

void TCustomKalamosEdit::TrimUndo() {
    if (FUndoLimit <= 0) return;
    auto& V = FUndoList.Items;
    // The oldest steps are at the front: with a limit of 3 and 5 steps, the first two go.
    if (int(V.size()) > FUndoLimit) V.erase(V.begin(), V.begin() + (int(V.size()) - FUndoLimit));
}

void TCustomKalamosEdit::BeginUndoSequence(int Kind, bool) {
    // While a step is being replayed nothing is recorded, otherwise undoing would create new
    // steps.
    if (FUndoLimit == -1 || FMode != mNormal) return;
    if (FGroupMode) {
        // In group mode the first change opens a step under the group's kind. Later ones return
        // here, so their records join that step.
        if (FGroupStarted) return;
        FGroupStarted = true;
        Kind = FGroupKind;
    }
    TKLUndoSequence* Last = FUndoList.Last();
    if (Last && Last->Records.empty()) {
        Last->Kind = Kind;  // a step begun without records is taken over
    } else {
        auto S = std::make_unique<TKLUndoSequence>();
        S->Kind = Kind;
        FUndoList.Items.push_back(std::move(S));
    }
    // A new change makes the undone steps unusable, as they were recorded for a document that no
    // longer comes about.
    FRedoList.Clear();
    TrimUndo();
}

void TCustomKalamosEdit::BeginUndoGroup(int Kind) {
    // Sets the kind and lets the next change open a new step; grouping itself is switched by
    // SetUndoGroupMode.
    FGroupKind = Kind;
    FGroupStarted = false;
}

void TCustomKalamosEdit::SetUndoGroupMode(bool Value) {
    FGroupMode = Value;
    // Reset both ways, so switching the mode on again does not continue the earlier group's step.
    FGroupStarted = false;
}

TKLUndoInfo* TCustomKalamosEdit::AddInfo(std::unique_ptr<TKLUndoInfo> Record) {
    TKLUndoSequence* Last = FUndoList.Last();
    // A record that cannot be filed is destroyed and null comes back. Otherwise the list owns it,
    // and the returned pointer is good as long as the step lives.
    if (FUndoLimit == -1 || FMode != mNormal || !Last || !Record) return nullptr;
    Last->Records.push_back(std::move(Record));
    return Last->Records.back().get();
}

TKLUndoModifyItemProps* TCustomKalamosEdit::AddTableUndoInfo(TCustomKLData& Data,
                                                             std::unique_ptr<TKLUndoModifyItemProps> Record,
                                                             int ItemNo, bool, bool) {
    if (!Record) return nullptr;
    // The place is filled in here, so callers supply just the old value. It is a path rather than
    // a pointer, which can be resolved again at undo time.
    Record->Location = TKLDataLocation::Of(Data);
    Record->ItemNo = ItemNo;
    return static_cast<TKLUndoModifyItemProps*>(AddInfo(std::move(Record)));
}

namespace {
// Drops the steps without records at the end of a list.
void DropEmpty(TKLUndoList& L) {
    while (L.Last() && L.Last()->Records.empty()) L.Items.pop_back();
}
}  // namespace

namespace {
int CountSteps(const TKLUndoList& L) {
    int N = 0;
    // Steps without records would undo nothing, so they are left out of the count.
    for (const auto& S : L.Items) N += S->Records.empty() ? 0 : 1;
    return N;
}
}  // namespace

int TCustomKalamosEdit::UndoCount() const {
    return CountSteps(FUndoList);
}
int TCustomKalamosEdit::RedoCount() const {
    return CountSteps(FRedoList);
}

bool TCustomKalamosEdit::Undo() {
    return ReplayStep(FUndoList, FRedoList, mUndoing);
}

bool TCustomKalamosEdit::Redo() {
    return ReplayStep(FRedoList, FUndoList, mRedoing);
}

bool TCustomKalamosEdit::ReplayStep(TKLUndoList& From, TKLUndoList& To, TMode Mode) {
    DropEmpty(From);
    // Checked before the step is taken off its list, so a refused undo or redo loses nothing.
    if (!From.Last() || !CanChange()) return false;
    std::unique_ptr<TKLUndoSequence> S = std::move(From.Items.back());
    From.Items.pop_back();
    // Set for the whole replay, since the records work through this editor and must not have their
    // changes recorded again.
    FMode = Mode;
    // Later records count on the document as the earlier ones left it, so undo walks back through
    // them, while redo follows the original order.
    if (Mode == mUndoing)  // undone last record first
        for (auto It = S->Records.rbegin(); It != S->Records.rend(); ++It) (*It)->Undo(*this);
    else
        for (auto& R : S->Records) R->Redo(*this);
    FMode = mNormal;
    // The same step object moves to the other list, so a record must be able to switch between its
    // two states repeatedly.
    To.Items.push_back(std::move(S));
    // The replay may have removed the items or the cell the caret was in.
    ClampSelection();
    GetKLData().Changed();
    return Done();
}

void TCustomKalamosEdit::EndUpdate() {
    // Nested locks refresh once, when the outermost one ends. A call without an open lock does
    // nothing and cannot push the counter below zero.
    if (FUpdateLock > 0 && --FUpdateLock == 0) RefreshAll();
}

void TCustomKalamosEdit::Clear() {
    TCustomKalamos::Clear();
    // Old records name places in the content just removed, so they must not be replayed on what
    // comes next.
    ClearUndo();
    // Tokens still held by callers become void; EndItemModify ignores them as out of range.
    FOpenModifies.clear();
    SetSelectionBounds(0, 0, 0, 0);
}

// ----------------------------------------------------------------------------------- hidden editor

TKLHiddenEditor::TKLHiddenEditor(TComponent* AOwner) : TCustomKalamosEdit(AOwner) {
    // Switches undo off, so edits made here are carried out but leave no steps.
    SetUndoLimit(-1);
}

void TKLHiddenEditor::AssignSettingsFrom(const TCustomKalamos& Source) {
    // The styles are assigned to this editor's own sheet, and the root properties below are copied
    // by value. The source's items, selection and undo steps are not taken over.
    GetKLStyle().AssignStyles(Source.GetKLStyle());
    TKLDataRootProperties& Mine = GetKLData().GetRootProperties();
    const TKLDataRootProperties& Theirs = Source.GetKLData().GetRootProperties();
    Mine = Theirs;
}
