// When the report actions are enabled: an editable editor, a document mode the action can work in,
// and for the table actions a table at the caret.
#include <gtest/gtest.h>

#include "KLReportActions.h"
#include "RtabTestSupport.h"

namespace {

TEST(ReportActionUpdates, FollowTheEditorAndTheDocumentMode) {
    TKLAControlPanel Panel(nullptr);
    TklrActionInsertTable Insert(nullptr);
    TklrActionDocProperties Properties(nullptr);
    TklrActionHighlightRules Highlight(nullptr);
    TklrActionConvertToReportTable Convert(nullptr);
    TklAction* Actions[] = {&Insert, &Properties, &Highlight, &Convert};
    const struct {
        const char* What;
        TKLADocumentMode Mode;
        bool ReadOnly, CaretInTable;
        bool Enabled[4];  // insert, properties, highlight, convert
    } Cases[] = {
        {"native, caret in text", kladmNative, false, false, {true, true, true, false}},
        {"native, caret in a table", kladmNative, false, true, {true, true, true, true}},
        {"read-only", kladmNative, true, true, {false, false, false, false}},
        {"plain text", kladmPlainText, false, true, {true, false, true, true}},
        {"HTML", kladmHTML, false, true, {true, true, true, false}},
        {"RTF", kladmRTF, false, true, {true, true, true, false}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        TRtabEditor E;
        if (C.CaretInTable) E.CaretInCell(0, 0);
        E->ReadOnly = C.ReadOnly;
        Panel.DocumentMode = C.Mode;
        for (int i = 0; i < 4; ++i) {
            Actions[i]->SetControlPanel(&Panel);
            Actions[i]->UpdateTarget(E.Editor.get());
            EXPECT_EQ(Actions[i]->Enabled(), C.Enabled[i]) << i;
        }
    }
    for (TklAction* A : Actions) A->UpdateTarget(nullptr);  // no editor: nothing to work on
    for (TklAction* A : Actions) EXPECT_FALSE(A->Enabled());
}

}  // namespace
