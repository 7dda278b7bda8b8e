// KLReportCommands.h — commands in the document's text ("$" field codes), scripts and variables.
//
// Conditional blocks ($if, $ifdef or $ifndef, optionally $else, then $endif) keep or delete parts of
// the document; $listreset restarts list numbering per record; $set assigns a variable. Scripts are
// line lists of "set", "if", "else" and "endif" run at fixed points of a run; every error ends that
// script only. Variables are name=value lines of the generator's and the report tables' lists.
// Every operation returns the run's proceed flag.
#pragma once
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "rtl/KLStringList.h"
#include "rtl/KLUnicode.h"
#include "KLReportFieldKinds.h"  // TKLReportFieldKindHandler

class TCustomKLData;
class TCustomKLItemInfo;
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

// What the searches for the endif of a block learned of the later items of a document (one per
// traversal of a document): for an item, a summary of the block commands from it to the end of the
// document, recorded when a search read them all and found neither its else nor its endif. A search
// that comes to such an item with Depth inner blocks open finds nothing there either when
// Depth + Low > 0 (no else or endif of its own can follow), and need not read on. Only items after the
// one being scanned have summaries: the traversal forgets an item when it comes to it, and a block
// that deletes up to its endif forgets the items it reaches into.
class TKLEndIfMemo {
public:
    static constexpr long long NoCommand = 1LL << 60;
    struct TSummary {
        long long Net = 0;          // blocks opened less endifs
        long long Low = NoCommand;  // the least such balance before an else or an endif
        // The summary of this one followed by Next.
        TSummary Then(const TSummary& Next) const {
            return {Net + Next.Net, std::min(Low, Next.Low == NoCommand ? NoCommand : Net + Next.Low)};
        }
        // Takes in the next command.
        void Feed(TKLReportCommand Command);
    };
    const TSummary* Find(const TCustomKLItemInfo* Item) const;
    void Record(const TCustomKLItemInfo* Item, const TSummary& Summary) { FSuffix[Item] = Summary; }
    void Forget(const TCustomKLItemInfo* Item) { FSuffix.erase(Item); }

private:
    std::unordered_map<const TCustomKLItemInfo*, TSummary> FSuffix;
};

// The conditional blocks ahead in the text item being scanned, matched in one pass, so that each
// block's opening command finds its else and endif without reading the codes between; the scan of a
// text item keeps one (TKLReportGenerationSession::Conditionals) and tells it of every code it cuts
// out. It is filled by the item's first conditional command from the item's rest, with places
// relative to the end of that command. Filling the codes before a block never moves the text between
// the block's opening command and its endif, and the blocks delete only whole codes, so these
// distances stay right. A block that leaves the item is searched for from the next item on, with
// what the table knows of the item's rest; anything else it cannot answer for certain (an error,
// text that no longer matches) goes to the search through the document.
class TKLConditionalTable {
public:
    enum TAnswer {
        klctUnknown,   // search from the command
        klctInItem,    // the else (if any) and the endif are in the item
        klctPastItem,  // the endif is past the item; the else, if any, is in the item
    };
    // The scan cut out its next code.
    void CodeCut();
    // True when the table holds the blocks of the item, with the command cut last as one of them.
    bool Filled() const { return FCurrent >= 0; }
    // Matches the blocks of Text from From (0-based, just after the command Code that was cut there).
    void Fill(const UnicodeString& Text, size_t From, const UnicodeString& Code);
    // The else (npos when none) and the endif of the command cut last, as places in Text where that
    // command stood at At (0-based); past the item, Depth is the number of its inner blocks still
    // open at the item's end. Text that no longer matches the table drops it.
    TAnswer Find(const UnicodeString& Text, size_t At, const UnicodeString& Code, size_t& ElseStart,
                 size_t& ElseEnd, size_t& EndIfStart, size_t& EndIfEnd, int& Depth);
    // The block of the command cut last was carried out (Condition its truth): the codes it deleted
    // are never met.
    void BlockDone(bool Condition);
    // The memo of the traversal (nullptr: none), for the searches past the item.
    void SetEndIfMemo(TKLEndIfMemo* Memo) { FMemo = Memo; }
    TKLEndIfMemo* EndIfMemo() const { return FMemo; }
    // Stops answering (the item changed in a way the table does not follow).
    void Drop() {
        FCurrent = -1;
        FCodes.clear();
    }

private:
    struct TCode {
        size_t Start = 0, End = 0;  // relative to the end of the first command
        UnicodeString Text;         // of "$" codes only
        int Else = -1, EndIf = -1;  // of the opening commands of a block
        int OpenAtEnd = 0;          // without endif: its inner blocks still open at the item's end
        bool Clean = true;          // the block has no misplaced or malformed else or endif
        bool Deleted = false;
    };
    std::vector<TCode> FCodes;
    int FCurrent = -1;
    TKLEndIfMemo* FMemo = nullptr;
    // Where code Index is in Text when the command cut last stood at At; false when it is not there.
    bool Place(const UnicodeString& Text, size_t At, int Index, size_t& Start, size_t& End) const;
};

// Deletes the characters FirstPos..LastPos - 1 (1-based) from item FirstItem to item LastItem of
// KLData, and the items between; an item left empty goes too (unless it is the text of a list
// marker's paragraph). ItemDeleted is set when the item CurrentItem was deleted.
void DeleteTextRange(TCustomKLData& KLData, int FirstItem, int FirstPos, int LastItem, int LastPos,
                     int CurrentItem, bool& ItemDeleted);
