/*
 * Looks up class information by name and along the parent chain. Each class has one static
 * TKLClass whose address is its identity, so classes are compared by pointer, and a walk over
 * Parent answers InheritsFrom and ClassGroupOf. The registry maps lower-cased names to those
 * pointers without owning them, and its mutex guards both the names and the groups.
 */
#include "rtl/KLObject.h"

#include <map>
#include <mutex>
#include <string>

namespace {
char16_t AsciiLower(char16_t C) {
    return (C >= u'A' && C <= u'Z') ? char16_t(C + 32) : C;
}

UnicodeString RegistryKey(std::u16string_view Name) {
    UnicodeString Key(Name);
    for (auto& C : Key) C = AsciiLower(C);
    return Key;
}

struct TClassRegistry {
    std::mutex Lock;
    std::map<UnicodeString, TClass> ByName;
    std::map<TClass, TClass> Groups;
};

// The local static is built on first use, so registration works from static initializers whatever
// their order.
TClassRegistry& Registry() {
    static TClassRegistry Instance;
    return Instance;
}
}  // namespace

bool KLSameName(std::u16string_view A, std::u16string_view B) {
    if (A.size() != B.size()) return false;
    for (size_t I = 0; I < A.size(); ++I)
        if (AsciiLower(A[I]) != AsciiLower(B[I])) return false;
    return true;
}

void KLListIndexError(int Index) {
    throw EListError(u"List index out of bounds (" + UTF8ToUnicode(std::to_string(Index)) + u")");
}

UnicodeString KLClassDetail::Widen(const char* Ascii) {
    UnicodeString Result;
    // Going through unsigned char keeps bytes above 127 from being sign-extended.
    for (; *Ascii; ++Ascii) Result.push_back(static_cast<unsigned char>(*Ascii));
    return Result;
}

bool TKLClass::InheritsFrom(TClass Ancestor) const {
    for (TClass C = this; C; C = C->Parent)
        if (C == Ancestor) return true;
    return false;
}

const TKLPropInfo* TKLClass::FindProperty(std::u16string_view PropName) const {
    for (const auto& P : Properties)
        if (KLSameName(P.Name, PropName)) return &P;
    return nullptr;
}

// The reference points into the vector, and adding another property may reallocate it, so finish
// with one slot before declaring the next. An inherited slot keeps its spelling of the name.
TKLPropInfo& TKLClass::DeclareProperty(const UnicodeString& PropName) {
    for (auto& P : Properties)
        if (KLSameName(P.Name, PropName)) return P;
    Properties.emplace_back();
    Properties.back().Name = PropName;
    return Properties.back();
}

TClass TObject::StaticClass() {
    // There is no parent for KL_IMPLEMENT_CLASS to name here, so the root's information is filled
    // in by hand.
    static const TKLClass Info = [] {
        TKLClass C;
        C.Name = u"TObject";
        C.Create = [] { return std::make_unique<TObject>(); };
        return C;
    }();
    return &Info;
}

void RegisterClass(TClass Class) {
    if (!Class) return;
    auto& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    auto [It, Added] = R.ByName.emplace(RegistryKey(Class->Name), Class);
    // emplace leaves an existing entry alone, so after a clash the first class is still
    // registered.
    if (!Added && It->second != Class)
        throw EFilerError(u"A class named " + Class->Name + u" already exists");
}

void RegisterClasses(std::initializer_list<TClass> Classes) {
    // Each class is registered separately, so a clash midway leaves the earlier ones in place.
    for (TClass C : Classes) RegisterClass(C);
}

void UnRegisterClass(TClass Class) {
    if (!Class) return;
    auto& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    auto It = R.ByName.find(RegistryKey(Class->Name));
    // The pointer check stops a class from removing another one that holds the same name.
    if (It != R.ByName.end() && It->second == Class) R.ByName.erase(It);
}

void UnRegisterClasses(std::initializer_list<TClass> Classes) {
    for (TClass C : Classes) UnRegisterClass(C);
}

TClass GetClass(std::u16string_view ClassName) {
    auto& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    auto It = R.ByName.find(RegistryKey(ClassName));
    return It == R.ByName.end() ? nullptr : It->second;
}

TClass FindClass(std::u16string_view ClassName) {
    TClass C = GetClass(ClassName);
    if (!C) throw EClassNotFound(u"Class " + UnicodeString(ClassName) + u" not found");
    return C;
}

void GroupDescendentsWith(TClass Class, TClass GroupClass) {
    if (!Class || !GroupClass) return;
    auto& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    R.Groups[Class] = GroupClass;
}

TClass ClassGroupOf(TClass Class) {
    auto& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    // The walk starts at Class itself, so its own group wins over an ancestor's; a null Class
    // gives nullptr.
    for (TClass C = Class; C; C = C->Parent) {
        auto It = R.Groups.find(C);
        if (It != R.Groups.end()) return It->second;
    }
    return nullptr;
}
