/*
 * Builds a docked panel with a tables list, a fields list and insert buttons, and ties the lists
 * to a text control. MakeDataQueryPickerControls creates the widgets and the constructor hooks
 * their events, but a click on a table has no effect until InitHelper has made the state object.
 * From then on a click passes the list's index to that state, and the fields list is refilled from
 * its answer. Inserting reads the name from the list box itself, not from the state, and ends in
 * InsertName.
 */
#include "KLReportDataQueryPicker.h"

#include <algorithm>

#include "KLReportLocalize.h"
#include "Klreportuifuncs.h"
#include "kalamosactions/KLAStrings.h"
#include "kalamosactions/ui/KLAControlUtils.h"
#include "kalamosactions/ui/KLAMessageBox.h"
#include "vcl/KLExtCtrls.h"
#include "vcl/KLStdCtrls.h"

namespace {
// The picker's geometry at design size (100 % zoom, 96 pixels per inch).
constexpr int PanelWidth = 185, SplitterWidth = 5, SplitterMinSize = 100;
constexpr int Margin = 8, LabelHeight = 16, ButtonSize = 25, ButtonGap = 5;
constexpr int TablesTop = Margin + LabelHeight, TablesHeight = 100;
constexpr int FieldsLabelTop = TablesTop + TablesHeight + Margin, FieldsTop = FieldsLabelTop + LabelHeight;
// The three margins stand left of the list, between list and button, and right of the button: 185
// - 25 - 24 leaves 136. MakeInsertButton relies on the same sum, as its left edge is 8 + 136 + 8 =
// 152 and its right edge 177, 8 short of the panel's edge.
constexpr int ListWidth = PanelWidth - ButtonSize - 3 * Margin;

// The child gets the parent's own owner, normally the form, so it is freed with that owner and the
// raw pointers handed out need no delete. A parent without an owner takes that role itself.
template <class T>
T* MakeChild(TWinControl& Parent, int Left, int Top, int Width, int Height, TAnchors Anchors = akTopLeft) {
    auto* C = new T(Parent.Owner() ? Parent.Owner() : &Parent);
    C->SetParent(&Parent);
    C->SetBounds(Left, Top, Width, Height);
    C->SetAnchors(Anchors);
    return C;
}

TButton* MakeInsertButton(TPanel& Panel, int Top) {
    auto* B =
        MakeChild<TButton>(Panel, Margin + ListWidth + Margin, Top, ButtonSize, ButtonSize, akTop | akRight);
    B->SetCaption(u">");
    return B;
}
}  // namespace

TKLDataQueryPickerControls MakeDataQueryPickerControls(TWinControl& Page, bool WithTableButton,
                                                       int FieldButtonCount) {
    TKLDataQueryPickerControls C;
    TComponent* Owner = Page.Owner() ? Page.Owner() : &Page;
    C.Panel = new TPanel(Owner);
    C.Panel->SetParent(&Page);
    C.Panel->SetBevelOuter(bvNone);
    C.Panel->SetWidth(PanelWidth);
    C.Panel->SetAlign(alLeft);
    C.Splitter = new TSplitter(Owner);
    C.Splitter->SetParent(&Page);
    C.Splitter->SetWidth(SplitterWidth);
    C.Splitter->SetAlign(alLeft);
    C.Splitter->MinSize = SplitterMinSize;

    TPanel& P = *C.Panel;
    // What remains below FieldsTop (148) less the bottom margin: a client height of 400 gives 244.
    // Below 181 the result would drop under 25 or even turn negative, so one button's height is
    // the floor.
    const int FieldsHeight = std::max(ButtonSize, P.ClientHeight() - FieldsTop - Margin);
    C.lblTables = MakeChild<TLabel>(P, Margin, Margin, ListWidth, LabelHeight);
    C.Tables = MakeChild<TListBox>(P, Margin, TablesTop, ListWidth, TablesHeight, akLeft | akTop | akRight);
    C.lblTables->SetFocusControl(C.Tables);
    C.lblFields = MakeChild<TLabel>(P, Margin, FieldsLabelTop, ListWidth, LabelHeight);
    C.Fields = MakeChild<TListBox>(P, Margin, FieldsTop, ListWidth, FieldsHeight, akAll);
    C.lblFields->SetFocusControl(C.Fields);
    if (WithTableButton) C.TableButton = MakeInsertButton(P, TablesTop);
    TButton** Buttons[] = {&C.FieldButton, &C.Extra1, &C.Extra2};
    // Out-of-range counts are pulled in, 0 to 1 and 5 to 3, so FieldButton is made in every case
    // and the loop stays inside Buttons. The tops come out as 148, 178 and 208.
    const int Count = std::clamp(FieldButtonCount, 1, 3);
    for (int i = 0; i < Count; ++i)
        *Buttons[i] = MakeInsertButton(P, FieldsTop + i * (ButtonSize + ButtonGap));
    return C;
}

TKLDataQueryPicker::TKLDataQueryPicker(const TKLDataQueryPickerControls& Controls, TControl* Target,
                                       const TKLAControlPanel* ControlPanel)
    : FControls(Controls), FTarget(Target), FControlPanel(ControlPanel) {
    // The handlers capture this, so the picker must live as long as its controls can raise events.
    // This one is set before the target check because the fields list has to follow the table in
    // pickers without a target too.
    FControls.Tables->OnClick = [this](TObject&) { TablesClick(); };
    if (!FTarget) return;
    FControls.FieldButton->OnClick = [this](TObject&) { InsertField(); };
    FControls.Fields->OnDblClick = [this](TObject&) { InsertField(); };
    // Without a table button a double-click on a table inserts nothing either.
    if (FControls.TableButton) {
        FControls.TableButton->OnClick = [this](TObject&) { InsertTable(); };
        FControls.Tables->OnDblClick = [this](TObject&) { InsertTable(); };
    }
}

TKLDataQueryPicker::~TKLDataQueryPicker() = default;

// A second call would replace the state and refill both lists. FState is kept even when the panel
// is hidden, but the lists are then left as they were.
void TKLDataQueryPicker::InitHelper(TKLReportDataProvider* Provider, const TStrings& TableNames) {
    FState = std::make_unique<TKLDataQueryPickerState>(Provider, TableNames);
    const bool Shown = FState->Visible();
    FControls.Panel->SetVisible(Shown);
    FControls.Splitter->SetVisible(Shown);
    if (!Shown) return;
    SetXBoxItems2(FControls.Tables, FState->Tables());
    SetXBoxItemIndex(FControls.Tables, 0);
    // The state is told of the choice as well as the list box, because Fields and FieldIndex below
    // answer for the table selected in the state.
    FState->SelectTable(0);
    SetXBoxItems2(FControls.Fields, FState->Fields());
    SetXBoxItemIndex(FControls.Fields, FState->FieldIndex());
}

// An index of -1, when no table is chosen, is handed to the state as it is. The error comes last,
// so the list already shows the new result while the box is open.
void TKLDataQueryPicker::FillFieldsList() {
    if (!FState) return;
    FState->SelectTable(GetXBoxItemIndex(FControls.Tables));
    SetXBoxItems2(FControls.Fields, FState->Fields());
    SetXBoxItemIndex(FControls.Fields, FState->FieldIndex());
    if (!FState->Error().empty()) KLA_MessageBox(FState->Error(), KLA_GetS(342, FControlPanel), 0x10);
}

void TKLDataQueryPicker::InsertTable() {
    const int Index = GetXBoxItemIndex(FControls.Tables);
    if (Index >= 0) InsertName(GetXBoxItems(FControls.Tables)->Strings(Index));
}

void TKLDataQueryPicker::InsertField() {
    InsertName(SelectedField());
}

// An empty name is dropped here, since inserting it would delete the text selected in the target.
void TKLDataQueryPicker::InsertName(const UnicodeString& Name) const {
    if (FTarget && !Name.empty()) SetEditSelText(FTarget, Name);
}

bool TKLDataQueryPicker::Visible() const {
    return FControls.Panel->Visible();
}

UnicodeString TKLDataQueryPicker::SelectedField() const {
    const int Index = GetXBoxItemIndex(FControls.Fields);
    return Index >= 0 ? GetXBoxItems(FControls.Fields)->Strings(Index) : UnicodeString();
}

void TKLDataQueryPicker::Localize() {
    FControls.lblTables->SetCaption(QNA_GetSAsIs(qnm_dq_Tables, FControlPanel));
    FControls.lblFields->SetCaption(QNA_GetSAsIs(qnm_dq_Fields, FControlPanel));
    // Pickers without a table button keep whatever hint their field button has, because the dialog
    // gives that button its own meaning.
    if (!FControls.TableButton) return;
    FControls.TableButton->SetHint(QNA_GetSAsIs(qnm_dq_TableInsertH, FControlPanel));
    FControls.FieldButton->SetHint(QNA_GetSAsIs(qnm_dq_FieldInsertH, FControlPanel));
}

void TKLDataQueryPicker::AdjustCoords(TControl* Memo) const {
    AdjustCoordsOfDataQueryControls(FControls.Tables, FControls.Fields, FControls.TableButton,
                                    FControls.FieldButton, Memo, FControls.Extra1, FControls.Extra2);
}
