// KLReportFieldCodes.cpp — scanning for field codes and dispatching them.
#include "KLReportFieldCodes.h"

#include <utility>

#include "kalamos/KLData.h"
#include "kalamos/KLItem.h"
#include "kalamos/KLTable.h"
#include "rtl/KLStrings.h"
#include "KLReportCommands.h"
#include "KLReportFieldInsert.h"
#include "KLReportFunctions.h"
#include "KLReportGenerationSession.h"
#include "KLReportGenerator.h"
#include "KLReportRun.h"
#include "KLReportTable.h"

TKLReportFieldCodeKind KLReportGetFieldCodeKind(const UnicodeString& Code) {
    if (Code.empty()) return klrfckData;
    return KLReportGetFieldCodeKindOf(Code[0] == u'\'' && Code.size() > 1 ? Code[1] : Code[0]);
}

TKLReportFieldCodeKind KLReportGetFieldCodeKindOf(char16_t C) {
    switch (C) {
        case u'#':
            return klrfckCrossTab;
        case u'$':
            return klrfckCommand;
        case u'%':
            return klrfckVariable;
        case u'=':
            return klrfckExpression;
        default:
            return klrfckData;
    }
}

void ExtractFirstWord(UnicodeString& S, UnicodeString& Word) {
    S = TrimLeft(S);
    Word.clear();
    if (!S.empty() && S[0] == u'\'') {
        size_t I = 1;
        while (I < S.size()) {
            if (S[I] == u'\'') {
                if (I + 1 < S.size() && S[I + 1] == u'\'') {
                    Word += u'\'';
                    I += 2;
                    continue;
                }
                S.erase(0, I + 1);
                return;
            }
            Word += S[I++];
        }
        S.clear();  // unclosed: the word takes the rest
        return;
    }
    const size_t Blank = S.find(u' ');
    if (Blank == UnicodeString::npos) {
        Word = S;
        S.clear();
        return;
    }
    Word = S.substr(0, Blank);
    S.erase(0, Blank + 1);
}

UnicodeString KLReportEscapeDataQuery(const UnicodeString& S) {
    UnicodeString Res;
    Res.reserve(S.size());
    for (char16_t C : S) {
        Res += C;
        if (C == u'{') Res += C;
    }
    return Res;
}

UnicodeString KLReportEscapeDataQueryForQueryFunction(const UnicodeString& S) {
    UnicodeString Res;
    Res.reserve(S.size());
    for (char16_t C : S) {
        Res += C;
        if (C == u'}' || C == u'"') Res += C;
    }
    return Res;
}

// ---------------------------------------------------------------------------------------------------
// Dispatch

namespace {

// The scanner shared by text items and strings. It works on the text in place (an item's own text
// in a document), resolving escapes as they are met; Insert fills one code that was cut out of the
// text at Start (0-based) and answers the proceed flag, where to go on and the text to go on in (the
// insertion may have moved on to another item): false in Resume ends the scan.
//
// The text is compacted in one pass: [0, W) is scanned text with its escapes resolved, [W, R) the gap
// the resolved escapes left, [R, end) is still to read. The gap is closed in the same move that cuts
// out a code, and at the end, so that nothing outside ever sees it, the rest of the text moves once
// per code and is never copied.
struct TKLCodeScanner {
    template <class FInsert>
    static bool Scan(UnicodeString* S, FInsert&& Insert) {
        size_t R = 0, W = 0;
        size_t Start = UnicodeString::npos;
        while (R < S->size()) {
            UnicodeString& T = *S;
            const char16_t C = T[R];
            const bool Doubled = R + 1 < T.size() && T[R + 1] == C;
            if (C == u'{' && Start == UnicodeString::npos && R + 1 < T.size()) {
                if (!Doubled) Start = W;
                T[W++] = C;
                R += Doubled ? 2 : 1;
            } else if (C == u'}' && Start != UnicodeString::npos && Doubled) {
                T[W++] = C;
                R += 2;
            } else if (C == u'}' && Start != UnicodeString::npos) {
                const UnicodeString Code = T.substr(Start + 1, W - Start - 1);
                T.erase(Start, R + 1 - Start);  // the code, the gap and the closing brace
                bool Resume = true;
                size_t Next = Start;
                if (!Insert(Code, Start, Next, Resume, S)) return false;
                if (!Resume) return true;
                R = W = Next;
                Start = UnicodeString::npos;
            } else {
                T[W++] = T[R++];
            }
        }
        if (W < S->size()) S->erase(W);
        return true;
    }
};

}  // namespace

bool InsertField(TKLReportRun Run, TCustomKLData& KLData, int& ItemNo, int& Pos, const UnicodeString& Code,
                 TKLReportGenerationSession& Session, bool& ItemDeleted) {
    UnicodeString Unused;
    return Run.DoInsertField(&KLData, ItemNo, Pos, Code, Session, Unused, ItemDeleted);
}

bool InsertFieldInString(TKLReportRun Run, UnicodeString& S, int& Pos, const UnicodeString& Code,
                         TKLReportGenerationSession& Session) {
    int ItemNo = -1;
    bool ItemDeleted = false;
    return Run.DoInsertField(nullptr, ItemNo, Pos, Code, Session, S, ItemDeleted);
}

namespace {

// The string scan; with QuoteValues a value written inside a quoted text of the string has its
// quotes doubled. Only the string's own quotes open and close texts, never those of values.
bool ScanString(TKLReportRun Run, UnicodeString& S, TKLReportGenerationSession& Session, bool QuoteValues) {
    if (S.find(u'{') == UnicodeString::npos) return true;
    size_t Counted = 0;  // S[0, Counted) is judged: the string's quotes up to there, values skipped
    bool InQuotes = false;
    return TKLCodeScanner::Scan(
        &S, [&](const UnicodeString& Code, size_t Start, size_t& Next, bool&, UnicodeString*&) {
            int Pos = static_cast<int>(Start) + 1;
            if (!InsertFieldInString(Run, S, Pos, Code, Session)) return false;
            Next = Pos < 1 ? 0 : std::min(S.size(), size_t(Pos - 1));
            if (!QuoteValues || Next < Start) return true;
            for (size_t I = Counted; I < Start; ++I)
                if (S[I] == u'\'') InQuotes = !InQuotes;
            if (InQuotes)
                for (size_t I = Start; I < Next; ++I)
                    if (S[I] == u'\'') {
                        S.insert(I, 1, u'\'');
                        ++I;
                        ++Next;
                    }
            Counted = Next;
            return true;
        });
}

}  // namespace

bool ProcessString(TKLReportRun Run, UnicodeString& S, TKLReportGenerationSession& Session) {
    return ScanString(Run, S, Session, false);
}

bool ProcessDataQuery(TKLReportRun Run, UnicodeString& S, TKLReportGenerationSession& Session) {
    return ScanString(Run, S, Session, true);
}

bool ProcessTextItem(TKLReportRun Run, TCustomKLData& KLData, int& ItemNo,
                     TKLReportGenerationSession& Session, bool& ItemDeleted) {
    UnicodeString* S = KLItemTextForEdit(KLData, ItemNo);
    if (!S || S->find(u'{') == UnicodeString::npos) return true;
    UnicodeString NoText;  // where the scan ends when the insertion left it on an item without text
    TKLConditionalTable Conditionals;
    struct TKLInstalled {
        TKLReportGenerationSession& Session;
        TKLConditionalTable* Outer;
        ~TKLInstalled() { Session.Conditionals = Outer; }
    } Installed{Session, std::exchange(Session.Conditionals, &Conditionals)};
    return TKLCodeScanner::Scan(
        S, [&](const UnicodeString& Code, size_t Start, size_t& Next, bool& Resume, UnicodeString*& Text) {
            Conditionals.CodeCut();
            int Pos = static_cast<int>(Start) + 1;
            if (!InsertField(Run, KLData, ItemNo, Pos, Code, Session, ItemDeleted)) return false;
            if (ItemDeleted || ItemNo < 0 || ItemNo >= KLData.ItemCount()) {
                Resume = false;
                return true;
            }
            Text = KLData.GetItemStyle(ItemNo) >= 0 ? KLItemTextForEdit(KLData, ItemNo) : nullptr;
            if (!Text) {
                NoText.clear();
                Text = &NoText;
            }
            Next = Pos < 1 ? 0 : size_t(Pos - 1);
            return true;
        });
}

// ---------------------------------------------------------------------------------------------------
// Traversal

namespace {

bool ProcessItemString(TKLReportRun Run, UnicodeString& Value, TKLReportGenerationSession& Session) {
    if (Value.find(u'{') == UnicodeString::npos) return true;
    UnicodeString S = Value;
    const bool Result = ProcessString(Run, S, Session);
    Value = std::move(S);
    return Result;
}

}  // namespace

void EnumItems(TKLReportRun Run, TCustomKLData* KLData, int& ItemNo, void*& UserData, bool& EnterSubItems,
               bool& Continue, bool& ItemDeleted) {
    ItemDeleted = false;
    if (Run.Generator().StopRequested()) {
        Continue = false;
        return;
    }
    auto& Session = *static_cast<TKLReportGenerationSession*>(UserData);
    // A cell is handled once, on entering its document; coming back to item 0 because the first item
    // was deleted is no new entry.
    const bool Reentered = ItemNo == 0 && Session.FirstItemDeletedIn == KLData;
    Session.FirstItemDeletedIn = nullptr;
    auto Leave = [&] {
        if (ItemDeleted && ItemNo == 0) Session.FirstItemDeletedIn = KLData;
    };
    if (ItemNo == 0 && !Reentered) {
        if (auto* Cell = dynamic_cast<TKLTableCellData*>(KLData->GetSourceKLData())) {
            Continue = Run.ProcessCellAttributes(*Cell, Session);
            if (!Continue) return;
        }
    }
    if (ItemNo < 0 || ItemNo >= KLData->ItemCount()) return;
    TCustomKLItemInfo* Item = KLData->GetItem(ItemNo);
    UnicodeString Tag = Item->GetTag(), Hint = Item->GetHint();
    Continue = ProcessItemString(Run, Tag, Session) && ProcessItemString(Run, Hint, Session);
    Item->SetTag(Tag);
    Item->SetHint(Hint);
    if (Continue && Item->GetCheckpoint()) {
        TKLCheckpointData Checkpoint = *Item->GetCheckpoint();
        Continue = ProcessItemString(Run, Checkpoint.Name, Session) &&
                   ProcessItemString(Run, Checkpoint.Tag, Session);
        Item->SetCheckpoint(std::move(Checkpoint));
    }
    if (!Continue) return;
    if (auto* Table = dynamic_cast<TKLReportTableItemInfo*>(Item)) {
        EnterSubItems = false;  // the pass processes the table's cells itself
        Continue = Run.TablePass(*KLData, ItemNo, *Table, Session, ItemDeleted);
        Leave();
        return;
    }
    if (KLData->GetItemStyle(ItemNo) >= 0) {
        Continue = ProcessTextItem(Run, *KLData, ItemNo, Session, ItemDeleted);
        Leave();
    }
}

bool KLReportEnumItems(TKLReportRun Run, TCustomKLData& KLData, TKLReportGenerationSession& Session,
                       int StartItemNo) {
    return KLData.EnumItemsEx(
        [&Run](TCustomKLData* Data, int& ItemNo, void*& UserData, bool& EnterSubItems, bool& Continue,
               bool& ItemDeleted) {
            EnumItems(Run, Data, ItemNo, UserData, EnterSubItems, Continue, ItemDeleted);
        },
        &Session, StartItemNo);
}

// ---------------------------------------------------------------------------------------------------
// Aggregate codes

bool DoCalculateFunction(TKLReportRun Run, const UnicodeString& S, TKLReportGenerationSession& Session,
                         Variant& V, bool& Ok) {
    Ok = false;
    UnicodeString Rest = S, W;
    ExtractFirstWord(Rest, W);
    if (W.empty() || W.back() != u')') return Run.ShowError(klrgeFuncParenthesisExpected, &Session, S);
    const size_t Open = W.find(u'(');
    if (Open == UnicodeString::npos) return Run.ShowError(klrgeFuncParenthesisExpected, &Session, S);
    UnicodeString Arg = W.substr(Open + 1, W.size() - Open - 2);
    if (Arg.size() >= 2 && Arg.front() == u'"' && Arg.back() == u'"') Arg = Arg.substr(1, Arg.size() - 2);
    const UnicodeString Name = W.substr(0, Open);
    TKLReportFunction Func = klrfSum;
    TKLReportCustomAggregateFunctionCalculator* Calculator = nullptr;
    if (!GetAggregateFunction(Name, Func, Calculator)) return Run.ShowError(klrgeFuncUnknown, &Session, S);
    std::shared_ptr<IKLReportValueMatrix> Matrix;
    int FieldIndex = -1;
    if (!Session.GetCrossTabValues(Arg, Matrix, FieldIndex))
        return Run.ShowError(klrgeFuncBadParam, &Session, S);
    V = Unassigned();
    Ok = Calculator ? Calculator->CalculateFunction(Name, *Matrix, FieldIndex, V)
                    : CalculateAggregateFunction(Func, *Matrix, FieldIndex, V);
    return true;
}
