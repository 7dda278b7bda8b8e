/*
 * Keeps the report settings among a document's objects and offers the functions that read and
 * change them. An undoable setter passes through SetUndoably, which picks the root control and
 * opens an undo sequence, and then through ChangeSettings, which stores the old value in an undo
 * record before applying the new one. The records later exchange their value with the one in the
 * settings, so undo and redo share the same code. Scripts are copied line by line on their way in,
 * so the settings own their lists alone.
 */
#include "KLReportDocObject.h"

#include "kalamos/KLControl.h"
#include "kalamos/KLEdit.h"
#include "kalamos/KLFCommon.h"
#include "kalamos/KLFProperties.h"

// ---- TKLReportScripts ----------------------------------------------------------------------------

TStrings* TKLReportScripts::GetScript(TKLReportScript Index) {
    // L is a reference to the array slot, so the list made here stays owned by this object. The
    // caller gets a borrowed pointer, which dangles once SetScript frees the list.
    auto& L = FLists[Index];
    if (!L) L = std::make_unique<TStringList>();
    return L.get();
}

TStrings* TKLReportScripts::GetScriptNoCreate(TKLReportScript Index) const {
    return FLists[Index].get();
}

void TKLReportScripts::SetScript(TKLReportScript Index, const TStrings* Value) {
    auto& L = FLists[Index];
    // This must come before the copy: a list is never assigned to itself. It also covers null
    // given for a script that was never made.
    if (Value == L.get()) return;
    if (!Value) {
        L.reset();
        return;
    }
    if (!L) L = std::make_unique<TStringList>();
    // The existing list is refilled rather than replaced, so pointers from an earlier GetScript
    // stay valid and show the new lines.
    L->Assign(*Value);
}

void TKLReportScripts::Assign(const TKLReportScripts& Source) {
    // Reading with GetScriptNoCreate leaves Source untouched and passes null for a missing script,
    // which frees the one here. Assigning an object to itself changes nothing, since each slot
    // meets its own pointer.
    for (int I = 0; I < KLReportScriptCount; ++I)
        SetScript(TKLReportScript(I), Source.GetScriptNoCreate(TKLReportScript(I)));
}

bool TKLReportScripts::HasLines(TKLReportScript Index) const {
    // A list that GetScript made but nobody filled counts as absent, so merely looking at a script
    // does not cause it to be stored.
    return FLists[Index] && FLists[Index]->Count() > 0;
}

// ---- TKLReportDocObject --------------------------------------------------------------------------

KL_IMPLEMENT_CLASS(TKLReportDocObject, TPersistent) {
    P.Prop("DataQuery", &TKLReportDocObject::DataQuery);
    // The defaults named here equal the initial values of the members in the class. Change both
    // together, or an omitted property would no longer mean the same value.
    P.Prop("HighlightRules", &TKLReportDocObject::HighlightRules).Default(false);
    P.Prop("PageBreaksBetweenCopies", &TKLReportDocObject::PageBreaksBetweenCopies).Default(false);
    KLReportPublishScripts(P);
}

TKLReportDocObject::TKLReportDocObject() = default;
TKLReportDocObject::~TKLReportDocObject() = default;

void TKLReportDocObject::Assign(const TPersistent& Source) {
    const auto* S = dynamic_cast<const TKLReportDocObject*>(&Source);
    if (!S) {
        // A source of another class has no settings to give, so the base class decides what
        // happens.
        TPersistent::Assign(Source);
        return;
    }
    DataQuery = S->DataQuery;
    HighlightRules = S->HighlightRules;
    PageBreaksBetweenCopies = S->PageBreaksBetweenCopies;
    FScripts.Assign(S->FScripts);
}

std::unique_ptr<TKLDocObject> TKLReportDocObject::CreateCopy() const {
    auto Copy = std::make_unique<TKLReportDocObject>();
    // Assign copies the lines of the scripts, so the copy shares no list with this object and can
    // be changed or freed on its own.
    Copy->Assign(*this);
    return Copy;
}

void TKLReportDocObject::SaveKLF(std::vector<std::string>& Lines) const {
    std::string Props = KLFSavePublished(*this);
    // Appends to Lines without clearing it, and adds no line at all when there are no properties
    // to write.
    if (!Props.empty()) Lines.push_back("props=" + Props);
}

void TKLReportDocObject::LoadKLF(const std::vector<std::string>& Lines) {
    std::string Name, Value;
    for (const std::string& Line : Lines) {
        KLFSplitExtraLine(Line, Name, Value);
        if (Name == "props") KLFLoadPublished(*this, Value);  // lines of other versions are dropped
    }
}

// ---- finding the settings ------------------------------------------------------------------------

namespace {

// The control that shows the root document of Control's document; Control itself when that root has
// no control of its own.
TCustomKalamos& RootControl(TCustomKalamos& Control) {
    TCustomKLData* Root = Control.GetKLData().GetRootData();
    TCustomKalamos* C = Root ? Root->GetParentControl() : nullptr;
    return C ? *C : Control;
}

// The change itself, on the settings of C (made when missing). With WithUndo and an editor that keeps
// undo, MakeRecord's record of the current value goes to the current step first; Same tells that the
// new value changes nothing.
template <class TRecord, class FSame, class FRecord, class FApply>
void ChangeSettings(TCustomKalamos& C, bool WithUndo, FSame Same, FRecord MakeRecord, FApply Apply) {
    // Create is true, so the pointer is never null and a first change works on a document without
    // settings.
    TKLReportDocObject& Obj = *GetKLReportDocObject(C, true);
    // Leaving before the record is made keeps a change to the same value from adding an entry to
    // the undo list.
    if (Same(Obj)) return;
    if (WithUndo)
        if (auto* Editor = dynamic_cast<TCustomKalamosEdit*>(&C)) {
            auto Record = std::make_unique<TRecord>();
            // The record must be filled before Apply runs, because afterwards the old value is
            // gone from the settings.
            MakeRecord(Obj, *Record);
            Record->Kind = KLReportDocUndoRecordKind;
            Editor->AddInfo(std::move(Record));  // freed there when the editor keeps no undo
        }
    Apply(Obj);
}

// An undoable setter on the root control: in an editor (when asked), the change check, one undo
// sequence and the change notification around the change.
template <class FChange>
void SetUndoably(TCustomKalamos& Control, bool Undoable, FChange Change) {
    TCustomKalamos& C = RootControl(Control);
    auto* Editor = Undoable ? dynamic_cast<TCustomKalamosEdit*>(&C) : nullptr;
    if (!Editor) {
        // A plain viewer, or a caller that asked for no undo, gets the bare change: no CanChange
        // test, no record and no notification.
        Change(C, false);
        return;
    }
    // A refusal ends the call silently, with the settings as they were.
    if (!Editor->CanChange(false)) return;
    // The sequence has to be open before Change runs, since the record added there goes to the
    // current undo step.
    Editor->BeginUndoSequence(klutModifyDocProperties, true);
    Change(C, true);
    Editor->Change();
}

void ChangeDataQuery(TCustomKalamos& C, const UnicodeString& Value, bool WithUndo) {
    ChangeSettings<TKLUndoKLReportDataQuery>(
        C, WithUndo, [&](TKLReportDocObject& O) { return O.DataQuery == Value; },
        [](TKLReportDocObject& O, TKLUndoKLReportDataQuery& R) { R.OldValue = O.DataQuery; },
        [&](TKLReportDocObject& O) { O.DataQuery = Value; });
}

void ChangePageBreaks(TCustomKalamos& C, bool Value, bool WithUndo) {
    ChangeSettings<TKLUndoKLReportPageBreaksBetweenCopies>(
        C, WithUndo, [&](TKLReportDocObject& O) { return O.PageBreaksBetweenCopies == Value; },
        [](TKLReportDocObject& O, TKLUndoKLReportPageBreaksBetweenCopies& R) {
            R.OldValue = O.PageBreaksBetweenCopies;
        },
        [&](TKLReportDocObject& O) { O.PageBreaksBetweenCopies = Value; });
}

// Only the very list the settings hold counts as no change.
void ChangeScript(TCustomKalamos& C, TKLReportScript Script, const TStrings* Value, bool WithUndo) {
    ChangeSettings<TKLUndoKLReportScript>(
        C, WithUndo, [&](TKLReportDocObject& O) { return O.GetScript(Script) == Value; },
        [&](TKLReportDocObject& O, TKLUndoKLReportScript& R) {
            R.Script = Script;
            R.OldValue = std::make_unique<TStringList>();
            // GetScript never returns null, so it can be dereferenced here. The lines are copied
            // because SetScript is about to overwrite or free the list they come from.
            R.OldValue->Assign(*O.GetScript(Script));
        },
        [&](TKLReportDocObject& O) { O.SetScript(Script, Value); });
}

}  // namespace

TKLReportDocObject* GetKLReportDocObject(TCustomKalamos& Control, bool Create) {
    TKLDocObjectCollection& Objects = Control.GetKLData().GetDocObjects();
    if (auto* Found = Objects.Find<TKLReportDocObject>()) return Found;
    if (!Create) return nullptr;
    // The collection owns the settings and callers only borrow the pointer. TKLDocObject is the
    // second base of the class, so the cast may shift the address; a reinterpreting cast would
    // give a wrong pointer.
    return static_cast<TKLReportDocObject*>(Objects.Add(std::make_unique<TKLReportDocObject>()));
}

UnicodeString KLReportGetRootDataQuery(TCustomKalamos& Control) {
    // Reading does not create settings: a document without them reports an empty query and stays
    // unchanged.
    const TKLReportDocObject* O = GetKLReportDocObject(RootControl(Control), false);
    return O ? O->DataQuery : UnicodeString();
}

void KLReportSetRootDataQuery(TCustomKalamos& Control, const UnicodeString& Value, bool Undoable) {
    SetUndoably(Control, Undoable,
                [&](TCustomKalamos& C, bool WithUndo) { ChangeDataQuery(C, Value, WithUndo); });
}

bool KLReportGetPageBreaksBetweenCopies(TCustomKalamos& Control) {
    const TKLReportDocObject* O = GetKLReportDocObject(RootControl(Control), false);
    return O && O->PageBreaksBetweenCopies;
}

void KLReportSetPageBreaksBetweenCopies(TCustomKalamos& Control, bool Value, bool Undoable) {
    SetUndoably(Control, Undoable,
                [&](TCustomKalamos& C, bool WithUndo) { ChangePageBreaks(C, Value, WithUndo); });
}

void KLReportSetScript(TCustomKalamos& Control, TKLReportScript Script, const TStrings* Value,
                       bool Undoable) {
    SetUndoably(Control, Undoable,
                [&](TCustomKalamos& C, bool WithUndo) { ChangeScript(C, Script, Value, WithUndo); });
}

void KLReportSetScriptAsString(TCustomKalamos& Control, TKLReportScript Script, const UnicodeString& Text,
                               bool Undoable) {
    if (Text.empty()) {
        KLReportSetScript(Control, Script, nullptr, Undoable);
        return;
    }
    TStringList Lines;
    Lines.SetText(Text);
    // Lines lives only until this function returns, which is enough because SetScript takes a copy
    // of its lines.
    KLReportSetScript(Control, Script, &Lines, Undoable);
}

bool KLReportGetHighlightRules(TCustomKalamos& Control) {
    const TKLReportDocObject* O = GetKLReportDocObject(Control, false);
    return O && O->HighlightRules;
}

void KLReportSetHighlightRules(TCustomKalamos& Control, bool Value) {
    GetKLReportDocObject(Control, true)->HighlightRules = Value;
}

TStrings* KLReportGetScript(TCustomKalamos& Control, TKLReportScript Script) {
    TKLReportDocObject* O = GetKLReportDocObject(Control, false);
    // The caller gets the live list, so edits made through it reach the settings directly, with no
    // undo record and no notification.
    return O ? O->GetScript(Script) : nullptr;
}

// ---- undo records --------------------------------------------------------------------------------

void TKLUndoKLReportDataQuery::Undo(TCustomKalamosEdit& Editor) {
    TKLReportDocObject& O = *GetKLReportDocObject(Editor, true);
    // If the query went from "A" to "B", OldValue holds "A". Undo leaves "A" in the settings and
    // "B" in the record, and running it again restores "B".
    std::swap(O.DataQuery, OldValue);
}

void TKLUndoKLReportPageBreaksBetweenCopies::Undo(TCustomKalamosEdit& Editor) {
    TKLReportDocObject& O = *GetKLReportDocObject(Editor, true);
    std::swap(O.PageBreaksBetweenCopies, OldValue);
}

void TKLUndoKLReportScript::Undo(TCustomKalamosEdit& Editor) {
    TKLReportDocObject& O = *GetKLReportDocObject(Editor, true);
    std::unique_ptr<TStringList> Current;
    // The current lines are copied before SetScript overwrites or frees them. A script that does
    // not exist leaves Current null, so the next exchange removes it again instead of leaving an
    // empty list.
    if (const TStrings* Held = O.GetScriptNoCreate(Script)) {
        Current = std::make_unique<TStringList>();
        Current->Assign(*Held);
    }
    O.SetScript(Script, OldValue.get());
    // OldValue is replaced only now, because SetScript still reads from it in the line above.
    OldValue = std::move(Current);
}

// ---- start-up ------------------------------------------------------------------------------------

void InitializeKLReportDocObject() {
    RegisterClass(TKLReportDocObject::StaticClass());
    // The name must equal what GetKLClassName returns, and the same name is used again to
    // unregister. The factory hands ownership of a fresh object to its caller.
    RegisterKLDocObjectClass("TKLReportDocObject",
                             [] { return std::unique_ptr<TKLDocObject>(new TKLReportDocObject()); });
}

void FinalizeKLReportDocObject() {
    // Undoes the registrations in reverse order.
    UnregisterKLDocObjectClass("TKLReportDocObject");
    UnRegisterClass(TKLReportDocObject::StaticClass());
}
