// KLReportWizard.h — the report template writer: turns the wizard's settings into a whole report
// template (title, root text or table, one table, rule, nested rule, cell query or Query paragraph per
// further level, header and footer markers, footer text, the best widths of all cells).
//
// The writer records no undo steps. It checks that the settings describe a chain of levels it can
// build and raises EKalamosError otherwise; the document then keeps what was appended before.
#pragma once
#include <functional>
#include <memory>

#include "KLReportDataProvider.h"
#include "KLReportWizardData.h"
#include "rtl/KLUnicode.h"

class TCustomKalamos;
class TCustomKLData;
class TKLAControlPanel;
class TKLTableItemInfo;

// What the writer takes from the wizard action and from its insert-table action.
struct TKLReportTemplateOptions {
    bool FullWidthTables = true;
    // The style templates of accented texts and of the footer, for documents that use style
    // templates; documents without them write every text and paragraph in style 0.
    UnicodeString AccentedTextStyleTemplateName = u"Strong";
    UnicodeString ReportFooterStyleTemplateName = u"Normal";
    // Set when there is an insert-table action: it gives every new table its look (otherwise thin
    // lines in the window-text colour and a small padding).
    std::function<void(TKLTableItemInfo& Table)> ApplyToTable;
    const TKLAControlPanel* ControlPanel = nullptr;  // the language of the texts written; nil: the main one
};

// Clears Kalamos and writes the template that Data describes. Width is what the top-level tables
// share out among their columns, in the units of the document's style. Data's links are rewritten in
// place to name the places that hold the master records (see FixMDLinks).
void CreateReportTemplate(TCustomKalamos& Kalamos, TKLReportInitData& Data,
                          const TKLReportTemplateOptions& Options, TKLReportDataProvider& DataProvider,
                          int Width);

// Rewrites each level's links so that their master part names the place that holds the master
// record: ":" for the root text level, nothing for a Query level; links to table, card or cell levels
// stay. A link that is not of the form field={master} stays as it is.
void FixMDLinks(TKLReportInitData& Data);

// S in apostrophes (an apostrophe inside doubled) when it holds a blank or an apostrophe, else
// unchanged: how column headings show a field name (field codes are written by KLReportDataFieldCode).
UnicodeString QuoteFieldName(const UnicodeString& S);
// A master-detail link: DetailField "={" MasterTable ":" MasterField "}". The names stand as they are:
// the provider that reads the link into a detail query quotes what its query form needs.
UnicodeString KLReportMakeMDLink(const UnicodeString& DetailField, const UnicodeString& MasterTable,
                                 const UnicodeString& MasterField);

// The width the top-level tables of a template for Kalamos share: the text width of its page less
// 10 pixels, in the units of its style.
int KLReportTemplateWidth(TCustomKalamos& Kalamos);

// Gives every cell of the tables directly in Data its best width out of Width, shared by the columns'
// weights (how many nested table columns a column's cells must hold side by side), and the tables in
// the cells theirs, recursively.
void SetColumnWidths(TCustomKLData& Data, int Width);

// Another provider seen with its master-detail links left to the wizard's settings: it answers as
// Source does, except that it knows no links of its own, so that detail levels read their records
// through the links the settings give (a provider that only names its detail tables would otherwise
// give every detail record under every master). Source must outlive it.
class TKLReportUserLinksDataProvider : public TKLReportDataProvider {
public:
    explicit TKLReportUserLinksDataProvider(TKLReportDataProvider& Source)
        : TKLReportDataProvider(nullptr), FSource(Source) {}
    std::unique_ptr<TKLReportQueryProcessor> CreateQueryProcessor(const UnicodeString& DataQuery) override {
        return FSource.CreateQueryProcessor(DataQuery);
    }
    void GetTableList(TStrings& List) override { FSource.GetTableList(List); }
    void GetFieldList(const UnicodeString& TableName, TStrings& List) override {
        FSource.GetFieldList(TableName, List);
    }
    UnicodeString GetDataQueryForTableName(const UnicodeString& TableName) override {
        return FSource.GetDataQueryForTableName(TableName);
    }
    UnicodeString GetDataQueryForDetail(const UnicodeString& TableName, TKLStringList& Conditions) override {
        return FSource.GetDataQueryForDetail(TableName, Conditions);
    }

private:
    TKLReportDataProvider& FSource;
};
