// Document report settings: lookups that create nothing, the setters with and without undo, scripts,
// and storage with the document.
#include <gtest/gtest.h>

#include <functional>

#include "KLReportDocObject.h"
#include "kalamos/KLControl.h"
#include "kalamos/KLEdit.h"
#include "rtl/KLStreams.h"

namespace {

TEST(KLReportDocObject, GettersCreateNothing) {
    TCustomKalamos C(nullptr);
    EXPECT_EQ(KLReportGetRootDataQuery(C), u"");
    EXPECT_FALSE(KLReportGetPageBreaksBetweenCopies(C));
    EXPECT_FALSE(KLReportGetHighlightRules(C));
    EXPECT_EQ(KLReportGetScript(C, klrsOnStart), nullptr);
    // With false as second argument this only looks, so the null shows that none of the getters
    // above made a settings object.
    EXPECT_EQ(GetKLReportDocObject(C, false), nullptr);
    // Setting creates the object even though false is what the getter already returned.
    KLReportSetHighlightRules(C, false);
    ASSERT_NE(GetKLReportDocObject(C, false), nullptr);
    EXPECT_EQ(C.ChangeCount, 0);  // no change notification
    KLReportSetHighlightRules(C, true);
    EXPECT_TRUE(KLReportGetHighlightRules(C));
    // The second call found the existing object and did not add another.
    EXPECT_EQ(C.GetKLData().GetDocObjects().Count(), 1);
}

TEST(KLReportDocObject, ScriptsAsText) {
    TCustomKalamos C(nullptr);
    KLReportSetScriptAsString(C, klrsBeforeRecord, u"a\r\nb", false);
    TStrings* S = KLReportGetScript(C, klrsBeforeRecord);
    ASSERT_NE(S, nullptr);
    EXPECT_EQ(S->Count(), 2);
    // Setting an empty text drops the script's list but not the settings object, so O stays usable
    // across the next call.
    TKLReportDocObject* O = GetKLReportDocObject(C, false);
    KLReportSetScriptAsString(C, klrsBeforeRecord, u"", false);
    EXPECT_EQ(O->GetScriptNoCreate(klrsBeforeRecord), nullptr);
    // S pointed to the list just dropped and must be fetched again. As the settings object now
    // exists, the getter makes the missing list instead of returning null as it does on an
    // untouched control.
    S = KLReportGetScript(C, klrsBeforeRecord);
    ASSERT_NE(S, nullptr);  // a new empty list
    EXPECT_EQ(S->Count(), 0);
}

// Each undoable setting: read, set to a new value, undone and redone.
struct TSettingCase {
    const char* What;
    // Read turns each setting into text, so one loop can compare states whatever the type; Set
    // writes a fixed value that differs from the default.
    std::function<std::string(TCustomKalamos&)> Read;
    std::function<void(TCustomKalamos&, bool Undoable)> Set;
};

const std::vector<TSettingCase>& SettingCases() {
    // Static, so the reference handed out stays valid after the return.
    static const std::vector<TSettingCase> Cases = {
        {"data query", [](auto& C) { return UnicodeToUTF8(KLReportGetRootDataQuery(C)); },
         [](auto& C, bool U) { KLReportSetRootDataQuery(C, u"orders", U); }},
        {"page breaks",
         [](auto& C) { return std::string(KLReportGetPageBreaksBetweenCopies(C) ? "y" : "n"); },
         [](auto& C, bool U) { KLReportSetPageBreaksBetweenCopies(C, true, U); }},
        {"script",
         [](auto& C) {
             // Null and an empty list must read alike. After an undo the settings object may still
             // be there and the getter then returns an empty list, where it returned null before
             // the change.
             TStrings* S = KLReportGetScript(C, klrsOnEnd);
             return S ? UnicodeToUTF8(S->Text()) : std::string();  // no settings read as no lines
         },
         [](auto& C, bool U) { KLReportSetScriptAsString(C, klrsOnEnd, u"x\r\ny", U); }},
    };
    return Cases;
}

TEST(KLReportDocObject, UndoableSettersInAnEditor) {
    for (const TSettingCase& Case : SettingCases()) {
        // A new editor for each setting, so the single undo step and the single notification
        // belong to this one call.
        TCustomKalamosEdit E(nullptr);
        const std::string Before = Case.Read(E);
        Case.Set(E, true);
        const std::string After = Case.Read(E);
        EXPECT_NE(After, Before) << Case.What;
        EXPECT_EQ(E.UndoCount(), 1) << Case.What;
        EXPECT_EQ(E.GetUndoKind(), klutModifyDocProperties) << Case.What;
        EXPECT_EQ(E.UndoList().Last()->Records.at(0)->Kind, KLReportDocUndoRecordKind) << Case.What;
        EXPECT_EQ(E.ChangeCount, 1) << Case.What;
        ASSERT_TRUE(E.Undo()) << Case.What;
        EXPECT_EQ(Case.Read(E), Before) << Case.What;
        ASSERT_TRUE(E.Redo()) << Case.What;
        EXPECT_EQ(Case.Read(E), After) << Case.What;
        // Undoing once more shows that the redo left a step behind that can itself be undone.
        ASSERT_TRUE(E.Undo()) << Case.What;
        EXPECT_EQ(Case.Read(E), Before) << Case.What;
    }
}

TEST(KLReportDocObject, NoUndoWhenNotAskedRefusedOrUnchanged) {
    for (const TSettingCase& Case : SettingCases()) {
        TCustomKalamosEdit E(nullptr);
        Case.Set(E, false);  // not undoable: no record and no notification
        EXPECT_EQ(E.UndoCount(), 0) << Case.What;
        EXPECT_EQ(E.ChangeCount, 0) << Case.What;

        TCustomKalamosEdit Locked(nullptr);
        Locked.ReadOnly = true;
        const std::string Before = Case.Read(Locked);
        Case.Set(Locked, true);  // the change check refuses
        EXPECT_EQ(Case.Read(Locked), Before) << Case.What;
        // The refusal has to come before the settings object is made, or a mere attempt would add
        // one to a read-only document.
        EXPECT_EQ(GetKLReportDocObject(Locked, false), nullptr) << Case.What;
    }
    // The same value again: the sequence is opened and the editor told, but nothing is recorded.
    TCustomKalamosEdit E(nullptr);
    KLReportSetRootDataQuery(E, u"q", true);
    KLReportSetRootDataQuery(E, u"q", true);
    EXPECT_EQ(E.UndoCount(), 1);
    EXPECT_EQ(E.ChangeCount, 2);
}

TEST(KLReportDocObject, StoredAndReadWithTheDocument) {
    TCustomKalamos C(nullptr);
    C.AddNLW(u"body", 0, 0);
    KLReportSetRootDataQuery(C, u"customers", false);
    KLReportSetPageBreaksBetweenCopies(C, true, false);
    KLReportSetHighlightRules(C, true);
    KLReportSetScriptAsString(C, klrsOnStart, u"$set a = 1", false);
    TMemoryStream S;
    C.SaveKLFToStream(S);

    TCustomKalamos Loaded(nullptr);
    // Saving leaves the position at the end of the data, so the stream is rewound before it is
    // read.
    S.SetPosition(0);
    ASSERT_TRUE(Loaded.LoadKLF(S));
    EXPECT_EQ(KLReportGetRootDataQuery(Loaded), u"customers");
    EXPECT_TRUE(KLReportGetPageBreaksBetweenCopies(Loaded));
    EXPECT_TRUE(KLReportGetHighlightRules(Loaded));
    // Text() ends each line with a line break, so the script comes back with one it was not given.
    EXPECT_EQ(KLReportGetScript(Loaded, klrsOnStart)->Text(), u"$set a = 1\r\n");
    EXPECT_EQ(GetKLReportDocObject(Loaded, false)->GetScriptNoCreate(klrsOnEnd), nullptr);
    EXPECT_NE(GetClass(u"TKLReportDocObject"), nullptr);  // registered by class name

    TMemoryStream Again;
    Loaded.SaveKLFToStream(Again);
    // A setting lost on loading or stored twice would change the length of the second stream.
    EXPECT_EQ(Again.Size(), S.Size());
}

// A control showing a document whose root document is another control's (as a sub-editor would).
TCustomKLData* GLinkedRoot = nullptr;
// GetRootData answers from one global, so objects of this class share a single root; creating a
// second TLinkedControl would redirect the first one too.
class TLinkedData : public TCustomKLData {
public:
    using TCustomKLData::TCustomKLData;
    TCustomKLData* GetRootData() override { return GLinkedRoot; }
};
class TLinkedControl : public TCustomKalamos {
public:
    explicit TLinkedControl(TCustomKLData& Root)
        : TCustomKalamos(nullptr, [](TKLStyle* Style) -> std::unique_ptr<TCustomKLData> {
              return std::make_unique<TLinkedData>(Style);
          }) {
        // This runs after the base constructor, so while the control is being built GetRootData
        // still returns null or the root of an earlier control.
        GLinkedRoot = &Root;
    }
};

TEST(KLReportDocObject, SettersActOnTheRootControl) {
    // Root is declared first so that it is destroyed last; Child's data refers to Root's data
    // until then.
    TCustomKalamosEdit Root(nullptr);
    TLinkedControl Child(Root.GetKLData());
    KLReportSetRootDataQuery(Child, u"q", true);
    EXPECT_EQ(Root.UndoCount(), 1);  // the root control is the editor that records the step
    EXPECT_EQ(Root.ChangeCount, 1);
    EXPECT_EQ(Child.ChangeCount, 0);
    EXPECT_EQ(KLReportGetRootDataQuery(Root), u"q");
    EXPECT_EQ(KLReportGetRootDataQuery(Child), u"q");
    KLReportSetHighlightRules(Child, true);  // on the control given: never an undo step
    EXPECT_TRUE(KLReportGetHighlightRules(Child));
    EXPECT_EQ(Root.UndoCount(), 1);
}

}  // namespace
