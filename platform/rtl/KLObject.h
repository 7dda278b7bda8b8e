// KLObject.h — the root object, class information and the class registry.
//
// Every class that is created by name, streamed or asked for its class name declares its class
// information with two macros:
//
//   class TFoo : public TPersistent {
//       KL_DECLARE_CLASS(TFoo, TPersistent)
//   public:
//       int Width = 10;
//   };
//
//   // in the source:
//   KL_IMPLEMENT_CLASS(TFoo, TPersistent) {
//       P.Prop("Width", &TFoo::Width).Default(10);
//   }
//
// The class information is built on first use (never in a static constructor). It holds the class
// name, the parent, the factories the class's constructors allow, and the ordered list of published
// properties: the parent's list, then the class's own; a property the class declares again replaces
// the parent's entry in place.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "rtl/KLExceptions.h"
#include "rtl/KLUnicode.h"
#include "rtl/Variant.h"

class TObject;
class TPersistent;
class TComponent;
class TCollection;
class TCollectionItem;
class TStrings;
class TWriter;
class TReader;
struct TKLClass;
using TClass = const TKLClass*;

// The kind of a published property decides how it is streamed.
enum TKLPropKind {
    pkInteger,     // 32-bit integer
    pkInt64,       // 64-bit integer
    pkEnum,        // enumeration, streamed by name
    pkBoolean,     //
    pkSingle,      // float
    pkDouble,      // double
    pkExtended,    // long double
    pkString,      // UnicodeString
    pkVariant,     // Variant, streamed with its exact type
    pkObject,      // a nested TPersistent, streamed as its own properties with dotted names
    pkCollection,  // a nested TCollection, streamed as a collection value
    pkStrings,     // a nested TStrings, streamed as a list of strings
    pkComponent    // a reference to a component, streamed by its name and resolved after reading
};

// One published property. Accessors take the object as TObject and cast to the declaring class.
struct TKLPropInfo {
    UnicodeString Name;
    TKLPropKind Kind = pkInteger;
    std::vector<UnicodeString> EnumNames;  // pkEnum: the identifiers by ordinal value

    std::function<int64_t(const TObject&)> GetOrdinal;  // integers, enumerations, Booleans
    std::function<void(TObject&, int64_t)> SetOrdinal;
    std::function<long double(const TObject&)> GetFloat;
    std::function<void(TObject&, long double)> SetFloat;
    std::function<UnicodeString(const TObject&)> GetString;
    std::function<void(TObject&, const UnicodeString&)> SetString;
    std::function<TPersistent*(TObject&)> GetObject;  // nested objects, collections, string lists
    std::function<Variant(const TObject&)> GetVariant;
    std::function<void(TObject&, const Variant&)> SetVariant;
    // Component references. The setter is given nullptr, or a component; one that is not of the
    // property's class is taken as nullptr.
    std::function<TComponent*(const TObject&)> GetComponent;
    std::function<void(TObject&, TComponent*)> SetComponent;

    std::optional<int64_t> Default;              // ordinals: not written when equal; none = always written
    std::optional<long double> FloatDefault;     // floats: not written when equal (0 unless set)
    std::function<bool(const TObject&)> Stored;  // empty = stored

    bool HasSetter() const { return SetOrdinal || SetFloat || SetString || SetVariant || SetComponent; }
};

// Class information: what the platform's metaclass offers.
struct TKLClass {
    UnicodeString Name;
    TClass Parent = nullptr;
    std::vector<TKLPropInfo> Properties;  // ordered: inherited first, redeclarations in place

    // Factories; each is empty when the class has no public constructor of that form or is abstract.
    std::function<std::unique_ptr<TObject>()> Create;
    std::function<std::unique_ptr<TObject>(TComponent* Owner)> CreateWithOwner;
    // Creates an item for Collection; the caller inserts it (TCollection::Add does).
    std::function<std::unique_ptr<TCollectionItem>(TCollection* Collection)> CreateItem;
    // A constructor that takes a text, as query processors take the rest of a data query.
    std::function<std::unique_ptr<TObject>(const UnicodeString& Text)> CreateWithText;

    bool InheritsFrom(TClass Ancestor) const;
    // Case-insensitive (ASCII) lookup of a published property; nullptr when there is none.
    const TKLPropInfo* FindProperty(std::u16string_view PropName) const;
    // The slot for a property declared by this class: the inherited one of that name, or a new one.
    TKLPropInfo& DeclareProperty(const UnicodeString& PropName);
};

// The root of the class tree.
class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = default;
    TObject& operator=(const TObject&) = default;
    virtual ~TObject() = default;

    static TClass StaticClass();
    virtual TClass ClassType() const { return StaticClass(); }
    UnicodeString ClassName() const { return ClassType()->Name; }
    bool InheritsFrom(TClass Ancestor) const { return ClassType()->InheritsFrom(Ancestor); }
};

// Casts Object to T as dynamic_cast does. An object of exactly the class T, which is what the busy
// paths nearly always meet, is told by its type alone, at a fraction of the cost of the walk through
// the class tree.
template <class T, class U>
T* KLCastTo(U* Object) {
    if (Object && typeid(*Object) == typeid(T)) return static_cast<T*>(Object);
    return dynamic_cast<T*>(Object);
}

// The error of an abstract operation that a class does not implement.
KL_DECLARE_EXCEPTION(EAbstractError, Exception);

// Raises EListError for an index out of a list's bounds.
[[noreturn]] void KLListIndexError(int Index);
// Equality of two names ignoring ASCII case (class, property and component names).
bool KLSameName(std::u16string_view A, std::u16string_view B);

// ---- class registry -----------------------------------------------------------------------------
// Names are matched ignoring ASCII case. Registering a second class under a taken name raises
// EFilerError; registering the same class again does nothing.
void RegisterClass(TClass Class);
void RegisterClasses(std::initializer_list<TClass> Classes);
void UnRegisterClass(TClass Class);
void UnRegisterClasses(std::initializer_list<TClass> Classes);
TClass GetClass(std::u16string_view ClassName);   // nullptr when not registered
TClass FindClass(std::u16string_view ClassName);  // raises EClassNotFound when not registered
// Puts Class and its descendants in the group of GroupClass (the IDE shows groups); the group of a
// class is the one of its nearest grouped ancestor.
void GroupDescendentsWith(TClass Class, TClass GroupClass);
TClass ClassGroupOf(TClass Class);  // nullptr when neither the class nor an ancestor is grouped

// ---- published property declarations ------------------------------------------------------------
namespace KLClassDetail {
UnicodeString Widen(const char* Ascii);

template <class V>
constexpr TKLPropKind ValueKind() {
    if constexpr (std::is_same_v<V, bool>)
        return pkBoolean;
    else if constexpr (std::is_enum_v<V>)
        return pkEnum;
    else if constexpr (std::is_integral_v<V>)
        return (sizeof(V) > 4 || (sizeof(V) == 4 && std::is_unsigned_v<V>)) ? pkInt64 : pkInteger;
    else if constexpr (std::is_same_v<V, float>)
        return pkSingle;
    else if constexpr (std::is_same_v<V, double>)
        return pkDouble;
    else if constexpr (std::is_same_v<V, long double>)
        return pkExtended;
    else if constexpr (std::is_same_v<V, UnicodeString>)
        return pkString;
    else
        return pkVariant;
}

template <class X>
constexpr TKLPropKind ObjectKind() {
    if constexpr (std::is_base_of_v<TCollection, X>)
        return pkCollection;
    else if constexpr (std::is_base_of_v<TStrings, X>)
        return pkStrings;
    else
        return pkObject;
}

// Narrows a float read from a stream; out-of-range values become infinities instead of undefined.
template <class V>
V NarrowFloat(long double Value) {
    if (Value > std::numeric_limits<V>::max()) return std::numeric_limits<V>::infinity();
    if (Value < std::numeric_limits<V>::lowest()) return -std::numeric_limits<V>::infinity();
    return static_cast<V>(Value);
}
}  // namespace KLClassDetail

// A declared property, to add its default and stored rule: P.Prop(...).Default(1).Stored(...).
template <class T>
class TKLPropRef {
public:
    explicit TKLPropRef(TKLPropInfo& Info) : FInfo(Info) {}
    // The default: an ordinal (integer, enumeration, Boolean) or, for float properties, a float.
    template <class V>
    TKLPropRef& Default(V Value) {
        if (FInfo.Kind == pkSingle || FInfo.Kind == pkDouble || FInfo.Kind == pkExtended)
            FInfo.FloatDefault = static_cast<long double>(Value);
        else if constexpr (std::is_same_v<V, bool>)
            FInfo.Default = Value ? 1 : 0;
        else
            FInfo.Default = static_cast<int64_t>(Value);
        return *this;
    }
    TKLPropRef& NoDefault() {
        FInfo.Default.reset();
        return *this;
    }
    TKLPropRef& Stored(std::function<bool(const T&)> Predicate) {
        FInfo.Stored = [Predicate](const TObject& O) { return Predicate(static_cast<const T&>(O)); };
        return *this;
    }
    TKLPropRef& Names(std::initializer_list<const char*> Identifiers) {
        FInfo.EnumNames.clear();
        for (const char* Ident : Identifiers) FInfo.EnumNames.push_back(KLClassDetail::Widen(Ident));
        return *this;
    }
    TKLPropInfo& Info() { return FInfo; }

private:
    TKLPropInfo& FInfo;
};

// Declares the published properties of class T, in order.
template <class T>
class TKLPropertyDefiner {
public:
    explicit TKLPropertyDefiner(TKLClass& Class) : FClass(Class) {}

    // A property read and written through a getter and a setter (member functions or callables
    // taking the object). A redeclaration keeps the slot and clears the old default. A getter that
    // gives a pointer to a component makes a component reference.
    template <class G, class S>
    TKLPropRef<T> Prop(const char* Name, G Getter, S Setter) {
        using V = std::decay_t<std::invoke_result_t<G, const T&>>;
        TKLPropInfo& Info = Reset(Name);
        Info.Kind = std::is_pointer_v<V> ? pkComponent : KLClassDetail::ValueKind<V>();
        if constexpr (std::is_pointer_v<V>) {
            using X = std::remove_cv_t<std::remove_pointer_t<V>>;
            static_assert(std::is_base_of_v<TComponent, X>, "a pointer property must reference a component");
            Info.GetComponent = [Getter](const TObject& O) -> TComponent* {
                return std::invoke(Getter, static_cast<const T&>(O));
            };
            Info.SetComponent = [Setter](TObject& O, TComponent* Value) {
                std::invoke(Setter, static_cast<T&>(O), dynamic_cast<X*>(Value));
            };
        } else if constexpr (std::is_same_v<V, bool> || std::is_integral_v<V> || std::is_enum_v<V>) {
            Info.GetOrdinal = [Getter](const TObject& O) {
                return static_cast<int64_t>(std::invoke(Getter, static_cast<const T&>(O)));
            };
            Info.SetOrdinal = [Setter](TObject& O, int64_t Value) {
                if constexpr (std::is_same_v<V, bool>)
                    std::invoke(Setter, static_cast<T&>(O), Value != 0);
                else
                    std::invoke(Setter, static_cast<T&>(O), static_cast<V>(Value));
            };
        } else if constexpr (std::is_floating_point_v<V>) {
            Info.GetFloat = [Getter](const TObject& O) {
                return static_cast<long double>(std::invoke(Getter, static_cast<const T&>(O)));
            };
            Info.SetFloat = [Setter](TObject& O, long double Value) {
                std::invoke(Setter, static_cast<T&>(O), KLClassDetail::NarrowFloat<V>(Value));
            };
        } else if constexpr (std::is_same_v<V, UnicodeString>) {
            Info.GetString = [Getter](const TObject& O) {
                return UnicodeString(std::invoke(Getter, static_cast<const T&>(O)));
            };
            Info.SetString = [Setter](TObject& O, const UnicodeString& Value) {
                std::invoke(Setter, static_cast<T&>(O), Value);
            };
        } else {
            static_assert(std::is_same_v<V, Variant>, "unsupported published property type");
            Info.GetVariant = [Getter](const TObject& O) {
                return Variant(std::invoke(Getter, static_cast<const T&>(O)));
            };
            Info.SetVariant = [Setter](TObject& O, const Variant& Value) {
                std::invoke(Setter, static_cast<T&>(O), Value);
            };
        }
        return TKLPropRef<T>(Info);
    }

    // A property that is a plain data member. A member that is a TPersistent (or a unique_ptr to
    // one) is a nested object, read in place.
    template <class M, class B, class = std::enable_if_t<std::is_base_of_v<B, T> && !std::is_function_v<M>>>
    TKLPropRef<T> Prop(const char* Name, M B::*Member) {
        if constexpr (std::is_base_of_v<TPersistent, M>) {
            return Object(Name, [Member](T& O) -> M* { return &(O.*Member); });
        } else if constexpr (IsUniquePtr<M>::value) {
            return Object(Name, [Member](T& O) { return (O.*Member).get(); });
        } else {
            return Prop(
                Name, [Member](const T& O) -> const M& { return O.*Member; },
                [Member](T& O, const M& Value) { O.*Member = Value; });
        }
    }

    // A nested object (TPersistent, TCollection or TStrings) reached through a getter giving a
    // reference or a pointer; it is streamed in place. A null pointer is skipped.
    template <class G>
    TKLPropRef<T> Object(const char* Name, G Getter) {
        using R = std::invoke_result_t<G, T&>;
        using X = std::remove_cv_t<std::remove_pointer_t<std::remove_reference_t<R>>>;
        TKLPropInfo& Info = Reset(Name);
        Info.Kind = KLClassDetail::ObjectKind<X>();
        Info.GetObject = [Getter](TObject& O) -> TPersistent* {
            if constexpr (std::is_pointer_v<R>)
                return std::invoke(Getter, static_cast<T&>(O));
            else
                return &std::invoke(Getter, static_cast<T&>(O));
        };
        return TKLPropRef<T>(Info);
    }

private:
    template <class M>
    struct IsUniquePtr : std::false_type {};
    template <class M, class D>
    struct IsUniquePtr<std::unique_ptr<M, D>> : std::true_type {};

    TKLPropInfo& Reset(const char* Name) {
        TKLPropInfo& Info = FClass.DeclareProperty(KLClassDetail::Widen(Name));
        UnicodeString Kept = Info.Name;
        Info = TKLPropInfo();
        Info.Name = Kept;
        return Info;
    }

    TKLClass& FClass;
};

namespace KLClassDetail {
// Fills the factories that T's public constructors allow.
template <class T>
void FillFactories(TKLClass& Info) {
    if constexpr (!std::is_abstract_v<T>) {
        if constexpr (std::is_base_of_v<TCollectionItem, T>) {
            if constexpr (std::is_constructible_v<T, TCollection*>)
                Info.CreateItem = [](TCollection* C) -> std::unique_ptr<TCollectionItem> {
                    return std::make_unique<T>(C);
                };
        } else if constexpr (std::is_base_of_v<TComponent, T>) {
            if constexpr (std::is_constructible_v<T, TComponent*>)
                Info.CreateWithOwner = [](TComponent* Owner) -> std::unique_ptr<TObject> {
                    return std::make_unique<T>(Owner);
                };
        } else {
            if constexpr (std::is_default_constructible_v<T>)
                Info.Create = []() -> std::unique_ptr<TObject> { return std::make_unique<T>(); };
            if constexpr (std::is_constructible_v<T, const UnicodeString&>)
                Info.CreateWithText = [](const UnicodeString& Text) -> std::unique_ptr<TObject> {
                    return std::make_unique<T>(Text);
                };
        }
    }
}

template <class T>
TKLClass MakeClass(const char* Name, TClass Parent, void (*Define)(TKLPropertyDefiner<T>&)) {
    TKLClass Info;
    Info.Name = Widen(Name);
    Info.Parent = Parent;
    if (Parent) Info.Properties = Parent->Properties;
    FillFactories<T>(Info);
    TKLPropertyDefiner<T> Definer(Info);
    if (Define) Define(Definer);
    return Info;
}
}  // namespace KLClassDetail

// First thing in the class body: declares the class information (and `inherited`).
#define KL_DECLARE_CLASS(ClassName_, Parent_)                             \
public:                                                                   \
    using inherited = Parent_;                                            \
    static TClass StaticClass();                                          \
    TClass ClassType() const override {                                   \
        return StaticClass();                                             \
    }                                                                     \
    static void DefineClassProperties(TKLPropertyDefiner<ClassName_>& P); \
                                                                          \
private:

// In the source file, followed by the body that declares the published properties (through P).
#define KL_IMPLEMENT_CLASS(ClassName_, Parent_)                                       \
    TClass ClassName_::StaticClass() {                                                \
        static const TKLClass Info = KLClassDetail::MakeClass<ClassName_>(            \
            #ClassName_, Parent_::StaticClass(), &ClassName_::DefineClassProperties); \
        return &Info;                                                                 \
    }                                                                                 \
    void ClassName_::DefineClassProperties([[maybe_unused]] TKLPropertyDefiner<ClassName_>& P)
