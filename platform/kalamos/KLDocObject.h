// KLDocObject.h — objects that applications keep with a document (report settings, ...), stored and
// rebuilt by class name.
#pragma once
#include <memory>
#include <string>
#include <vector>

class TKLDocObject {
public:
    virtual ~TKLDocObject() = default;
    virtual std::string GetKLClassName() const = 0;
    virtual std::unique_ptr<TKLDocObject> CreateCopy() const = 0;
    // The object's state as native-format lines, and back (raising EKalamosError on bad content).
    virtual void SaveKLF(std::vector<std::string>& Lines) const = 0;
    virtual void LoadKLF(const std::vector<std::string>& Lines) = 0;
};

class TKLDocObjectCollection {
public:
    int Count() const { return int(FItems.size()); }
    TKLDocObject* Items(int i) const { return FItems.at(i).get(); }
    TKLDocObject* Add(std::unique_ptr<TKLDocObject> Obj);
    void Delete(int i);
    void Clear() { FItems.clear(); }
    void Assign(const TKLDocObjectCollection& Source);
    // The first object of class T, or null.
    template <class T>
    T* Find() const {
        for (auto& O : FItems)
            if (auto* P = dynamic_cast<T*>(O.get())) return P;
        return nullptr;
    }

private:
    std::vector<std::unique_ptr<TKLDocObject>> FItems;
};

using TKLDocObjectFactory = std::unique_ptr<TKLDocObject> (*)();
// The classes a reader may rebuild; a stored class that is not registered is refused.
void RegisterKLDocObjectClass(const std::string& ClassName, TKLDocObjectFactory Factory);
void UnregisterKLDocObjectClass(const std::string& ClassName);
std::unique_ptr<TKLDocObject> CreateKLDocObject(const std::string& ClassName);  // null when unknown
