// KLReportDocObject.h — the report settings a template document carries (root data query, page
// breaks between copies, the highlight switch, four scripts), kept among the document's objects, and
// the functions through which everything else reads and changes them (undoably in an editor).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "kalamos/KLDocObject.h"
#include "kalamos/KLUndo.h"
#include "rtl/KLPersistent.h"
#include "rtl/KLStringList.h"

class TCustomKalamos;

// The scripts of the document settings and of row-generation rules.
enum TKLReportScript { klrsOnStart, klrsBeforeRecord, klrsAfterRecord, klrsOnEnd };
constexpr int KLReportScriptCount = 4;

// Four script lists made on first use, shared by the document settings and the rules.
class TKLReportScripts {
public:
    // The list of Index, created empty when there is none.
    TStrings* GetScript(TKLReportScript Index);
    // The list of Index as it is; null when it was never made.
    TStrings* GetScriptNoCreate(TKLReportScript Index) const;
    // Nothing when Value is the list held; null frees the list; otherwise the list (made when needed)
    // takes a copy of Value's lines. The caller keeps Value.
    void SetScript(TKLReportScript Index, const TStrings* Value);
    // Copies every script of Source the same way (a script Source never made is freed here).
    void Assign(const TKLReportScripts& Source);
    // Whether the script is there and has lines (what a stream stores).
    bool HasLines(TKLReportScript Index) const;

private:
    std::unique_ptr<TStringList> FLists[KLReportScriptCount];
};

// Publishes the four scripts of T (which offers GetScript and Scripts) in their stored order; a script
// is written when it has lines.
template <class T>
void KLReportPublishScripts(TKLPropertyDefiner<T>& P) {
    const auto Script = [&P](const char* Name, TKLReportScript Index) {
        P.Object(Name, [Index](T& O) { return O.GetScript(Index); }).Stored([Index](const T& O) {
            return O.Scripts().HasLines(Index);
        });
    };
    Script("Script_OnStart", klrsOnStart);
    Script("Script_OnEnd", klrsOnEnd);
    Script("Script_BeforeRecord", klrsBeforeRecord);
    Script("Script_AfterRecord", klrsAfterRecord);
}

class TKLReportDocObject : public TPersistent, public TKLDocObject {
    KL_DECLARE_CLASS(TKLReportDocObject, TPersistent)
public:
    TKLReportDocObject();
    ~TKLReportDocObject() override;

    UnicodeString DataQuery;               // the root data query
    bool HighlightRules = false;           // report highlights painted in templates
    bool PageBreaksBetweenCopies = false;  // a page break before each repetition of the document

    TStrings* GetScript(TKLReportScript Index) { return FScripts.GetScript(Index); }
    TStrings* GetScriptNoCreate(TKLReportScript Index) const { return FScripts.GetScriptNoCreate(Index); }
    void SetScript(TKLReportScript Index, const TStrings* Value) { FScripts.SetScript(Index, Value); }
    const TKLReportScripts& Scripts() const { return FScripts; }

    void Assign(const TPersistent& Source) override;

    // The document-object side: stored with the document as its published properties.
    std::string GetKLClassName() const override { return "TKLReportDocObject"; }
    std::unique_ptr<TKLDocObject> CreateCopy() const override;
    void SaveKLF(std::vector<std::string>& Lines) const override;
    void LoadKLF(const std::vector<std::string>& Lines) override;

private:
    TKLReportScripts FScripts;
};

// Undo records of the settings. Undoing puts the held value back and keeps the value it replaced, so
// that redoing is the same exchange.
class TKLUndoKLReportDataQuery : public TKLUndoInfo {
public:
    UnicodeString OldValue;
    void Undo(TCustomKalamosEdit& Editor) override;
};

class TKLUndoKLReportPageBreaksBetweenCopies : public TKLUndoInfo {
public:
    bool OldValue = false;
    void Undo(TCustomKalamosEdit& Editor) override;
};

class TKLUndoKLReportScript : public TKLUndoInfo {
public:
    TKLReportScript Script = klrsOnStart;
    std::unique_ptr<TStringList> OldValue;  // null: there was no script
    void Undo(TCustomKalamosEdit& Editor) override;
};

// The undo kind of the records, and the undo-sequence kind of the setters.
constexpr int KLReportDocUndoRecordKind = 19;

// The first report settings of Control's document; made and added when Create is set and there are none.
TKLReportDocObject* GetKLReportDocObject(TCustomKalamos& Control, bool Create);

// These read and change the settings of the root control (the control showing the root document of
// Control's document); Undoable records the change as an undo step when that control is an editor.
UnicodeString KLReportGetRootDataQuery(TCustomKalamos& Control);
void KLReportSetRootDataQuery(TCustomKalamos& Control, const UnicodeString& Value, bool Undoable);
bool KLReportGetPageBreaksBetweenCopies(TCustomKalamos& Control);
void KLReportSetPageBreaksBetweenCopies(TCustomKalamos& Control, bool Value, bool Undoable);
void KLReportSetScript(TCustomKalamos& Control, TKLReportScript Script, const TStrings* Value, bool Undoable);
// An empty Text removes the script; otherwise Text, split into lines, becomes the script.
void KLReportSetScriptAsString(TCustomKalamos& Control, TKLReportScript Script, const UnicodeString& Text,
                               bool Undoable);

// These act on Control itself.
bool KLReportGetHighlightRules(TCustomKalamos& Control);
// Never undoable and without change notification; creates the settings when needed.
void KLReportSetHighlightRules(TCustomKalamos& Control, bool Value);
// The list of Script (made empty when the settings exist without it); null without settings.
TStrings* KLReportGetScript(TCustomKalamos& Control, TKLReportScript Script);

// Start-up: registers the settings class by class name (with the platform and the document layer).
void InitializeKLReportDocObject();
void FinalizeKLReportDocObject();
