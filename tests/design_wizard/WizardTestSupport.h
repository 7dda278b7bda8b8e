// Helpers of the wizard tests: a three-table shop database with master-detail links, wizard settings
// written in one line per level, a compact dump of a written template, and a report run over it.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "kalamos/KLControl.h"
#include "KLReportSQLiteDataProvider.h"
#include "KLReportWizardData.h"

// customers(id, name, city) <- orders(id, customer_id, placed, total) <- items(order_id, product, qty),
// linked by foreign keys; two customers, three orders, four items. The file is removed with the object.
class TWizardShopDataBase {
public:
    TWizardShopDataBase();
    ~TWizardShopDataBase();
    std::string Path() const;
    TKLReportSQLiteDataProvider& Provider() { return *FProvider; }

private:
    struct TFile;
    std::unique_ptr<TFile> FFile;
    std::unique_ptr<TKLReportSQLiteDataProvider> FProvider;
};

// One level of the settings: its type, direction, table, ticked fields (all listed fields are ticked)
// and links.
struct TWizardLevel {
    TReportType Type = rtTable;
    TDetailDirection Direction = ddInside;
    UnicodeString Table;
    std::vector<UnicodeString> Fields;
    std::vector<UnicodeString> Links;
    int Cards = 3;
};

// Settings with these levels and texts.
TKLReportInitData WizardData(const std::vector<TWizardLevel>& Levels, const UnicodeString& Title = u"",
                             const UnicodeString& TableHeader = u"", const UnicodeString& Footer = u"");

// The template as lines: "root" settings, paragraphs ("p" and their text), tables ("table RxC heads=H
// widths=..."), their main cells ("r,c[ RSxCS][ query=... name=...]: text" with paragraphs joined by
// "|", nested tables indented) and rules ("rule", "nested" with name, rows from+count, copy and skip).
std::string WizardDump(TCustomKalamos& Kalamos);

// Runs the generator over Kalamos with Provider; answers the errors, one line each ("" when none).
std::string WizardRun(TCustomKalamos& Kalamos, TKLReportDataProvider& Provider);
