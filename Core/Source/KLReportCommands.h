// KLReportCommands.h — commands in the document's text ("$" field codes), scripts and variables.
//
// Conditional blocks ($if, $ifdef or $ifndef, optionally $else, then $endif) keep or delete parts of
// the document; $listreset restarts list numbering per record; $set assigns a variable. Scripts are
// line lists of "set", "if", "else" and "endif" run at fixed points of a run; every error ends that
// script only. Variables are name=value lines of the generator's and the report tables' lists.
// Every operation returns the run's proceed flag.
#pragma once
#include "rtl/KLStringList.h"
#include "rtl/KLUnicode.h"
#include "KLReportFieldKinds.h"  // TKLReportFieldKindHandler

class TCustomKLData;
class TKLReportRun;
class TKLReportGenerationSession;

enum TKLReportCommand {
    klrcUnknown,
    klrcIfDef,
    klrcIfNDef,
    klrcIf,
    klrcElse,
    klrcEndIf,
    klrcListReset,
    klrcSet
};

// The command of a word ("ifdef" .. "set", in any case); klrcUnknown for any other.
TKLReportCommand CommandFromName(const UnicodeString& Word);

// Parses the command text after "$" and evaluates its parameter: 1 or 0 for the conditions, the level
// of listreset; a set is carried out. Ok false: the command was not usable.
[[nodiscard]] bool ParseCommand(TKLReportRun Run, const UnicodeString& Cmd,
                                TKLReportGenerationSession& Session, TKLReportCommand& Command, int& IntValue,
                                bool& Ok);
// The "$" field handler: executes one command at its place (document text only; elsewhere it stays).
[[nodiscard]] TKLReportFieldKindHandler InsertCommandField;
// set %name to|= expression. Cmd is the whole command (for reports), Params the text after "set".
[[nodiscard]] bool ProcessSetVar(TKLReportRun Run, const UnicodeString& Cmd, const UnicodeString& Params,
                                 TKLReportGenerationSession& Session, bool& Ok);
// Runs a script (nil: nothing); the stored lines are never changed. Ok: the script ran to its end.
[[nodiscard]] bool ExecuteScript(TKLReportRun Run, const TStrings* Script,
                                 TKLReportGenerationSession& Session, bool& Ok);

// Deletes the characters FirstPos..LastPos - 1 (1-based) from item FirstItem to item LastItem of
// KLData, and the items between; an item left empty goes too (unless it is the text of a list
// marker's paragraph). ItemDeleted is set when the item CurrentItem was deleted.
void DeleteTextRange(TCustomKLData& KLData, int FirstItem, int FirstPos, int LastItem, int LastPos,
                     int CurrentItem, bool& ItemDeleted);
