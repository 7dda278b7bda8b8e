// Component streaming: value round trips, defaults, nested objects, defined keys, mixed collections,
// and refusal of malformed input.
#include <gtest/gtest.h>

#include "rtl/KLComponentStream.h"
#include "rtl/KLStringList.h"

namespace {
// The Names call in TSample's registration lists the identifiers in this same order, because a
// name stands for the value at its position. Reordering one without the other would change what a
// stream means.
enum TKind { kSquare, kCircle, kStar };

class TSubProps : public TPersistent {
    KL_DECLARE_CLASS(TSubProps, TPersistent)
public:
    int Depth = 0;
};

class TItem : public TCollectionItem {
    KL_DECLARE_CLASS(TItem, TCollectionItem)
public:
    using TCollectionItem::TCollectionItem;
    int Size = 1;
};

// Adds a property that TItem lacks, so a collection holding both kinds can only be restored if the
// stream records each item's class.
class TRoundItem : public TItem {
    KL_DECLARE_CLASS(TRoundItem, TItem)
public:
    using TItem::TItem;
    double Radius = 0;
};

// A collection item that does not derive from TItem, and so does not fit a collection of TItem.
class TForeignItem : public TCollectionItem {
    KL_DECLARE_CLASS(TForeignItem, TCollectionItem)
public:
    using TCollectionItem::TCollectionItem;
};

// Carries one property of each kind the streamer handles, along with the rules that decide whether
// a property is written: defaults, a stored condition and keys defined by hand.
class TSample : public TPersistent {
    KL_DECLARE_CLASS(TSample, TPersistent)
public:
    TSample() : Items(this, TItem::StaticClass()) {}
    // The initial value has to equal the Default given at registration. A value equal to its
    // default is not written, and reading leaves a missing property alone: if this field started
    // at 4, a saved 5 would come back as 4.
    int Count = 5;
    int AlwaysWritten = 0;  // no default: always written
    int64_t Big = 0;
    TKind Kind = kSquare;
    bool Visible = true;
    float Angle = 0;
    bool AngleStored = false;
    double Ratio = 0;
    long double Precise = 0;
    UnicodeString Caption;
    Variant Value;
    TSubProps Sub;
    TStringList Lines;
    TOwnedCollection Items;
    int Legacy = 0;  // what an old key would have set; it is read and dropped
    int GetClamped() const { return FClamped; }
    // Limits the top end only: 1000 becomes 100, while negative values pass through.
    void SetClamped(int V) { FClamped = V > 100 ? 100 : V; }
    // Defines keys that have no property behind them. OldOpacity has no writer and is marked as
    // having no data, so it is accepted on reading but not written.
    void DefineProperties(TFiler& Filer) override {
        Filer.DefineProperty(
            u"OldOpacity", [](TReader& R) { R.ReadInteger(); }, nullptr, false);
        // The blob is written only when it holds bytes; its reader takes everything in the stream
        // it is given.
        Filer.DefineBinaryProperty(
            u"Blob", [this](TStream& S) { Blob = S.ReadRest(); },
            [this](TStream& S) { S.WriteBuffer(Blob.data(), Blob.size()); }, !Blob.empty());
    }
    TBytes Blob;

private:
    int FClamped = 0;
};

KL_IMPLEMENT_CLASS(TSubProps, TPersistent) {
    P.Prop("Depth", &TSubProps::Depth).Default(0);
}
KL_IMPLEMENT_CLASS(TItem, TCollectionItem) {
    P.Prop("Size", &TItem::Size).Default(1);
}
KL_IMPLEMENT_CLASS(TRoundItem, TItem) {
    P.Prop("Radius", &TRoundItem::Radius);
}
KL_IMPLEMENT_CLASS(TForeignItem, TCollectionItem) {}
KL_IMPLEMENT_CLASS(TSample, TPersistent) {
    P.Prop("Count", &TSample::Count).Default(5);
    P.Prop("AlwaysWritten", &TSample::AlwaysWritten);
    P.Prop("Big", &TSample::Big).Default(0);
    P.Prop("Kind", &TSample::Kind).Names({"kSquare", "kCircle", "kStar"}).Default(kSquare);
    P.Prop("Visible", &TSample::Visible).Default(true);
    // The condition alone decides here, whatever the value: an Angle of 0 is written when
    // AngleStored is true.
    P.Prop("Angle", &TSample::Angle).Stored([](const TSample& S) { return S.AngleStored; });
    // Ratio, Precise, Caption and Value give no default, yet a fresh sample writes none of them,
    // unlike the integer AlwaysWritten. The expected dump in DefaultsAreNotWritten fixes this
    // difference.
    P.Prop("Ratio", &TSample::Ratio);
    P.Prop("Precise", &TSample::Precise);
    P.Prop("Caption", &TSample::Caption);
    P.Prop("Value", &TSample::Value);
    P.Prop("Sub", &TSample::Sub);
    P.Prop("Lines", &TSample::Lines);
    P.Prop("Items", &TSample::Items);
    P.Prop("Clamped", &TSample::GetClamped, &TSample::SetClamped).Default(0);
}

TBytes Write(const TPersistent& Obj) {
    TMemoryStream S;
    TWriter W(S);
    W.WriteObject(Obj);
    return S.Bytes();
}

// ReadProperties takes name and value pairs until a list end, so streams written by hand must
// finish with WriteListEnd. With IgnoreUnknown set, the value of an unknown key is skipped instead
// of raising an error.
void Read(const TBytes& Bytes, TPersistent& Obj, bool IgnoreUnknown = false) {
    TKLReadOnlyStream S(Bytes);
    TReader R(S);
    R.IgnoreUnknownProperties = IgnoreUnknown;
    R.ReadProperties(Obj);
}

// A stream written by hand: property pairs of one value each.
struct TRawStream {
    // Must stay declared before W: members are built in order, and W is built on this stream.
    TMemoryStream S;
    TWriter W{S};
};
}  // namespace

TEST(ComponentStream, DefaultsAreNotWritten) {
    TSample Plain;
    // An empty collection is still written, unlike the empty string list Lines.
    EXPECT_EQ(DumpComponentStream(Write(Plain)), u"AlwaysWritten=0\nItems=<\n>\n");
    TSample Changed;
    Changed.Count = 6;
    Changed.Visible = false;
    Changed.Kind = kStar;
    Changed.Sub.Depth = 2;
    Changed.Lines.Add(u"x");
    // Properties appear in the order of their registration, not in the order they were changed
    // above.
    EXPECT_EQ(DumpComponentStream(Write(Changed)),
              u"Count=6\nAlwaysWritten=0\nKind=kStar\nVisible=False\nSub.Depth=2\nLines.Strings=(\n  'x'\n)\n"
              u"Items=<\n>\n");
}

TEST(ComponentStream, EveryPropertyKindRoundTrips) {
    TSample A;
    A.Count = -70000;
    A.AlwaysWritten = 3;
    A.Big = INT64_MIN;
    A.Kind = kCircle;
    A.Visible = false;
    A.Angle = 0;  // written because its stored rule says so
    A.AngleStored = true;
    A.Ratio = -0.1;
    // One third has no exact binary form, so where long double is wider than double, a detour
    // through double would lose digits and fail the comparison.
    A.Precise = 1.0L / 3;
    // Mixes a quote, a character outside ASCII and one that needs two UTF-16 code units.
    A.Caption = u"it's \u00e9\U0001F600";
    A.Value = Null();
    A.Sub.Depth = 9;
    A.Lines.SetText(u"one\ntwo");
    A.Items.Add();
    static_cast<TItem*>(A.Items.Items(0))->Size = 4;
    A.SetClamped(80);
    A.Blob = {0, 1, 255};

    TSample B;
    B.Value = 1;  // must become null, not stay or become empty
    // Two items against one in the stream: reading has to replace the content, since appending
    // would give three.
    B.Items.Add();
    B.Items.Add();
    Read(Write(A), B);
    EXPECT_EQ(B.Count, -70000);
    EXPECT_EQ(B.AlwaysWritten, 3);
    EXPECT_EQ(B.Big, INT64_MIN);
    EXPECT_EQ(B.Kind, kCircle);
    EXPECT_FALSE(B.Visible);
    EXPECT_EQ(B.Ratio, -0.1);
    EXPECT_EQ(B.Precise, 1.0L / 3);
    EXPECT_EQ(B.Caption, A.Caption);
    EXPECT_EQ(B.Value.VarType(), varNull);
    EXPECT_EQ(B.Sub.Depth, 9);
    // The text comes back line by line, so each line, the last included, now ends in a carriage
    // return and line feed.
    EXPECT_EQ(B.Lines.Text(), u"one\r\ntwo\r\n");
    ASSERT_EQ(B.Items.Count(), 1);
    EXPECT_EQ(static_cast<TItem*>(B.Items.Items(0))->Size, 4);
    EXPECT_EQ(B.GetClamped(), 80);
    EXPECT_EQ(B.Blob, A.Blob);
    // Angle is 0 in a fresh sample too, so comparing B.Angle would prove nothing; the dump shows
    // that the value was really written.
    EXPECT_NE(DumpComponentStream(Write(A)).find(u"Angle=Single 0\n"), UnicodeString::npos);
}

TEST(ComponentStream, VariantsKeepTheirExactType) {
    const Variant Values[] = {Variant(),
                              Null(),
                              Variant(true),
                              Variant(int32_t(-5)),
                              Variant(int64_t(5)),
                              Variant(5.0),
                              VarFromDateTime(45000.25),
                              Variant(u""),
                              Variant(u"x")};
    TMemoryStream S;
    {
        TWriter W(S);
        W.WriteListBegin();
        for (const Variant& V : Values) W.WriteVariant(V);
        W.WriteListEnd();
    }
    S.SetPosition(0);
    TReader R(S);
    R.ReadListBegin();
    for (const Variant& Expected : Values) {
        Variant Got = R.ReadVariant();
        ASSERT_EQ(Got.VarType(), Expected.VarType());
        // Empty and null variants are left out of the equality check; for them the type compared
        // above is the whole content.
        if (!VarIsClear(Expected) && !VarIsNull(Expected)) {
            EXPECT_TRUE(Got == Expected);
        }
    }
    R.ReadListEnd();
}

TEST(ComponentStream, IntegersTakeTheSmallestTagAndReadIntegerRefusesOtherKinds) {
    struct {
        int64_t Value;
        TValueType Tag;
    } Cases[] = {{0, vaInt8},       {-128, vaInt8},       {128, vaInt16},
                 {-32769, vaInt32}, {INT32_MAX, vaInt32}, {int64_t(INT32_MAX) + 1, vaInt64}};
    // The values sit at the edges of the ranges: 128 is one too many for 8 bits and takes vaInt16,
    // and -32769 is one too few for 16 bits and takes vaInt32. ReadInt64 accepts all of these
    // tags.
    for (const auto& C : Cases) {
        TRawStream Raw;
        Raw.W.WriteInteger(C.Value);
        Raw.S.SetPosition(0);
        TReader R(Raw.S);
        EXPECT_EQ(R.NextValue(), C.Tag) << C.Value;
        EXPECT_EQ(R.ReadInt64(), C.Value);
    }
    TRawStream Raw;
    Raw.W.WriteInteger(int64_t(INT32_MAX) + 1);
    Raw.W.WriteString(u"5");
    Raw.S.SetPosition(0);
    TReader R(Raw.S);
    EXPECT_THROW(R.ReadInteger(), EReadError);  // does not fit 32 bits
    EXPECT_THROW(R.ReadInteger(), EReadError);  // a string
}

TEST(ComponentStream, UnknownAndOldKeys) {
    TRawStream Raw;
    Raw.W.WritePropName(u"OldOpacity");  // an old key: read and dropped
    Raw.W.WriteInteger(20000);
    Raw.W.WritePropName(u"NoSuchKey");
    // The unknown value is a list, so skipping it means consuming everything up to its end;
    // stopping early would take "dropped" for the next key.
    Raw.W.WriteListBegin();
    Raw.W.WriteString(u"dropped");
    Raw.W.WriteListEnd();
    // Here the first part of the path exists and only the last is unknown, so leniency must also
    // hold inside nested objects.
    Raw.W.WritePropName(u"Sub.Nothing");
    Raw.W.WriteInteger(1);
    Raw.W.WritePropName(u"AVeryLongKeyNameOfThirtyOneUnits");  // longer than any value tag
    Raw.W.WriteInteger(1);
    Raw.W.WritePropName(u"Count");
    Raw.W.WriteInteger(7);
    Raw.W.WriteListEnd();
    TSample Strict, Lenient;
    // OldOpacity passes even in strict mode because DefineProperties declares it; the refusal
    // comes at NoSuchKey.
    EXPECT_THROW(Read(Raw.S.Bytes(), Strict), EReadError);
    Read(Raw.S.Bytes(), Lenient, true);
    // Count is the last key, so reading 7 proves that everything before it was skipped to exactly
    // the right position.
    EXPECT_EQ(Lenient.Count, 7);

    TRawStream WrongKind;  // the old key holds a string: refused
    WrongKind.W.WritePropName(u"OldOpacity");
    WrongKind.W.WriteString(u"20000");
    WrongKind.W.WriteListEnd();
    EXPECT_THROW(Read(WrongKind.S.Bytes(), Strict), EReadError);
}

TEST(ComponentStream, ValuesGoThroughTheSetters) {
    TRawStream Raw;
    Raw.W.WritePropName(u"Clamped");
    Raw.W.WriteInteger(1000);
    Raw.W.WritePropName(u"Kind");
    Raw.W.WriteIdent(u"KCIRCLE");  // identifiers match ignoring case
    Raw.W.WriteListEnd();
    TSample S;
    Read(Raw.S.Bytes(), S);
    // Writing the field directly would have left 1000; 100 shows that the setter ran.
    EXPECT_EQ(S.GetClamped(), 100);
    EXPECT_EQ(S.Kind, kCircle);

    TRawStream Bad;
    Bad.W.WritePropName(u"Kind");
    Bad.W.WriteIdent(u"kTriangle");
    Bad.W.WriteListEnd();
    EXPECT_THROW(Read(Bad.S.Bytes(), S), EReadError);
}

class MixedCollection : public ::testing::Test {
protected:
    // Mixed collections find item classes by name among the registered classes, so each test
    // registers them first and TearDown withdraws them.
    void SetUp() override {
        RegisterClasses({TItem::StaticClass(), TRoundItem::StaticClass(), TForeignItem::StaticClass()});
    }
    void TearDown() override {
        UnRegisterClasses({TItem::StaticClass(), TRoundItem::StaticClass(), TForeignItem::StaticClass()});
    }

    // A mixed collection value whose second item names ClassName.
    static TBytes WithSecondClass(const UnicodeString& ClassName) {
        // Builds a collection of two items, each a property list that starts with ClassName and
        // has its own list end; the last list end closes the collection. The first item is valid,
        // so a refusal comes only after one item has been read.
        TRawStream Raw;
        Raw.W.WriteValue(vaCollection);
        Raw.W.WriteListBegin();
        Raw.W.WritePropName(u"ClassName");
        Raw.W.WriteString(u"TItem");
        Raw.W.WriteListEnd();
        Raw.W.WriteListBegin();
        Raw.W.WritePropName(u"ClassName");
        Raw.W.WriteString(ClassName);
        Raw.W.WriteListEnd();
        Raw.W.WriteListEnd();
        return Raw.S.Bytes();
    }
};

TEST_F(MixedCollection, ItemsComeBackWithTheirClasses) {
    TCollection Source(TItem::StaticClass());
    Source.Add(TItem::StaticClass());
    static_cast<TRoundItem*>(Source.Add(TRoundItem::StaticClass()))->Radius = 2.5;
    TMemoryStream S;
    TWriter(S).WriteMixedCollection(Source);

    TCollection Target(TItem::StaticClass());
    S.SetPosition(0);
    TReader R(S);
    // The builder gathers the items apart from the target. ReadFrom may therefore fail halfway
    // without touching the collection, and BuildCollection puts the items in afterwards.
    TKLCollectionBuilder Builder(Target, nullptr);
    Builder.ReadFrom(R);
    EXPECT_EQ(Target.Count(), 0);  // untouched until built
    Builder.BuildCollection();
    ASSERT_EQ(Target.Count(), 2);
    EXPECT_EQ(Target.Items(0)->ClassType(), TItem::StaticClass());
    ASSERT_EQ(Target.Items(1)->ClassType(), TRoundItem::StaticClass());
    EXPECT_EQ(static_cast<TRoundItem*>(Target.Items(1))->Radius, 2.5);
    EXPECT_EQ(Target.Items(1)->Collection(), &Target);
}

TEST_F(MixedCollection, ForeignOrUnregisteredClassesAreRefused) {
    // The names fail for different reasons: TForeignItem is registered but does not derive from
    // TItem, the next two are not registered, and the last is empty.
    for (const char16_t* Name : {u"TForeignItem", u"TSample", u"TNotRegistered", u""}) {
        TCollection Target(TItem::StaticClass());
        Target.Add();
        const TBytes Bytes = WithSecondClass(Name);
        TKLReadOnlyStream S(Bytes);
        TReader R(S);
        TKLCollectionBuilder Builder(Target, nullptr);
        EXPECT_THROW(Builder.ReadFrom(R), EReadError) << UnicodeToUTF8(Name);
        // Building after a failed read must change nothing, not even add the valid first item. The
        // count therefore stays at 1.
        Builder.BuildCollection();
        EXPECT_EQ(Target.Count(), 1);  // the collection keeps what it had
    }
    // TRoundItem fits the target, so withdrawing its registration is the only reason left for the
    // refusal below.
    UnRegisterClass(TRoundItem::StaticClass());
    TCollection Target(TItem::StaticClass());
    const TBytes Bytes = WithSecondClass(u"TRoundItem");
    TKLReadOnlyStream S(Bytes);
    TReader R(S);
    EXPECT_THROW(R.ReadMixedCollection(Target), EReadError);
}

TEST(ComponentStream, TruncatedAndCorruptedStreamsRaiseReadError) {
    TSample A;
    A.Count = 1;
    A.Caption = u"caption";
    A.Value = int64_t(77);
    A.Lines.Add(u"line");
    A.Items.Add();
    A.Blob = {1, 2, 3};
    const TBytes Good = Write(A);
    // Tries each proper prefix, from no bytes to all but the last. Even the longest must fail,
    // because it lacks the end of the property list.
    for (size_t Len = 0; Len < Good.size(); ++Len) {
        TBytes Cut(Good.begin(), Good.begin() + Len);
        TSample B;
        EXPECT_THROW(Read(Cut, B), EReadError) << Len;
        EXPECT_THROW(DumpComponentStream(Cut), EReadError) << Len;
    }
    for (size_t I = 0; I < Good.size(); ++I)
        for (uint8_t Flip : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
            // Changes one byte at a time by its lowest bit, its highest bit or all bits. Some
            // results are still valid streams, such as one with another number in it, so success
            // is accepted. An exception other than EReadError escapes the catch and fails the
            // test.
            TBytes Bad = Good;
            Bad[I] ^= Flip;
            TSample B;
            try {
                Read(Bad, B, true);
            } catch (const EReadError&) {
            }
        }
}

TEST(ComponentStream, HostileCountsAndNestingAreRefused) {
    // a string claiming four billion code units, in a stream of a few bytes
    TBytes HugeString = {5, 'N', 0, 'a', 0, 'm', 0, 'e', 0, 'X', 0, vaString, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 0};
    // The claimed sizes must lead to EReadError, not to a failed allocation, so a count cannot be
    // trusted before the data behind it is known to exist.
    TSample S;
    EXPECT_THROW(Read(HugeString, S, true), EReadError);
    TBytes HugeBinary = {1, 'B', 0, vaBinary, 0xFF, 0xFF, 0xFF, 0x7F, 0};
    EXPECT_THROW(Read(HugeBinary, S, true), EReadError);
    // lists nested far deeper than any object
    TBytes Deep = {1, 'X', 0};
    // A reader that descends one call per list would exhaust the stack on this input, so the depth
    // has to be limited. The dump walks the same nesting and needs the same limit.
    Deep.insert(Deep.end(), 100000, vaList);
    EXPECT_THROW(Read(Deep, S, true), EReadError);
    EXPECT_THROW(DumpComponentStream(Deep), EReadError);
    TBytes BadTag = {1, 'X', 0, 0xEE};
    EXPECT_THROW(Read(BadTag, S, true), EReadError);
}

namespace {
// Notes whether its setter ran during loading and how often Loaded was called, so the test can see
// the order of events from outside.
class TLoadingPart : public TComponent {
    KL_DECLARE_CLASS(TLoadingPart, TComponent)
public:
    using TComponent::TComponent;
    int GetWidth() const { return FWidth; }
    void SetWidth(int V) {
        FWidth = V;
        // Keeps the state of the latest call only; a call outside loading sets it back to false.
        SetWhileLoading = HasState(csLoading);
    }
    bool SetWhileLoading = false;
    int LoadedCalls = 0;
    void Loaded() override {
        TComponent::Loaded();
        ++LoadedCalls;
    }

private:
    int FWidth = 0;
};
KL_IMPLEMENT_CLASS(TLoadingPart, TComponent) {
    P.Prop("Width", &TLoadingPart::GetWidth, &TLoadingPart::SetWidth).Default(0);
}
}  // namespace

TEST(ComponentStream, ComponentsLoadThroughTheirSettersAndHearLoaded) {
    TLoadingPart Source(nullptr);
    Source.SetName(u"Shape1");
    Source.SetWidth(30);
    Source.Tag = 5;
    const TBytes Bytes = Write(Source);
    // Properties inherited from TComponent come before the class's own Width.
    EXPECT_EQ(DumpComponentStream(Bytes), u"Name='Shape1'\nTag=5\nWidth=30\n");

    TLoadingPart Target(nullptr);
    TKLReadOnlyStream S(Bytes);
    // ReadComponent, unlike the bare ReadProperties used by Read, surrounds the reading with the
    // loading state: csLoading is set while setters run and cleared by the end, and Loaded is
    // called once.
    TReader(S).ReadComponent(Target);
    EXPECT_EQ(Target.Name(), u"Shape1");
    EXPECT_EQ(Target.Tag, 5);
    EXPECT_EQ(Target.GetWidth(), 30);
    EXPECT_TRUE(Target.SetWhileLoading);
    EXPECT_EQ(Target.LoadedCalls, 1);
    EXPECT_FALSE(Target.HasState(csLoading));

    TRawStream Bad;  // a setter's refusal becomes a read error
    Bad.W.WritePropName(u"Name");
    Bad.W.WriteString(u"not a name");
    Bad.W.WriteListEnd();
    // The component refuses a name with spaces by its own exception; the reader turns it into
    // EReadError, so callers need to catch only one type.
    EXPECT_THROW(Read(Bad.S.Bytes(), Target), EReadError);
}

namespace {
// A component that references another; it is told when the referenced one is freed.
class TLink : public TComponent {
    KL_DECLARE_CLASS(TLink, TComponent)
public:
    // Passes itself as owner of the collection; the items use that owner to find the link again.
    TLink(TComponent* AOwner) : TComponent(AOwner), Routes(this, TRouteItem::StaticClass()) {}
    // Withdraws the notification, so a target that outlives the link does not later call a
    // destroyed object.
    ~TLink() override { SetTarget(nullptr); }
    TLoadingPart* Target() const { return FTarget; }
    // The old target is released before the field changes, because afterwards its address would be
    // lost and it would go on notifying this link.
    void SetTarget(TLoadingPart* Value) {
        if (FTarget) FTarget->RemoveFreeNotification(this);
        FTarget = Value;
        if (FTarget) FTarget->FreeNotification(this);
    }
    TOwnedCollection Routes;

    // An item holding a reference; its owner's notification clears it.
    class TRouteItem : public TCollectionItem {
        KL_DECLARE_CLASS(TRouteItem, TCollectionItem)
    public:
        using TCollectionItem::TCollectionItem;
        TLoadingPart* Part() const { return FPart; }
        // An item is not a component and cannot be notified itself, so it registers the owning
        // link instead. A non-null value requires that the item already belongs to a collection
        // owned by a TLink, as the cast relies on it.
        void SetPart(TLoadingPart* Value) {
            FPart = Value;
            if (Value) Value->FreeNotification(static_cast<TLink*>(Collection()->GetOwner()));
        }
        TLoadingPart* FPart = nullptr;
    };

protected:
    // Clears the fields directly instead of calling SetTarget, which would call back into the
    // component being freed. All items are searched, since several may refer to the same part.
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        if (Operation != opRemove) return;
        if (AComponent == FTarget) FTarget = nullptr;
        for (int I = 0; I < Routes.Count(); ++I) {
            auto* Item = static_cast<TRouteItem*>(Routes.Items(I));
            if (Item->FPart == AComponent) Item->FPart = nullptr;
        }
    }

private:
    TLoadingPart* FTarget = nullptr;
};
KL_IMPLEMENT_CLASS(TLink, TComponent) {
    P.Prop("Target", &TLink::Target, &TLink::SetTarget);
    P.Prop("Routes", &TLink::Routes);
}
KL_IMPLEMENT_CLASS(TLink::TRouteItem, TCollectionItem) {
    P.Prop("Part", &TLink::TRouteItem::Part, &TLink::TRouteItem::SetPart);
}

// Owner -> (Form -> Link1, Shape1), (Data -> Shape2)
struct TForm {
    // App owns Form and Data, and these own the other components, so the raw pointers below need
    // no delete. It is declared first because the later members are created with it as owner.
    std::unique_ptr<TComponent> App = std::make_unique<TComponent>(nullptr);
    TComponent* Form = new TComponent(App.get());
    TComponent* Data = new TComponent(App.get());
    TLink* Link = new TLink(Form);
    TLoadingPart* Shape1 = new TLoadingPart(Form);
    TLoadingPart* Shape2 = new TLoadingPart(Data);
    TForm() {
        Form->SetName(u"Form1");
        Data->SetName(u"Data1");
        Link->SetName(u"Link1");
        Shape1->SetName(u"Shape1");
        Shape2->SetName(u"Shape2");
    }
};

void ReadComponent(const TBytes& Bytes, TComponent& Target) {
    TKLReadOnlyStream S(Bytes);
    TReader(S).ReadComponent(Target);
}
}  // namespace

TEST(ComponentStream, ReferencesGoByNameAndAreResolvedAfterTheWholeStream) {
    TForm Source;
    Source.Link->SetTarget(Source.Shape2);  // not found by its name alone: owner-qualified
    // Shape1 shares its owner with the link, so its plain name is enough, in contrast to
    // Data1.Shape2.
    static_cast<TLink::TRouteItem*>(Source.Link->Routes.Add())->SetPart(Source.Shape1);
    Source.Link->Routes.Add();  // no reference: nothing written
    const TBytes Bytes = Write(*Source.Link);
    EXPECT_EQ(DumpComponentStream(Bytes),
              u"Name='Link1'\nTarget=Data1.Shape2\nRoutes=<\n  item\n    Part=Shape1\n  end\n  item\n  end\n>\n");

    TForm Copy;  // the same names in another tree: the copy references its own components
    TLink* Fresh = Copy.Link;
    // The names are looked up from the place of the component being read, so the result points
    // into Copy and not back into Source.
    ReadComponent(Bytes, *Fresh);
    EXPECT_EQ(Fresh->Target(), Copy.Shape2);
    ASSERT_EQ(Fresh->Routes.Count(), 2);
    EXPECT_EQ(static_cast<TLink::TRouteItem*>(Fresh->Routes.Items(0))->Part(), Copy.Shape1);
    // A component freed later is forgotten, never left dangling.
    delete Copy.Shape1;
    delete Copy.Shape2;
    EXPECT_EQ(Fresh->Target(), nullptr);
    EXPECT_EQ(static_cast<TLink::TRouteItem*>(Fresh->Routes.Items(0))->Part(), nullptr);

    // Names that find nothing, or a component of another class, leave nil.
    TForm Other;
    // Starts with a valid target, so the null found afterwards must come from reading, not from
    // the initial state.
    Other.Link->SetTarget(Other.Shape1);
    TRawStream Raw;
    Raw.W.WritePropName(u"Target");
    Raw.W.WriteIdent(u"Form1");  // a component, but not a part
    Raw.W.WriteListEnd();
    ReadComponent(Raw.S.Bytes(), *Other.Link);
    EXPECT_EQ(Other.Link->Target(), nullptr);
    // Without an owner there is no tree to search, so the well-formed names find nothing and the
    // reading still succeeds.
    TLink Orphan(nullptr);
    ReadComponent(Bytes, Orphan);
    EXPECT_EQ(Orphan.Target(), nullptr);
}

TEST(ComponentStream, MalformedReferencesRaiseReadErrorAndKeepTheReference) {
    // The first two write a value of the wrong kind. The others are identifiers that cannot be
    // names: empty, starting with a digit, ending in a dot, with an empty part between dots, or
    // containing a space. Unlike a valid name that finds nothing, these raise an error.
    const std::function<void(TWriter&)> Values[] = {
        [](TWriter& W) { W.WriteString(u"Shape1"); }, [](TWriter& W) { W.WriteInteger(3); },
        [](TWriter& W) { W.WriteIdent(u""); },        [](TWriter& W) { W.WriteIdent(u"1Shape"); },
        [](TWriter& W) { W.WriteIdent(u"Form1."); },  [](TWriter& W) { W.WriteIdent(u"Form1..Shape1"); },
        [](TWriter& W) { W.WriteIdent(u"Sh ape"); },
    };
    for (size_t I = 0; I < std::size(Values); ++I) {
        TForm F;
        // A target set beforehand shows whether a failed read touched the reference; it must still
        // be Shape1 afterwards.
        F.Link->SetTarget(F.Shape1);
        TRawStream Raw;
        Raw.W.WritePropName(u"Target");
        Values[I](Raw.W);
        Raw.W.WriteListEnd();
        EXPECT_THROW(ReadComponent(Raw.S.Bytes(), *F.Link), EReadError) << I;
        EXPECT_EQ(F.Link->Target(), F.Shape1) << I;
    }
    // A reference read into items that a later value of the same collection replaces is dropped
    // with them.
    TForm F;
    TRawStream Twice;
    // Writes Routes twice, each time with one item, but only the first round gives it a Part. The
    // second value replaces the first item while its reference still waits to be resolved.
    for (int Round = 0; Round < 2; ++Round) {
        Twice.W.WritePropName(u"Routes");
        Twice.W.WriteValue(vaCollection);
        Twice.W.WriteListBegin();
        if (Round == 0) {
            Twice.W.WritePropName(u"Part");
            Twice.W.WriteIdent(u"Shape1");
        }
        Twice.W.WriteListEnd();
        Twice.W.WriteValue(vaEnd);
    }
    Twice.W.WriteListEnd();
    ReadComponent(Twice.S.Bytes(), *F.Link);
    ASSERT_EQ(F.Link->Routes.Count(), 1);
    // Applying the waiting reference would write into an item that no longer exists or give the
    // new one a part it was not sent, so null is the only right result.
    EXPECT_EQ(static_cast<TLink::TRouteItem*>(F.Link->Routes.Items(0))->Part(), nullptr);
}
