// KLReportSingleFieldCells.cpp — cells whose whole content is one data field code.
#include "KLReportSingleFieldCells.h"

#include <typeinfo>

#include "kalamos/KLItem.h"
#include "KLReportCalculatorCallbacks.h"
#include "KLReportDataProvider.h"
#include "KLReportFieldCodes.h"
#include "KLReportFieldFormat.h"
#include "KLReportFieldInsert.h"
#include "KLReportFieldKinds.h"
#include "KLReportGenerationSession.h"
#include "KLReportGenerator.h"
#include "KLReportTable.h"

namespace {

// A character of a field name that the code's first word takes as it stands: no blank, quote, colon,
// parenthesis, brace or code-kind sign (#, $, %, =) can be among them.
bool IsPlainNameChar(char16_t C) {
    return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || (C >= u'0' && C <= u'9') || C == u'_' ||
           C >= 0x80;
}

// The field name of a text that is one data field code and nothing else ("{Amount}"); empty otherwise.
std::u16string_view SingleFieldName(const UnicodeString& Text) {
    if (Text.size() < 3 || Text.front() != u'{' || Text.back() != u'}') return {};
    const std::u16string_view Name(Text.data() + 1, Text.size() - 2);
    for (char16_t C : Name)
        if (!IsPlainNameChar(C)) return {};
    return Name;
}

bool HasCode(const UnicodeString& S) {
    return S.find(u'{') != UnicodeString::npos;
}

// The cell's only item when it is a plain text item with nothing for the traversal to fill but its
// text.
TKLTextItemInfo* OnlyTextItem(TKLReportTableCellData& Cell) {
    if (Cell.ItemCount() != 1) return nullptr;
    TCustomKLItemInfo* Item = Cell.GetItem(0);
    if (typeid(*Item) != typeid(TKLTextItemInfo) || Item->StyleNo < 0) return nullptr;
    if (Item->GetCheckpoint() || HasCode(Item->GetTag()) || HasCode(Item->GetHint())) return nullptr;
    return static_cast<TKLTextItemInfo*>(Item);
}

const UnicodeString NoQueryName;

}  // namespace

TKLSingleFieldCells::TKLSingleFieldCells(const TCustomKLReportGenerator& Generator)
    : FEnabled(KLIsLibraryGenerator(Generator)) {}

const TKLSingleFieldCells::TFoundField* TKLSingleFieldCells::Find(TKLReportRun Run, std::u16string_view Name,
                                                                  TKLReportGenerationSession& Session) {
    if (Session.LevelsVersion() != FLevelsVersion) {
        FFields.clear();
        FNext = 0;
        FLevelsVersion = Session.LevelsVersion();
    }
    for (size_t I = 0, N = FFields.size(); I < N; ++I) {
        const TFoundField& F = FFields[(FNext + I) % N];
        if (F.Name == Name) {
            FNext = (FNext + I + 1) % N;
            return &F;
        }
    }
    TFoundField F{UnicodeString(Name), nullptr, nullptr};
    UnicodeString QueryName, FieldName;
    if (!ParseFieldName(Run, F.Name, Session, F.Processor, F.Field, QueryName, FieldName, true))
        return nullptr;
    constexpr size_t MaxFields = 64;  // a table with more distinct fields looks the rest up each time
    if (FFields.size() == MaxFields) FFields.erase(FFields.begin());
    FFields.push_back(std::move(F));
    FNext = 0;
    return &FFields.back();
}

bool TKLSingleFieldCells::Fill(TKLReportRun Run, TKLReportTableCellData& Cell,
                               TKLReportGenerationSession& Session, bool& Filled) {
    Filled = false;
    if (!FEnabled || Run.Generator().StopRequested()) return true;
    TKLTextItemInfo* Item = OnlyTextItem(Cell);
    if (!Item) return true;
    const std::u16string_view Name = SingleFieldName(Item->Text);
    if (Name.empty()) return true;
    // A text kept out of another item must go back before anything is filled: the traversal does that.
    if (TKLPendingText* Pending = KLPendingText(); Pending && Pending->Active()) return true;
    const TFoundField* Found = Find(Run, Name, Session);
    if (!Found) return true;
    // Values kept in streams may become pictures or documents: those take the traversal's steps.
    if (KLIsLargeObjectFieldType(Found->Processor->GetFieldType(Found->Field))) return true;

    Filled = true;
    Session.FirstItemDeletedIn = nullptr;
    if (!Run.ProcessCellAttributes(Cell, Session)) return false;
    // The code goes, and the value takes its place.
    Item->Text.clear();
    int ItemNo = 0, Pos = 1;
    UnicodeString Unused;
    TKLReportFieldContext Ctx{Run, Session, &Cell, ItemNo, Pos, Unused, Found->Name};
    if (!InsertFoundDataField(Ctx, *Found->Processor, Found->Field, Found->Name, NoQueryName, NoQueryName,
                              Found->Name))
        return false;
    // Items the value left after its own (none for a value of text) are the traversal's again.
    if (ItemNo < 0 || ItemNo + 1 >= Cell.ItemCount()) return true;
    return KLReportEnumItems(Run, Cell, Session, ItemNo + 1);
}
