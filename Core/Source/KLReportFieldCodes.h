// KLReportFieldCodes.h — field codes: finding them in a document or a string, the brace escapes, and
// handing each code to the handler of its kind.
//
// A code is "{", its text, "}". Outside a code "{{" stands for "{"; inside a code "}}" stands for "}"
// and "{" is an ordinary character. A "{" that is the last character opens no code, a "}" outside a
// code is ordinary, an unclosed code stays as text, and codes never span items. The kind is chosen by
// the first character of the code (the second when the first is "'" and more follow): "#" cross-tab
// field, "$" command, "%" variable, "=" expression, anything else a data field.
//
// Each code goes to the generator's dispatch step (TKLReportRun::DoInsertField), which hands it to
// the module of its kind (KLReportFieldKinds.h, KLReportCommands.h); report tables go to the
// generator's table pass step (KLReportTableGeneration.h).
#pragma once
#include "rtl/KLStringList.h"
#include "rtl/KLUnicode.h"
#include "rtl/Variant.h"

class TCustomKalamos;
class TCustomKLData;
class TKLReportRun;
class TKLReportGenerationSession;
class TKLReportTableItemInfo;
class TKLTableCellData;
class TKLEndIfMemo;

enum TKLReportFieldCodeKind {
    klrfckData,       // a data field (an aggregate when its first word ends with ")")
    klrfckCrossTab,   // "#"
    klrfckCommand,    // "$"
    klrfckVariable,   // "%"
    klrfckExpression  // "="
};

// The kind of a code text (without braces).
TKLReportFieldCodeKind KLReportGetFieldCodeKind(const UnicodeString& Code);
// The kind that the character C chooses ("#", "$", "%", "="; any other: a data field).
TKLReportFieldCodeKind KLReportGetFieldCodeKindOf(char16_t C);

// Splits off the first word of S: leading blanks are dropped; a word in single quotes ends at the
// closing quote ("''" inside stands for one quote, an unclosed quote takes the rest) and S keeps what
// follows, untrimmed; otherwise the word ends at the first blank and S keeps what follows that blank.
void ExtractFirstWord(UnicodeString& S, UnicodeString& Word);

// The traversal callback of the run (for TCustomKLData::EnumItemsEx with the session as user data):
// a cell's attributes when the traversal enters a cell, the item's string attributes (tag and hint,
// then its checkpoint's), the table pass for a report table, the field codes of a text item.
// Memo: what the searches for endifs learned of KLData's later items (TKLEndIfMemo; nullptr: none).
void EnumItems(TKLReportRun Run, TCustomKLData* KLData, int& ItemNo, void*& UserData, bool& EnterSubItems,
               bool& Continue, bool& ItemDeleted, TKLEndIfMemo* Memo = nullptr);
// Walks KLData from StartItemNo with EnumItems; the proceed flag.
[[nodiscard]] bool KLReportEnumItems(TKLReportRun Run, TCustomKLData& KLData,
                                     TKLReportGenerationSession& Session, int StartItemNo = 0);
// Replaces every code in S by its value (string mode); the proceed flag. Values are not scanned again.
[[nodiscard]] bool ProcessString(TKLReportRun Run, UnicodeString& S, TKLReportGenerationSession& Session);
// The same for a data query: a value written inside a quoted text of the query ('...') has its
// single quotes doubled, so that it stays one quoted value (a name like O'Brien in a condition).
[[nodiscard]] bool ProcessDataQuery(TKLReportRun Run, UnicodeString& S, TKLReportGenerationSession& Session);
// The codes of the text item ItemNo (document mode). ItemNo ends where the processed content ends.
[[nodiscard]] bool ProcessTextItem(TKLReportRun Run, TCustomKLData& KLData, int& ItemNo,
                                   TKLReportGenerationSession& Session, bool& ItemDeleted,
                                   TKLEndIfMemo* Memo = nullptr);
// One code in document mode / in string mode; the dispatch behind both is the generator's step
// DoInsertField (TKLReportRun::DoInsertField).
[[nodiscard]] bool InsertField(TKLReportRun Run, TCustomKLData& KLData, int& ItemNo, int& Pos,
                               const UnicodeString& Code, TKLReportGenerationSession& Session,
                               bool& ItemDeleted);
[[nodiscard]] bool InsertFieldInString(TKLReportRun Run, UnicodeString& S, int& Pos,
                                       const UnicodeString& Code, TKLReportGenerationSession& Session);
// An aggregate code such as sum(amount) over the current cross-tab values. Ok tells whether V holds
// the result; errors (klrgeFuncParenthesisExpected, klrgeFuncUnknown, klrgeFuncBadParam) are reported
// with the session and the code. The proceed flag.
[[nodiscard]] bool DoCalculateFunction(TKLReportRun Run, const UnicodeString& S,
                                       TKLReportGenerationSession& Session, Variant& V, bool& Ok);

// Every "{" doubled / every "}" and double quote doubled (see the generator's class functions).
UnicodeString KLReportEscapeDataQuery(const UnicodeString& S);
UnicodeString KLReportEscapeDataQueryForQueryFunction(const UnicodeString& S);
