/*
 * Builds a report template from command options instead of a dialog. The parser collects options
 * into a list of levels, checking only what can be judged without a database. The run then opens
 * the database, and the settings builder checks each level against its tables, its fields and the
 * levels above it, while filling the wizard's data. From that data the template is created and
 * written as KLF to a file or to the output stream. Parsing has to succeed first, because later
 * steps use its values without testing their form again.
 */
#include "KLCliWizard.h"

#include <algorithm>
#include <ostream>

#include "kalamos/KLControl.h"
#include "rtl/KLExceptions.h"
#include "KLCliFormats.h"
#include "KLCliRun.h"
#include "KLCliSave.h"
#include "KLReportSQLiteDataProvider.h"
#include "KLReportWizard.h"

namespace {

// The option words and the level types they select; the match is exact, so case counts. The
// parser's message for an unknown type repeats these words and has to change with them.
const std::pair<const char*, TReportType> TypeNames[] = {
    {"text", rtText},   {"table", rtTable},     {"column", rtCol},
    {"cards", rtCards}, {"paragraph", rtQuery}, {"columns", rtNewCols},
};

// Type is written only on a match, so a caller can preset a default and ignore the result, as
// AddLevel does.
bool TypeOfName(const std::string& Name, TReportType& Type) {
    for (const auto& [N, T] : TypeNames)
        if (Name == N) {
            Type = T;
            return true;
        }
    return false;
}

bool IsTableType(TReportType T) {
    return T == rtTable || T == rtCol || T == rtNewCols;
}

// "FIELD=TABLE:FIELD" split at the first "=" and the first ":" after it; false when a part is missing.
bool SplitLink(const std::string& Link, std::string& Detail, std::string& Table, std::string& Field) {
    // "CustNo=Customers:Id" gives Detail "CustNo", Table "Customers" and Field "Id". The colon is
    // searched from the "=" on, so one in the detail field's name does no harm, and a second colon
    // stays part of Field.
    const size_t Eq = Link.find('=');
    if (Eq == std::string::npos) return false;
    const size_t Colon = Link.find(':', Eq);
    if (Colon == std::string::npos) return false;
    Detail = Link.substr(0, Eq);
    Table = Link.substr(Eq + 1, Colon - Eq - 1);
    Field = Link.substr(Colon + 1);
    return !Detail.empty() && !Table.empty() && !Field.empty();
}

// Whether List holds Name exactly (names the database gives differ in case only when they are different).
bool Has(const TStrings& List, const UnicodeString& Name) {
    for (int I = 0; I < List.Count(); ++I)
        if (List.Strings(I) == Name) return true;
    return false;
}

std::string Joined(const TStrings& List) {
    std::string S;
    for (int I = 0; I < List.Count(); ++I) S += (I ? ", " : "") + UnicodeToUTF8(List.Strings(I));
    return S;
}

// Level counts from 0 in the code and from 1 in messages, so index 0 is reported as "level 1".
[[noreturn]] void Refuse(size_t Level, const std::string& Message) {
    throw EKLCliError("level " + std::to_string(Level + 1) + ": " + Message);
}

// The wizard's settings from the options, checked as the wizard dialog checks what it offers.
class TWizardSettingsBuilder {
public:
    // The table list is read once here, so the provider must already be open. Only a reference to
    // it is kept, so it must outlive the builder.
    explicit TWizardSettingsBuilder(TKLReportDataProvider& Provider) : FProvider(Provider) {
        FProvider.GetTableList(FTables);
    }
    TKLReportInitData Build(const TKLCliWizardArguments& Args);

private:
    TKLReportDataProvider& FProvider;
    TStringList FTables;

    void AddLevel(TKLReportInitData& Data, size_t L, const TKLCliWizardLevel& Level);
    TDetailDirection DirectionOf(const TKLReportInitData& Data, size_t L,
                                 const TKLCliWizardLevel& Level) const;
    void AddFields(TKLReportInitData& Data, size_t L, const TKLCliWizardLevel& Level) const;
    void AddLinks(TKLReportInitData& Data, size_t L, const TKLCliWizardLevel& Level) const;
    bool HasField(const UnicodeString& Table, const UnicodeString& Field) const {
        TStringList Fields;
        FProvider.GetFieldList(Table, Fields);
        return Has(Fields, Field);
    }
};

TKLReportInitData TWizardSettingsBuilder::Build(const TKLCliWizardArguments& Args) {
    if (Args.Levels.empty()) throw EKLCliError("wizard needs a table (--table NAME)");
    if (FTables.Count() == 0) throw EKLCliError("the database has no table");
    TKLReportInitData Data;
    // Levels are added from the top down, because each one is checked against the types and tables
    // already stored for those above it.
    for (size_t L = 0; L < Args.Levels.size(); ++L) AddLevel(Data, L, Args.Levels[L]);
    if (Args.PageBreaks && Data.ReportTypes[0] != rtText)
        throw EKLCliError("--page-breaks needs a first level of type text");
    Data.MainTitle = UTF8ToUnicode(Args.Title);
    Data.TableHeader = UTF8ToUnicode(Args.TableHeader);
    Data.Footer = UTF8ToUnicode(Args.Footer);
    Data.PageBreaks = Args.PageBreaks;
    return Data;
}

// Level L is checked against the levels above before Data.AddLevel makes its slot; until then only
// indexes below L may be read. Fields and links come last, since both look up the table name
// stored in that slot.
void TWizardSettingsBuilder::AddLevel(TKLReportInitData& Data, size_t L, const TKLCliWizardLevel& Level) {
    const UnicodeString Table = UTF8ToUnicode(Level.Table);
    if (!Has(FTables, Table))
        Refuse(L, "the database has no table " + Level.Table + " (tables: " + Joined(FTables) + ")");
    // A link names its upper level by table name alone, so a table may appear on one level only.
    for (size_t Upper = 0; Upper < L; ++Upper)
        if (Data.TableNames[Upper] == Table)
            Refuse(L, "table " + Level.Table + " is used on level " + std::to_string(Upper + 1) + " already");
    // The table type holds when Level.Type is not one of the known names.
    TReportType Type = rtTable;
    TypeOfName(Level.Type, Type);
    if (L > 0 && !Data.CanAddLevel(int(L) - 1)) Refuse(L, "a paragraph level holds no details");
    if (L == 0 && Type == rtNewCols)
        Refuse(L, "columns add to the table of an upper level; the first level has none");
    // Text and columns levels need a table-like level directly above; table, column, cards and
    // paragraph levels are not limited here.
    if (L > 0 && !IsTableType(Data.ReportTypes[L - 1]) && (Type == rtText || Type == rtNewCols))
        Refuse(L, Level.Type + " stands only under a table, column or columns level");
    const TDetailDirection Direction = DirectionOf(Data, L, Level);
    // Columns on the first level were refused above, so L is at least 1 here and L - 1 is a valid
    // index.
    if (Type == rtNewCols && Direction == ddBelow && Data.ReportTypes[L - 1] != rtCol)
        Refuse(L, "columns below a record stand only under a column level");
    Data.AddLevel(int(L));
    Data.ReportTypes[L] = Type;
    Data.DetailDirections[L] = Direction;
    Data.TableNames[L] = Table;
    Data.CardCounts[L] = Level.Cards;
    AddFields(Data, L, Level);
    AddLinks(Data, L, Level);
}

// The level above decides: under a table-like level the details go right unless "below" is given,
// and elsewhere they go inside, where giving a direction at all is an error. It reads only level L
// - 1, so it can run before level L exists.
TDetailDirection TWizardSettingsBuilder::DirectionOf(const TKLReportInitData& Data, size_t L,
                                                     const TKLCliWizardLevel& Level) const {
    const bool UnderTable = L > 0 && IsTableType(Data.ReportTypes[L - 1]);
    if (!UnderTable) {
        if (!Level.Direction.empty())
            Refuse(L, "--direction is for levels under a table, column or columns level");
        return ddInside;
    }
    if (Level.Direction == "below") {
        if (Data.ReportTypes[L - 1] == rtNewCols)
            Refuse(L, "details of a columns level go at the right side");
        return ddBelow;
    }
    return ddRight;
}

// Orders the fields with the chosen ones first, in option order, then the rest in database order.
// For a table with A, B, C, D and the options --field C --field A, the names become C, A, B, D and
// the checks true, true, false, false.
void TWizardSettingsBuilder::AddFields(TKLReportInitData& Data, size_t L,
                                       const TKLCliWizardLevel& Level) const {
    TStringList All;
    FProvider.GetFieldList(Data.TableNames[L], All);
    TKLUnicodeStringArray& Names = Data.FieldNames[L];
    for (const std::string& F : Level.Fields) {
        const UnicodeString Name = UTF8ToUnicode(F);
        if (!Has(All, Name))
            Refuse(L, "table " + Level.Table + " has no field " + F + " (fields: " + Joined(All) + ")");
        // A field given twice is kept once, at its first place.
        if (std::find(Names.begin(), Names.end(), Name) == Names.end()) Names.push_back(Name);
    }
    // Taken before the remaining fields are appended, so it marks where the chosen ones end.
    const size_t Ticked = Names.size();
    for (int I = 0; I < All.Count(); ++I)
        if (std::find(Names.begin(), Names.end(), All.Strings(I)) == Names.end())
            Names.push_back(All.Strings(I));
    TBooleanArray& Checks = Data.FieldChecks[L];
    // Without any --field every field is ticked; otherwise all start unticked and the next line
    // ticks the first Ticked ones.
    Checks.assign(Names.size(), Level.Fields.empty());
    std::fill(Checks.begin(), Checks.begin() + Ticked, true);
    if (Data.FieldCount(int(L)) == 0) Refuse(L, "table " + Level.Table + " has no field to show");
}

void TWizardSettingsBuilder::AddLinks(TKLReportInitData& Data, size_t L,
                                      const TKLCliWizardLevel& Level) const {
    if (L == 0 && !Level.Links.empty())
        Refuse(L, "the first level is linked to nothing; --link is for details");
    for (const std::string& Link : Level.Links) {
        std::string Detail, Master, MasterField;
        // The result is not tested because the parser accepts only links that split into three
        // non-empty parts.
        SplitLink(Link, Detail, Master, MasterField);
        if (!HasField(Data.TableNames[L], UTF8ToUnicode(Detail)))
            Refuse(L, "table " + Level.Table + " has no field " + Detail + " to link");
        // The master table is checked before its fields are asked for, so a wrong table name gets
        // its own message.
        if (!Data.IsDBTableUsed(UTF8ToUnicode(Master), int(L)))
            Refuse(L, "the link names " + Master + ", which is no table of an upper level");
        if (!HasField(UTF8ToUnicode(Master), UTF8ToUnicode(MasterField)))
            Refuse(L, "table " + Master + " has no field " + MasterField + " to link");
        Data.MDLinks[L].push_back(
            KLReportMakeMDLink(UTF8ToUnicode(Detail), UTF8ToUnicode(Master), UTF8ToUnicode(MasterField)));
    }
}

}  // namespace

// Each option except --page-breaks takes the next argument as its value, whatever it looks like.
// Level options apply to the latest --table before them, while the others may stand anywhere. On
// false, Error holds the message and the results may be partly filled.
bool KLCliParseWizardArguments(const std::vector<std::string>& Args, size_t First,
                               TKLCliWizardArguments& Result, std::string& DataBase, std::string& Output,
                               std::string& Error) {
    auto Fail = [&](const std::string& Message) {
        Error = Message;
        return false;
    };
    for (size_t I = First; I < Args.size(); ++I) {
        const std::string& Arg = Args[I];
        const bool Flag = Arg == "--page-breaks";
        // This comes before the option is recognised, so an unknown option at the very end is
        // reported as lacking a value.
        if (!Flag && I + 1 >= Args.size()) return Fail("option " + Arg + " needs a value");
        const std::string Value = Flag ? std::string() : Args[++I];
        if (Arg == "--table") {
            if (Value.empty()) return Fail("option --table needs a table name");
            Result.Levels.emplace_back().Table = Value;
            continue;
        }
        const bool LevelOption = Arg == "--type" || Arg == "--direction" || Arg == "--field" ||
                                 Arg == "--link" || Arg == "--cards";
        if (LevelOption && Result.Levels.empty())
            return Fail("option " + Arg + " belongs to a --table before it");
        // Fetched anew for each option, since adding a level can move the vector's elements. It is
        // null before the first --table, but the check above keeps level options from getting here
        // then.
        TKLCliWizardLevel* Level = Result.Levels.empty() ? nullptr : &Result.Levels.back();
        TReportType Type;
        std::string D, T, F;
        if (Arg == "--db") {
            DataBase = Value;
        } else if (Arg == "-o" || Arg == "--output") {
            Output = Value;
        } else if (Arg == "--type") {
            // Type only receives the lookup's result; the level stores the word, and AddLevel
            // translates it again.
            if (!TypeOfName(Value, Type))
                return Fail("unknown type " + Value +
                            "; the types are text, table, column, cards, paragraph, columns");
            Level->Type = Value;
        } else if (Arg == "--direction") {
            if (Value != "right" && Value != "below")
                return Fail("--direction is right or below, not " + Value);
            Level->Direction = Value;
        } else if (Arg == "--field") {
            // Whether the field exists is checked in AddFields, once the database is open.
            Level->Fields.push_back(Value);
        } else if (Arg == "--link") {
            if (!SplitLink(Value, D, T, F)) return Fail("--link needs FIELD=TABLE:FIELD, not " + Value);
            Level->Links.push_back(Value);
        } else if (Arg == "--cards") {
            // Exactly one digit is accepted, so "06" and "10" are refused along with "0" and "7".
            if (Value.size() != 1 || Value[0] < '1' || Value[0] > '6')
                return Fail("--cards is a number of cards per row from 1 to 6, not " + Value);
            Level->Cards = Value[0] - '0';
        } else if (Arg == "--title") {
            Result.Title = Value;
        } else if (Arg == "--table-header") {
            Result.TableHeader = Value;
        } else if (Arg == "--footer") {
            Result.Footer = Value;
        } else if (Flag) {
            Result.PageBreaks = true;
        } else {
            return Fail("unknown option " + Arg + " for wizard");
        }
    }
    // Checked after the loop because --db, --table and -o may come in any order. An empty Output
    // is allowed and means the output stream.
    if (DataBase.empty()) return Fail("wizard needs a database (--db FILE)");
    if (Result.Levels.empty()) return Fail("wizard needs a table (--table NAME)");
    if (!Output.empty() && KLCliFormatOfFileName(Output) != klcfKLF)
        return Fail("a template is written in the native format: -o NAME.klf");
    return true;
}

// Failures leave as exceptions, so the only status returned is klcesMade.
int KLCliRunWizard(const TKLCliWizardArguments& Args, const std::string& DataBase, const std::string& Output,
                   std::ostream& Out) {
    TKLReportSQLiteDataProvider Provider(nullptr);
    KLCliCheckRegularFile(DataBase);
    try {
        Provider.Open(UTF8ToUnicode(DataBase));
    } catch (const Exception& E) {
        throw EKLCliError("cannot open database " + DataBase + ": " + E.what());
    }
    // The links are the ones the options give.
    TKLReportUserLinksDataProvider Links(Provider);
    // The builder works through Links, the same provider that later serves the template's
    // creation. Build stands outside the try block below, so its messages, which already name the
    // level, arrive unchanged.
    TKLReportInitData Data = TWizardSettingsBuilder(Links).Build(Args);
    TCustomKalamos Control(nullptr);
    try {
        CreateReportTemplate(Control, Data, TKLReportTemplateOptions(), Links,
                             KLReportTemplateWidth(Control));
    } catch (const EKalamosError& E) {
        throw EKLCliError(std::string("the template cannot be written: ") + E.what());
    }
    if (Output.empty())
        Out << Control.GetKLData().SaveKLFToString();
    else
        KLCliSaveDocument(Control, Output);
    return klcesMade;
}
