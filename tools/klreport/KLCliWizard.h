// KLCliWizard.h — `klreport wizard`: the report wizard without a window. The wizard's settings come
// as options, level by level, are checked against the database as the wizard dialog would check them,
// and the template writer writes the template.
//
//   klreport wizard --db FILE.sqlite --table NAME [--type TYPE] [--direction right|below]
//                   [--field NAME]... [--link FIELD=TABLE:FIELD]... [--cards N]
//                   [--table NAME ...]... [--title TEXT] [--table-header TEXT] [--footer TEXT]
//                   [--page-breaks] [-o TEMPLATE.klf]
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

// One level: the options after its --table.
struct TKLCliWizardLevel {
    std::string Table;
    std::string Type = "table";       // text, table, column, cards, paragraph or columns
    std::string Direction;            // right or below; empty: the wizard's choice
    std::vector<std::string> Fields;  // empty: all fields of the table
    std::vector<std::string> Links;   // FIELD=TABLE:FIELD, in order
    int Cards = 3;
};

struct TKLCliWizardArguments {
    std::vector<TKLCliWizardLevel> Levels;
    std::string Title = "Report Title";
    std::string TableHeader;
    std::string Footer = "{=CurDate()}";
    bool PageBreaks = false;
};

// Reads the wizard's options from Args (from the first option after the command); DataBase and Output
// take --db and -o. False with a one-line Error for an option it does not know, a missing value, a
// level option before the first --table, a type or direction that does not exist, a card count out of
// 1..6 or a link that is not FIELD=TABLE:FIELD.
bool KLCliParseWizardArguments(const std::vector<std::string>& Args, size_t First,
                               TKLCliWizardArguments& Result, std::string& DataBase, std::string& Output,
                               std::string& Error);

// Checks the settings against the database and writes the template to Output (standard output when
// empty). Raises EKLCliError for settings the wizard would not allow (a table or field the database
// does not have, a table used twice, a layout not offered where it stands, a link to no upper level,
// a level without fields) and when the file cannot be written. Answers the exit status.
int KLCliRunWizard(const TKLCliWizardArguments& Args, const std::string& DataBase, const std::string& Output,
                   std::ostream& Out);
