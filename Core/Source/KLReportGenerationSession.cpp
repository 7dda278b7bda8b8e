// KLReportGenerationSession.cpp — data levels, lookups and the scratch editor of a run.
#include "KLReportGenerationSession.h"

#include "kalamos/KLControl.h"
#include "kalamos/KLData.h"
#include "kalamos/KLEdit.h"
#include "rtl/KLStrings.h"
#include "KLReportDataProvider.h"
#include "KLReportFunctions.h"
#include "KLReportGenerator.h"
#include "KLReportTable.h"

namespace {

// Native-format options the scratch editor adds to the document's: its content carries its styles.
constexpr uint32_t KLReportScratchAddedOptions = 0x1800;

// An empty name is not a row of carets. GetQueryProcessor relies on this, because there an empty
// name asks for the innermost unfinished level.
bool IsCarets(const UnicodeString& Name) {
    if (Name.empty()) return false;
    for (char16_t C : Name)
        if (C != u'^') return false;
    return true;
}

// The entry of List whose name part (before "=") equals LowerName in lower case, or -1. A line
// without "=" has no name part and names no variable.
int FindName(const TStrings& List, const UnicodeString& LowerName) {
    // Only the list's side is converted here, so the caller must pass the name already in lower
    // case. The line "Total=5" is compared as "total", and the first match wins.
    for (int J = 0; J < List.Count(); ++J) {
        const UnicodeString Line = List.Strings(J);
        const size_t Eq = Line.find(u'=');
        if (Eq != UnicodeString::npos && KLLowerCaseW(Line.substr(0, Eq)) == LowerName) return J;
    }
    return -1;
}

}  // namespace

// The level takes over the processor but only points to the table and cell, which must outlive it.
TKLReportGenerationSessionItem::TKLReportGenerationSessionItem(
    std::unique_ptr<TKLReportQueryProcessor> AQueryProcessor, TKLReportTableItemInfo* ATable,
    TKLReportTableCellData* ACell, const UnicodeString& AName)
    : QueryProcessor(std::move(AQueryProcessor)), Table(ATable), Cell(ACell), Name(AName) {}

// Defined here because the header only forward-declares the processor class, and deleting it
// through unique_ptr needs the complete type.
TKLReportGenerationSessionItem::~TKLReportGenerationSessionItem() = default;

// The root properties are copied first and then adjusted, so the changes to options and reading
// modes stay in the scratch editor and do not touch the document.
TKLReportGenerationSession::TKLReportGenerationSession(TCustomKLReportGenerator& Generator,
                                                       TCustomKLData& KLData)
    : FRun(Generator), FKLData(&KLData), FReportHelper(std::make_unique<TKLHiddenEditor>(nullptr)) {
    TKLDataRootProperties& Mine = FReportHelper->GetKLData().GetRootProperties();
    Mine = KLData.GetRootProperties();
    Mine.KLFOptions |= KLReportScratchAddedOptions;
    // The readers of foreign formats add the styles they need.
    Mine.RTFReadProperties.TextStyleMode = 2;
    Mine.RTFReadProperties.ParStyleMode = 2;
    ResetTempStyles();
}

TKLReportGenerationSession::~TKLReportGenerationSession() {
    // Popped one by one because the vector's own destructor promises no order for its elements.
    FReportHelper.reset();
    // Innermost first, as the levels were opened.
    while (!FItems.empty()) FItems.pop_back();
}

// A document without a style sheet leaves the scratch editor's styles as they are.
void TKLReportGenerationSession::ResetTempStyles() {
    if (TKLStyle* Style = FKLData->GetStyle()) FReportHelper->GetKLStyle().AssignStyles(*Style);
}

// The returned reference stays valid while further levels are pushed, because each item has its
// own allocation and the vector moves only pointers. It ends when the level is popped.
TKLReportGenerationSessionItem& TKLReportGenerationSession::Push(
    std::unique_ptr<TKLReportQueryProcessor> QueryProcessor, TKLReportTableItemInfo* Table,
    TKLReportTableCellData* Cell, const UnicodeString& Name) {
    FItems.push_back(
        std::make_unique<TKLReportGenerationSessionItem>(std::move(QueryProcessor), Table, Cell, Name));
    ++FLevelsVersion;
    return *FItems.back();
}

// With three open levels, Pop(true) leaves Count at 3 and the finished count at 1, so lookups see
// two levels. The marked level is still the last one, and a later Pop(false) deletes it. On an
// empty stack nothing happens.
void TKLReportGenerationSession::Pop(bool Finished) {
    if (FItems.empty()) return;
    TKLReportGenerationSessionItem& Item = *FItems.back();
    if (Finished) {
        // Finishing a level twice must not count it twice, or Count minus the finished count would
        // give a wrong level number.
        if (!Item.IsFinished) {
            Item.IsFinished = true;
            ++FFinishedItemsCount;
            // Finishing hides the level from lookups by name, so results remembered under the old
            // version are no longer valid.
            ++FLevelsVersion;
        }
        return;
    }
    if (Item.IsFinished) --FFinishedItemsCount;
    FItems.pop_back();
    ++FLevelsVersion;
}

// The caller becomes the owner. The item keeps its IsFinished mark although it no longer counts
// among the finished levels of the stack.
std::unique_ptr<TKLReportGenerationSessionItem> TKLReportGenerationSession::PopTemporary() {
    if (FItems.empty()) return nullptr;
    std::unique_ptr<TKLReportGenerationSessionItem> Item = std::move(FItems.back());
    FItems.pop_back();
    if (Item->IsFinished) --FFinishedItemsCount;
    ++FLevelsVersion;
    return Item;
}

// Finished levels are skipped without using up a number. With A outermost, B finished and C
// innermost, 0 gives C, 1 gives A and 2 gives nil.
TKLReportGenerationSessionItem* TKLReportGenerationSession::GetLevel(int Level) const {
    if (Level < 0) return nullptr;
    for (auto It = FItems.rbegin(); It != FItems.rend(); ++It) {
        if ((*It)->IsFinished) continue;
        if (Level-- == 0) return It->get();
    }
    return nullptr;
}

TKLReportQueryProcessor* TKLReportGenerationSession::GetQueryProcessor(const UnicodeString& Name) const {
    if (IsCarets(Name)) {
        // The number of carets is the level number: "^" gives 1, the parent of the innermost
        // unfinished level, and "^^" gives 2.
        TKLReportGenerationSessionItem* Item = GetLevel(static_cast<int>(Name.size()));
        return Item ? Item->QueryProcessor.get() : nullptr;
    }
    const UnicodeString Lower = KLLowerCaseW(Name);
    for (auto It = FItems.rbegin(); It != FItems.rend(); ++It) {
        if ((*It)->IsFinished) continue;
        // Searching from the inside out lets an inner rule hide an outer one of the same name.
        if (Lower.empty() || KLLowerCaseW((*It)->Name) == Lower) return (*It)->QueryProcessor.get();
    }
    return nullptr;
}

// A level whose first record is not applied yet has RecNo -1 and so is not at its first record.
// IsFirst is left unchanged when the level does not exist.
bool TKLReportGenerationSession::IsFirstRecord(int Level, bool& IsFirst) const {
    TKLReportGenerationSessionItem* Item = GetLevel(Level);
    if (!Item) return false;
    IsFirst = Item->RecNo == 0;
    return true;
}

bool TKLReportGenerationSession::GetRecNo(int Level, int& RecNo) const {
    TKLReportGenerationSessionItem* Item = GetLevel(Level);
    if (!Item) return false;
    RecNo = Item->RecNo;
    return true;
}

bool TKLReportGenerationSession::IsNestedInTable() const {
    // Written as I + 1 < size because size() - 1 would wrap around on an empty stack. Finished
    // levels count here too.
    for (size_t I = 0; I + 1 < FItems.size(); ++I)
        if (FItems[I]->Table || FItems[I]->Cell) return true;
    return false;
}

// List points to the live list of the table or generator, not to a copy, so Index is good only
// until that list changes.
bool TKLReportGenerationSession::FindVariable(const UnicodeString& Name, TStringList*& List,
                                              int& Index) const {
    const UnicodeString Lower = KLLowerCaseW(Name);
    for (auto It = FItems.rbegin(); It != FItems.rend(); ++It) {
        // Levels opened by a cell or without a table have no variables of their own, and the
        // search goes on outwards.
        if ((*It)->IsFinished || !(*It)->Table) continue;
        TStringList& Vars = (*It)->Table->Variables();
        const int J = FindName(Vars, Lower);
        if (J >= 0) {
            List = &Vars;
            Index = J;
            return true;
        }
    }
    TStringList& Vars = FRun.Generator().Variables();
    const int J = FindName(Vars, Lower);
    if (J < 0) return false;
    List = &Vars;
    Index = J;
    return true;
}

bool TKLReportGenerationSession::GetVariableValue(const UnicodeString& Name, UnicodeString& Value,
                                                  TObject*& Obj) const {
    TStringList* List = nullptr;
    int Index = -1;
    if (!FindVariable(Name, List, Index)) return false;
    const UnicodeString Line = List->Strings(Index);
    const size_t Eq = Line.find(u'=');
    // Split at the first "=", so the value may contain more of them: "Expr=a=b" gives "a=b".
    Value = Eq == UnicodeString::npos ? UnicodeString() : Line.substr(Eq + 1);
    Obj = List->Objects(Index);
    return true;
}

// Walks from the current column up to the top, so the deepest level with a matching name answers,
// and within one level the field name is tried before the caption name. V stays unassigned when
// the result is false.
bool TKLReportGenerationSession::GetCrossTabField(const UnicodeString& Name, Variant& V) const {
    V = Unassigned();
    const UnicodeString Lower = KLLowerCaseW(Name);
    for (IKLReportCrossTabColumn* Col = CrossTab; Col; Col = Col->GetParentColumn()) {
        const int I = Col->GetCurrentValueIndex();
        const UnicodeString FieldName = Col->GetLevelFieldName();
        const UnicodeString CaptionName = Col->GetLevelCaptionFieldName();
        if (!FieldName.empty() && KLLowerCaseW(FieldName) == Lower) {
            const TKLReportVariantArray& Values = Col->GetSourceFieldValues();
            // A column whose values are not built yet has none to give.
            if (I < 0 || I >= static_cast<int>(Values.size())) return false;
            V = Values[I];
            return true;
        }
        if (!CaptionName.empty() && KLLowerCaseW(CaptionName) == Lower) {
            const TKLReportStringArray& Captions = Col->GetSourceFieldCaptions();
            if (I < 0 || I >= static_cast<int>(Captions.size())) return false;
            V = Captions[I];
            return true;
        }
    }
    return false;
}

bool TKLReportGenerationSession::GetCrossTabValues(const UnicodeString& FieldName,
                                                   std::shared_ptr<IKLReportValueMatrix>& Matrix,
                                                   int& FieldIndex) const {
    Matrix.reset();
    for (auto It = FItems.rbegin(); It != FItems.rend(); ++It) {
        if (!(*It)->CrossTabValuesIfc) continue;
        // The nearest level that holds a matrix decides. If it is not ready, the search ends
        // instead of moving on to an outer cross-tab.
        if (!(*It)->CrossTabValuesIfc->IsReady()) return false;
        Matrix = (*It)->CrossTabValuesIfc;
        FieldIndex = Matrix->GetValueID(FieldName);
        // A field the matrix does not know gives a negative index and false, with Matrix already
        // set, so callers must go by the result and not by the pointer.
        return FieldIndex >= 0;
    }
    return false;
}
