// KLReportFieldCodes.h — field codes: finding them in a document or a string, the brace escapes, and
// handing each code to the handler of its kind.
//
// A code is "{", its text, "}". Outside a code "{{" stands for "{"; inside a code "}}" stands for "}"
// and "{" is an ordinary character. A "{" that is the last character opens no code, a "}" outside a
// code is ordinary, an unclosed code stays as text, and codes never span items. The kind is chosen by
// the first character of the code (the second when the first is "'" and more follow): "#" cross-tab
// field, "$" command, "%" variable, "=" expression, anything else a data field.
//
// The kinds, the commands and scripts, the document repeated per root record and the table pass are
// done by their own modules, which install their handlers here at start-up. A kind without a handler
// is reported as klrgeFieldUnsupportedType ("not supported yet") and the code is dropped.
#pragma once
#include <functional>

#include "rtl/KLStringList.h"
#include "rtl/KLUnicode.h"
#include "rtl/Variant.h"

class TCustomKalamos;
class TCustomKLData;
class TCustomKLReportGenerator;
class TKLReportGenerationSession;
class TKLReportTableItemInfo;
class TKLTableCellData;

enum TKLReportFieldCodeKind {
    klrfckData,       // a data field (an aggregate when its first word ends with ")")
    klrfckCrossTab,   // "#"
    klrfckCommand,    // "$"
    klrfckVariable,   // "%"
    klrfckExpression  // "="
};

// The kind of a code text (without braces).
TKLReportFieldCodeKind KLReportGetFieldCodeKind(const UnicodeString& Code);

// Splits off the first word of S: leading blanks are dropped; a word in single quotes ends at the
// closing quote ("''" inside stands for one quote, an unclosed quote takes the rest) and S keeps what
// follows, untrimmed; otherwise the word ends at the first blank and S keeps what follows that blank.
void ExtractFirstWord(UnicodeString& S, UnicodeString& Word);

// One field code to fill. Document mode: KLData, ItemNo and Pos (1-based, where the code was; the code
// is already removed from the text); the handler may split the item and leaves ItemNo and Pos just
// after what it wrote, and sets ItemDeleted when it deleted or replaced the item at ItemNo. String
// mode: KLData nil, ItemNo -1, the value goes into S at Pos and Pos moves past it. Code is the whole
// text between the braces, untrimmed, quote included. Result: the proceed flag.
using TKLReportFieldHandler = std::function<bool(
    TCustomKLReportGenerator& Generator, TCustomKLData* KLData, int& ItemNo, int& Pos,
    const UnicodeString& Code, TKLReportGenerationSession& Session, UnicodeString& S, bool& ItemDeleted)>;
// Runs a script (a nil or empty script does nothing). Ok tells whether the script ran without error.
using TKLReportScriptHandler = std::function<bool(TCustomKLReportGenerator& Generator, const TStrings* Script,
                                                  TKLReportGenerationSession& Session, bool& Ok)>;
// The whole run of a root document whose settings hold a root data query.
using TKLReportRootQueryHandler = std::function<bool(
    TCustomKLReportGenerator& Generator, TCustomKalamos& Control, TKLReportGenerationSession& Session)>;
// The pass over a report table at ItemNo of KLData: it processes the table's cells itself. It may
// replace the item (ItemDeleted) and leaves ItemNo at the last item of what it produced.
using TKLReportTablePassHandler = std::function<bool(
    TCustomKLReportGenerator& Generator, TCustomKLData& KLData, int& ItemNo, TKLReportTableItemInfo& Table,
    TKLReportGenerationSession& Session, bool& ItemDeleted)>;
// The attributes of a table cell, processed once, when the traversal enters the cell's document.
using TKLReportCellAttributesHandler = std::function<bool(
    TCustomKLReportGenerator& Generator, TKLTableCellData& Cell, TKLReportGenerationSession& Session)>;

struct TKLReportFieldCodeHandlers {
    TKLReportFieldHandler InsertDataField;
    TKLReportFieldHandler InsertCrossTabField;
    TKLReportFieldHandler InsertCommandField;
    TKLReportFieldHandler InsertVariableField;
    TKLReportFieldHandler InsertExpressionField;
    TKLReportScriptHandler ExecuteScript;
    TKLReportRootQueryHandler ProcessMainDataQuery;
    TKLReportTablePassHandler TablePass;
    TKLReportCellAttributesHandler ProcessCellAttributes;
};

// The process-wide handlers. Set them while the library starts (nothing changes them during runs).
TKLReportFieldCodeHandlers& KLReportFieldCodeHandlers();

// The traversal callback of the run (for TCustomKLData::EnumItemsEx with the session as user data):
// a cell's attributes when the traversal enters a cell, the item's string attributes (tag and hint,
// then its checkpoint's), the table pass for a report table, the field codes of a text item.
void EnumItems(TCustomKLReportGenerator& Generator, TCustomKLData* KLData, int& ItemNo, void*& UserData,
               bool& EnterSubItems, bool& Continue, bool& ItemDeleted);
// Walks KLData from StartItemNo with EnumItems; the proceed flag.
bool KLReportEnumItems(TCustomKLReportGenerator& Generator, TCustomKLData& KLData,
                       TKLReportGenerationSession& Session, int StartItemNo = 0);
// Replaces every code in S by its value (string mode); the proceed flag. Values are not scanned again.
bool ProcessString(TCustomKLReportGenerator& Generator, UnicodeString& S,
                   TKLReportGenerationSession& Session);
// The same for a data query: a value written inside a quoted text of the query ('...') has its
// single quotes doubled, so that it stays one quoted value (a name like O'Brien in a condition).
bool ProcessDataQuery(TCustomKLReportGenerator& Generator, UnicodeString& S,
                      TKLReportGenerationSession& Session);
// The codes of the text item ItemNo (document mode). ItemNo ends where the processed content ends.
bool ProcessTextItem(TCustomKLReportGenerator& Generator, TCustomKLData& KLData, int& ItemNo,
                     TKLReportGenerationSession& Session, bool& ItemDeleted);
// One code in document mode / in string mode; the dispatch behind both is DoInsertField.
bool InsertField(TCustomKLReportGenerator& Generator, TCustomKLData& KLData, int& ItemNo, int& Pos,
                 const UnicodeString& Code, TKLReportGenerationSession& Session, bool& ItemDeleted);
bool InsertFieldInString(TCustomKLReportGenerator& Generator, UnicodeString& S, int& Pos,
                         const UnicodeString& Code, TKLReportGenerationSession& Session);
bool DoInsertField(TCustomKLReportGenerator& Generator, TCustomKLData* KLData, int& ItemNo, int& Pos,
                   const UnicodeString& Code, TKLReportGenerationSession& Session, UnicodeString& S,
                   bool& ItemDeleted);
// An aggregate code such as sum(amount) over the current cross-tab values. Ok tells whether V holds
// the result; errors (klrgeFuncParenthesisExpected, klrgeFuncUnknown, klrgeFuncBadParam) are reported
// with the session and the code. The proceed flag.
bool DoCalculateFunction(TCustomKLReportGenerator& Generator, const UnicodeString& S,
                         TKLReportGenerationSession& Session, Variant& V, bool& Ok);

// Every "{" doubled / every "}" and double quote doubled (see the generator's class functions).
UnicodeString KLReportEscapeDataQuery(const UnicodeString& S);
UnicodeString KLReportEscapeDataQueryForQueryFunction(const UnicodeString& S);
