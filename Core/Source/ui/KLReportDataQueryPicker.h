// KLReportDataQueryPicker.h — the data-query picker that six dialogs share: a panel beside a text
// control with the data provider's tables, the fields of the chosen table and small ">" buttons that
// put the chosen name into the text.
//
// A dialog makes the picker's controls on one of its pages (MakeDataQueryPickerControls, before the
// page's client-aligned pane, so that the panel and its splitter dock to the left first), keeps them
// under its own names, and gives them to a TKLDataQueryPicker, which fills and drives them. With a
// target text control the table and field buttons, and double-clicks on the lists, insert the chosen
// name at the target's caret; without one the dialog binds the field buttons to its own handlers and
// reads SelectedField. The logic lives in KLReportDataQueryNames.h, free of windows.
#pragma once
#include <memory>

#include "KLReportDataQueryNames.h"

class TButton;
class TControl;
class TKLAControlPanel;
class TLabel;
class TListBox;
class TPanel;
class TSplitter;
class TWinControl;

// The controls of one picker; the buttons other than FieldButton may be nil.
struct TKLDataQueryPickerControls {
    TPanel* Panel = nullptr;
    TSplitter* Splitter = nullptr;
    TLabel* lblTables = nullptr;
    TListBox* Tables = nullptr;
    TLabel* lblFields = nullptr;
    TListBox* Fields = nullptr;
    TButton* TableButton = nullptr;  // data-query pickers only
    TButton* FieldButton = nullptr;
    TButton* Extra1 = nullptr;  // further field buttons, in a column below FieldButton
    TButton* Extra2 = nullptr;
};

// Makes a picker's controls on Page at design size: a panel 185 pixels wide docked left, a splitter of
// 5 (panes at least 100 wide), the two labelled lists and the ">" buttons (25 x 25, at the panel's
// right edge): a table button when WithTableButton, and FieldButtonCount (1..3) field buttons.
TKLDataQueryPickerControls MakeDataQueryPickerControls(TWinControl& Page, bool WithTableButton,
                                                       int FieldButtonCount = 1);

class TKLDataQueryPicker {
public:
    // Controls must hold the panel, the splitter, both lists and FieldButton. Target (the data-query
    // memo or the value edit; nil for pickers whose buttons the dialog handles) and Panel (the
    // dialog's control panel, nil: the main one) are not owned.
    TKLDataQueryPicker(const TKLDataQueryPickerControls& Controls, TControl* Target,
                       const TKLAControlPanel* ControlPanel);
    ~TKLDataQueryPicker();
    TKLDataQueryPicker(const TKLDataQueryPicker&) = delete;
    TKLDataQueryPicker& operator=(const TKLDataQueryPicker&) = delete;

    // Fills the picker once, from the table names the dialog read for all its pickers: without tables
    // the panel and its splitter are hidden (the target's pane has the page to itself); otherwise the
    // first table is chosen and its fields listed. Quiet: a provider failure only leaves the fields
    // empty.
    void InitHelper(TKLReportDataProvider* Provider, const TStrings& TableNames);
    // Lists the fields of the table chosen in the tables list (none chosen: the list is cleared); the
    // first field is chosen. A provider failure is shown in an error box.
    void FillFieldsList();
    // The tables list's click handler.
    void TablesClick() { FillFieldsList(); }
    // Put the chosen table or field name unchanged in place of the target's selection (at the caret
    // without one), the caret after it and the focus in the target. Nothing without a chosen entry or
    // a target.
    void InsertTable();
    void InsertField();

    bool Visible() const;
    // The field chosen in the fields list; empty when none is.
    UnicodeString SelectedField() const;
    const TKLDataQueryPickerControls& Controls() const { return FControls; }

    // Sets the label captions and, for data-query pickers (those with a table button), the hints of
    // the table and field buttons, in the control panel's language.
    void Localize();
    // Lays the picker out for its panel's present size (AdjustCoordsOfDataQueryControls); Memo is the
    // target memo whose pane gets even margins, or nil.
    void AdjustCoords(TControl* Memo) const;

private:
    void InsertName(const UnicodeString& Name) const;

    TKLDataQueryPickerControls FControls;
    TControl* FTarget;
    const TKLAControlPanel* FControlPanel;
    std::unique_ptr<TKLDataQueryPickerState> FState;
};
