// Class information, published property lists and the class registry.
#include <gtest/gtest.h>

#include "rtl/KLComponent.h"
#include "rtl/KLPersistent.h"

namespace {
// Declares four small classes, publishes members of two of them through KL_IMPLEMENT_CLASS, and
// checks what the resulting class objects report. The tests start from StaticClass() or
// ClassType() and go on to the property list, the factories or the parent chain. Registration and
// grouping are free functions without a registry object, so their effect outlives the call; the
// registry test takes its two classes out again before it ends.
enum TShade { shLight, shDark };

class TBaseThing : public TPersistent {
    KL_DECLARE_CLASS(TBaseThing, TPersistent)
public:
    int Width = 10;
    TShade Shade = shLight;
    UnicodeString Caption;
};

class TDerivedThing : public TBaseThing {
    KL_DECLARE_CLASS(TDerivedThing, TBaseThing)
public:
    double Ratio = 0;
    int GetLimited() const { return FLimited; }
    // Clamps negative values to 0, so a write that goes through the setter can be told from one
    // that stores the value directly.
    void SetLimited(int V) { FLimited = V < 0 ? 0 : V; }

private:
    int FLimited = 0;
};

class TAbstractThing : public TPersistent {
    KL_DECLARE_CLASS(TAbstractThing, TPersistent)
public:
    // Being pure virtual, this keeps the class from being instantiated, so its class object must
    // have an empty Create.
    virtual void Run() = 0;
};

class TTextMade : public TObject {
    KL_DECLARE_CLASS(TTextMade, TObject)
public:
    // The only constructor takes a text, which is what fills CreateWithText for this class.
    explicit TTextMade(const UnicodeString& Rest) : Rest(Rest) {}
    UnicodeString Rest;
};

KL_IMPLEMENT_CLASS(TBaseThing, TPersistent) {
    P.Prop("Width", &TBaseThing::Width).Default(10);
    P.Prop("Shade", &TBaseThing::Shade).Names({"shLight", "shDark"}).Default(shLight);
    P.Prop("Caption", &TBaseThing::Caption);
}
KL_IMPLEMENT_CLASS(TDerivedThing, TBaseThing) {
    P.Prop("Ratio", &TDerivedThing::Ratio);
    P.Prop("Width", &TDerivedThing::Width).Default(20);  // redeclared with a new default
    P.Prop("Limited", &TDerivedThing::GetLimited, &TDerivedThing::SetLimited);
}
KL_IMPLEMENT_CLASS(TAbstractThing, TPersistent) {}
KL_IMPLEMENT_CLASS(TTextMade, TObject) {}

// Ends each name with ";" in list order, so one string comparison covers order, missing names and
// repeated names.
UnicodeString PropNames(TClass C) {
    UnicodeString R;
    for (const auto& P : C->Properties) R += P.Name + u";";
    return R;
}
}  // namespace

TEST(ClassInfo, NamesParentsAndInheritance) {
    TDerivedThing D;
    EXPECT_EQ(D.ClassName(), u"TDerivedThing");
    EXPECT_EQ(TDerivedThing::StaticClass()->Parent, TBaseThing::StaticClass());
    EXPECT_TRUE(D.InheritsFrom(TPersistent::StaticClass()));
    EXPECT_TRUE(D.InheritsFrom(TObject::StaticClass()));
    EXPECT_FALSE(TBaseThing::StaticClass()->InheritsFrom(TDerivedThing::StaticClass()));
    // the dynamic class is seen through a base reference
    const TPersistent& AsBase = D;
    EXPECT_EQ(AsBase.ClassType(), TDerivedThing::StaticClass());
}

TEST(ClassInfo, InheritedPropertiesExtendAndRedeclarationReplacesInPlace) {
    EXPECT_EQ(PropNames(TBaseThing::StaticClass()), u"Width;Shade;Caption;");
    // Width is declared again after Ratio but keeps its first place; only new names are appended.
    EXPECT_EQ(PropNames(TDerivedThing::StaticClass()), u"Width;Shade;Caption;Ratio;Limited;");
    // The lower-case name shows that the lookup ignores case. The value 10 shows that redeclaring
    // in the derived class leaves the parent's own entry alone.
    EXPECT_EQ(*TBaseThing::StaticClass()->FindProperty(u"width")->Default, 10);
    EXPECT_EQ(*TDerivedThing::StaticClass()->FindProperty(u"Width")->Default, 20);
    EXPECT_EQ(TDerivedThing::StaticClass()->FindProperty(u"Shade")->Kind, pkEnum);
    // Without a Default() call the optional stays empty, which differs from a default of 0.
    EXPECT_FALSE(TDerivedThing::StaticClass()->FindProperty(u"Limited")->Default.has_value());
}

TEST(ClassInfo, SettersAreUsedForWrites) {
    TDerivedThing D;
    const TKLPropInfo* P = D.ClassType()->FindProperty(u"Limited");
    // -5 reads back as 0 because the write passes through SetLimited.
    P->SetOrdinal(D, -5);
    EXPECT_EQ(D.GetLimited(), 0);
    P->SetOrdinal(D, 7);
    EXPECT_EQ(P->GetOrdinal(D), 7);
}

TEST(ClassInfo, FactoriesFollowTheConstructors) {
    EXPECT_TRUE(TBaseThing::StaticClass()->Create);
    EXPECT_FALSE(TAbstractThing::StaticClass()->Create);
    EXPECT_FALSE(TComponent::StaticClass()->Create);
    EXPECT_TRUE(TComponent::StaticClass()->CreateWithOwner);
    EXPECT_TRUE(TCollectionItem::StaticClass()->CreateItem);
    ASSERT_TRUE(TTextMade::StaticClass()->CreateWithText);
    auto Made = TTextMade::StaticClass()->CreateWithText(u"rest of query");
    // The factory returns a base pointer; the cast holds because TTextMade's own class object made
    // the instance.
    EXPECT_EQ(static_cast<TTextMade*>(Made.get())->Rest, u"rest of query");
    auto Plain = TDerivedThing::StaticClass()->Create();
    EXPECT_EQ(Plain->ClassType(), TDerivedThing::StaticClass());
}

TEST(ClassRegistry, RegisterFindGetAndUnregister) {
    RegisterClasses({TBaseThing::StaticClass(), TDerivedThing::StaticClass()});
    RegisterClass(TBaseThing::StaticClass());  // again: nothing happens
    EXPECT_EQ(GetClass(u"tderivedthing"), TDerivedThing::StaticClass());
    EXPECT_EQ(FindClass(u"TBaseThing"), TBaseThing::StaticClass());
    EXPECT_EQ(GetClass(u"TNoSuchThing"), nullptr);
    // For an unknown name GetClass returns null, while FindClass throws.
    EXPECT_THROW(FindClass(u"TNoSuchThing"), EClassNotFound);
    UnRegisterClasses({TBaseThing::StaticClass(), TDerivedThing::StaticClass()});
    EXPECT_EQ(GetClass(u"TDerivedThing"), nullptr);
}

TEST(ClassRegistry, GroupsReachDescendants) {
    GroupDescendentsWith(TBaseThing::StaticClass(), TComponent::StaticClass());
    EXPECT_EQ(ClassGroupOf(TDerivedThing::StaticClass()), TComponent::StaticClass());
    // TAbstractThing shares only TPersistent with the grouped class and does not descend from
    // TBaseThing, so it gets no group.
    EXPECT_EQ(ClassGroupOf(TAbstractThing::StaticClass()), nullptr);
}

TEST(Persistent, AssignWithoutAKnownSourceRaisesTheAssignmentError) {
    TBaseThing A;
    TDerivedThing B;
    try {
        A.Assign(B);
        // Reached only if Assign returns normally; without it a missing exception would pass
        // unnoticed.
        FAIL();
    } catch (const EConvertError& E) {
        EXPECT_EQ(E.Message(), u"Cannot assign a TDerivedThing to a TBaseThing");
    }
}
