// The data-query picker the dialogs share: its names over an SQLite provider and over providers with
// nothing to offer, the insertions a user makes with it, its layout utilities and its texts.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTest>

#include "PseudoLanguage.h"
#include "KLReportDataQueryNames.h"
#include "KLReportSQLiteDataProvider.h"
#include "KLReportDataQueryPicker.h"
#include "Klreportuifuncs.h"
#include "db/KLSQLiteConnection.h"
#include "rtl/KLExceptions.h"
#include "vcl/KLExtCtrls.h"
#include "vcl/KLForms.h"
#include "vcl/KLStdCtrls.h"
#include "vcl/testing/KLDialogTesting.h"

namespace {

// Tests the data-query picker first as bare state and then as controls in a shown form. Data takes
// one path in both: KLReportGetTableNames reads a provider's tables into a list, that list goes to
// TKLDataQueryPickerState or to the picker's InitHelper, and choosing a table loads its fields
// from the provider. In the form, a button or a double click then puts the chosen name into the
// memo. The script's second table has a space in its name and braces in a field name, to show that
// names come through unchanged.
const char16_t* const ShopScript =
    uR"sql(
CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT, country TEXT);
CREATE TABLE "order lines"(order_id INTEGER, "unit {price}" REAL);
)sql";

// An SQLite provider over a private in-memory database.
struct TShop {
    // Declared before Provider, which is given the bare pointer: members are destroyed in reverse
    // order, so the connection outlives the provider using it.
    std::unique_ptr<TKLSQLiteConnection> Connection = TKLSQLiteConnection::CreateFromScript(ShopScript);
    TKLReportSQLiteDataProvider Provider{nullptr};
    TShop() { Provider.SetConnection(Connection.get()); }
};

// A provider with one table without fields and one whose fields cannot be read.
class TOddProvider : public TKLReportDataProvider {
public:
    using TKLReportDataProvider::TKLReportDataProvider;
    // When set, listing the tables throws; otherwise two tables are listed and the trouble starts
    // with their fields.
    bool FailTables = false;
    // Gives no processor, which is enough here because these tests list names and run no query.
    std::unique_ptr<TKLReportQueryProcessor> CreateQueryProcessor(const UnicodeString&) override {
        return {};
    }
    void GetTableList(TStrings& List) override {
        if (FailTables) throw EKalamosError(u"the catalogue is locked");
        List.Add(u"empty");
        List.Add(u"broken");
    }
    // Clears the list before throwing, so a failure leaves no fields of an earlier table behind.
    // Any table other than "broken" simply has none.
    void GetFieldList(const UnicodeString& TableName, TStrings& List) override {
        List.Clear();
        if (TableName == u"broken") throw EKalamosError(u"no access to broken");
    }
};

// Copies the list into a vector, so that a whole list is compared in one expectation, order
// included.
std::vector<UnicodeString> Lines(const TStrings& List) {
    std::vector<UnicodeString> Out;
    for (int i = 0; i < List.Count(); ++i) Out.push_back(List.Strings(i));
    return Out;
}

TEST(PickerNames, ListTheProvidersTablesAndTheFieldsOfTheChosenOne) {
    TShop Shop;
    TStringList Tables;
    UnicodeString Error;
    ASSERT_TRUE(KLReportGetTableNames(&Shop.Provider, Tables, Error));
    TKLDataQueryPickerState State(&Shop.Provider, Tables);
    ASSERT_TRUE(State.Visible());
    EXPECT_EQ(Lines(State.Tables()), (std::vector<UnicodeString>{u"customers", u"order lines"}));
    // The bare state starts with no table chosen, unlike the picker's controls, where InitHelper
    // selects the first.
    EXPECT_EQ(State.TableIndex(), -1);

    State.SelectTable(1);
    EXPECT_EQ(Lines(State.Fields()), (std::vector<UnicodeString>{u"order_id", u"unit {price}"}));
    EXPECT_EQ(State.FieldIndex(), 0);
    State.SelectField(1);
    // Names are offered as they are: no quoting, no braces added or escaped.
    EXPECT_EQ(State.SelectedTable(), u"order lines");
    EXPECT_EQ(State.SelectedField(), u"unit {price}");

    State.SelectTable(0);
    EXPECT_EQ(Lines(State.Fields()), (std::vector<UnicodeString>{u"id", u"name", u"country"}));
    // Field 1 was chosen in the other table; changing the table sets the choice back to the first
    // field.
    EXPECT_EQ(State.SelectedField(), u"id");
    State.SelectTable(7);  // out of range: no table, no fields
    EXPECT_EQ(State.Fields().Count(), 0);
    EXPECT_EQ(State.SelectedTable(), u"");
    EXPECT_EQ(State.SelectedField(), u"");
}

TEST(PickerNames, ProvidersWithNothingToOfferOrThatFailGiveEmptyLists) {
    TStringList Tables;
    UnicodeString Error;
    // Having no provider counts as success with an empty list, and that empty list is what hides
    // the picker.
    EXPECT_TRUE(KLReportGetTableNames(nullptr, Tables, Error));
    EXPECT_FALSE(TKLDataQueryPickerState(nullptr, Tables).Visible());
    TOddProvider Base(nullptr);
    Base.FailTables = true;
    // The exception does not leave the function: it returns false and hands over the message in
    // Error.
    EXPECT_FALSE(KLReportGetTableNames(&Base, Tables, Error));
    EXPECT_EQ(Tables.Count(), 0);
    EXPECT_EQ(Error, u"the catalogue is locked");

    TOddProvider Odd(nullptr);
    ASSERT_TRUE(KLReportGetTableNames(&Odd, Tables, Error));
    TKLDataQueryPickerState State(&Odd, Tables);
    State.SelectTable(0);
    EXPECT_EQ(State.Fields().Count(), 0);
    EXPECT_EQ(State.FieldIndex(), -1);
    EXPECT_EQ(State.SelectedField(), u"");
    // A table without fields is not an error. The next selection shows the difference: the list is
    // just as empty, but the state carries the provider's message.
    EXPECT_TRUE(State.Error().empty());
    State.SelectTable(1);
    EXPECT_EQ(State.Fields().Count(), 0);
    EXPECT_EQ(State.Error(), u"no access to broken");
}

// A small host dialog page: the picker docked left, the data-query memo in the pane beside it.
struct THost {
    std::unique_ptr<TForm> Form{CreateForm<TForm>(nullptr)};
    TPanel* Pane = nullptr;
    TLabel* lblDataQuery = nullptr;
    TMemo* memoDataQuery = nullptr;
    TKLDataQueryPickerControls Controls;
    std::unique_ptr<TKLDataQueryPicker> Picker;

    // WithTarget decides whether the picker gets the memo to insert into; the memo itself is
    // created either way and takes part in the layout.
    explicit THost(bool WithTableButton = true, int FieldButtons = 1, bool WithTarget = true) {
        Form->SetBounds(0, 0, 520, 320);
        Controls = MakeDataQueryPickerControls(*Form, WithTableButton, FieldButtons);
        Pane = new TPanel(Form.get());
        Pane->SetParent(Form.get());
        Pane->SetBevelOuter(bvNone);
        // The pane fills what the docked picker leaves free, and so the whole page once the picker
        // is hidden.
        Pane->SetAlign(alClient);
        lblDataQuery = new TLabel(Form.get());
        lblDataQuery->SetParent(Pane);
        lblDataQuery->SetBounds(8, 8, 200, 16);
        lblDataQuery->SetCaption(u"Data &query:");
        memoDataQuery = new TMemo(Form.get());
        memoDataQuery->SetParent(Pane);
        // The size is a placeholder: AdjustCoords below stretches the memo to the pane's margins,
        // and the anchors keep those margins when the pane is resized.
        memoDataQuery->SetBounds(8, 24, 100, 100);
        memoDataQuery->SetAnchors(akAll);
        lblDataQuery->SetFocusControl(memoDataQuery);
        Picker =
            std::make_unique<TKLDataQueryPicker>(Controls, WithTarget ? memoDataQuery : nullptr, nullptr);
        Picker->Localize();
        Picker->AdjustCoords(memoDataQuery);
        Form->Show();
        // The focus check needs an active window. EXPECT is used because the ASSERT macros contain
        // a return that a constructor does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form->Widget()));
    }
};

TEST(Picker, FillsFromTheProviderAndInsertsTheChosenNamesAtTheCaret) {
    TShop Shop;
    TStringList Tables;
    UnicodeString Error;
    KLReportGetTableNames(&Shop.Provider, Tables, Error);
    THost Host;
    TKLDataQueryPicker& Picker = *Host.Picker;
    Picker.InitHelper(&Shop.Provider, Tables);
    const TKLDataQueryPickerControls& C = Host.Controls;
    EXPECT_TRUE(Picker.Visible());
    EXPECT_EQ(Lines(C.Tables->Items()), (std::vector<UnicodeString>{u"customers", u"order lines"}));
    EXPECT_EQ(C.Tables->ItemIndex(), 0);
    EXPECT_EQ(Lines(C.Fields->Items()), (std::vector<UnicodeString>{u"id", u"name", u"country"}));
    EXPECT_EQ(C.Fields->ItemIndex(), 0);

    UserSelectIndex(*C.Tables, 1);
    EXPECT_EQ(Lines(C.Fields->Items()), (std::vector<UnicodeString>{u"order_id", u"unit {price}"}));
    UserSelectIndex(*C.Fields, 1);

    // The chosen name replaces the memo's selection; the caret ends after it, the memo has the focus.
    TMemo& Memo = *Host.memoDataQuery;
    Memo.SetText(u"SELECT * FROM x");
    // The x stands at position 14, so the selection covers exactly that letter. Inserting the 11
    // characters of "order lines" in its place puts the caret at 14 + 11 = 25.
    Memo.SetSelStart(14);
    Memo.SetSelLength(1);
    UserClick(*C.TableButton);
    EXPECT_EQ(Memo.Text(), u"SELECT * FROM order lines");
    EXPECT_EQ(Memo.SelStart(), 25);
    EXPECT_EQ(Memo.SelLength(), 0);
    EXPECT_TRUE(Memo.Focused());
    UserClick(*C.FieldButton);
    // Inserted right at the caret without a separating space; spacing is left to the user.
    EXPECT_EQ(Memo.Text(), u"SELECT * FROM order linesunit {price}");
    UserDoubleClickIndex(*C.Tables, 0);  // also chooses customers and lists its fields
    EXPECT_EQ(Memo.Text(), u"SELECT * FROM order linesunit {price}customers");
    UserDoubleClickIndex(*C.Fields, 2);
    EXPECT_EQ(Memo.Text(), u"SELECT * FROM order linesunit {price}customerscountry");

    QDir().mkpath(QStringLiteral(KL_TEST_SHOTS));
    EXPECT_TRUE(KLGrab(*Host.Form).save(QStringLiteral(KL_TEST_SHOTS "/design_svc_picker.png")));
}

TEST(Picker, ATableWithoutFieldsLeavesTheFieldButtonIdleAndAFailureIsShown) {
    TOddProvider Odd(nullptr);
    TStringList Tables;
    UnicodeString Error;
    KLReportGetTableNames(&Odd, Tables, Error);
    THost Host;
    Host.Picker->InitHelper(&Odd, Tables);
    const TKLDataQueryPickerControls& C = Host.Controls;
    EXPECT_EQ(C.Fields->Items().Count(), 0);
    EXPECT_EQ(C.Fields->ItemIndex(), -1);
    // With no field chosen the click must leave the memo empty.
    UserClick(*C.FieldButton);
    EXPECT_EQ(Host.memoDataQuery->Text(), u"");

    TKLMessageBoxScript Boxes;
    // Has to be scripted before the selection below, because the box opens while the table is
    // being selected.
    Boxes.Expect(0x10, IDOK, u"no access to broken");
    UserSelectIndex(*C.Tables, 1);
    EXPECT_EQ(C.Fields->Items().Count(), 0);
}

TEST(Picker, IsHiddenWithItsSplitterWhenThereAreNoTables) {
    TOddProvider Base(nullptr);
    Base.FailTables = true;
    // The casts give both entries one pointer type, which the braced list needs for its element
    // type.
    for (TKLReportDataProvider* Provider :
         {static_cast<TKLReportDataProvider*>(nullptr), static_cast<TKLReportDataProvider*>(&Base)}) {
        TStringList Tables;
        UnicodeString Error;
        // The result is ignored on purpose: it is true for the null provider and false for the
        // failing one, and the picker must be hidden in both cases.
        KLReportGetTableNames(Provider, Tables, Error);
        THost Host;
        Host.Picker->InitHelper(Provider, Tables);
        EXPECT_FALSE(Host.Picker->Visible());
        EXPECT_FALSE(Host.Controls.Splitter->Visible());
        // Lays the form out again after the picker was hidden, so that the pane's position is up
        // to date when it is read.
        Host.Form->AlignControls();
        EXPECT_EQ(Host.Pane->Left(), 0);  // the memo's pane has the page to itself
        EXPECT_EQ(Host.Pane->Width(), Host.Form->ClientWidth());
    }
}

// The buttons stand at the panel's right edge, M in; the lists reach to M left of them; the fields
// list and the memo keep their margins at the bottom.
TEST(PickerLayout, PlacesButtonsListsAndMemoWithEvenMargins) {
    THost Host(true, 1);
    const TKLDataQueryPickerControls& C = Host.Controls;
    const int PanelWidth = C.Panel->ClientWidth(), PanelHeight = C.Panel->ClientHeight();
    EXPECT_EQ(PanelWidth, 185);
    EXPECT_EQ(C.TableButton->Left(), 185 - 25 - 8);
    EXPECT_EQ(C.FieldButton->Left(), 185 - 25 - 8);
    // The buttons start at 185 - 25 - 8 = 152, which leaves the lists 152 - 16 = 136: one margin
    // of 8 at the panel's edge and one before the buttons.
    EXPECT_EQ(C.Tables->Width(), C.FieldButton->Left() - 16);
    EXPECT_EQ(C.Fields->Width(), C.Tables->Width());
    EXPECT_EQ(C.Fields->Top() + C.Fields->Height(), PanelHeight - 8);  // the memo's left is 8 too
    TMemo& Memo = *Host.memoDataQuery;
    EXPECT_EQ(Memo.Width(), Host.Pane->ClientWidth() - 16);
    EXPECT_EQ(Memo.Top() + Memo.Height(), Host.Pane->ClientHeight() - 8);

    // A picker without table button and memo (cross-tab fields): a column of field buttons only, and
    // the panel's own margin at the bottom.
    THost Fields(false, 3, false);
    const TKLDataQueryPickerControls& F = Fields.Controls;
    // Moves the list's top first, so the height has to be worked out anew for its bottom to end 8
    // above the panel's.
    F.Fields->SetTop(40);
    AdjustCoordsOfDataQueryControls(F.Tables, F.Fields, nullptr, F.FieldButton, nullptr, F.Extra1, F.Extra2);
    EXPECT_EQ(F.TableButton, nullptr);
    EXPECT_EQ(F.Extra1->Left(), F.FieldButton->Left());
    EXPECT_EQ(F.Extra2->Left(), F.FieldButton->Left());
    EXPECT_EQ(F.Fields->Top() + F.Fields->Height(), F.Panel->ClientHeight() - 8);
    AdjustCoordsOfDataQueryControls(F.Tables, nullptr, nullptr, F.FieldButton, nullptr, nullptr,
                                    nullptr);  // ignored

    auto* View = new TPanel(Fields.Form.get());
    View->SetParent(Fields.Pane);
    View->SetBounds(6, 30, 10, 10);
    // The left of 6 serves as the side margin, so the width is the parent's less 12. The bottom
    // edge ends 12 above the parent's.
    CenterInParent(View);
    EXPECT_EQ(View->Width(), Fields.Pane->ClientWidth() - 12);
    EXPECT_EQ(View->Top() + View->Height(), Fields.Pane->ClientHeight() - 12);
    // A null control is accepted and ignored.
    CenterInParent(nullptr);
}

TEST(PickerTexts, ComeFromTheMessageTables) {
    // Must exist before the hosts are built, since their constructor calls Localize and the
    // captions are set there.
    TKLPseudoLanguage Pseudo;
    THost DataQuery(true, 1);
    EXPECT_EQ(DataQuery.Controls.lblTables->Caption(), PseudoText(qnm_dq_Tables));
    EXPECT_EQ(DataQuery.Controls.lblFields->Caption(), PseudoText(qnm_dq_Fields));
    EXPECT_EQ(DataQuery.Controls.TableButton->Hint(), PseudoText(qnm_dq_TableInsertH));
    EXPECT_EQ(DataQuery.Controls.FieldButton->Hint(), PseudoText(qnm_dq_FieldInsertH));
    THost Value(false, 1);  // the field button of a value picker is the dialog's to name
    EXPECT_EQ(Value.Controls.lblFields->Caption(), PseudoText(qnm_dq_Fields));
    EXPECT_EQ(Value.Controls.FieldButton->Hint(), u"");
}

}  // namespace
