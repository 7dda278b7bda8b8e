// Reads arbitrary bytes as a component stream: the reader and the dump must either succeed or raise
// EReadError, whatever the input.
#include <cstddef>
#include <cstdint>

#include "rtl/KLComponentStream.h"
#include "rtl/KLStringList.h"

namespace {
class TFuzzItem : public TCollectionItem {
    KL_DECLARE_CLASS(TFuzzItem, TCollectionItem)
public:
    using TCollectionItem::TCollectionItem;
    // The start value equals the Default(1) declared for this property below. Keep the two equal,
    // because an item whose stream leaves Size out keeps what its construction gave it.
    int Size = 1;
    UnicodeString Text;
};

class TFuzzRoundItem : public TFuzzItem {
    KL_DECLARE_CLASS(TFuzzRoundItem, TFuzzItem)
public:
    using TFuzzItem::TFuzzItem;
    double Radius = 0;
};

class TFuzzSub : public TPersistent {
    KL_DECLARE_CLASS(TFuzzSub, TPersistent)
public:
    bool Flag = false;
};

enum TFuzzKind { fkA, fkB };

class TFuzzRoot : public TPersistent {
    KL_DECLARE_CLASS(TFuzzRoot, TPersistent)
public:
    // Both collections hold TFuzzItem, but Mixed is streamed by its own reader and writer in
    // DefineProperties, while Items is a declared property.
    TFuzzRoot() : Items(this, TFuzzItem::StaticClass()), Mixed(this, TFuzzItem::StaticClass()) {}
    int Count = 0;
    int64_t Big = 0;
    TFuzzKind Kind = fkA;
    float Angle = 0;
    long double Precise = 0;
    UnicodeString Caption;
    Variant Value;
    TFuzzSub Sub;
    TStringList Lines;
    TOwnedCollection Items;
    TOwnedCollection Mixed;
    // Old and Blob have no writer and pass false as their last argument, so they exercise reading
    // only and drop what they read. MixedItems also has a writer, offered only when Mixed holds
    // items.
    void DefineProperties(TFiler& Filer) override {
        Filer.DefineProperty(
            u"Old", [](TReader& R) { R.ReadInteger(); }, nullptr, false);
        Filer.DefineProperty(
            u"MixedItems",
            [this](TReader& R) {
                TKLCollectionBuilder Builder(Mixed, this);
                Builder.ReadFrom(R);
                Builder.BuildCollection();
            },
            [this](TWriter& W) { W.WriteMixedCollection(Mixed); }, Mixed.Count() > 0);
        Filer.DefineBinaryProperty(
            u"Blob", [](TStream& S) { S.ReadRest(); }, nullptr, false);
    }
};

KL_IMPLEMENT_CLASS(TFuzzItem, TCollectionItem) {
    P.Prop("Size", &TFuzzItem::Size).Default(1);
    P.Prop("Text", &TFuzzItem::Text);
}
KL_IMPLEMENT_CLASS(TFuzzRoundItem, TFuzzItem) {
    P.Prop("Radius", &TFuzzRoundItem::Radius);
}
KL_IMPLEMENT_CLASS(TFuzzSub, TPersistent) {
    P.Prop("Flag", &TFuzzSub::Flag).Default(false);
}
KL_IMPLEMENT_CLASS(TFuzzRoot, TPersistent) {
    P.Prop("Count", &TFuzzRoot::Count).Default(0);
    P.Prop("Big", &TFuzzRoot::Big).Default(0);
    P.Prop("Kind", &TFuzzRoot::Kind).Names({"fkA", "fkB"}).Default(fkA);
    P.Prop("Angle", &TFuzzRoot::Angle);
    P.Prop("Precise", &TFuzzRoot::Precise);
    P.Prop("Caption", &TFuzzRoot::Caption);
    P.Prop("Value", &TFuzzRoot::Value);
    P.Prop("Sub", &TFuzzRoot::Sub);
    P.Prop("Lines", &TFuzzRoot::Lines);
    P.Prop("Items", &TFuzzRoot::Items);
}

// Only the first read may raise EReadError. The write and the second read stand outside the try
// block, so an exception there leaves the function and fails the run: whatever was accepted must
// survive the round trip.
void ReadOnce(const uint8_t* Data, size_t Size, bool IgnoreUnknown) {
    TKLReadOnlyStream Stream(Data, static_cast<int64_t>(Size));
    TReader Reader(Stream);
    Reader.IgnoreUnknownProperties = IgnoreUnknown;
    TFuzzRoot Root;
    try {
        Reader.ReadProperties(Root);
    } catch (const EReadError&) {
        return;
    }
    // What was read must write and read back.
    TMemoryStream Again;
    // The writer is a temporary destroyed at the end of this statement, so it is finished with the
    // stream before the rewind.
    TWriter(Again).WriteObject(Root);
    Again.SetPosition(0);
    TReader Back(Again);
    TFuzzRoot Copy;
    Back.ReadProperties(Copy);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    // The static initializer runs on the first input only, so the classes are registered once per
    // process.
    static const bool Registered = [] {
        RegisterClasses({TFuzzItem::StaticClass(), TFuzzRoundItem::StaticClass()});
        return true;
    }();
    (void)Registered;
    ReadOnce(Data, Size, false);
    // The same bytes are read again into a new root, so nothing from the strict pass carries over.
    ReadOnce(Data, Size, true);
    try {
        TKLReadOnlyStream Stream(Data, static_cast<int64_t>(Size));
        DumpComponentStream(Stream);
    } catch (const EReadError&) {
    }
    return 0;
}
