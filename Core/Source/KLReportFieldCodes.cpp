// KLReportFieldCodes.cpp — scanning for field codes and dispatching them.
#include "KLReportFieldCodes.h"

#include <functional>
#include <typeinfo>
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
    if (!S.empty() && S[0] <= u' ') S = TrimLeft(S);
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
        Word = std::move(S);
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
// text at Start (0-based) and answers the proceed flag, where to go on and the text (and its item) to
// go on in (the insertion may have moved on to another item): false in Resume ends the scan.
//
// The text is compacted in one pass: [0, W) is scanned text with its escapes resolved, [W, R) the gap
// the resolved escapes left, [R, end) is still to read. The gap is closed in the same move that cuts
// out a code, and at the end, so that nothing outside ever sees it.
//
// With a pending text (document mode), the rest [R, end) of a text item goes out of the item at its
// first code and is read from there: the item's text only grows at its end, and no code moves the
// rest. The insertion functions keep the pending text behind what they add, even into the item
// that ends the line after a value's line breaks; when it follows a new item (a cut for a value in
// its own item), the scan of the item ends and the traversal goes on in that item. Whatever must
// see the whole text puts it back (KLReportFieldInsert.h), and the scan then reads in place again.
struct TKLCodeScanner {
    template <class FInsert>
    static bool Scan(UnicodeString* S, TKLTextItemInfo* Item, TKLPendingText* Keeper, FInsert&& Insert) {
        TKLPendingText None;  // without a keeper: one that never holds anything
        TKLPendingText& Pending = Keeper ? *Keeper : None;
        // A scan that goes on in the item that a pending text follows reads the pending text.
        bool Detached = Pending.Active();
        size_t R = Detached ? Pending.From() : 0, W = Detached ? S->size() : 0;
        size_t Start = UnicodeString::npos;
        auto Put = [&](char16_t C) {
            if (Detached)
                S->push_back(C);
            else
                (*S)[W] = C;
            ++W;
        };
        for (;;) {
            const UnicodeString& T = Detached ? Pending.Buffer() : *S;
            if (R >= T.size()) break;
            const char16_t C = T[R];
            const bool Doubled = R + 1 < T.size() && T[R + 1] == C;
            if (C == u'{' && Start == UnicodeString::npos && R + 1 < T.size()) {
                if (!Doubled) Start = W;
                Put(C);
                R += Doubled ? 2 : 1;
            } else if (C == u'}' && Start != UnicodeString::npos && Doubled) {
                Put(C);
                R += 2;
            } else if (C == u'}' && Start != UnicodeString::npos) {
                const UnicodeString Code = S->substr(Start + 1, W - Start - 1);
                if (Detached) {
                    S->resize(Start);
                    Pending.Consumed(R + 1);
                } else if (Keeper && Item && R + 1 < S->size() &&
                           KLReportGetFieldCodeKind(Code) != klrfckCommand) {
                    // The rest goes out of the item: the scanned text before the code stays. (A
                    // command is cut in place: a block would put the rest back at once.)
                    UnicodeString Whole = std::move(*S);
                    S->assign(Whole, 0, Start);
                    Pending.Keep(*Item, std::move(Whole), R + 1);
                } else {
                    S->erase(Start, R + 1 - Start);  // the code, the gap and the closing brace
                }
                bool Resume = true;
                size_t Next = Start;
                if (!Insert(Code, Start, Next, Resume, S, Item)) return false;
                if (!Resume) return true;
                Start = UnicodeString::npos;
                Detached = Pending.Active();
                if (!Detached) {
                    R = W = Next;
                } else if (Item && Pending.Owner() == Item) {
                    R = Pending.From();
                    W = S->size();
                } else {
                    return true;  // the rest follows a new item: the traversal goes on there
                }
            } else {
                Put(T[R++]);
            }
        }
        if (Detached)
            Pending.Consumed(R);
        else if (W < S->size())
            S->erase(W);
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
    return TKLCodeScanner::Scan(&S, nullptr, nullptr,
                                [&](const UnicodeString& Code, size_t Start, size_t& Next, bool&,
                                    UnicodeString*&, TKLTextItemInfo*&) {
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
                     TKLReportGenerationSession& Session, bool& ItemDeleted, TKLEndIfMemo* Memo) {
    if (ItemNo < 0 || ItemNo >= KLData.ItemCount()) return true;
    TKLTextItemInfo* Item = KLTextItemOf(KLData.GetItem(ItemNo));
    if (!Item) return true;
    // A pending text is read on in the item it follows; it follows no other.
    TKLPendingText* Pending = KLPendingText();
    if (Pending && Pending->Owner() != Item) Pending->Attach();
    if (Pending && Pending->Active()) {
        if (Pending->Buffer().find(u'{', Pending->From()) == UnicodeString::npos) {
            Pending->Attach();
            return true;
        }
    } else if (Item->Text.find(u'{') == UnicodeString::npos) {
        return true;
    }
    UnicodeString NoText;  // where the scan ends when the insertion left it on an item without text
    TKLConditionalTable Conditionals;
    Conditionals.SetEndIfMemo(Memo);
    struct TKLInstalled {
        TKLReportGenerationSession& Session;
        TKLConditionalTable* Outer;
        ~TKLInstalled() { Session.Conditionals = Outer; }
    } Installed{Session, std::exchange(Session.Conditionals, &Conditionals)};
    return TKLCodeScanner::Scan(
        &Item->Text, Item, Pending,
        [&](const UnicodeString& Code, size_t Start, size_t& Next, bool& Resume, UnicodeString*& Text,
            TKLTextItemInfo*& Current) {
            Conditionals.CodeCut();
            int Pos = static_cast<int>(Start) + 1;
            if (!InsertField(Run, KLData, ItemNo, Pos, Code, Session, ItemDeleted)) return false;
            if (ItemDeleted || ItemNo < 0 || ItemNo >= KLData.ItemCount()) {
                Resume = false;
                return true;
            }
            Current = KLData.GetItemStyle(ItemNo) >= 0 ? KLTextItemOf(KLData.GetItem(ItemNo)) : nullptr;
            NoText.clear();
            Text = Current ? &Current->Text : &NoText;
            Next = Pos < 1 ? 0 : size_t(Pos - 1);
            return true;
        });
}

// ---------------------------------------------------------------------------------------------------
// Traversal

namespace {

// The document as a table cell; nullptr when it is none. The cells of report tables (nearly all that
// a run enters) are told by their type alone.
TKLTableCellData* CellOf(TCustomKLData* Data) {
    if (Data && typeid(*Data) == typeid(TKLReportTableCellData))
        return static_cast<TKLReportTableCellData*>(Data);
    return dynamic_cast<TKLTableCellData*>(Data);
}

bool ProcessItemString(TKLReportRun Run, UnicodeString& Value, TKLReportGenerationSession& Session) {
    if (Value.find(u'{') == UnicodeString::npos) return true;
    UnicodeString S = Value;
    const bool Result = ProcessString(Run, S, Session);
    Value = std::move(S);
    return Result;
}

}  // namespace

void EnumItems(TKLReportRun Run, TCustomKLData* KLData, int& ItemNo, void*& UserData, bool& EnterSubItems,
               bool& Continue, bool& ItemDeleted, TKLEndIfMemo* Memo) {
    ItemDeleted = false;
    if (Run.Generator().StopRequested()) {
        Continue = false;
        return;
    }
    // A pending text follows only the item the traversal comes to next.
    if (TKLPendingText* Pending = KLPendingText();
        Pending && Pending->Active() &&
        (ItemNo < 0 || ItemNo >= KLData->ItemCount() || KLData->GetItem(ItemNo) != Pending->Owner()))
        Pending->Attach();
    auto& Session = *static_cast<TKLReportGenerationSession*>(UserData);
    // A cell is handled once, on entering its document; coming back to item 0 because the first item
    // was deleted is no new entry.
    const bool Reentered = ItemNo == 0 && Session.FirstItemDeletedIn == KLData;
    Session.FirstItemDeletedIn = nullptr;
    auto Leave = [&] {
        if (ItemDeleted && ItemNo == 0) Session.FirstItemDeletedIn = KLData;
    };
    if (ItemNo == 0 && !Reentered) {
        if (TKLTableCellData* Cell = CellOf(KLData->GetSourceKLData())) {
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
    // A plain text item is no table: the type test spares the cast for nearly every item.
    if (auto* Table = typeid(*Item) == typeid(TKLTextItemInfo)
                          ? nullptr
                          : dynamic_cast<TKLReportTableItemInfo*>(Item)) {
        EnterSubItems = false;  // the pass processes the table's cells itself
        Continue = Run.TablePass(*KLData, ItemNo, *Table, Session, ItemDeleted);
        Leave();
        return;
    }
    if (KLData->GetItemStyle(ItemNo) >= 0) {
        Continue = ProcessTextItem(Run, *KLData, ItemNo, Session, ItemDeleted, Memo);
        Leave();
    }
}

namespace {

// A handler that puts the pending text back into its item before it runs, so that it sees the whole
// document.
template <class... A>
struct TKLSeesWholeText {
    std::function<void(A...)> Handler;
    TKLPendingText* Pending;
    void operator()(A... Args) const {
        Pending->Attach();
        Handler(std::forward<A>(Args)...);
    }
};

// While a traversal keeps a pending text, every event a field can raise is given through
// TKLSeesWholeText; the handlers the application set are back in place afterwards (one that a handler
// set meanwhile stays).
class TKLWholeTextEvents {
public:
    TKLWholeTextEvents(TCustomKLReportGenerator& Generator, TKLPendingText* Pending)
        : FGenerator(Pending ? &Generator : nullptr) {
        if (Pending) Each([Pending](auto& Event) { Wrap(Event, Pending); });
    }
    ~TKLWholeTextEvents() {
        if (FGenerator) Each([](auto& Event) { Unwrap(Event); });
    }
    TKLWholeTextEvents(const TKLWholeTextEvents&) = delete;
    TKLWholeTextEvents& operator=(const TKLWholeTextEvents&) = delete;

private:
    TCustomKLReportGenerator* FGenerator;

    template <class F>
    void Each(F&& Do) {
        Do(FGenerator->OnError);
        Do(FGenerator->OnDataQueryProgress);
        Do(FGenerator->OnGetField);
        Do(FGenerator->OnProcessRecord);
        Do(FGenerator->OnRuleFinished);
        Do(FGenerator->OnCreateQueryProcessor);
    }
    template <class... A>
    static void Wrap(std::function<void(A...)>& Event, TKLPendingText* Pending) {
        if (Event) Event = TKLSeesWholeText<A...>{std::move(Event), Pending};
    }
    template <class... A>
    static void Unwrap(std::function<void(A...)>& Event) {
        if (auto* Wrapped = Event.template target<TKLSeesWholeText<A...>>()) {
            std::function<void(A...)> Handler = std::move(Wrapped->Handler);
            Event = std::move(Handler);
        }
    }
};

}  // namespace

bool KLReportEnumItems(TKLReportRun Run, TCustomKLData& KLData, TKLReportGenerationSession& Session,
                       int StartItemNo) {
    // Only the library's own generator keeps the rest of an item out of the document.
    TKLPendingTextScope Scope(&Run.Generator(), KLIsLibraryGenerator(Run.Generator()));
    TKLWholeTextEvents Events(Run.Generator(), Scope.Installed() && Run.Generator().HandlersReadDocument
                                                   ? Scope.Pending()
                                                   : nullptr);
    struct TKLWalk {
        TKLReportRun& Run;
        TCustomKLData& KLData;
        TKLEndIfMemo Memo;  // of KLData's own items (the cells of its tables are other documents)
    } Walk{Run, KLData, {}};
    // The callback holds one pointer, so that making it for every cell allocates nothing.
    return KLData.EnumItemsEx(
        [W = &Walk](TCustomKLData* Data, int& ItemNo, void*& UserData, bool& EnterSubItems, bool& Continue,
                    bool& ItemDeleted) {
            TKLEndIfMemo* Own = Data == &W->KLData ? &W->Memo : nullptr;
            if (Own && ItemNo >= 0 && ItemNo < Data->ItemCount()) Own->Forget(Data->GetItem(ItemNo));
            EnumItems(W->Run, Data, ItemNo, UserData, EnterSubItems, Continue, ItemDeleted, Own);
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
