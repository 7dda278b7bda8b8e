// KLReportFieldCodes.cpp — scanning for field codes and dispatching them.
#include "KLReportFieldCodes.h"

#include "kalamos/KLData.h"
#include "kalamos/KLItem.h"
#include "kalamos/KLTable.h"
#include "rtl/KLStrings.h"
#include "KLReportFunctions.h"
#include "KLReportGenerationSession.h"
#include "KLReportGenerator.h"
#include "KLReportTable.h"

TKLReportFieldCodeHandlers& KLReportFieldCodeHandlers() {
    static TKLReportFieldCodeHandlers Handlers;
    return Handlers;
}

TKLReportFieldCodeKind KLReportGetFieldCodeKind(const UnicodeString& Code) {
    if (Code.empty()) return klrfckData;
    char16_t C = Code[0];
    if (C == u'\'' && Code.size() > 1) C = Code[1];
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

const TKLReportFieldHandler& HandlerOf(TKLReportFieldCodeKind Kind) {
    const TKLReportFieldCodeHandlers& H = KLReportFieldCodeHandlers();
    switch (Kind) {
        case klrfckCrossTab:
            return H.InsertCrossTabField;
        case klrfckCommand:
            return H.InsertCommandField;
        case klrfckVariable:
            return H.InsertVariableField;
        case klrfckExpression:
            return H.InsertExpressionField;
        default:
            return H.InsertDataField;
    }
}

// The scanner shared by text items and strings. Escapes are resolved in S as they are met (Changed
// tells the owner to store S); Insert fills one code that was cut out of S at Start (0-based) and
// answers the proceed flag and where to go on: false in Resume ends the scan.
struct TKLCodeScanner {
    template <class FChanged, class FInsert>
    static bool Scan(UnicodeString& S, FChanged&& Changed, FInsert&& Insert) {
        size_t I = 0;
        size_t Start = UnicodeString::npos;
        while (I < S.size()) {
            const char16_t C = S[I];
            if (C == u'{' && Start == UnicodeString::npos && I + 1 < S.size()) {
                if (S[I + 1] == u'{') {
                    S.erase(I + 1, 1);
                    Changed();
                } else {
                    Start = I;
                }
                ++I;
            } else if (C == u'}' && Start != UnicodeString::npos) {
                if (I + 1 < S.size() && S[I + 1] == u'}') {
                    S.erase(I + 1, 1);
                    Changed();
                    ++I;
                    continue;
                }
                const UnicodeString Code = S.substr(Start + 1, I - Start - 1);
                S.erase(Start, I - Start + 1);
                Changed();
                bool Resume = true;
                size_t Next = Start;
                if (!Insert(Code, Start, Next, Resume)) return false;
                if (!Resume) return true;
                I = Next;
                Start = UnicodeString::npos;
            } else {
                ++I;
            }
        }
        return true;
    }
};

}  // namespace

bool DoInsertField(TCustomKLReportGenerator& Generator, TCustomKLData* KLData, int& ItemNo, int& Pos,
                   const UnicodeString& Code, TKLReportGenerationSession& Session, UnicodeString& S,
                   bool& ItemDeleted) {
    ItemDeleted = false;
    const TKLReportFieldHandler& Handler = HandlerOf(KLReportGetFieldCodeKind(Code));
    if (!Handler) return Generator.ShowError(klrgeFieldUnsupportedType, &Session, Code);
    return Handler(Generator, KLData, ItemNo, Pos, Code, Session, S, ItemDeleted);
}

bool InsertField(TCustomKLReportGenerator& Generator, TCustomKLData& KLData, int& ItemNo, int& Pos,
                 const UnicodeString& Code, TKLReportGenerationSession& Session, bool& ItemDeleted) {
    UnicodeString Unused;
    return DoInsertField(Generator, &KLData, ItemNo, Pos, Code, Session, Unused, ItemDeleted);
}

bool InsertFieldInString(TCustomKLReportGenerator& Generator, UnicodeString& S, int& Pos,
                         const UnicodeString& Code, TKLReportGenerationSession& Session) {
    int ItemNo = -1;
    bool ItemDeleted = false;
    return DoInsertField(Generator, nullptr, ItemNo, Pos, Code, Session, S, ItemDeleted);
}

namespace {

// The string scan; with QuoteValues a value written inside a quoted text of the string has its
// quotes doubled. Only the string's own quotes open and close texts, never those of values.
bool ScanString(TCustomKLReportGenerator& Generator, UnicodeString& S, TKLReportGenerationSession& Session,
                bool QuoteValues) {
    if (S.find(u'{') == UnicodeString::npos) return true;
    size_t Counted = 0;  // S[0, Counted) is judged: the string's quotes up to there, values skipped
    bool InQuotes = false;
    return TKLCodeScanner::Scan(
        S, [] {},
        [&](const UnicodeString& Code, size_t Start, size_t& Next, bool&) {
            int Pos = static_cast<int>(Start) + 1;
            if (!InsertFieldInString(Generator, S, Pos, Code, Session)) return false;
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

bool ProcessString(TCustomKLReportGenerator& Generator, UnicodeString& S,
                   TKLReportGenerationSession& Session) {
    return ScanString(Generator, S, Session, false);
}

bool ProcessDataQuery(TCustomKLReportGenerator& Generator, UnicodeString& S,
                      TKLReportGenerationSession& Session) {
    return ScanString(Generator, S, Session, true);
}

bool ProcessTextItem(TCustomKLReportGenerator& Generator, TCustomKLData& KLData, int& ItemNo,
                     TKLReportGenerationSession& Session, bool& ItemDeleted) {
    UnicodeString S = KLData.GetItemTextW(ItemNo);
    if (S.find(u'{') == UnicodeString::npos) return true;
    return TKLCodeScanner::Scan(
        S, [&] { KLData.SetItemTextW(ItemNo, S); },
        [&](const UnicodeString& Code, size_t Start, size_t& Next, bool& Resume) {
            int Pos = static_cast<int>(Start) + 1;
            if (!InsertField(Generator, KLData, ItemNo, Pos, Code, Session, ItemDeleted)) return false;
            if (ItemDeleted || ItemNo < 0 || ItemNo >= KLData.ItemCount()) {
                Resume = false;
                return true;
            }
            S = KLData.GetItemStyle(ItemNo) >= 0 ? KLData.GetItemTextW(ItemNo) : UnicodeString();
            Next = Pos < 1 ? 0 : size_t(Pos - 1);
            return true;
        });
}

// ---------------------------------------------------------------------------------------------------
// Traversal

namespace {

bool ProcessItemString(TCustomKLReportGenerator& Generator, UnicodeString& Value,
                       TKLReportGenerationSession& Session) {
    if (Value.find(u'{') == UnicodeString::npos) return true;
    UnicodeString S = Value;
    const bool Result = ProcessString(Generator, S, Session);
    Value = std::move(S);
    return Result;
}

}  // namespace

void EnumItems(TCustomKLReportGenerator& Generator, TCustomKLData* KLData, int& ItemNo, void*& UserData,
               bool& EnterSubItems, bool& Continue, bool& ItemDeleted) {
    ItemDeleted = false;
    auto& Session = *static_cast<TKLReportGenerationSession*>(UserData);
    const TKLReportFieldCodeHandlers& Handlers = KLReportFieldCodeHandlers();
    // A cell is handled once, on entering its document; coming back to item 0 because the first item
    // was deleted is no new entry.
    const bool Reentered = ItemNo == 0 && Session.FirstItemDeletedIn == KLData;
    Session.FirstItemDeletedIn = nullptr;
    auto Leave = [&] {
        if (ItemDeleted && ItemNo == 0) Session.FirstItemDeletedIn = KLData;
    };
    if (ItemNo == 0 && !Reentered && Handlers.ProcessCellAttributes) {
        if (auto* Cell = dynamic_cast<TKLTableCellData*>(KLData->GetSourceKLData())) {
            Continue = Handlers.ProcessCellAttributes(Generator, *Cell, Session);
            if (!Continue) return;
        }
    }
    if (ItemNo < 0 || ItemNo >= KLData->ItemCount()) return;
    TCustomKLItemInfo* Item = KLData->GetItem(ItemNo);
    Continue =
        ProcessItemString(Generator, Item->Tag, Session) && ProcessItemString(Generator, Item->Hint, Session);
    if (Continue && Item->Checkpoint)
        Continue = ProcessItemString(Generator, Item->Checkpoint->Name, Session) &&
                   ProcessItemString(Generator, Item->Checkpoint->Tag, Session);
    if (!Continue) return;
    if (auto* Table = dynamic_cast<TKLReportTableItemInfo*>(Item)) {
        if (Handlers.TablePass) {
            EnterSubItems = false;
            Continue = Handlers.TablePass(Generator, *KLData, ItemNo, *Table, Session, ItemDeleted);
            Leave();
        } else {
            // Until table generation is there, the table's cells are filled like those of a plain table.
            Continue =
                Generator.ShowError(klrgeFieldUnsupportedType, &Session, u"report table: not supported yet");
        }
        return;
    }
    if (KLData->GetItemStyle(ItemNo) >= 0) {
        Continue = ProcessTextItem(Generator, *KLData, ItemNo, Session, ItemDeleted);
        Leave();
    }
}

bool KLReportEnumItems(TCustomKLReportGenerator& Generator, TCustomKLData& KLData,
                       TKLReportGenerationSession& Session, int StartItemNo) {
    return KLData.EnumItemsEx(
        [&Generator](TCustomKLData* Data, int& ItemNo, void*& UserData, bool& EnterSubItems, bool& Continue,
                     bool& ItemDeleted) {
            EnumItems(Generator, Data, ItemNo, UserData, EnterSubItems, Continue, ItemDeleted);
        },
        &Session, StartItemNo);
}

// ---------------------------------------------------------------------------------------------------
// Aggregate codes

bool DoCalculateFunction(TCustomKLReportGenerator& Generator, const UnicodeString& S,
                         TKLReportGenerationSession& Session, Variant& V, bool& Ok) {
    Ok = false;
    UnicodeString Rest = S, W;
    ExtractFirstWord(Rest, W);
    if (W.empty() || W.back() != u')') return Generator.ShowError(klrgeFuncParenthesisExpected, &Session, S);
    const size_t Open = W.find(u'(');
    if (Open == UnicodeString::npos) return Generator.ShowError(klrgeFuncParenthesisExpected, &Session, S);
    UnicodeString Arg = W.substr(Open + 1, W.size() - Open - 2);
    if (Arg.size() >= 2 && Arg.front() == u'"' && Arg.back() == u'"') Arg = Arg.substr(1, Arg.size() - 2);
    const UnicodeString Name = W.substr(0, Open);
    TKLReportFunction Func = klrfSum;
    TKLReportCustomAggregateFunctionCalculator* Calculator = nullptr;
    if (!GetAggregateFunction(Name, Func, Calculator))
        return Generator.ShowError(klrgeFuncUnknown, &Session, S);
    std::shared_ptr<IKLReportValueMatrix> Matrix;
    int FieldIndex = -1;
    if (!Session.GetCrossTabValues(Arg, Matrix, FieldIndex))
        return Generator.ShowError(klrgeFuncBadParam, &Session, S);
    V = Unassigned();
    Ok = Calculator ? Calculator->CalculateFunction(Name, *Matrix, FieldIndex, V)
                    : CalculateAggregateFunction(Func, *Matrix, FieldIndex, V);
    return true;
}
