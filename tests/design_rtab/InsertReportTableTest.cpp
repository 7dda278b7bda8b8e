// Inserting a report table from a data table: names written into codes and texts, the test for ID
// fields, the table built (rows, merge, heading rows, rule), a run of the generator over such a table
// with awkward names, and the action with its dialog played to OK and Cancel.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "KLReportActions.h"
#include "KLReportGenerator.h"
#include "KLReportNewTableFrm.h"
#include "KLReportSQLiteDataProvider.h"
#include "PseudoLanguage.h"
#include "RtabTestSupport.h"

namespace {

TEST(NewReportTableNames, AreWrittenSoThatTheyKeepTheirMeaning) {
    // A table name is joined to the field by a colon. A space or an apostrophe puts the whole in
    // single quotes with inner apostrophes doubled, and a closing brace is doubled in any case. A
    // leading #, = or % gets a space before it. For T and it's {x} the joined T:it's {x} becomes
    // T:it''s {x}} and, quoted and in braces, {'T:it''s {x}}'}.
    const struct {
        const char16_t *Table, *Field, *Code;
    } Cases[] = {
        {u"", u"Customer", u"{Customer}"},
        {u"Orders", u"Total", u"{Orders:Total}"},
        {u"", u"Order ID", u"{'Order ID'}"},
        {u"My Orders", u"Total", u"{'My Orders:Total'}"},
        {u"", u"O'Brien", u"{'O''Brien'}"},
        {u"", u"a}b", u"{a}}b}"},
        {u"T", u"it's {x}", u"{'T:it''s {x}}'}"},
        {u"", u"#x", u"{ #x}"},
        {u"", u"=x", u"{ =x}"},
        {u"", u"'q", u"{'''q'}"},
        {u"%t", u"f", u"{ %t:f}"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(KLReportDataFieldCode(C.Table, C.Field), C.Code) << UnicodeToUTF8(C.Field);
}

TEST(NewReportTableNames, IDFieldsEndWithIdOrCode) {
    // Only the end of the name counts, and case does not: Paid passes because it ends with id,
    // while Idea and Codes have the letters in the wrong place. An empty name is no ID field.
    const std::pair<const char16_t*, bool> Cases[] = {
        {u"CustomerID", true}, {u"ZipCode", true}, {u"Paid", true},   {u"ID", true},
        {u"Name", false},      {u"Idea", false},   {u"Codes", false}, {u"", false}};
    for (const auto& [Name, IsID] : Cases)
        EXPECT_EQ(KLReportIsIDFieldName(Name), IsID) << UnicodeToUTF8(Name);
}

// GetCells gives null for a cell hidden by a merge. The marker text lets the tests compare such a
// cell like any other instead of dereferencing null.
std::string CellText(const TKLTableItemInfo& T, int Row, int Col) {
    const TKLTableCellData* Cell = T.GetCells(Row, Col);
    return Cell ? UnicodeToUTF8(Cell->GetAllText()) : std::string("<covered>");
}

TEST(NewReportTable, HasHeaderNamesAndDataRowsAsAsked) {
    // A header and a row of field names each add one row above the single data row. FirstRow
    // counts from 0, so it equals the number of heading rows: with both present there are 3 rows,
    // the data is in row 2 and 2 rows are headings.
    const struct {
        const char16_t* Header;
        bool Names;
        int Rows, FirstRow, HeadingRows;
    } Cases[] = {{u"", false, 1, 0, 0},
                 {u"", true, 2, 1, 1},
                 {u"Orders list", false, 2, 1, 1},
                 {u"Orders list", true, 3, 2, 2}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(UnicodeToUTF8(C.Header) + (C.Names ? " names" : ""));
        TCustomKalamos Doc(nullptr);
        TKLReportNewTableSettings S;
        S.TableName = u"Orders";
        S.Header = C.Header;
        S.FieldNames = C.Names;
        S.Fields = {u"Customer", u"Total"};
        S.DataQuery = u"select orders";
        S.HeadingTextStyleNo = 1;
        // The table is created with this size and the cells below are addressed by it, so a wrong
        // count must end the test here.
        ASSERT_EQ(S.RowCount(), C.Rows);
        TKLReportTableItemInfo T(S.RowCount(), S.ColCount(), &Doc.GetKLData());
        KLReportFillNewTable(T, S);
        EXPECT_EQ(T.HeadingRowCount, C.HeadingRows);
        // Reading rule 0 needs exactly one rule to be there.
        ASSERT_EQ(T.RowGenerationRules().Count(), 1);
        const TKLRowGenerationRule& Rule = *T.RowGenerationRules().GetItem(0);
        EXPECT_EQ(Rule.Name, u"Orders");
        EXPECT_EQ(Rule.DataQuery, u"select orders");
        EXPECT_EQ(Rule.FirstRow, C.FirstRow);
        EXPECT_EQ(Rule.RowCount, 1);
        EXPECT_EQ(CellText(T, C.FirstRow, 0), "{Orders:Customer}");
        EXPECT_EQ(CellText(T, C.FirstRow, 1), "{Orders:Total}");
        // The heading style 1 applies to the rows above only; the data row keeps style 0.
        EXPECT_EQ(T.GetCells(C.FirstRow, 0)->GetItem(0)->StyleNo, 0);
        // Tests the first character, so the cases with an empty header skip this block. The header
        // cell spans both columns, which leaves cell 0, 1 covered.
        if (*C.Header) {
            EXPECT_EQ(T.GetCells(0, 0)->ColSpan(), 2);
            EXPECT_EQ(CellText(T, 0, 1), "<covered>");
            EXPECT_EQ(CellText(T, 0, 0), "Orders list");
            EXPECT_EQ(T.GetCells(0, 0)->GetItem(0)->StyleNo, 1);
        }
        // The names stand directly above the data row, with or without a header row over them.
        if (C.Names) {
            EXPECT_EQ(CellText(T, C.FirstRow - 1, 1), "Total");
            EXPECT_EQ(T.GetCells(C.FirstRow - 1, 1)->GetItem(0)->StyleNo, 1);
        }
    }
    // Without the table name in the codes.
    TCustomKalamos Doc(nullptr);
    TKLReportNewTableSettings S;
    S.TableName = u"Orders";
    S.FieldNames = false;
    S.FullFieldNames = false;
    S.Fields = {u"Customer"};
    // One row and one column are enough here: there is no header, the names are off and a single
    // field is listed.
    TKLReportTableItemInfo T(1, 1, &Doc.GetKLData());
    KLReportFillNewTable(T, S);
    EXPECT_EQ(CellText(T, 0, 0), "{Customer}");
}

// A SQLite database of one table whose names need quoting.
std::string MakeAwkwardDataBase() {
    // The process id in the name keeps test programs running side by side from sharing one file.
    const auto Path = std::filesystem::temp_directory_path() /
                      (std::string("rtab_awkward_") + std::to_string(::getpid()) + ".sqlite");
    // A file left by an earlier run under the same name would make CREATE TABLE fail.
    std::filesystem::remove(Path);
    sqlite3* Db = nullptr;
    // EXPECT is used in this function because the ASSERT macros return without a value, which a
    // function returning a string cannot do.
    EXPECT_EQ(sqlite3_open(Path.string().c_str(), &Db), SQLITE_OK);
    const char* SQL =
        "CREATE TABLE \"My Orders\" (\"Order ID\" INTEGER, \"O'Brien\" TEXT, \"a}b\" TEXT, \"#x\" TEXT);"
        "INSERT INTO \"My Orders\" VALUES (1, 'first', 'one', 'hash1'), (2, 'second', 'two', 'hash2');";
    EXPECT_EQ(sqlite3_exec(Db, SQL, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(Db);
    return Path.string();
}

TEST(NewReportTable, WithAwkwardNamesRunsAsAReport) {
    const std::string DataBase = MakeAwkwardDataBase();
    TKLReportSQLiteDataProvider Provider(nullptr);
    Provider.Open(UTF8ToUnicode(DataBase));
    TStringList Fields;
    Provider.GetFieldList(u"My Orders", Fields);
    ASSERT_EQ(Fields.Count(), 4);
    // Both forms of the codes have to work with these names: {'My Orders:Order ID'} with the table
    // name and {'Order ID'} without it.
    for (bool Full : {true, false}) {
        SCOPED_TRACE(Full);
        TCustomKalamos Doc(nullptr);
        Doc.GetKLData().SetFlags(kldfRootDocument);
        TKLReportNewTableSettings S;
        S.TableName = u"My Orders";
        // The braces in the header are meant as text. The generator must not take them for a code,
        // and the header has to come out unchanged.
        S.Header = u"Orders {all}";
        S.FullFieldNames = Full;
        for (int i = 0; i < Fields.Count(); ++i) S.Fields.push_back(Fields.Strings(i));
        // The provider makes the query itself, so the space in the table name is handled there and
        // not by the test.
        S.DataQuery = Provider.GetDataQueryForTableName(S.TableName);
        auto T = std::make_unique<TKLReportTableItemInfo>(S.RowCount(), S.ColCount(), &Doc.GetKLData());
        KLReportFillNewTable(*T, S);
        // The document takes over the table and T is null from here on, so the result is fetched
        // from the document later.
        Doc.AddItem(UnicodeString(), std::move(T));
        TKLReportGenerator Generator(nullptr);
        Generator.SetDataProvider(&Provider);
        std::vector<UnicodeString> Errors;
        // Collects the error texts, so that a failing run shows the first of them in the message
        // below.
        Generator.OnError = [&](TCustomKLReportGenerator*, TKLReportGeneratorError, const UnicodeString& Text,
                                TObject*, bool&) { Errors.push_back(Text); };
        ASSERT_TRUE(Generator.Execute(Doc, false));
        EXPECT_TRUE(Errors.empty()) << UnicodeToUTF8(Errors.empty() ? u"" : Errors[0]);
        // The report is built in Doc itself, so its table is found again as item 0, where the
        // template was.
        auto* Report = dynamic_cast<TKLTableItemInfo*>(Doc.GetKLData().GetItem(0));
        ASSERT_NE(Report, nullptr);
        // The header, the field names and one row for each of the two records: 1 + 1 + 2 = 4.
        ASSERT_EQ(Report->GetRowCount(), 4);
        EXPECT_EQ(CellText(*Report, 0, 0), "Orders {all}");
        EXPECT_EQ(CellText(*Report, 1, 1), "O'Brien");
        // The brace is doubled only inside a code. As a column heading the name appears as it is.
        EXPECT_EQ(CellText(*Report, 1, 2), "a}b");
        for (int Col = 0; Col < 4; ++Col) {
            static const char* Second[] = {"2", "second", "two", "hash2"};
            // Row 2 holds the first record and row 3 the second. The columns keep the order in
            // which the provider listed the fields.
            EXPECT_EQ(CellText(*Report, 3, Col), Second[Col]) << Col;
        }
    }
    std::filesystem::remove(DataBase);
}

// ---- the action and its dialog -------------------------------------------------------------------

const std::vector<std::pair<UnicodeString, std::vector<UnicodeString>>> Shop = {
    {u"Orders", {u"Id", u"Customer", u"Total", u"Paid"}}, {u"Customers", {u"CustNo", u"Name"}}};

// Members are destroyed in reverse order, so the action goes first, while the provider and the
// editor it was given still exist.
struct TInsertFixture {
    TRtabEditor E;
    TRtabProvider Provider{Shop};
    TklrActionInsertTable Action{nullptr};
    TInsertFixture() {
        Action.SetControl(E.Editor.get());
        Action.SetDataProvider(&Provider);
        E->SetSelectionBounds(2, 6, 2, 6);  // the end of "after"
    }
    // The table at the caret.
    TKLReportTableItemInfo* Inserted() const {
        // Outside a table the pointer stays null, and the cast gives null as well for a table of
        // another class, so callers check the result before using it.
        TKLTableItemInfo* T = nullptr;
        int ItemNo = -1, Row = -1, Col = -1;
        E->GetCurrentTableCell(T, ItemNo, Row, Col);
        return dynamic_cast<TKLReportTableItemInfo*>(T);
    }
};

TEST(InsertReportTableAction, BuildsTheTableTheDialogDescribes) {
    TInsertFixture F;
    TKLModalScript Dialogs;
    Dialogs.Expect<TfrmKLNewReportTable>([](TfrmKLNewReportTable& D) {
        EXPECT_EQ(D.GetTableName(), u"Orders");
        // Id and Paid (which happens to end with "id") start unticked.
        const bool Ticks[] = {false, true, true, false};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(D.clbFields->Checked(i), Ticks[i]) << i;
        EXPECT_EQ(D.clbFields->ItemIndex(), 0);
        EXPECT_FALSE(D.btnUp->Enabled());
        // With Paid ticked by hand three fields are chosen, which makes the three columns checked
        // below.
        UserCheck(*D.clbFields, 3, true);
        UserSelectIndex(*D.clbFields, 1);  // Customer goes below Total, with its tick
        // The list now reads Id, Total, Customer, Paid. Id is unticked, so the columns become
        // Total, Customer and Paid, in the order of the list and not of the data table. The
        // selection moves along with the field.
        UserClick(*D.btnDown);
        EXPECT_EQ(D.clbFields->Items().Strings(2), u"Customer");
        EXPECT_TRUE(D.clbFields->Checked(2));
        EXPECT_EQ(D.clbFields->ItemIndex(), 2);
        // The spaces around the header are typed on purpose: the cell checked below holds the
        // trimmed text.
        UserType(*D.txtTableHeader, u"  Orders list ");
        RtabShot(D, "insert-report-table");
        ClickOk(D);
    });
    F.Action.ExecuteTarget(nullptr);
    TKLReportTableItemInfo* T = F.Inserted();
    ASSERT_NE(T, nullptr);
    EXPECT_EQ(T->GetRowCount(), 3);
    EXPECT_EQ(T->GetColCount(), 3);
    EXPECT_EQ(CellText(*T, 0, 0), "Orders list");
    EXPECT_EQ(CellText(*T, 1, 0), "Total");
    EXPECT_EQ(CellText(*T, 1, 1), "Customer");
    EXPECT_EQ(CellText(*T, 2, 2), "{Orders:Paid}");
    EXPECT_EQ(T->HeadingRowCount, 2);
    // The rule's query is the one the test provider gives for the chosen table.
    EXPECT_EQ(T->RowGenerationRules().GetItem(0)->DataQuery, u"query:Orders");
    EXPECT_EQ(T->RowGenerationRules().GetItem(0)->FirstRow, 2);
    EXPECT_TRUE(F.E->CaretInCell()) << "the caret goes into the first cell";
    // The whole insertion is one undo step, so a single Undo removes the table and leaves the
    // document's three items.
    EXPECT_EQ(F.E->UndoCount(), 1);
    ASSERT_TRUE(F.E->Undo());
    EXPECT_EQ(F.E->GetKLData().ItemCount(), 3);
}

TEST(InsertReportTableAction, CancelInsertsNothing) {
    TInsertFixture F;
    // The whole document is compared as a dump, so a change anywhere in it would be noticed, not
    // only an added table.
    const std::string Before = F.E.Dump();
    TKLModalScript Dialogs;
    Dialogs.Expect<TfrmKLNewReportTable>([](TfrmKLNewReportTable& D) { ClickCancel(D); });
    F.Action.ExecuteTarget(nullptr);
    EXPECT_EQ(F.E.Dump(), Before);
    EXPECT_EQ(F.E->UndoCount(), 0);
}

TEST(InsertReportTableAction, OffersOkOnlyWhileAFieldIsTicked) {
    TInsertFixture F;
    // IsID arrives with the built-in verdict and the handler may overwrite it. Names it leaves
    // alone keep that verdict, so Paid still counts as an ID field.
    F.Action.OnIsIDFieldName = [](TObject& Sender, const UnicodeString& Name, bool& IsID) {
        EXPECT_NE(dynamic_cast<TklrActionInsertTable*>(&Sender), nullptr);
        if (Name == u"Id") IsID = false;  // the program's own rule reverses one verdict
    };
    TKLModalScript Dialogs;
    Dialogs.Expect<TfrmKLNewReportTable>([](TfrmKLNewReportTable& D) {
        EXPECT_TRUE(D.clbFields->Checked(0));
        EXPECT_TRUE(D.btnOk->Enabled());
        // Id, Customer and Total are ticked at first and Paid is not, so clearing these three
        // leaves no field ticked and OK has to go off.
        for (int i = 0; i < 3; ++i) UserCheck(*D.clbFields, i, false);
        EXPECT_FALSE(D.btnOk->Enabled());
        UserSelectIndex(*D.cmbTable, 1);  // another table: its fields, ticked by the rule
        // The list now holds the two fields of Customers. Neither ends with id or code, so both
        // start ticked.
        EXPECT_EQ(D.clbFields->Items().Count(), 2);
        EXPECT_TRUE(D.clbFields->Checked(0)) << "CustNo";
        UserCheck(*D.clbFields, 0, false);
        // Name is still ticked, and one field is enough for OK.
        EXPECT_TRUE(D.btnOk->Enabled());
        // The last entry can move up but not down.
        UserSelectIndex(*D.clbFields, 1);
        EXPECT_TRUE(D.btnUp->Enabled());
        EXPECT_FALSE(D.btnDown->Enabled());
        // Without names and without a header only the data row is left, so the rule starts at row
        // 0 and no row is a heading.
        UserCheck(*D.cbFieldNames, false);
        EXPECT_EQ(D.GetRowCount(), 1);
        ClickOk(D);
    });
    F.Action.ExecuteTarget(nullptr);
    TKLReportTableItemInfo* T = F.Inserted();
    ASSERT_NE(T, nullptr);
    EXPECT_EQ(T->GetRowCount(), 1);
    EXPECT_EQ(T->HeadingRowCount, 0);
    EXPECT_EQ(CellText(*T, 0, 0), "{Customers:Name}");
    EXPECT_EQ(T->RowGenerationRules().GetItem(0)->FirstRow, 0);
}

// Without tables to offer the base's insertion runs, with this action's table class and no rule.
TEST(InsertReportTableAction, InsertsAPlainTableWithoutProviderTables) {
    // Three ways to have no tables to offer: no provider, the use of data tables switched off, and
    // a provider with an empty list.
    for (int Case = 0; Case < 3; ++Case) {
        SCOPED_TRACE(Case);
        TInsertFixture F;
        // Declared after the fixture, so in the last case it is destroyed while the action still
        // refers to it, and the action has to let go of it.
        TRtabProvider Empty;
        if (Case == 0) F.Action.SetDataProvider(nullptr);
        if (Case == 1) F.Action.UseDataTables = false;
        if (Case == 2) F.Action.SetDataProvider(&Empty);
        F.Action.ExecuteTarget(nullptr);  // no dialog is expected
        TKLReportTableItemInfo* T = dynamic_cast<TKLReportTableItemInfo*>(F.E->GetCurrentTable());
        ASSERT_NE(T, nullptr);
        EXPECT_EQ(T->RowGenerationRules().Count(), 0);
        // No dialog gives a size here, so the table takes it from the action's own RowCount and
        // ColCount.
        EXPECT_EQ(T->GetRowCount(), F.Action.RowCount);
        EXPECT_EQ(T->GetColCount(), F.Action.ColCount);
    }
}

TEST(InsertReportTableAction, ForgetsItsProviderAndHasItsTexts) {
    auto Provider = std::make_unique<TRtabProvider>(Shop);
    TklrActionInsertTable Action(nullptr);
    Action.SetDataProvider(Provider.get());
    // Destroying the provider has to clear the action's pointer to it.
    Provider.reset();
    EXPECT_EQ(Action.DataProvider(), nullptr);
    EXPECT_EQ(Action.Caption(), u"Insert &Report Table...");
    EXPECT_EQ(Action.Hint(), u"Insert Report Table|Inserts a new report table");
    TKLPseudoLanguage Pseudo;
    // The action was created before the pseudo language, so its caption and hint change only when
    // the new language is announced.
    KLALanguageChanged(nullptr);
    EXPECT_EQ(Action.Caption(), PseudoText(qnm_act_InsertTable));
    EXPECT_EQ(Action.Hint(), PseudoText(qnm_act_InsertTableH));
}

TEST(NewReportTableDialog, TakesItsTextsFromTheirIds) {
    // Has to come before the form, which takes its texts while it is created.
    TKLPseudoLanguage Pseudo;
    std::unique_ptr<TfrmKLNewReportTable> D(CreateForm<TfrmKLNewReportTable>(nullptr, nullptr, true));
    const std::pair<TControl*, TQNMessageID> Texts[] = {{D->lblTableTitle, qnm_it_TableHeader},
                                                        {D->cbFieldNames, qnm_it_FieldNames},
                                                        {D->lblTable, qnm_it_DataTable},
                                                        {D->lblFields, qnm_it_Fields},
                                                        {D->btnUp, qnm_it_MoveUp},
                                                        {D->btnDown, qnm_it_MoveDown}};
    for (const auto& [Control, Id] : Texts) EXPECT_EQ(Control->Caption(), PseudoText(Id)) << Id;
    EXPECT_EQ(D->gbHeader->Caption(), u" " + PseudoText(qnm_it_GBHeader) + u" ");
    EXPECT_EQ(D->gbContent->Caption(), u" " + PseudoText(qnm_it_GBContent) + u" ");
    // The title and the two buttons keep their plain words under the pseudo language, unlike the
    // controls checked above.
    EXPECT_EQ(D->Caption(), u"Insert Table");
    EXPECT_EQ(D->btnOk->Caption(), u"OK");
    EXPECT_EQ(D->btnCancel->Caption(), u"Cancel");
    EXPECT_EQ(D->HelpContext, 95800);
    // The table list is the control that has the focus first, since the choice there decides which
    // fields are listed.
    EXPECT_EQ(D->ActiveControl(), D->cmbTable);
    // The client size follows the content group and the buttons below it.
    EXPECT_EQ(D->ClientWidth(), 2 * D->gbContent->Left() + D->gbContent->Width());
    // The margin below the buttons equals the gap between the content group and the buttons.
    EXPECT_EQ(D->ClientHeight(), D->btnOk->Top() + D->btnOk->Height() +
                                     (D->btnOk->Top() - D->gbContent->Top() - D->gbContent->Height()));
}

}  // namespace
