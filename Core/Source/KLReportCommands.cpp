// KLReportCommands.cpp — conditional blocks, list resets, variables and scripts.
#include "KLReportCommands.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "kalamos/KLData.h"
#include "rtl/KLStrings.h"
#include "KLReportCalculatorCallbacks.h"
#include "KLReportDataProvider.h"
#include "KLReportExprCalculator.h"
#include "KLReportFieldCodes.h"
#include "KLReportFieldInsert.h"
#include "KLReportGenerationSession.h"
#include "KLReportGenerator.h"

namespace {

// The command words, in the order of TKLReportCommand from klrcIfDef on.
const char16_t* const CommandWords[] = {u"ifdef", u"ifndef", u"if", u"else", u"endif", u"listreset", u"set"};
static_assert(std::size(CommandWords) == klrcSet);

// Runs an expression with the run's calculator; a failure is reported with the calculator as related
// object and RelatedText. Ok tells whether V holds the value.
bool CalculateExpression(TKLReportRun Run, const UnicodeString& Expr, const UnicodeString& RelatedText,
                         Variant& V, bool& Ok) {
    TKLExpressionCalculator* Calc = Run.Calculator();
    Ok = Calc && Calc->Execute(Expr, V);
    return Ok ? true : Run.ShowExpressionError(Calc, RelatedText);
}

// The truth of an "if" expression; Ok false when it fails or has no truth value.
bool EvaluateCondition(TKLReportRun Run, TKLReportGenerationSession& Session, const UnicodeString& Expr,
                       const UnicodeString& RelatedText, bool& Value, bool& Ok) {
    Variant V;
    const bool Result = CalculateExpression(Run, Expr, RelatedText, V, Ok);
    if (!Ok) return Result;
    if (Run.Generator().EvaluateVariant(V, Value)) return true;
    Ok = false;
    return Run.ShowError(klrgeCommandWrongParamValue, &Session, Expr);
}

// The next field code of Text at or after From (0-based), by the brace rules of the scan: "{{" is an
// escaped brace, "}}" inside a code an escaped closing brace, a "{" at the end opens nothing, an
// unclosed code is text. Start is the "{", End just after the "}".
bool FindNextCode(const UnicodeString& Text, size_t From, size_t& Start, size_t& End) {
    size_t I = From;
    while (I < Text.size()) {
        if (Text[I] != u'{') {
            ++I;
            continue;
        }
        if (I + 1 >= Text.size()) return false;
        if (Text[I + 1] == u'{') {
            I += 2;
            continue;
        }
        for (size_t J = I + 1; J < Text.size(); ++J) {
            if (Text[J] != u'}') continue;
            if (J + 1 < Text.size() && Text[J + 1] == u'}') {
                ++J;
            } else {
                Start = I;
                End = J + 1;
                return true;
            }
        }
        return false;
    }
    return false;
}

// The text of the code found at [Start, End), its "}}" escapes resolved.
UnicodeString CodeText(const UnicodeString& Text, size_t Start, size_t End) {
    UnicodeString Code;
    for (size_t J = Start + 1; J + 1 < End; ++J) {
        Code += Text[J];
        if (Text[J] == u'}') ++J;
    }
    return Code;
}

// The command of a "$" code and the text after its word.
TKLReportCommand CommandOfCode(const UnicodeString& Code, UnicodeString& Rest) {
    Rest = Code.substr(1);
    UnicodeString Word;
    ExtractFirstWord(Rest, Word);
    return CommandFromName(Word);
}

// The depth bookkeeping of a conditional block, shared by the document commands and the scripts: fed
// with the commands that follow the block's opening one, it tells which are the block's own else and
// endif (those of inner blocks are not).
class TKLBlockMatcher {
public:
    enum TKind { klbkOther, klbkElse, klbkEndIf };
    // Depth: the inner blocks already open.
    explicit TKLBlockMatcher(int Depth = 0) : FDepth(Depth) {}
    // The inner blocks open now.
    int Depth() const { return FDepth; }
    TKind Feed(TKLReportCommand Cmd) {
        switch (Cmd) {
            case klrcIfDef:
            case klrcIfNDef:
            case klrcIf:
                ++FDepth;
                return klbkOther;
            case klrcElse:
                return FDepth == 0 ? klbkElse : klbkOther;
            case klrcEndIf:
                if (FDepth == 0) return klbkEndIf;
                --FDepth;
                return klbkOther;
            default:
                return klbkOther;
        }
    }

private:
    int FDepth = 0;
};

struct TCodePlace {
    int Item = -1;
    int Start = 0, End = 0;  // 1-based; End just after the code
};

// Finds the else and the endif that match a conditional opened before (ItemNo, Pos), searching from
// there with Depth inner blocks open and Else as found so far. Found: the endif was found. Items from
// FirstMemoItem on are read whole and lie after the item being scanned: the search takes what Memo
// knows of them, and records there what it read when it finds nothing. The proceed flag.
bool FindElseEndIf(TKLReportRun Run, TCustomKLData& KLData, int ItemNo, int Pos,
                   const UnicodeString& OpenCode, TKLReportGenerationSession& Session, TCodePlace& Else,
                   TCodePlace& EndIf, bool& Found, int Depth, TKLEndIfMemo* Memo, int FirstMemoItem) {
    Found = false;
    TKLBlockMatcher Block(Depth);
    // The items read whole, with the summary of each, for the memo.
    std::vector<std::pair<const TCustomKLItemInfo*, TKLEndIfMemo::TSummary>> Read;
    TKLEndIfMemo::TSummary After;  // what the memo knows from where the search stopped reading
    for (int i = ItemNo; i < KLData.ItemCount(); ++i) {
        const bool Whole = Memo && i >= FirstMemoItem;
        if (Whole) {
            const TKLEndIfMemo::TSummary* Known = Memo->Find(KLData.GetItem(i));
            if (Known && Block.Depth() + Known->Low > 0) {
                After = *Known;
                break;
            }
            Read.emplace_back(KLData.GetItem(i), TKLEndIfMemo::TSummary());
        }
        if (KLData.GetItemStyle(i) < 0) continue;
        const UnicodeString& Text = KLData.GetItemTextW(i);
        size_t From = i == ItemNo ? size_t(std::max(Pos - 1, 0)) : 0, Start, End;
        while (FindNextCode(Text, From, Start, End)) {
            From = End;
            if (Text[Start + 1] != u'$') continue;
            const UnicodeString Code = CodeText(Text, Start, End);
            UnicodeString Rest;
            const TKLReportCommand Command = CommandOfCode(Code, Rest);
            if (Whole) Read.back().second.Feed(Command);
            const TKLBlockMatcher::TKind Kind = Block.Feed(Command);
            if (Kind == TKLBlockMatcher::klbkOther) continue;
            const bool IsElse = Kind == TKLBlockMatcher::klbkElse;
            const UnicodeString Related = u"{" + Code.substr(1);
            if (IsElse && Else.Item >= 0) return Run.ShowError(klrgeCommandUnmatched, &Session, Related);
            if (!Trim(Rest).empty()) return Run.ShowError(klrgeCommandDoesNotNeedParam, &Session, Related);
            TCodePlace& Place = IsElse ? Else : EndIf;
            Place.Item = i;
            Place.Start = int(Start) + 1;
            Place.End = int(End) + 1;
            if (!IsElse) {
                Found = true;
                return true;
            }
        }
    }
    for (auto It = Read.rbegin(); It != Read.rend(); ++It) {
        After = It->second.Then(After);
        Memo->Record(It->first, After);
    }
    return Run.ShowError(klrgeCommandUnmatched, &Session, OpenCode);
}

bool IsOpening(TKLReportCommand Command) {
    return Command == klrcIf || Command == klrcIfDef || Command == klrcIfNDef;
}

}  // namespace

void TKLEndIfMemo::TSummary::Feed(TKLReportCommand Command) {
    switch (Command) {
        case klrcIfDef:
        case klrcIfNDef:
        case klrcIf:
            ++Net;
            break;
        case klrcElse:
            Low = std::min(Low, Net);
            break;
        case klrcEndIf:
            Low = std::min(Low, Net);
            --Net;
            break;
        default:
            break;
    }
}

const TKLEndIfMemo::TSummary* TKLEndIfMemo::Find(const TCustomKLItemInfo* Item) const {
    const auto It = FSuffix.find(Item);
    return It == FSuffix.end() ? nullptr : &It->second;
}

void TKLConditionalTable::CodeCut() {
    if (FCurrent < 0) return;
    do ++FCurrent;
    while (FCurrent < int(FCodes.size()) && FCodes[size_t(FCurrent)].Deleted);
    if (FCurrent >= int(FCodes.size())) Drop();  // a code the table never saw: it is out of step
}

void TKLConditionalTable::Fill(const UnicodeString& Text, size_t From, const UnicodeString& Code) {
    FCodes.assign(1, TCode());
    FCodes[0].Text = Code;
    // The same depth rule as the search: an else or endif belongs to the innermost open block.
    std::vector<int> Open{0};
    size_t Next = From, Start, End;
    while (FindNextCode(Text, Next, Start, End)) {
        Next = End;
        TCode C;
        C.Start = Start - From;
        C.End = End - From;
        if (Text[Start + 1] == u'$') {
            C.Text = CodeText(Text, Start, End);
            UnicodeString Rest;
            const TKLReportCommand Command = CommandOfCode(C.Text, Rest);
            const int Index = int(FCodes.size());
            const bool HasParam = !Trim(Rest).empty();
            if (IsOpening(Command)) {
                Open.push_back(Index);
            } else if (Command == klrcElse && !Open.empty()) {
                TCode& Block = FCodes[size_t(Open.back())];
                if (Block.Else >= 0 || HasParam)
                    Block.Clean = false;
                else
                    Block.Else = Index;
            } else if (Command == klrcEndIf && !Open.empty()) {
                TCode& Block = FCodes[size_t(Open.back())];
                if (HasParam) Block.Clean = false;
                Block.EndIf = Index;
                Open.pop_back();
            }
        }
        FCodes.push_back(std::move(C));
    }
    for (size_t I = 0; I < Open.size(); ++I) FCodes[size_t(Open[I])].OpenAtEnd = int(Open.size() - 1 - I);
    FCurrent = 0;
}

bool TKLConditionalTable::Place(const UnicodeString& Text, size_t At, int Index, size_t& Start,
                                size_t& End) const {
    const TCode& Current = FCodes[size_t(FCurrent)];
    const TCode& C = FCodes[size_t(Index)];
    Start = At + (C.Start - Current.End);
    End = At + (C.End - Current.End);
    return End <= Text.size() && Text[Start] == u'{' && Text[End - 1] == u'}' &&
           CodeText(Text, Start, End) == C.Text;
}

TKLConditionalTable::TAnswer TKLConditionalTable::Find(const UnicodeString& Text, size_t At,
                                                       const UnicodeString& Code, size_t& ElseStart,
                                                       size_t& ElseEnd, size_t& EndIfStart, size_t& EndIfEnd,
                                                       int& Depth) {
    if (FCurrent < 0) return klctUnknown;
    const TCode& C = FCodes[size_t(FCurrent)];
    if (C.Text != Code) {
        Drop();
        return klctUnknown;
    }
    if (!C.Clean) return klctUnknown;  // the search reports the error
    ElseStart = ElseEnd = UnicodeString::npos;
    Depth = C.OpenAtEnd;
    if (C.Else >= 0 && !Place(Text, At, C.Else, ElseStart, ElseEnd)) {
        Drop();
        return klctUnknown;
    }
    if (C.EndIf < 0) return klctPastItem;
    if (Place(Text, At, C.EndIf, EndIfStart, EndIfEnd)) return klctInItem;
    Drop();
    return klctUnknown;
}

void TKLConditionalTable::BlockDone(bool Condition) {
    const TCode& C = FCodes[size_t(FCurrent)];
    auto Delete = [this](int From, int To) {
        for (int I = From; I <= To; ++I) FCodes[size_t(I)].Deleted = true;
    };
    if (!Condition) Delete(FCurrent + 1, C.Else >= 0 ? C.Else : C.EndIf);
    if (Condition && C.Else >= 0) Delete(C.Else, C.EndIf);
    Delete(C.EndIf, C.EndIf);
}

namespace {

// Deletes characters From..To - 1 of a text item; an item left empty is deleted unless it is the
// text of a list marker's paragraph. Forced: also when the range is empty.
void DeleteChars(TCustomKLData& KLData, int Item, int From, int To, bool Forced, int Current,
                 bool& ItemDeleted) {
    UnicodeString NoText;  // an item without text of its own: nothing to delete, it counts as empty
    UnicodeString* Text = KLItemTextForEdit(KLData, Item);
    if (!Text) Text = &NoText;
    size_t A = size_t(std::clamp(From - 1, 0, int(Text->size())));
    size_t B = size_t(std::clamp(To - 1, 0, int(Text->size())));
    if (B <= A && !Forced) return;
    if (B > A) Text->erase(A, B - A);
    if (!Text->empty()) return;
    const bool AfterMarker = Item > 0 && KLData.GetItemStyle(Item - 1) == klsnListMarker;
    if (AfterMarker && (Item + 1 >= KLData.ItemCount() || KLData.IsParaStart(Item + 1))) return;
    KLData.DeleteItems(Item, 1);
    if (Item == Current) ItemDeleted = true;
}

// Executes a conditional block whose opening code stood at (ItemNo, Pos).
bool ConditionalBlock(TKLReportRun Run, TCustomKLData& KLData, int ItemNo, int Pos, const UnicodeString& Code,
                      bool Condition, TKLReportGenerationSession& Session, bool& Ok, bool& ItemDeleted) {
    KLAttachPendingText();  // the block looks past its code
    TCodePlace Else, EndIf;
    bool Result = true;
    TKLConditionalTable* Table = Session.Conditionals;
    const UnicodeString* Text = KLItemTextForEdit(KLData, ItemNo);
    const size_t At = size_t(std::max(Pos - 1, 0));
    size_t ElseStart, ElseEnd, EndIfStart, EndIfEnd;
    int Depth = 0;
    if (Table && Text && !Table->Filled()) Table->Fill(*Text, At, Code);
    const TKLConditionalTable::TAnswer Answer =
        Table && Text ? Table->Find(*Text, At, Code, ElseStart, ElseEnd, EndIfStart, EndIfEnd, Depth)
                      : TKLConditionalTable::klctUnknown;
    if (Answer != TKLConditionalTable::klctUnknown && ElseStart != UnicodeString::npos)
        Else = {ItemNo, int(ElseStart) + 1, int(ElseEnd) + 1};
    if (Answer == TKLConditionalTable::klctInItem) {
        Ok = true;
        EndIf = {ItemNo, int(EndIfStart) + 1, int(EndIfEnd) + 1};
        Table->BlockDone(Condition);
    } else {
        // Past the item the search goes on where the table's knowledge ends.
        TKLEndIfMemo* Memo = Table ? Table->EndIfMemo() : nullptr;
        Result = Answer == TKLConditionalTable::klctPastItem
                     ? FindElseEndIf(Run, KLData, ItemNo + 1, 1, Code, Session, Else, EndIf, Ok, Depth, Memo,
                                     ItemNo + 1)
                     : FindElseEndIf(Run, KLData, ItemNo, Pos, Code, Session, Else, EndIf, Ok, 0, Memo,
                                     ItemNo + 1);
        if (!Ok) return Result;
        if (Table) Table->Drop();  // the block reaches past the item: the table no longer follows it
        // The block deletes into the items up to its endif: what the memo knew of them is gone.
        for (int i = ItemNo + 1; Memo && i <= EndIf.Item; ++i) Memo->Forget(KLData.GetItem(i));
    }
    if (Condition) {
        if (Else.Item >= 0)
            DeleteTextRange(KLData, Else.Item, Else.Start, EndIf.Item, EndIf.End, ItemNo, ItemDeleted);
        else
            DeleteTextRange(KLData, EndIf.Item, EndIf.Start, EndIf.Item, EndIf.End, ItemNo, ItemDeleted);
        if (!ItemDeleted) DeleteChars(KLData, ItemNo, 1, 1, true, ItemNo, ItemDeleted);
    } else if (Else.Item >= 0) {
        DeleteTextRange(KLData, EndIf.Item, EndIf.Start, EndIf.Item, EndIf.End, ItemNo, ItemDeleted);
        DeleteTextRange(KLData, ItemNo, Pos, Else.Item, Else.End, ItemNo, ItemDeleted);
    } else {
        DeleteTextRange(KLData, ItemNo, Pos, EndIf.Item, EndIf.End, ItemNo, ItemDeleted);
    }
    return Result;
}

// Restarts the numbering of the list paragraph at ItemNo at the first record of a data level.
bool ListReset(TKLReportRun Run, TCustomKLData& KLData, int ItemNo, const UnicodeString& Code, int Level,
               TKLReportGenerationSession& Session, bool& Ok) {
    Ok = false;
    bool IsFirst = false;
    if (!Session.IsFirstRecord(Level, IsFirst))
        return Run.ShowError(Session.Count() == 0 ? klrgeCommandMustBeInQuery : klrgeCommandWrongParamValue,
                             &Session, Code);
    const int Marker = KLData.GetFirstParaItem(ItemNo);
    if (KLData.GetItemStyle(Marker) != klsnListMarker)
        return Run.ShowError(klrgeCommandWrongContext, &Session, Code);
    int ListNo = 0, MarkerLevel = 0, StartFrom = 1;
    bool UseStart = false;
    KLData.GetListMarkerInfo(Marker, ListNo, MarkerLevel, StartFrom, UseStart);
    KLData.SetListMarkerInfo(Marker, ListNo, MarkerLevel, 1, KLData.GetItemPara(Marker), IsFirst);
    Ok = true;
    return true;
}

// The first word of a script line, lower-cased, and the text after it.
UnicodeString ScriptWord(const UnicodeString& Line, UnicodeString& Rest) {
    Rest = Line;
    UnicodeString Word;
    ExtractFirstWord(Rest, Word);
    return KLLowerCaseW(Trim(Word));
}

bool IsWord(const UnicodeString& Word, const char16_t* Name) {
    return Word == Name || (Word.size() > 1 && Word[0] == u'$' && Word.substr(1) == Name);
}

// The block words of scripts as commands; any other word is klrcUnknown.
TKLReportCommand ScriptCommand(const UnicodeString& Word) {
    if (IsWord(Word, u"if")) return klrcIf;
    if (IsWord(Word, u"else")) return klrcElse;
    if (IsWord(Word, u"endif")) return klrcEndIf;
    return klrcUnknown;
}

}  // namespace

TKLReportCommand CommandFromName(const UnicodeString& Word) {
    const UnicodeString Lower = KLLowerCaseW(Word);
    for (int i = 0; i < int(std::size(CommandWords)); ++i)
        if (Lower == CommandWords[i]) return static_cast<TKLReportCommand>(i + 1);
    return klrcUnknown;
}

void DeleteTextRange(TCustomKLData& KLData, int FirstItem, int FirstPos, int LastItem, int LastPos,
                     int CurrentItem, bool& ItemDeleted) {
    KLAttachPendingText();
    if (FirstItem == LastItem) {
        DeleteChars(KLData, FirstItem, FirstPos, LastPos, false, CurrentItem, ItemDeleted);
        return;
    }
    DeleteChars(KLData, LastItem, 1, LastPos, false, CurrentItem, ItemDeleted);
    const int Between = LastItem - FirstItem - 1;
    if (Between > 0) {
        if (CurrentItem > FirstItem && CurrentItem < LastItem) ItemDeleted = true;
        KLData.DeleteItems(FirstItem + 1, Between);
    }
    const int Para = KLData.GetItemPara(FirstItem);
    for (int i = FirstItem + 1; i < KLData.ItemCount() && !KLData.IsParaStart(i); ++i)
        KLData.GetItem(i)->ParaNo = Para;
    const int End = int(KLData.GetItemTextW(FirstItem).size()) + 1;
    DeleteChars(KLData, FirstItem, FirstPos, End, false, CurrentItem, ItemDeleted);
}

bool ParseCommand(TKLReportRun Run, const UnicodeString& Cmd, TKLReportGenerationSession& Session,
                  TKLReportCommand& Command, int& IntValue, bool& Ok) {
    Ok = true;
    UnicodeString Rest = Cmd, Word;
    ExtractFirstWord(Rest, Word);
    Command = CommandFromName(Word);
    switch (Command) {
        case klrcUnknown:
            Ok = false;
            return Run.ShowError(klrgeCommandUnknown, &Session, Word);
        case klrcIfDef:
        case klrcIfNDef: {
            UnicodeString Operand;
            ExtractFirstWord(Rest, Operand);
            bool Defined = false;
            bool Result = true;
            if (Operand.empty()) {
                Ok = false;
                return Run.ShowError(klrgeCommandNeedsParam, &Session, Word);
            }
            if (Operand[0] == u'%') {
                UnicodeString Value;
                TObject* Object = nullptr;
                Defined = Session.GetVariableValue(Operand.substr(1), Value, Object) && !Value.empty();
            } else if (Operand[0] == u'#') {
                Variant V;
                if (!Session.GetCrossTabField(Operand.substr(1), V)) {
                    Ok = false;
                    return Run.ShowError(klrgeCrossTabUnknownField, &Session, Operand.substr(1));
                }
                Defined = !VarIsClearOrNull(V);
            } else {
                TKLReportQueryProcessor* QP = nullptr;
                TKLFieldHandle Field = nullptr;
                UnicodeString QueryName, FieldName;
                Result = ParseFieldName(Run, Operand, Session, QP, Field, QueryName, FieldName, false);
                Ok = QP && Field;
                Defined = Ok && !QP->IsFieldEmpty(Field) &&
                          (QP->GetFieldType(Field) != klrftText || !QP->GetAsString(Field).empty());
            }
            IntValue = Defined == (Command == klrcIfDef) ? 1 : 0;
            return Result;
        }
        case klrcIf: {
            bool Value = false;
            bool Result = EvaluateCondition(Run, Session, Rest, Rest, Value, Ok);
            if (Ok) IntValue = Value ? 1 : 0;
            return Result;
        }
        case klrcElse:
        case klrcEndIf:
            return true;
        case klrcListReset: {
            UnicodeString Level;
            ExtractFirstWord(Rest, Level);
            IntValue = 0;
            if (!Level.empty() && !KLTryStrToIntW(Level, IntValue)) {
                Ok = false;
                return Run.ShowError(klrgeCommandSyntaxError, &Session, Cmd);
            }
            return true;
        }
        case klrcSet:
            return ProcessSetVar(Run, Cmd, Rest, Session, Ok);
    }
    return true;
}

bool InsertCommandField(TKLReportRun Run, TCustomKLData* KLData, int& ItemNo, int& Pos,
                        const UnicodeString& Code, TKLReportGenerationSession& Session, UnicodeString& S,
                        bool& ItemDeleted) {
    const UnicodeString Text = u"{" + Code + u"}";
    if (!KLData) {
        // Commands work only in document text: the code stays as it was.
        const size_t At = Pos < 1 ? 0 : std::min(S.size(), size_t(Pos - 1));
        S.insert(At, Text);
        Pos = int(At + Text.size()) + 1;
        return Run.ShowError(klrgeCommandWrongContext, &Session, Code);
    }
    TKLReportCommand Command = klrcUnknown;
    int IntValue = 0;
    bool Ok = true;
    bool Result = ParseCommand(Run, Code.substr(1), Session, Command, IntValue, Ok);
    if (Ok) {
        switch (Command) {
            case klrcIfDef:
            case klrcIfNDef:
            case klrcIf: {
                bool R = ConditionalBlock(Run, *KLData, ItemNo, Pos, Code, IntValue != 0, Session, Ok,
                                          ItemDeleted);
                Result = Result && R;
                break;
            }
            case klrcElse:
            case klrcEndIf:
                Result = Run.ShowError(klrgeCommandUnmatched, &Session, Code) && Result;
                Ok = false;
                break;
            case klrcListReset: {
                bool R = ListReset(Run, *KLData, ItemNo, Code, IntValue, Session, Ok);
                Result = Result && R;
                break;
            }
            default:
                break;
        }
    }
    if (!Ok) InsertSingleLineText(*KLData, ItemNo, Pos, Text, clNone, clNone);
    return Result;
}

bool ProcessSetVar(TKLReportRun Run, const UnicodeString& Cmd, const UnicodeString& Params,
                   TKLReportGenerationSession& Session, bool& Ok) {
    Ok = false;
    UnicodeString Rest = Params, Name, Op;
    ExtractFirstWord(Rest, Name);
    if (Name.empty()) return Run.ShowError(klrgeCommandNeedsParam, &Session, Cmd);
    if (Name[0] != u'%') return Run.ShowError(klrgeVariableInvalidName, &Session, Name);
    Name.erase(0, 1);
    ExtractFirstWord(Rest, Op);
    Op = KLLowerCaseW(Trim(Op));
    if (Op != u"to" && Op != u"=") return Run.ShowError(klrgeCommandSyntaxError, &Session, Cmd);
    const UnicodeString Expr = Trim(Rest);
    if (Expr.empty()) return Run.ShowError(klrgeCommandNeedsParam, &Session, Cmd);
    Variant V;
    if (!CalculateExpression(Run, Expr, Expr, V, Ok)) return false;
    if (!Ok) return true;
    const UnicodeString Line = Name + u"=" + VarToUStr(V);
    TStringList* List = nullptr;
    int Index = -1;
    if (Session.FindVariable(Name, List, Index)) {
        const int At = List->IndexOfName(Name);
        if (At >= 0)
            List->Put(At, Line);  // the attached object stays
        else
            List->Add(Line);
        return true;
    }
    if (Op == u"=") {
        Run.Generator().Variables().Add(Line);
        return true;
    }
    Ok = false;
    return Run.ShowError(klrgeVariableUnknown, &Session, Name);
}

bool ExecuteScript(TKLReportRun Run, const TStrings* Script, TKLReportGenerationSession& Session, bool& Ok) {
    Ok = false;
    if (!Script) {
        Ok = true;
        return true;
    }
    // The run works on its own copy: the blocks delete lines, the stored script never changes.
    std::vector<UnicodeString> Lines;
    for (int i = 0; i < Script->Count(); ++i) Lines.push_back(Script->Strings(i));
    bool Result = true;
    for (size_t i = 0; i < Lines.size(); ++i) {
        const UnicodeString Line = Lines[i];
        if (Line.empty() || Line.rfind(u"//", 0) == 0) continue;
        UnicodeString Rest;
        const UnicodeString Word = ScriptWord(Line, Rest);
        if (IsWord(Word, u"set")) {
            Result = ProcessSetVar(Run, Line, Rest, Session, Ok);
        } else if (IsWord(Word, u"if")) {
            bool Value = false;
            Result = EvaluateCondition(Run, Session, Rest, Line, Value, Ok);
            if (!Result || !Ok) return Result;
            // The block: the same word reading as the loop, so case and trailing comments agree. A
            // second else of the block is an ordinary line of its else part.
            TKLBlockMatcher Block;
            size_t ElseLine = 0, EndLine = 0;
            bool HasElse = false, HasEnd = false;
            for (size_t j = i + 1; j < Lines.size() && !HasEnd; ++j) {
                if (Lines[j].rfind(u"//", 0) == 0) continue;
                UnicodeString R;
                switch (Block.Feed(ScriptCommand(ScriptWord(Lines[j], R)))) {
                    case TKLBlockMatcher::klbkElse:
                        if (!HasElse) ElseLine = j;
                        HasElse = true;
                        break;
                    case TKLBlockMatcher::klbkEndIf:
                        HasEnd = true;
                        EndLine = j;
                        break;
                    case TKLBlockMatcher::klbkOther:
                        break;
                }
            }
            if (!HasEnd) {
                Ok = false;
                return Run.ShowError(klrgeCommandUnmatched, &Session, Trim(Line));
            }
            if (Value) {
                Lines.erase(Lines.begin() + (HasElse ? ElseLine : EndLine), Lines.begin() + EndLine + 1);
            } else {
                Lines.erase(Lines.begin() + EndLine);
                Lines.erase(Lines.begin() + i + 1,
                            Lines.begin() + (HasElse ? ElseLine : EndLine) + (HasElse ? 1 : 0));
            }
            Ok = true;
        } else if (IsWord(Word, u"else") || IsWord(Word, u"endif")) {
            Ok = false;
            return Run.ShowError(klrgeCommandUnmatched, &Session, Rest);
        } else {
            Ok = true;  // not a script word: the line is ignored
        }
        if (!Result || !Ok) return Result;
    }
    Ok = true;
    return true;
}
