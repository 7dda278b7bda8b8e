// KLDocObject.cpp — the document-object collection and the class registry.
#include "KLDocObject.h"

#include <map>

TKLDocObject* TKLDocObjectCollection::Add(std::unique_ptr<TKLDocObject> Obj) {
    FItems.push_back(std::move(Obj));
    return FItems.back().get();
}

void TKLDocObjectCollection::Delete(int i) {
    FItems.erase(FItems.begin() + i);
}

// Copies through CreateCopy, so the two collections never share an object. The self check comes
// first because clearing FItems would destroy the objects about to be copied.
void TKLDocObjectCollection::Assign(const TKLDocObjectCollection& Source) {
    if (&Source == this) return;
    FItems.clear();
    for (auto& O : Source.FItems) FItems.push_back(O->CreateCopy());
}

namespace {
// The map is built at the first call, so a class can register during static initialisation
// whatever the order of the source files.
std::map<std::string, TKLDocObjectFactory>& Registry() {
    static std::map<std::string, TKLDocObjectFactory> R;
    return R;
}
}  // namespace

void RegisterKLDocObjectClass(const std::string& ClassName, TKLDocObjectFactory Factory) {
    // Registering a name again replaces its earlier factory.
    Registry()[ClassName] = Factory;
}
void UnregisterKLDocObjectClass(const std::string& ClassName) {
    Registry().erase(ClassName);
}
std::unique_ptr<TKLDocObject> CreateKLDocObject(const std::string& ClassName) {
    auto It = Registry().find(ClassName);
    return It == Registry().end() ? nullptr : It->second();
}
