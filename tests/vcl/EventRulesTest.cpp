// Which events fire on a change made in code and which only on a user's action, for every control kind:
// the platform's rules, fixed in the wrappers whatever Qt's own signals do.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "VclTestSupport.h"
#include "vcl/KLColorCombo.h"
#include "vcl/KLComCtrls.h"
#include "vcl/KLExtCtrls.h"
#include "vcl/KLSpinEdit.h"
#include "vcl/testing/KLDialogTesting.h"

namespace {
// State shared by the three callbacks of one rule: Make stores the control here, Code and User
// find it again through As, and each event adds to Count. The runner makes a new one for every
// rule, so Other and Nodes are null unless that rule's Make fills them.
struct TProbe {
    TForm* Form = nullptr;
    TControl* Control = nullptr;
    TControl* Other = nullptr;  // a second control some cases need
    TTreeNode* Nodes[3] = {};
    int Count = 0;
    // The handler captures this probe by address, so it counts into the very Count that the runner
    // resets and reads. The probe must therefore stay where it is while the control can still
    // fire.
    TNotifyEvent Counter() {
        return [this](TObject&) { ++Count; };
    }
    // The cast is unchecked: T has to be the type that the same rule's Make gave to Put.
    template <class T>
    T& As() {
        return *static_cast<T*>(Control);
    }
};

// One row of the table. Make, Code and User run in that order on one control, so User starts from
// the state Code left behind and has to make a real change from there.
struct TEventRule {
    const char* Name;
    std::function<void(TProbe&)> Make;  // makes the control on P.Form and counts the event
    std::function<void(TProbe&)> Code;
    // An exact total for the whole Code step, not a minimum. A row that makes several changes
    // states how many of them count together.
    int CodeFires;
    std::function<void(TProbe&)> User;
    int UserFires;
};

// Creates the control at (10, 10) on the probe's form and stores it before returning, so the rest
// of Make can already use As.
template <class T>
T& Put(TProbe& P, int Width = 0, int Height = 0) {
    auto* C = MakeOn<T>(*P.Form, 10, 10, Width, Height);
    P.Control = C;
    return *C;
}

// Four entries, so the valid indexes are 0 to 3. The rules pick, delete and exchange by these
// numbers, and a shorter list would break them.
void FillItems(TStrings& Items) {
    for (const char16_t* S : {u"one", u"two", u"three", u"four"}) Items.Add(S);
}

// The rows hold no state of their own: the outer lambdas capture nothing and reach everything
// through P. To add a control kind, add a row in the order name, Make, Code, its count, User, its
// count.
const TEventRule Rules[] = {
    {"TEdit.OnChange", [](TProbe& P) { Put<TEdit>(P).OnChange = P.Counter(); },
     [](TProbe& P) { P.As<TEdit>().SetText(u"code"); }, 1, [](TProbe& P) { UserType(P.As<TEdit>(), u"ab"); },
     2},
    {"TEdit.OnChange by SelText", [](TProbe& P) { Put<TEdit>(P).OnChange = P.Counter(); },
     [](TProbe& P) { P.As<TEdit>().SetSelText(u"x"); }, 1,
     [](TProbe& P) { UserSetText(P.As<TEdit>(), u"y"); }, 1},
    {"TMemo.OnChange", [](TProbe& P) { Put<TMemo>(P).OnChange = P.Counter(); },
     [](TProbe& P) { P.As<TMemo>().SetText(u"a\r\nb"); }, 1, [](TProbe& P) { UserType(P.As<TMemo>(), u"c"); },
     1},
    {"TCheckBox.OnClick", [](TProbe& P) { Put<TCheckBox>(P).OnClick = P.Counter(); },
     [](TProbe& P) {
         P.As<TCheckBox>().SetChecked(true);
         // The second call sets the state the box already has. One event is expected for the pair,
         // so only a real change may fire.
         P.As<TCheckBox>().SetChecked(true);
     },
     1, [](TProbe& P) { UserClick(P.As<TCheckBox>()); }, 1},
    {"TRadioButton.OnClick",
     [](TProbe& P) {
         Put<TRadioButton>(P).OnClick = P.Counter();
         // A second button on the same form gives the probed one a rival. It has no handler, so
         // only the probed button's clicks are counted.
         P.Other = MakeOn<TRadioButton>(*P.Form, 10, 40);
     },
     [](TProbe& P) { P.As<TRadioButton>().SetChecked(true); }, 1,
     [](TProbe& P) {
         // Code left the probed button checked, so a click on it would change nothing. The single
         // event expected for this step must come from the click below.
         static_cast<TRadioButton*>(P.Other)->SetChecked(true);  // unchecks the probed one, silently
         UserClick(P.As<TRadioButton>());
     },
     1},
    {"TComboBox.OnChange",
     [](TProbe& P) {
         auto& C = Put<TComboBox>(P);
         C.SetStyle(csDropDownList);
         FillItems(C.Items());
         C.OnChange = P.Counter();
     },
     [](TProbe& P) {
         // Neither a new selection nor a longer list may fire. Index 1 also leaves the user's pick
         // of index 2 a real change.
         P.As<TComboBox>().SetItemIndex(1);
         P.As<TComboBox>().Items().Add(u"five");
     },
     0, [](TProbe& P) { UserSelectIndex(P.As<TComboBox>(), 2); }, 1},
    {"TComboBox.OnChange, editable",
     [](TProbe& P) {
         auto& C = Put<TComboBox>(P);
         C.SetStyle(csDropDown);
         C.SetStyle(csDropDown);
         FillItems(C.Items());
         C.OnChange = P.Counter();
     },
     [](TProbe& P) { P.As<TComboBox>().SetText(u"typed in code"); }, 0,
     [](TProbe& P) {
         // The keys go to Qt's inner line edit, not to the wrapper. QComboBox has one only while
         // it is editable and answers null otherwise, so this works with the csDropDown style
         // alone.
         QWidget* Field = P.As<TComboBox>().Combo()->lineEdit();
         Field->setFocus();
         // Two keystrokes change the text twice, hence 2 events for the user step.
         QTest::keyClicks(Field, QStringLiteral("ab"));
     },
     2},
    {"TComboBox.OnClick",
     [](TProbe& P) {
         auto& C = Put<TComboBox>(P);
         C.SetStyle(csDropDownList);
         FillItems(C.Items());
         C.OnClick = P.Counter();
     },
     [](TProbe& P) { P.As<TComboBox>().SetItemIndex(3); }, 0,
     [](TProbe& P) { UserSelectIndex(P.As<TComboBox>(), 0); }, 1},
    {"TListBox.OnClick by mouse",
     [](TProbe& P) {
         FillItems(Put<TListBox>(P).Items());
         P.As<TListBox>().OnClick = P.Counter();
     },
     [](TProbe& P) {
         // Selecting entry 1 and deleting entry 3 are both silent. Three entries remain, so index
         // 2, which the user picks next, is still valid and not yet selected.
         P.As<TListBox>().SetItemIndex(1);
         P.As<TListBox>().Items().Delete(3);
     },
     0, [](TProbe& P) { UserSelectIndex(P.As<TListBox>(), 2); }, 1},
    {"TListBox.OnClick by keys",
     [](TProbe& P) {
         // Code selects entry 0, so the Down key has a row to leave and a next one to reach. The
         // click event then comes from the keyboard with no mouse involved.
         FillItems(Put<TListBox>(P).Items());
         P.As<TListBox>().OnClick = P.Counter();
     },
     [](TProbe& P) { P.As<TListBox>().SetItemIndex(0); }, 0,
     [](TProbe& P) { UserKey(P.As<TListBox>(), Qt::Key_Down); }, 1},
    {"TListBox.OnDblClick",
     [](TProbe& P) {
         FillItems(Put<TListBox>(P).Items());
         // Only the double click is counted here. Any OnClick raised by its first press would go
         // unnoticed.
         P.As<TListBox>().OnDblClick = P.Counter();
     },
     [](TProbe& P) { P.As<TListBox>().SetItemIndex(2); }, 0,
     [](TProbe& P) { UserDoubleClickIndex(P.As<TListBox>(), 1); }, 1},
    {"TCheckListBox.OnClickCheck",
     [](TProbe& P) {
         FillItems(Put<TCheckListBox>(P).Items());
         P.As<TCheckListBox>().OnClickCheck = P.Counter();
     },
     [](TProbe& P) {
         // The mark set on entry 0 moves to entry 1 with the exchange, so entry 2 is still
         // unmarked when the user ticks it and the tick is a change.
         P.As<TCheckListBox>().SetChecked(0, true);
         P.As<TCheckListBox>().Items().Exchange(0, 1);
     },
     0, [](TProbe& P) { UserCheck(P.As<TCheckListBox>(), 2, true); }, 1},
    {"TTreeView.OnChange",
     [](TProbe& P) {
         auto& T = Put<TTreeView>(P, 200, 120);
         // The nodes are kept in the probe because the later steps address them directly: Code
         // selects the child, then User selects its sibling. Unlike the list and combo boxes, a
         // tree reports a selection made in code.
         P.Nodes[0] = T.AddChild(nullptr, u"root");
         P.Nodes[1] = T.AddChild(P.Nodes[0], u"child");
         P.Nodes[2] = T.AddChild(P.Nodes[0], u"second");
         // The tree's event passes the node too, so Counter, which returns a TNotifyEvent, does
         // not fit and the lambda counts by itself.
         T.OnChange = [&P](TObject&, TTreeNode*) { ++P.Count; };
     },
     [](TProbe& P) { P.As<TTreeView>().SetSelected(P.Nodes[1]); }, 1,
     [](TProbe& P) { UserSelectNode(P.As<TTreeView>(), *P.Nodes[2]); }, 1},
    {"TTreeView.OnChange in an update bracket",
     [](TProbe& P) {
         auto& T = Put<TTreeView>(P, 200, 120);
         P.Nodes[0] = T.AddChild(nullptr, u"root");
         P.Nodes[1] = T.AddChild(nullptr, u"other");
         T.OnChange = [&P](TObject&, TTreeNode*) { ++P.Count; };
     },
     [](TProbe& P) {
         auto& T = P.As<TTreeView>();
         // Everything up to EndUpdate is silent: the selection, the clearing and the new node
         // neither fire at once nor get reported when the bracket closes. The same selection
         // outside a bracket counts once, as in the rule before.
         T.BeginUpdate();
         T.SetSelected(P.Nodes[1]);
         // The pointers in P.Nodes must not be used after this call, since their nodes are gone.
         // That is why User asks the tree for its first node, the one added next.
         T.Clear();
         T.AddChild(nullptr, u"new");
         T.EndUpdate();
     },
     0, [](TProbe& P) { UserSelectNode(P.As<TTreeView>(), *P.As<TTreeView>().GetFirstNode()); }, 1},
    {"TPageControl.OnChange",
     [](TProbe& P) {
         auto& Pages = Put<TPageControl>(P, 300, 150);
         for (const char16_t* Caption : {u"First", u"Second", u"Third"}) {
             // The form owns each sheet, while SetPageControl decides where it is shown, and the
             // order of these calls gives the page indexes 0, 1 and 2.
             auto* Sheet = new TTabSheet(P.Form);
             Sheet->SetCaption(Caption);
             Sheet->SetPageControl(&Pages);
         }
         Pages.OnChange = P.Counter();
     },
     [](TProbe& P) {
         // Qt's tab widget signals a changed page whoever changed it, so the wrapper has to keep
         // this silent. Hiding and showing page 2, which is not active, must not count either.
         P.As<TPageControl>().SetActivePageIndex(1);
         P.As<TPageControl>().Pages(2)->SetTabVisible(false);
         P.As<TPageControl>().Pages(2)->SetTabVisible(true);
     },
     0, [](TProbe& P) { UserSelectTab(P.As<TPageControl>(), 0); }, 1},
    {"TKLSpinEdit.OnChange", [](TProbe& P) { Put<TKLSpinEdit>(P).OnChange = P.Counter(); },
     [](TProbe& P) {
         // The trace: 50 counts one, the repeat none, the maximum of 20 pulls 50 down to 20 and
         // counts two, the minimum of 10 leaves 20 alone. The user's 15 lies within 10 to 20 and
         // differs from 20, so it counts.
         auto& S = P.As<TKLSpinEdit>();
         S.SetValue(50);
         S.SetValue(50);     // the same value: nothing
         S.SetMaxValue(20);  // clamps the value: a change
         S.SetMinValue(10);  // the value stays: nothing
     },
     2, [](TProbe& P) { UserSetSpin(P.As<TKLSpinEdit>(), 15); }, 1},
    {"TKLColorCombo.OnColorChange", [](TProbe& P) { Put<TKLColorCombo>(P).OnColorChange = P.Counter(); },
     [](TProbe& P) {
         P.As<TKLColorCombo>().SetChosenColor(clRed);
         P.As<TKLColorCombo>().SetChosenColor(0x123456);
     },
     0, [](TProbe& P) { UserPickColor(P.As<TKLColorCombo>(), clBlue); }, 1},
    {"TKLColorCombo.OnColorChange from the dialog",
     [](TProbe& P) { Put<TKLColorCombo>(P).OnColorChange = P.Counter(); },
     [](TProbe& P) { P.As<TKLColorCombo>().SetChosenOpacity(20000); }, 0,
     [](TProbe& P) { UserPickColor(P.As<TKLColorCombo>(), 0x336699, 50000); }, 1},
    {"TTrackBar.OnChange", [](TProbe& P) { Put<TTrackBar>(P).OnChange = P.Counter(); },
     [](TProbe& P) { P.As<TTrackBar>().SetPosition(3); }, 1,
     [](TProbe& P) { UserKey(P.As<TTrackBar>(), Qt::Key_Right); }, 1},
    {"TDateTimePicker.OnChange", [](TProbe& P) { Put<TDateTimePicker>(P).OnChange = P.Counter(); },
     [](TProbe& P) { P.As<TDateTimePicker>().SetDateTime(45000); }, 0,
     [](TProbe& P) { UserKey(P.As<TDateTimePicker>(), Qt::Key_Up); }, 1},
    {"TKLOfficeRadioGroup.OnClick",
     [](TProbe& P) {
         auto& G = Put<TKLOfficeRadioGroup>(P, 120, 60);
         G.SetColumns(3);
         G.SetItems({u"A", u"B", u"C", u"D", u"E", u"F"});
         // Selecting an item in code is silent here, though checking a single TRadioButton in code
         // does raise its OnClick. The two must not be given one common rule.
         G.OnClick = P.Counter();
     },
     [](TProbe& P) { P.As<TKLOfficeRadioGroup>().SetItemIndex(4); }, 0,
     [](TProbe& P) { UserSelectIndex(P.As<TKLOfficeRadioGroup>(), 1); }, 1},
    {"TKLGrid.OnSelectCell",
     [](TProbe& P) { Put<TKLGrid>(P).OnSelectCell = [&P](TObject&, int, int, bool&) { ++P.Count; }; },
     [](TProbe& P) { P.As<TKLGrid>().SetCurrentCell(2, 3); }, 1,
     [](TProbe& P) { UserSelectCell(P.As<TKLGrid>(), 4, 1); }, 1},
    {"TKLGrid.OnClick", [](TProbe& P) { Put<TKLGrid>(P).OnClick = P.Counter(); },
     [](TProbe& P) { P.As<TKLGrid>().SetCurrentCell(1, 1); }, 0,
     [](TProbe& P) { UserSelectCell(P.As<TKLGrid>(), 0, 0); }, 1},
    {"TButton.OnClick", [](TProbe& P) { Put<TButton>(P).OnClick = P.Counter(); },
     [](TProbe& P) { P.As<TButton>().Click(); }, 1, [](TProbe& P) { UserClick(P.As<TButton>()); }, 1},
};

TEST(EventRules, EachControlFiresByThePlatformsRules) {
    for (const TEventRule& Rule : Rules) {
        // All rows share the same two checks below, so the rule's name is what tells which control
        // failed.
        SCOPED_TRACE(Rule.Name);
        auto Form = MakeShownForm();
        TProbe P;
        P.Form = Form.get();
        Rule.Make(P);
        // Drops whatever was counted while Make filled the control. A handler may thus be attached
        // before or after the set-up without changing the result.
        P.Count = 0;
        Rule.Code(P);
        EXPECT_EQ(P.Count, Rule.CodeFires) << "after changes in code";
        // Starts again from zero, so UserFires counts the user's action alone. The checks are
        // EXPECT, not ASSERT, so one failing rule does not keep the later ones from running.
        P.Count = 0;
        Rule.User(P);
        EXPECT_EQ(P.Count, Rule.UserFires) << "after the user's action";
    }
}

// What the user's actions leave behind, beside the events.
TEST(EventRules, UserActionsChangeTheControlsState) {
    auto Form = MakeShownForm();
    auto* Combo = MakeOn<TComboBox>(*Form, 10, 10);
    Combo->SetStyle(csDropDownList);
    FillItems(Combo->Items());
    UserSelectIndex(*Combo, 2);
    EXPECT_EQ(Combo->ItemIndex(), 2);
    EXPECT_EQ(Combo->Text(), u"three");

    auto* Checks = MakeOn<TCheckListBox>(*Form, 10, 40);
    FillItems(Checks->Items());
    Checks->SetChecked(0, true);
    UserCheck(*Checks, 3, true);
    // Before this, entries 0 and 3 are marked. "one" takes its mark to index 2, the unmarked
    // "three" comes to index 0, and index 3 is not touched.
    Checks->Items().Exchange(0, 2);  // the marks move with their entries
    EXPECT_EQ(Checks->Items().Strings(2), u"one");
    EXPECT_TRUE(Checks->Checked(2));
    EXPECT_FALSE(Checks->Checked(0));
    EXPECT_TRUE(Checks->Checked(3));

    auto* Spin = MakeOn<TKLSpinEdit>(*Form, 10, 150);
    Spin->SetIntegerOnly(false);
    UserSetSpin(*Spin, 12.5L);
    EXPECT_EQ(Spin->Value(), 12.5L);
    // This empties only the shown text. The number stays, so Value still answers 12.5 and a caller
    // has to ask for the state itself to tell the two apart.
    Spin->SetIndeterminate(true);
    EXPECT_EQ(Spin->Text(), u"");
    EXPECT_EQ(Spin->Value(), 12.5L);

    auto* Group = MakeOn<TKLOfficeRadioGroup>(*Form, 200, 10, 90, 60);
    Group->SetColumns(3);
    Group->SetItems({u"1", u"2", u"3", u"4", u"5", u"6"});
    Group->SetItemIndex(0);
    UserSelectIndex(*Group, 5);
    EXPECT_EQ(Group->ItemIndex(), 5);
    // An index of -1 means no item is selected, and the group must accept it after a selection as
    // well as before one.
    Group->SetItemIndex(-1);
    EXPECT_EQ(Group->ItemIndex(), -1);

    auto* Grid = MakeOn<TKLGrid>(*Form, 200, 80);
    Grid->SetGridSize(10, 8);
    // The answer goes back through the reference, and column 3 alone is refused.
    Grid->OnSelectCell = [](TObject&, int Col, int, bool& CanSelect) { CanSelect = Col != 3; };
    UserSelectCell(*Grid, 2, 1);
    UserKey(*Grid, Qt::Key_Right);  // to column 3: refused
    EXPECT_EQ(std::make_pair(Grid->Col(), Grid->Row()), std::make_pair(2, 1));
    // The refusal concerns one move only: Down from (2, 1) stays in column 2, is allowed and
    // reaches row 2.
    UserKey(*Grid, Qt::Key_Down);
    EXPECT_EQ(Grid->Row(), 2);

    auto* Colors = MakeOn<TKLColorCombo>(*Form, 10, 180);
    UserPickColor(*Colors, 0x336699, 50000);
    EXPECT_EQ(Colors->ChosenColor(), 0x336699);
    EXPECT_EQ(Colors->ChosenOpacity(), 50000);
}

// A user cannot reach a hidden or disabled control: the action fails the test and fires nothing.
TEST(EventRules, UserActionsNeedAVisibleEnabledControl) {
    std::vector<std::string> Failures;
    // The hook now collects messages in a local vector that it captures by reference, so it has to
    // be replaced before this test returns.
    KLInstallDialogTestHooks([&](const std::string& M) { Failures.push_back(M); });
    auto Form = MakeShownForm();
    auto* Button = MakeOn<TButton>(*Form, 10, 10);
    int Clicks = 0;
    Button->OnClick = [&](TObject&) { ++Clicks; };
    Button->SetVisible(false);
    UserClick(*Button);
    // Shown again first, so the second click has one reason to fail, being disabled, and its
    // message can be told from the first.
    Button->SetVisible(true);
    Button->SetEnabled(false);
    UserClick(*Button);
    KLInstallDialogTestHooks([](const std::string& M) { ADD_FAILURE() << M; });
    EXPECT_EQ(Clicks, 0);
    // ASSERT, because the next lines index both entries and would read past the end if a message
    // were missing.
    ASSERT_EQ(Failures.size(), 2u);
    EXPECT_NE(Failures[0].find("not visible"), std::string::npos);
    EXPECT_NE(Failures[1].find("disabled"), std::string::npos);
}
}  // namespace

namespace {
// Dragging a splitter resizes the pane docked before it, within MinSize, unless OnCanResize refuses.
TEST(Splitters, DraggingResizesThePaneBeforeIt) {
    auto Form = MakeShownForm(400, 200);
    auto* Left = MakeOn<TPanel>(*Form, 0, 0, 100, 10);
    Left->SetAlign(alLeft);
    auto* Bar = MakeOn<TSplitter>(*Form, 100, 0, 4, 10);
    Bar->SetAlign(alLeft);
    auto* Rest = MakeOn<TPanel>(*Form, 0, 0, 10, 10);
    Rest->SetAlign(alClient);
    Bar->MinSize = 50;
    int Moves = 0;
    Bar->OnMoved = [&](TObject&) { ++Moves; };
    // The pane grows from 100 to 140, the bar starts where it ends, and the client pane follows
    // the bar's 4 pixels at 144.
    UserDrag(*Bar, 40, 0);
    EXPECT_EQ(Left->Width(), 140);
    EXPECT_EQ(Bar->Left(), 140);
    EXPECT_EQ(Rest->Left(), 144);
    EXPECT_GT(Moves, 0);
    // This would ask for 140 - 500 = -360, so the pane stops at MinSize, 50.
    UserDrag(*Bar, -500, 0);
    EXPECT_EQ(Left->Width(), 50);
    // Accepts only sizes below 80. From 50, a drag of 100 asks for 150, is refused, and leaves the
    // pane as it was.
    Bar->OnCanResize = [](TObject&, int& NewSize, bool& Accept) { Accept = NewSize < 80; };
    UserDrag(*Bar, 100, 0);
    EXPECT_EQ(Left->Width(), 50);
    Left->SetWidth(120);  // in code: no event
    // Counting starts again here: laying out the form from code is not a drag, so OnMoved must
    // stay silent.
    Moves = 0;
    Form->AlignControls();
    EXPECT_EQ(Moves, 0);
}
}  // namespace
