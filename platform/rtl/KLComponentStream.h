// KLComponentStream.h — component streaming: objects written as self-describing binary values.
//
// The stream is a sequence of values, each begun by a one-byte tag (TValueType). An object is a
// property list: pairs of (name, value) ended by vaEnd; a name is a byte count (1..255) and that
// many UTF-16LE code units, so the vaEnd byte (0) cannot begin a name. Published properties are
// written when they differ from their default; a nested object's properties carry dotted names
// ("Shape.PointCount"); a collection is vaCollection, then one vaList property list per item, then
// vaEnd. Integers take the smallest tag that holds them; variants carry their own type tag, so they
// read back with exactly the type they had. Numbers are little-endian; texts are a 32-bit count of
// UTF-16LE code units.
//
// A component reference is written as an identifier: the component's name, or "Owner.Name" when the
// name alone would not find it (FindReferencedComponent). The reader sets references once the whole
// stream is read, looking the names up from the nearest component of the object read (the object
// itself, or the owner of a collection or nested object); a name that finds no component of the
// property's class sets nil.
//
// The reader is total: malformed, truncated or hostile input raises EReadError. Every count is
// checked against the bytes left before anything is allocated, and nesting is limited.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "rtl/KLExceptions.h"
#include "rtl/KLComponent.h"
#include "rtl/KLPersistent.h"
#include "rtl/KLStreams.h"
#include "rtl/Variant.h"

enum TValueType : uint8_t {
    vaEnd = 0,  // end of a list, a property list or a collection
    vaList,
    vaCollection,
    vaInt8,
    vaInt16,
    vaInt32,
    vaInt64,
    vaSingle,
    vaDouble,
    vaExtended,
    vaString,
    vaIdent,
    vaFalse,
    vaTrue,
    vaBinary,
    vaVarEmpty,
    vaVarNull,
    vaVarBool,    // one byte, 0 or 1
    vaVarInt32,   // 4 bytes
    vaVarInt64,   // 8 bytes
    vaVarDouble,  // 8 bytes
    vaVarDate,    // 8 bytes, the date-time serial
    vaVarString,  // as vaString
    vaLastValueType = vaVarString
};

// The platform's text for a value of the wrong kind.
extern const char16_t* const SInvalidPropertyValue;  // "Invalid property value"

class TReader;
class TWriter;

// What TPersistent::DefineProperties sees: a writer or a reader.
class TFiler : public TObject {
    KL_DECLARE_CLASS(TFiler, TObject)
public:
    // A named key of the object's own. Writing: when HasData, the name is written and WriteData
    // writes exactly one value. Reading: when the key is met, ReadData reads its one value.
    virtual void DefineProperty(const UnicodeString& Name, const std::function<void(TReader&)>& ReadData,
                                const std::function<void(TWriter&)>& WriteData, bool HasData) = 0;
    // A key whose value is raw bytes (vaBinary), written and read through a stream.
    virtual void DefineBinaryProperty(const UnicodeString& Name,
                                      const std::function<void(TStream&)>& ReadData,
                                      const std::function<void(TStream&)>& WriteData, bool HasData) = 0;
};

class TWriter : public TFiler {
    KL_DECLARE_CLASS(TWriter, TFiler)
public:
    // BufSize is accepted for the platform's signature; the writer writes straight to Stream.
    explicit TWriter(TStream& Stream, int BufSize = 4096);
    void FlushBuffer() {}

    void WriteInteger(int64_t Value);  // the smallest integer tag that holds Value
    void WriteBoolean(bool Value);
    void WriteSingle(float Value);
    void WriteDouble(double Value);
    void WriteFloat(long double Value);  // vaExtended
    void WriteString(std::u16string_view Value);
    void WriteIdent(std::u16string_view Value);
    // The exact type is kept; an object variant cannot be streamed (EWriteError).
    void WriteVariant(const Variant& Value);
    void WriteBinary(const void* Data, int64_t Count);
    void WriteListBegin() { WriteValue(vaList); }
    void WriteListEnd() { WriteValue(vaEnd); }
    void WriteValue(TValueType Value);
    void WritePropName(std::u16string_view Name);
    // Bytes that already are one complete value of this format (a value written by another writer).
    void WriteRaw(const void* Data, int64_t Count);

    // The object's published properties (without their defaults) and its defined keys, as pairs;
    // the caller ends the list (WriteListEnd), as WriteObject does.
    void WriteProperties(const TPersistent& Instance);
    void WriteObject(const TPersistent& Instance);
    // A collection value: each item's properties.
    void WriteCollection(const TCollection& Collection);
    // A collection value whose items may be of several classes: each item begins with a
    // "ClassName" pair naming its class.
    void WriteMixedCollection(const TCollection& Collection);

    void DefineProperty(const UnicodeString& Name, const std::function<void(TReader&)>& ReadData,
                        const std::function<void(TWriter&)>& WriteData, bool HasData) override;
    void DefineBinaryProperty(const UnicodeString& Name, const std::function<void(TStream&)>& ReadData,
                              const std::function<void(TStream&)>& WriteData, bool HasData) override;

private:
    void WriteBytes(const void* Data, int64_t Count) { FStream.WriteBuffer(Data, Count); }
    void WriteText(std::u16string_view Value);
    void WritePublished(TPersistent& Instance, const UnicodeString& Prefix, int Depth);
    void WriteItems(const TCollection& Collection, bool WithClassNames);

    TStream& FStream;
    UnicodeString FPrefix;              // of the object whose DefineProperties is running
    const TComponent* FRoot = nullptr;  // what references are named from, while writing
};

class TReader : public TFiler {
    KL_DECLARE_CLASS(TReader, TFiler)
public:
    explicit TReader(TStream& Stream, int BufSize = 4096);

    // Unknown keys raise EReadError unless this is set; then their values are read and dropped.
    bool IgnoreUnknownProperties = false;

    TValueType NextValue();  // the next tag, not consumed
    TValueType ReadValue();  // the next tag, consumed
    // True at the vaEnd that closes a list. Looks at the raw byte, which may also be the length byte
    // of a property name, so it never judges that byte as a value tag.
    bool EndOfList();
    void ReadListBegin() { CheckValue(vaList); }
    void ReadListEnd() { CheckValue(vaEnd); }

    // Each raises EReadError (SInvalidPropertyValue) when the next value is of another kind.
    int32_t ReadInteger();  // an integer tag whose value fits 32 bits
    int64_t ReadInt64();
    bool ReadBoolean();
    long double ReadFloat();  // any float or integer tag
    float ReadSingle();
    double ReadDouble();
    UnicodeString ReadString();
    UnicodeString ReadIdent();
    Variant ReadVariant();  // variant tags, and plain values as the matching variant
    TBytes ReadBinary();
    UnicodeString ReadPropName();
    // Reads and drops one value of any kind.
    void SkipValue();

    // Reads a property list into Instance, through its setters, up to and including its vaEnd.
    void ReadProperties(TPersistent& Instance);
    // Reads a component's property list, with the component in its loading state; Loaded follows.
    void ReadComponent(TComponent& Instance);
    // Reads a collection value into Collection: clears it, then adds an item per entry. After an
    // error the collection holds the items read so far (TKLCollectionBuilder reads all or nothing).
    void ReadCollection(TCollection& Collection);
    // Reads a mixed collection value: each item's class must be registered and inherit from the
    // collection's item class; any other class raises EReadError.
    void ReadMixedCollection(TCollection& Collection);

    // The name of the key being read, while DefineProperties runs.
    const UnicodeString& PropName() const { return FPropName; }

    void DefineProperty(const UnicodeString& Name, const std::function<void(TReader&)>& ReadData,
                        const std::function<void(TWriter&)>& WriteData, bool HasData) override;
    void DefineBinaryProperty(const UnicodeString& Name, const std::function<void(TStream&)>& ReadData,
                              const std::function<void(TStream&)>& WriteData, bool HasData) override;

private:
    void ReadBytes(void* Data, int64_t Count);
    uint8_t ReadByte();
    int64_t Remaining() const;
    UnicodeString ReadText();
    void CheckValue(TValueType Expected);
    [[noreturn]] void InvalidValue();
    void ReadProperty(TPersistent& Instance);
    bool ReadPublished(TPersistent& Instance, const TKLPropInfo& Info);
    void ReadItems(TCollection& Collection, bool WithClassNames);
    void Enter();
    void Leave() { --FDepth; }
    // Runs Body as the outermost read of Instance: component references read on the way are set
    // when it ends, and dropped when it raises.
    void ReadTopLevel(const TPersistent& Instance, const std::function<void()>& Body);
    void ReadPropertyList(TPersistent& Instance);
    void DropFixupsOf(const TCollection& Collection);

    // A reference read, set when the outermost read ends.
    struct TFixup {
        TPersistent* Instance;
        const TKLPropInfo* Info;
        UnicodeString Path;
        std::vector<const TCollectionItem*> Within;  // the items being read around Instance
    };

    TStream& FStream;
    std::vector<TFixup> FFixups;
    std::vector<const TCollectionItem*> FItems;  // the items being read, outermost first
    bool FReading = false;
    UnicodeString FPropName;
    bool FPropHandled = false;
    int FDepth = 0;
};

// Writes a mixed collection and rebuilds it: the rich-text library's way of streaming a collection
// whose items are of several registered classes. ReadFrom reads into the builder (the collection is
// untouched); BuildCollection then replaces the collection's items with those read.
class TKLCollectionBuilder : public TPersistent {
    KL_DECLARE_CLASS(TKLCollectionBuilder, TPersistent)
public:
    TKLCollectionBuilder(TCollection& Collection, TPersistent* Owner);
    ~TKLCollectionBuilder() override;

    TCollection& Collection() const { return FCollection; }
    TPersistent* GetOwner() const override { return FOwner; }
    void WriteTo(TWriter& Writer) const { Writer.WriteMixedCollection(FCollection); }
    void ReadFrom(TReader& Reader);
    void BuildCollection();

private:
    TCollection& FCollection;
    TPersistent* FOwner;
    std::unique_ptr<TOwnedCollection> FRead;
};

// A text tree of a property-list stream, one value per line, for tests and diagnostics.
// Integers and Booleans appear plain, floats and variants with their type; lists in "( )",
// collections in "< >" with an "item" per entry. Malformed input raises EReadError.
UnicodeString DumpComponentStream(TStream& Stream);
UnicodeString DumpComponentStream(const TBytes& Bytes);
