/*
 * Keeps the process-wide registry that finds report plug-ins by name. Field objects and the two
 * kinds of calculators live in maps that share the RegisterIn, UnRegisterIn and FindIn helpers,
 * while query processors are pairs of prefix and class name in a list searched from the front. The
 * maps hold plain pointers, so a plug-in must stay alive until it is unregistered.
 * InitializeKLReportPlugins has to run before KLReportPluginManager gives a usable pointer.
 * Nothing here locks, so registration must not overlap with lookups.
 */
#include "KLReportPlugins.h"

#include <algorithm>
#include <iterator>

namespace {

// Owns the registry itself, not the objects registered in it.
std::unique_ptr<TKLReportPluginManager> GPluginManager;

template <class TMap, class T>
bool RegisterIn(TMap& Map, const UnicodeString& Name, T* Object) {
    // try_emplace leaves an existing entry alone, so the first object keeps the name. Registering
    // the same object twice is not counted: one UnRegisterIn removes it.
    auto [It, Added] = Map.try_emplace(Name, Object);
    return Added || It->second == Object;
}

template <class TMap, class T>
bool UnRegisterIn(TMap& Map, const UnicodeString& Name, T* Object) {
    auto It = Map.find(Name);
    // Comparing the object keeps a module whose registration was refused from removing the entry
    // of the one that holds the name.
    if (It == Map.end() || It->second != Object) return false;
    Map.erase(It);
    return true;
}

template <class TMap>
auto FindIn(const TMap& Map, const UnicodeString& Name) -> typename TMap::mapped_type {
    // find is used rather than the index operator, which would insert a null entry for an unknown
    // name and does not work on a const map.
    auto It = Map.find(Name);
    return It == Map.end() ? nullptr : It->second;
}

// What a data query can select: letters A-Z and a-z, "_" and "-".
bool IsValidPrefix(const UnicodeString& Prefix) {
    // The empty check is needed because all_of is true for an empty range. Digits are refused, so
    // "ab-c" passes and "ab2" does not.
    return !Prefix.empty() && std::all_of(Prefix.begin(), Prefix.end(), [](char16_t C) {
        return (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z') || C == u'_' || C == u'-';
    });
}

}  // namespace

void TKLReportCustomFieldObject::ApplyToImageItem(TCustomKLItemInfo*, TCustomKLData*,
                                                  TKLReportFieldObjectData*) {}

void TKLReportCustomFieldObject::FreeCustomData(std::unique_ptr<TKLReportFieldObjectData>& CustomData) {
    // Deletes through the virtual destructor of the data class, and does nothing when no data was
    // attached.
    CustomData.reset();
}

bool TKLReportPluginManager::RegisterFieldObject(const UnicodeString& FieldTypeStr,
                                                 TKLReportCustomFieldObject* FieldObject) {
    return RegisterIn(FFieldObjects, FieldTypeStr, FieldObject);
}

bool TKLReportPluginManager::UnRegisterFieldObject(const UnicodeString& FieldTypeStr,
                                                   TKLReportCustomFieldObject* FieldObject) {
    return UnRegisterIn(FFieldObjects, FieldTypeStr, FieldObject);
}

TKLReportCustomFieldObject* TKLReportPluginManager::GetFieldObject(const UnicodeString& FieldTypeStr) const {
    return FindIn(FFieldObjects, FieldTypeStr);
}

bool TKLReportPluginManager::RegisterAggregateFunctionCalculator(
    const UnicodeString& FunctionName, TKLReportCustomAggregateFunctionCalculator* Calculator) {
    return RegisterIn(FAggregateFunctionCalculators, FunctionName, Calculator);
}

bool TKLReportPluginManager::UnRegisterAggregateFunctionCalculator(
    const UnicodeString& FunctionName, TKLReportCustomAggregateFunctionCalculator* Calculator) {
    return UnRegisterIn(FAggregateFunctionCalculators, FunctionName, Calculator);
}

TKLReportCustomAggregateFunctionCalculator* TKLReportPluginManager::GetAggregateFunctionCalculator(
    const UnicodeString& FunctionName) const {
    return FindIn(FAggregateFunctionCalculators, FunctionName);
}

bool TKLReportPluginManager::RegisterExpressionFunctionCalculator(
    const UnicodeString& FunctionName, TKLReportCustomExpressionFunctionCalculator* Calculator) {
    return RegisterIn(FExpressionFunctionCalculators, FunctionName, Calculator);
}

bool TKLReportPluginManager::UnRegisterExpressionFunctionCalculator(
    const UnicodeString& FunctionName, TKLReportCustomExpressionFunctionCalculator* Calculator) {
    return UnRegisterIn(FExpressionFunctionCalculators, FunctionName, Calculator);
}

TKLReportCustomExpressionFunctionCalculator* TKLReportPluginManager::GetExpressionFunctionCalculator(
    const UnicodeString& FunctionName) const {
    return FindIn(FExpressionFunctionCalculators, FunctionName);
}

int TKLReportPluginManager::GetExpressionFunctionArgCount(const UnicodeString& FunctionName) const {
    TKLReportCustomExpressionFunctionCalculator* Calculator = GetExpressionFunctionCalculator(FunctionName);
    // The name is passed on, so one calculator can serve several names with different counts. Zero
    // is a valid count, which is why an unknown name gives -1.
    return Calculator ? Calculator->GetFunctionArgCount(FunctionName) : -1;
}

bool TKLReportPluginManager::GetExpressionFunctionInfo(int Index, UnicodeString& Caption,
                                                       TKLExpressionFunctionCategory& Category) const {
    // Cleared first so that a bad index leaves no old caption behind; Category is not touched in
    // that case.
    Caption.clear();
    if (Index < 0 || size_t(Index) >= FExpressionFunctionCalculators.size()) return false;
    // Walks the map step by step, so the cost grows with Index. Registering or unregistering a
    // function can shift the indexes of the names after it.
    auto It = std::next(FExpressionFunctionCalculators.begin(), Index);
    return It->second->GetFunctionInfo(It->first, Category, Caption);
}

bool TKLReportPluginManager::RegisterQueryProcessor(const UnicodeString& Prefix,
                                                    const UnicodeString& QueryProcessorClassName) {
    if (!IsValidPrefix(Prefix) || QueryProcessorClassName.empty()) return false;
    // A present prefix decides the result at once, so the list never holds two prefixes differing
    // only in case. With "ab" registered for class X, "AB" with "x" gives true and "AB" with "Y"
    // gives false.
    for (const auto& [Registered, ClassName] : FQueryProcessors)
        if (AnsiSameText(Registered, Prefix)) return AnsiSameText(ClassName, QueryProcessorClassName);
    FQueryProcessors.emplace_back(Prefix, QueryProcessorClassName);
    return true;
}

bool TKLReportPluginManager::UnRegisterQueryProcessor(const UnicodeString& Prefix,
                                                      const UnicodeString& QueryProcessorClassName) {
    auto It = std::find_if(FQueryProcessors.begin(), FQueryProcessors.end(),
                           [&](const auto& Line) { return AnsiSameText(Line.first, Prefix); });
    // The class name must match as well, so a module cannot remove a prefix held by another class.
    if (It == FQueryProcessors.end() || !AnsiSameText(It->second, QueryProcessorClassName)) return false;
    FQueryProcessors.erase(It);
    return true;
}

UnicodeString TKLReportPluginManager::GetQueryProcessorClassName(const UnicodeString& Prefix) const {
    for (const auto& [Registered, ClassName] : FQueryProcessors)
        if (AnsiSameText(Registered, Prefix)) return ClassName;
    // The empty text clearly means not found, because RegisterQueryProcessor refuses empty class
    // names.
    return UnicodeString();
}

TKLReportPluginManager* KLReportPluginManager() {
    // The caller gets a borrowed pointer, which dangles once FinalizeKLReportPlugins has run.
    return GPluginManager.get();
}

void InitializeKLReportPlugins() {
    // A repeated call keeps the existing registry and its entries.
    if (!GPluginManager) GPluginManager = std::make_unique<TKLReportPluginManager>();
}

void FinalizeKLReportPlugins() {
    // Frees the maps but not the plug-ins they point to; a later InitializeKLReportPlugins starts
    // with an empty registry.
    GPluginManager.reset();
}
