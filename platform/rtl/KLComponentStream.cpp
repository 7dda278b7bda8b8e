/*
 * Writes the published properties of objects to a tagged binary stream, reads them back, and
 * prints such a stream as text. A property is a length-prefixed name followed by a tagged value,
 * and an end marker closes a list. Nested objects are flattened into dotted names, while a
 * collection is a value holding one property list per item. The writer walks the class's property
 * table; the reader looks names up in that table and offers unknown ones to DefineProperties.
 * Component references are stored as names and set only when the outermost read has finished.
 */
#include "rtl/KLComponentStream.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

static_assert(std::endian::native == std::endian::little, "the stream format is written in host order");

const char16_t* const SInvalidPropertyValue = u"Invalid property value";

KL_IMPLEMENT_CLASS(TFiler, TObject) {}
KL_IMPLEMENT_CLASS(TWriter, TFiler) {}
KL_IMPLEMENT_CLASS(TReader, TFiler) {}
KL_IMPLEMENT_CLASS(TKLCollectionBuilder, TPersistent) {}

namespace {
// Writer, reader and dumper each count against this limit, so a damaged stream or an endless
// object chain ends in an exception instead of exhausting the stack.
constexpr int MaxDepth = 64;  // nesting of lists, collections and nested objects
// The length is stored in one byte, and 255 is the largest value that holds.
constexpr size_t MaxNameLength = 255;
constexpr int ExtendedSize = 10;  // an 80-bit extended float

void EncodeExtended(long double Value, uint8_t* Out) {
    // Clears all ten bytes first: without a 64-bit mantissa only eight of them are filled, with a
    // double, and the other two must not carry stray data into the stream.
    std::memset(Out, 0, ExtendedSize);
#if LDBL_MANT_DIG == 64
    std::memcpy(Out, &Value, ExtendedSize);
#else
    double D = static_cast<double>(Value);
    std::memcpy(Out, &D, sizeof D);
#endif
}

long double DecodeExtended(const uint8_t* In) {
#if LDBL_MANT_DIG == 64
    // Zeroed because long double may take more than the ten bytes copied in.
    long double Value = 0;
    std::memcpy(&Value, In, ExtendedSize);
    return Value;
#else
    double D;
    std::memcpy(&D, In, sizeof D);
    return D;
#endif
}

UnicodeString Decimal(int64_t Value) {
    return UTF8ToUnicode(std::to_string(Value));
}

UnicodeString FloatText(double Value) {
    char Buf[64];
    // Without a format, to_chars gives the shortest text that reads back as the same double, so
    // 0.1 prints as "0.1". That fits easily in the buffer.
    auto R = std::to_chars(Buf, Buf + sizeof Buf, Value);
    return UTF8ToUnicode(std::string_view(Buf, R.ptr - Buf));
}

UnicodeString ExtendedText(long double Value) {
    char Buf[64];
    // 21 significant digits are enough to tell apart any two values with a 64-bit mantissa.
    int N = std::snprintf(Buf, sizeof Buf, "%.21Lg", Value);
    return UTF8ToUnicode(std::string_view(Buf, N > 0 ? static_cast<size_t>(N) : 0));
}

// Doubles each quote inside the text, so it's becomes 'it''s' and the end of the string stays
// clear.
UnicodeString Quoted(const UnicodeString& S) {
    UnicodeString R = u"'";
    for (char16_t C : S) {
        if (C == u'\'') R += u'\'';
        R += C;
    }
    return R + u"'";
}

bool IsFloatKind(TKLPropKind Kind) {
    return Kind == pkSingle || Kind == pkDouble || Kind == pkExtended;
}
bool IsOrdinalKind(TKLPropKind Kind) {
    return Kind == pkInteger || Kind == pkInt64 || Kind == pkEnum || Kind == pkBoolean;
}
// These kinds have no value of their own in the stream; their properties appear under dotted names
// instead.
bool IsNestedKind(TKLPropKind Kind) {
    return Kind == pkObject || Kind == pkStrings;
}

// The component references are named from: Instance itself, or its nearest owner that is one.
const TComponent* NearestComponent(const TPersistent& Instance) {
    int Steps = 0;  // owner chains are short; a cycle must not hang the writer or the reader
    for (const TPersistent* P = &Instance; P && Steps < 1000; P = P->GetOwner(), ++Steps)
        if (auto* C = dynamic_cast<const TComponent*>(P)) return C;
    return nullptr;
}

// A stored reference: identifiers joined by dots.
bool IsReferencePath(std::u16string_view Path) {
    for (;;) {
        const size_t Dot = Path.find(u'.');
        // An empty part is not an identifier, so "", "A." and "A..B" are refused while "A.B"
        // passes.
        if (!IsValidIdent(Path.substr(0, Dot))) return false;
        if (Dot == std::u16string_view::npos) return true;
        Path = Path.substr(Dot + 1);
    }
}

// Sets a root for the time of one outermost write.
class TRootGuard {
public:
    TRootGuard(const TComponent*& Root, const TPersistent& Instance) : FRoot(Root), FSaved(Root) {
        // Only an empty root is filled in. Items written inside a collection come through here
        // again and must keep the outermost root, or their references would be named from the
        // wrong place.
        if (!FRoot) FRoot = NearestComponent(Instance);
    }
    ~TRootGuard() { FRoot = FSaved; }
    TRootGuard(const TRootGuard&) = delete;
    TRootGuard& operator=(const TRootGuard&) = delete;

private:
    const TComponent*& FRoot;
    const TComponent* FSaved;
};

// Keeps a collection's BeginUpdate balanced however reading ends.
class TUpdateGuard {
public:
    explicit TUpdateGuard(TCollection& C) : FC(C) { FC.BeginUpdate(); }
    ~TUpdateGuard() { FC.EndUpdate(); }
    TUpdateGuard(const TUpdateGuard&) = delete;
    TUpdateGuard& operator=(const TUpdateGuard&) = delete;

private:
    TCollection& FC;
};
}  // namespace

// ---- TWriter ----

TWriter::TWriter(TStream& Stream, int) : FStream(Stream) {}

void TWriter::WriteValue(TValueType Value) {
    uint8_t B = Value;
    WriteBytes(&B, 1);
}

// Picks the narrowest form that holds the value: 100 takes a tag and one byte, 200 is above
// INT8_MAX and takes a tag and two bytes. ReadInt64 accepts all four widths, so readers need not
// know which was chosen.
void TWriter::WriteInteger(int64_t Value) {
    if (Value >= INT8_MIN && Value <= INT8_MAX) {
        WriteValue(vaInt8);
        int8_t V = static_cast<int8_t>(Value);
        WriteBytes(&V, 1);
    } else if (Value >= INT16_MIN && Value <= INT16_MAX) {
        WriteValue(vaInt16);
        int16_t V = static_cast<int16_t>(Value);
        WriteBytes(&V, 2);
    } else if (Value >= INT32_MIN && Value <= INT32_MAX) {
        WriteValue(vaInt32);
        int32_t V = static_cast<int32_t>(Value);
        WriteBytes(&V, 4);
    } else {
        WriteValue(vaInt64);
        WriteBytes(&Value, 8);
    }
}

// The tag is the whole value; no data byte follows.
void TWriter::WriteBoolean(bool Value) {
    WriteValue(Value ? vaTrue : vaFalse);
}

void TWriter::WriteSingle(float Value) {
    WriteValue(vaSingle);
    WriteBytes(&Value, 4);
}

void TWriter::WriteDouble(double Value) {
    WriteValue(vaDouble);
    WriteBytes(&Value, 8);
}

void TWriter::WriteFloat(long double Value) {
    WriteValue(vaExtended);
    uint8_t Bytes[ExtendedSize];
    EncodeExtended(Value, Bytes);
    WriteBytes(Bytes, ExtendedSize);
}

void TWriter::WriteText(std::u16string_view Value) {
    if (Value.size() > UINT32_MAX) throw EWriteError(u"Text too long to stream");
    // The count is in UTF-16 units, not bytes: "ab" is stored as a four-byte 2 followed by four
    // bytes of text.
    uint32_t Count = static_cast<uint32_t>(Value.size());
    WriteBytes(&Count, 4);
    WriteBytes(Value.data(), static_cast<int64_t>(Value.size()) * 2);
}

void TWriter::WriteString(std::u16string_view Value) {
    WriteValue(vaString);
    WriteText(Value);
}

void TWriter::WriteIdent(std::u16string_view Value) {
    WriteValue(vaIdent);
    WriteText(Value);
}

// Variants have tags of their own and are not narrowed as WriteInteger does, so a 32-bit 5 stays a
// 32-bit value when read back. A type without a case here throws before anything is written.
void TWriter::WriteVariant(const Variant& Value) {
    switch (Value.VarType()) {
        case varEmpty:
            WriteValue(vaVarEmpty);
            break;
        case varNull:
            WriteValue(vaVarNull);
            break;
        case varBoolean: {
            WriteValue(vaVarBool);
            uint8_t B = Value.AsBooleanRaw() ? 1 : 0;
            WriteBytes(&B, 1);
            break;
        }
        case varInteger: {
            WriteValue(vaVarInt32);
            int32_t V = Value.AsIntegerRaw();
            WriteBytes(&V, 4);
            break;
        }
        case varInt64: {
            WriteValue(vaVarInt64);
            int64_t V = Value.AsInt64Raw();
            WriteBytes(&V, 8);
            break;
        }
        case varDouble: {
            WriteValue(vaVarDouble);
            double V = Value.AsDoubleRaw();
            WriteBytes(&V, 8);
            break;
        }
        case varDate: {
            WriteValue(vaVarDate);
            double V = Value.AsDateRaw();
            WriteBytes(&V, 8);
            break;
        }
        case varUString:
            WriteValue(vaVarString);
            WriteText(Value.AsStringRaw());
            break;
        default:
            throw EWriteError(u"A variant of this type cannot be streamed");
    }
}

void TWriter::WriteBinary(const void* Data, int64_t Count) {
    // The length field is 32 bits wide. Checking before the tag goes out keeps a refused value
    // from leaving half a record behind.
    if (Count < 0 || Count > UINT32_MAX) throw EWriteError(u"Binary value too large to stream");
    WriteValue(vaBinary);
    uint32_t N = static_cast<uint32_t>(Count);
    WriteBytes(&N, 4);
    WriteBytes(Data, Count);
}

void TWriter::WritePropName(std::u16string_view Name) {
    // An empty name is refused here because ReadPropName treats a zero length as an error.
    if (Name.empty() || Name.size() > MaxNameLength)
        throw EWriteError(u"Invalid property name \"" + UnicodeString(Name) + u"\"");
    uint8_t N = static_cast<uint8_t>(Name.size());
    WriteBytes(&N, 1);
    WriteBytes(Name.data(), static_cast<int64_t>(Name.size()) * 2);
}

void TWriter::WriteRaw(const void* Data, int64_t Count) {
    WriteBytes(Data, Count);
}

// Writes one object's properties, with Prefix as the path from the outermost object. For a nested
// object called Font the prefix is "Font.", so its Size goes out as "Font.Size". No end marker is
// written here, because nested objects share the list of the object around them.
void TWriter::WritePublished(TPersistent& Instance, const UnicodeString& Prefix, int Depth) {
    if (Depth > MaxDepth) throw EWriteError(u"Objects nested too deeply to stream");
    for (const TKLPropInfo& Info : Instance.ClassType()->Properties) {
        // A Stored function that says no leaves the property out whatever its value.
        if (Info.Stored && !Info.Stored(Instance)) continue;
        const UnicodeString Name = Prefix + Info.Name;
        if (IsOrdinalKind(Info.Kind)) {
            // A property without a setter could not be assigned on reading, so it is left out; the
            // other kinds follow the same rule.
            if (!Info.SetOrdinal) continue;
            int64_t V = Info.GetOrdinal(Instance);
            // With a default of 0, a 0 is left out and a 5 is written. An ordinal that declares no
            // default is always written.
            if (Info.Default && *Info.Default == V) continue;
            WritePropName(Name);
            if (Info.Kind == pkBoolean)
                WriteBoolean(V != 0);
            else if (Info.Kind == pkEnum && V >= 0 && V < static_cast<int64_t>(Info.EnumNames.size()))
                WriteIdent(Info.EnumNames[V]);
            else
                WriteInteger(V);
        } else if (IsFloatKind(Info.Kind)) {
            if (!Info.SetFloat) continue;
            long double V = Info.GetFloat(Instance);
            // The default, or 0 if none is declared, counts only when there is no Stored function;
            // a Stored function that said yes has already decided.
            if (!Info.Stored && V == Info.FloatDefault.value_or(0)) continue;
            WritePropName(Name);
            if (Info.Kind == pkSingle)
                WriteSingle(static_cast<float>(V));
            else if (Info.Kind == pkDouble)
                WriteDouble(static_cast<double>(V));
            else
                WriteFloat(V);
        } else if (Info.Kind == pkString) {
            if (!Info.SetString) continue;
            UnicodeString V = Info.GetString(Instance);
            if (V.empty()) continue;
            WritePropName(Name);
            WriteString(V);
        } else if (Info.Kind == pkVariant) {
            if (!Info.SetVariant) continue;
            Variant V = Info.GetVariant(Instance);
            if (VarIsEmpty(V)) continue;
            WritePropName(Name);
            WriteVariant(V);
        } else if (Info.Kind == pkComponent) {
            const TComponent* Referenced = Info.SetComponent ? Info.GetComponent(Instance) : nullptr;
            // The name is all that is stored of a reference, so a component without one cannot be
            // referred to.
            if (!Referenced || Referenced->Name().empty()) continue;
            WritePropName(Name);
            WriteIdent(ComponentReferenceName(FRoot, *Referenced));
        } else if (TPersistent* Nested = Info.GetObject ? Info.GetObject(Instance) : nullptr) {
            // A collection is a value under its own name, with a list for each item. Other objects
            // write no name of their own and recurse with a longer prefix, one level deeper.
            if (Info.Kind == pkCollection) {
                WritePropName(Name);
                WriteCollection(static_cast<const TCollection&>(*Nested));
            } else {
                WritePublished(*Nested, Name + u".", Depth + 1);
            }
        }
    }
    // DefineProperty and DefineBinaryProperty build their full names from FPrefix. It is put back
    // even on an exception, because a callback may write further objects with other prefixes.
    UnicodeString Saved = FPrefix;
    FPrefix = Prefix;
    try {
        Instance.DefineProperties(*this);
    } catch (...) {
        FPrefix = Saved;
        throw;
    }
    FPrefix = Saved;
}

void TWriter::WriteProperties(const TPersistent& Instance) {
    TRootGuard Root(FRoot, Instance);
    WritePublished(const_cast<TPersistent&>(Instance), UnicodeString(), 0);
}

// Adds the end marker that WriteProperties leaves out and that ReadPropertyList needs in order to
// stop.
void TWriter::WriteObject(const TPersistent& Instance) {
    WriteProperties(Instance);
    WriteListEnd();
}

// The layout is a collection tag, then for each item a list begin, its properties and an end
// marker, then one more end marker for the collection.
void TWriter::WriteItems(const TCollection& Collection, bool WithClassNames) {
    WriteValue(vaCollection);
    for (int I = 0; I < Collection.Count(); ++I) {
        const TCollectionItem* Item = Collection.Items(I);
        WriteListBegin();
        if (WithClassNames) {
            // Has to come first in the item: ReadItems must know the class before it can create
            // the item that takes the remaining properties.
            WritePropName(u"ClassName");
            WriteString(Item->ClassName());
        }
        WriteObject(*Item);
    }
    WriteListEnd();
}

void TWriter::WriteCollection(const TCollection& Collection) {
    WriteItems(Collection, false);
}

void TWriter::WriteMixedCollection(const TCollection& Collection) {
    WriteItems(Collection, true);
}

void TWriter::DefineProperty(const UnicodeString& Name, const std::function<void(TReader&)>&,
                             const std::function<void(TWriter&)>& WriteData, bool HasData) {
    if (!HasData || !WriteData) return;
    WritePropName(FPrefix + Name);
    // The callback must write exactly one value, a list if it needs several, because SkipValue
    // passes over one value per name.
    WriteData(*this);
}

void TWriter::DefineBinaryProperty(const UnicodeString& Name, const std::function<void(TStream&)>&,
                                   const std::function<void(TStream&)>& WriteData, bool HasData) {
    if (!HasData || !WriteData) return;
    // Collected in memory first, since the byte count is stored ahead of the data and is not known
    // until the callback returns.
    TMemoryStream Data;
    WriteData(Data);
    WritePropName(FPrefix + Name);
    WriteBinary(Data.Memory(), Data.Size());
}

// ---- TReader ----

TReader::TReader(TStream& Stream, int) : FStream(Stream) {}

// Never negative, even if the position lies past the end, so callers can compare counts with it
// directly.
int64_t TReader::Remaining() const {
    int64_t Left = FStream.Size() - FStream.Position();
    return Left > 0 ? Left : 0;
}

void TReader::ReadBytes(void* Data, int64_t Count) {
    // Tested before reading, so a shortened stream gives a clear EReadError rather than a partly
    // filled value.
    if (Count > Remaining()) throw EReadError(u"Stream read error: the value is cut short");
    FStream.ReadBuffer(Data, Count);
}

uint8_t TReader::ReadByte() {
    uint8_t B;
    ReadBytes(&B, 1);
    return B;
}

void TReader::InvalidValue() {
    throw EReadError(SInvalidPropertyValue);
}

TValueType TReader::ReadValue() {
    uint8_t B = ReadByte();
    // Checked before the cast, so the switches on tags never see a number above the last tag.
    if (B > vaLastValueType) throw EReadError(u"Invalid value tag in stream");
    return static_cast<TValueType>(B);
}

// Looks at the next tag without using it up. The step back by one byte means the stream must be
// able to seek.
TValueType TReader::NextValue() {
    TValueType V = ReadValue();
    FStream.Seek(-1, soCurrent);
    return V;
}

bool TReader::EndOfList() {
    // Compares the raw byte instead of calling ReadValue: in a property list the next byte may be
    // a name length, which need not be a valid tag.
    const bool AtEnd = ReadByte() == vaEnd;
    FStream.Seek(-1, soCurrent);
    return AtEnd;
}

void TReader::CheckValue(TValueType Expected) {
    if (ReadValue() != Expected) InvalidValue();
}

void TReader::Enter() {
    if (++FDepth > MaxDepth) {
        // The caller does not reach its Leave when this throws, so the count is taken back here.
        // Level 64 is accepted and level 65 refused.
        --FDepth;
        throw EReadError(u"Values nested too deeply");
    }
}

UnicodeString TReader::ReadText() {
    uint32_t Count;
    ReadBytes(&Count, 4);
    // Compared with what is left before the string is allocated, so a damaged count cannot claim
    // gigabytes. The count is widened first because doubling it in 32 bits could wrap round.
    if (static_cast<int64_t>(Count) * 2 > Remaining())
        throw EReadError(u"Stream read error: the text is cut short");
    UnicodeString S(Count, u'\0');
    ReadBytes(S.data(), static_cast<int64_t>(Count) * 2);
    return S;
}

int64_t TReader::ReadInt64() {
    switch (ReadValue()) {
        case vaInt8: {
            int8_t V;
            ReadBytes(&V, 1);
            return V;
        }
        case vaInt16: {
            int16_t V;
            ReadBytes(&V, 2);
            return V;
        }
        case vaInt32: {
            int32_t V;
            ReadBytes(&V, 4);
            return V;
        }
        case vaInt64: {
            int64_t V;
            ReadBytes(&V, 8);
            return V;
        }
        default:
            InvalidValue();
    }
}

int32_t TReader::ReadInteger() {
    int64_t V = ReadInt64();
    // The limit is on the value, not the stored width: a small number under a 64-bit tag is
    // accepted, while 3000000000 is refused.
    if (V < INT32_MIN || V > INT32_MAX) InvalidValue();
    return static_cast<int32_t>(V);
}

bool TReader::ReadBoolean() {
    switch (ReadValue()) {
        case vaTrue:
            return true;
        case vaFalse:
            return false;
        default:
            InvalidValue();
    }
}

// Takes any of the three float forms and also integers, so a whole number stored as an integer can
// fill a float property. It peeks at the tag because ReadInt64 wants to read the tag itself.
long double TReader::ReadFloat() {
    switch (NextValue()) {
        case vaSingle: {
            ReadValue();
            float V;
            ReadBytes(&V, 4);
            return V;
        }
        case vaDouble: {
            ReadValue();
            double V;
            ReadBytes(&V, 8);
            return V;
        }
        case vaExtended: {
            ReadValue();
            uint8_t Bytes[ExtendedSize];
            ReadBytes(Bytes, ExtendedSize);
            return DecodeExtended(Bytes);
        }
        default:
            return static_cast<long double>(ReadInt64());
    }
}

float TReader::ReadSingle() {
    return KLClassDetail::NarrowFloat<float>(ReadFloat());
}

double TReader::ReadDouble() {
    return KLClassDetail::NarrowFloat<double>(ReadFloat());
}

UnicodeString TReader::ReadString() {
    CheckValue(vaString);
    return ReadText();
}

UnicodeString TReader::ReadIdent() {
    CheckValue(vaIdent);
    return ReadText();
}

// Accepts the variant tags and the plain scalar ones too, which lets SkipValue use it for whatever
// it does not handle itself. Identifiers, binary data, lists and collections are refused.
Variant TReader::ReadVariant() {
    switch (NextValue()) {
        case vaVarEmpty:
            ReadValue();
            return Variant();
        case vaVarNull:
            ReadValue();
            return Null();
        case vaVarBool: {
            ReadValue();
            uint8_t B = ReadByte();
            // WriteVariant stores only 0 or 1 here, so another byte means a damaged stream.
            if (B > 1) InvalidValue();
            return Variant(B == 1);
        }
        case vaVarInt32: {
            ReadValue();
            int32_t V;
            ReadBytes(&V, 4);
            return Variant(V);
        }
        case vaVarInt64: {
            ReadValue();
            int64_t V;
            ReadBytes(&V, 8);
            return Variant(V);
        }
        case vaVarDouble:
        case vaVarDate: {
            bool IsDate = ReadValue() == vaVarDate;
            double V;
            ReadBytes(&V, 8);
            return IsDate ? VarFromDateTime(V) : Variant(V);
        }
        case vaVarString:
            ReadValue();
            return Variant(ReadText());
        case vaTrue:
        case vaFalse:
            return Variant(ReadBoolean());
        case vaInt8:
        case vaInt16:
        case vaInt32:
            // The three narrow widths all become a 32-bit variant; only the 64-bit tag gives a
            // 64-bit one.
            return Variant(ReadInteger());
        case vaInt64:
            return Variant(ReadInt64());
        case vaSingle:
        case vaDouble:
        case vaExtended:
            return Variant(ReadDouble());
        case vaString:
            return Variant(ReadString());
        default:
            InvalidValue();
    }
}

TBytes TReader::ReadBinary() {
    CheckValue(vaBinary);
    uint32_t Count;
    ReadBytes(&Count, 4);
    // As in ReadText, the count is checked before the buffer is allocated.
    if (Count > Remaining()) throw EReadError(u"Stream read error: the binary value is cut short");
    TBytes Data(Count);
    ReadBytes(Data.data(), Count);
    return Data;
}

UnicodeString TReader::ReadPropName() {
    uint8_t Count = ReadByte();
    if (Count == 0) throw EReadError(u"Property name expected");
    UnicodeString Name(Count, u'\0');
    // The count is in UTF-16 units, so the longest name takes 510 bytes.
    ReadBytes(Name.data(), Count * 2);
    return Name;
}

// Moves past exactly one value of any kind, including all that is nested in it, and leaves the
// stream at whatever follows. It is what makes unknown properties skippable.
void TReader::SkipValue() {
    switch (NextValue()) {
        case vaList:
            ReadValue();
            Enter();
            while (!EndOfList()) SkipValue();
            ReadValue();
            Leave();
            break;
        case vaCollection:
            ReadValue();
            Enter();
            while (!EndOfList()) {
                ReadListBegin();
                // Each item is a list inside the collection and counts as a level of its own, just
                // as in ReadItems.
                Enter();
                while (!EndOfList()) {
                    ReadPropName();
                    SkipValue();
                }
                ReadValue();
                Leave();
            }
            ReadValue();
            Leave();
            break;
        case vaIdent:
            ReadIdent();
            break;
        case vaBinary:
            ReadBinary();
            break;
        // An end marker where a value is due means that a name has no value.
        case vaEnd:
            InvalidValue();
        default:
            ReadVariant();  // every scalar tag
    }
}

// Runs Body and, for the outermost call only, then sets the component references gathered on the
// way. They wait because a reference may name a component whose Name is read later. Nested calls
// find FReading set, run Body alone and leave their references to the outermost call.
void TReader::ReadTopLevel(const TPersistent& Instance, const std::function<void()>& Body) {
    if (FReading) return Body();
    FReading = true;
    try {
        Body();
    } catch (...) {
        FReading = false;
        // The objects these entries point to may not outlive the failed read, so nothing is kept
        // for the next one.
        FFixups.clear();
        FItems.clear();
        throw;
    }
    FReading = false;
    FItems.clear();
    // Moved out before any setter runs, so a setter that throws leaves no old entries in the
    // reader.
    const std::vector<TFixup> Fixups = std::move(FFixups);
    FFixups.clear();
    const TComponent* Root = NearestComponent(Instance);
    for (const TFixup& F : Fixups) {
        try {
            // A path that finds nothing does not fail: the setter is called with nullptr.
            F.Info->SetComponent(*F.Instance, FindReferencedComponent(Root, F.Path));
        } catch (const Exception& E) {
            throw EReadError(u"Error reading " + F.Info->Name + u": " + E.Message());
        }
    }
}

// Forgets references waiting to be set on objects inside this collection's items. Within holds the
// items that were being read when the reference was noted, so an object several collections deep
// is matched through any item around it. Without this, ReadTopLevel would later write to freed
// objects.
void TReader::DropFixupsOf(const TCollection& Collection) {
    if (FFixups.empty()) return;
    std::vector<const TPersistent*> Items;
    for (int I = 0; I < Collection.Count(); ++I) Items.push_back(Collection.Items(I));
    auto IsItem = [&](const TPersistent* P) {
        return std::find(Items.begin(), Items.end(), P) != Items.end();
    };
    std::erase_if(FFixups,
                  [&](const TFixup& F) { return std::any_of(F.Within.begin(), F.Within.end(), IsItem); });
}

void TReader::ReadProperties(TPersistent& Instance) {
    ReadTopLevel(Instance, [&] { ReadPropertyList(Instance); });
}

// Reads name and value pairs up to the end marker and uses the marker up as well, leaving the
// stream just after the list.
void TReader::ReadPropertyList(TPersistent& Instance) {
    Enter();
    while (!EndOfList()) ReadProperty(Instance);
    ReadValue();
    Leave();
}

// Reads one property and finds its target. For "Font.Size" the loop looks up Font, moves Target to
// the object it returns and leaves "Size" in Rest. If a step is missing or is not a nested object,
// Target becomes null and the name counts as unknown.
void TReader::ReadProperty(TPersistent& Instance) {
    const UnicodeString FullName = ReadPropName();
    // Walk the dotted path through nested objects.
    TPersistent* Target = &Instance;
    std::u16string_view Rest(FullName);
    for (size_t Dot; Target && (Dot = Rest.find(u'.')) != std::u16string_view::npos;
         Rest = Rest.substr(Dot + 1)) {
        const TKLPropInfo* Info = Target->ClassType()->FindProperty(Rest.substr(0, Dot));
        Target = (Info && IsNestedKind(Info->Kind) && Info->GetObject) ? Info->GetObject(*Target) : nullptr;
    }
    if (Target && !Rest.empty()) {
        if (const TKLPropInfo* Info = Target->ClassType()->FindProperty(Rest)) {
            // False means the value is still unread, so the code below can report the property or
            // skip it.
            if (ReadPublished(*Target, *Info)) return;
        } else {
            // Saved because a data callback may read further objects, which come back through here
            // and use the same two fields.
            UnicodeString SavedName = FPropName;
            bool SavedHandled = FPropHandled;
            FPropName = UnicodeString(Rest);
            FPropHandled = false;
            try {
                // The object names each of its extra properties to DefineProperty; the one that
                // matches FPropName reads the value and sets FPropHandled.
                Target->DefineProperties(*this);
            } catch (const EReadError&) {
                throw;
            } catch (const Exception& E) {
                // Other exceptions are turned into EReadError with the full name, so callers have
                // one type to catch and can see which property failed.
                throw EReadError(u"Error reading " + FullName + u": " + E.Message());
            }
            bool Handled = FPropHandled;
            FPropName = SavedName;
            FPropHandled = SavedHandled;
            if (Handled) return;
        }
    }
    if (!IgnoreUnknownProperties)
        throw EReadError(u"Error reading " + Instance.ClassName() + u"." + FullName + u": Property " +
                         FullName + u" does not exist");
    SkipValue();
}

// Reads a value in the form the property's kind calls for and hands it to the setter. Each return
// of false comes before the value is touched, which ReadProperty relies on to skip it.
bool TReader::ReadPublished(TPersistent& Instance, const TKLPropInfo& Info) {
    try {
        switch (Info.Kind) {
            case pkInteger:
                if (!Info.SetOrdinal) return false;
                Info.SetOrdinal(Instance, ReadInteger());
                return true;
            case pkInt64:
                if (!Info.SetOrdinal) return false;
                Info.SetOrdinal(Instance, ReadInt64());
                return true;
            case pkBoolean:
                if (!Info.SetOrdinal) return false;
                Info.SetOrdinal(Instance, ReadBoolean() ? 1 : 0);
                return true;
            case pkEnum: {
                if (!Info.SetOrdinal) return false;
                // An enum without names is stored as a number, which is what WritePublished does
                // when it has no name to write.
                if (Info.EnumNames.empty()) {
                    Info.SetOrdinal(Instance, ReadInteger());
                    return true;
                }
                UnicodeString Ident = ReadIdent();
                for (size_t I = 0; I < Info.EnumNames.size(); ++I)
                    if (KLSameName(Info.EnumNames[I], Ident)) {
                        // The position in the name list is the ordinal value: the third name sets
                        // 2.
                        Info.SetOrdinal(Instance, static_cast<int64_t>(I));
                        return true;
                    }
                InvalidValue();
            }
            case pkSingle:
            case pkDouble:
            case pkExtended:
                if (!Info.SetFloat) return false;
                Info.SetFloat(Instance, ReadFloat());
                return true;
            case pkString:
                if (!Info.SetString) return false;
                Info.SetString(Instance, ReadString());
                return true;
            case pkVariant:
                if (!Info.SetVariant) return false;
                Info.SetVariant(Instance, ReadVariant());
                return true;
            case pkCollection: {
                TPersistent* Nested = Info.GetObject ? Info.GetObject(Instance) : nullptr;
                if (!Nested) return false;
                // Runs inside the current read, so references found in the items wait with the
                // others for the outermost call.
                ReadCollection(static_cast<TCollection&>(*Nested));
                return true;
            }
            case pkComponent: {
                if (!Info.SetComponent) return false;
                UnicodeString Path = ReadIdent();
                // A malformed path is refused at once; later it would only fail to resolve and
                // quietly set nullptr.
                if (!IsReferencePath(Path)) InvalidValue();
                // Keeps a copy of the current item stack, so DropFixupsOf can tell later which
                // items this object belongs to.
                FFixups.push_back({&Instance, &Info, std::move(Path), FItems});
                return true;
            }
            case pkObject:
            case pkStrings:
                return false;  // only its dotted properties carry values
        }
    } catch (const EReadError&) {
        throw;
    } catch (const Exception& E) {
        // A setter refusing the value read.
        throw EReadError(u"Error reading " + Info.Name + u": " + E.Message());
    }
    return false;
}

void TReader::ReadComponent(TComponent& Instance) {
    Instance.BeginLoading();
    try {
        ReadProperties(Instance);
    } catch (...) {
        // Ends loading on failure too, or the component would stay marked as reading. After a
        // successful outermost read the references are already set when Loaded runs.
        Instance.EndLoading();
        throw;
    }
    Instance.EndLoading();
}

void TReader::ReadItems(TCollection& Collection, bool WithClassNames) {
    // Throws before the collection is touched if the value is of another kind, so the old items
    // survive that error.
    CheckValue(vaCollection);
    Enter();
    TUpdateGuard Guard(Collection);
    DropFixupsOf(Collection);  // references read into the items about to be freed
    // Must follow DropFixupsOf, which recognises the references by the items still in the
    // collection.
    Collection.Clear();
    while (!EndOfList()) {
        ReadListBegin();
        TCollectionItem* Item;
        if (WithClassNames) {
            if (!KLSameName(ReadPropName(), u"ClassName")) throw EReadError(u"Item class name expected");
            UnicodeString Name = ReadString();
            TClass Class = GetClass(Name);
            // The class must be registered, descend from the collection's item class and be able
            // to create items; otherwise Add would be given a class this collection cannot hold.
            if (!Class || !Class->InheritsFrom(Collection.ItemClass()) || !Class->CreateItem)
                throw EReadError(u"Class " + Name + u" cannot be read into a collection of " +
                                 Collection.ItemClass()->Name);
            Item = Collection.Add(Class);
        } else {
            Item = Collection.Add();
        }
        // While the item is on this stack, references noted anywhere below it are marked as lying
        // within it.
        FItems.push_back(Item);
        ReadPropertyList(*Item);
        FItems.pop_back();
    }
    ReadValue();
    Leave();
}

void TReader::ReadCollection(TCollection& Collection) {
    ReadTopLevel(Collection, [&] { ReadItems(Collection, false); });
}

void TReader::ReadMixedCollection(TCollection& Collection) {
    ReadTopLevel(Collection, [&] { ReadItems(Collection, true); });
}

// Called for every property an object defines, but acts only on the one ReadProperty is looking
// for, and only once. The arguments meant for writing are ignored.
void TReader::DefineProperty(const UnicodeString& Name, const std::function<void(TReader&)>& ReadData,
                             const std::function<void(TWriter&)>&, bool) {
    if (FPropHandled || !ReadData || !KLSameName(Name, FPropName)) return;
    // Set before the callback runs. Reading nested objects in there changes the flag, but
    // ReadProperty puts this value back each time.
    FPropHandled = true;
    ReadData(*this);
}

void TReader::DefineBinaryProperty(const UnicodeString& Name, const std::function<void(TStream&)>& ReadData,
                                   const std::function<void(TStream&)>&, bool) {
    if (FPropHandled || !ReadData || !KLSameName(Name, FPropName)) return;
    FPropHandled = true;
    // The whole block is taken from the main stream first, so a callback that reads only part of
    // it still leaves the reader at the next property.
    TBytes Data = ReadBinary();
    TKLReadOnlyStream Stream(Data);
    ReadData(Stream);
}

// ---- TKLCollectionBuilder ----

TKLCollectionBuilder::TKLCollectionBuilder(TCollection& Collection, TPersistent* Owner)
    : FCollection(Collection), FOwner(Owner) {}

TKLCollectionBuilder::~TKLCollectionBuilder() = default;

void TKLCollectionBuilder::ReadFrom(TReader& Reader) {
    // Reads into a separate collection and stores it only on success. A failed read leaves both
    // the target collection and an earlier FRead unchanged.
    auto Read = std::make_unique<TOwnedCollection>(FOwner, FCollection.ItemClass());
    Reader.ReadMixedCollection(*Read);
    FRead = std::move(Read);
}

// Moves the items read by ReadFrom into the target, replacing what it held. Without a finished
// read it does nothing, so a second call in a row does not empty the collection.
void TKLCollectionBuilder::BuildCollection() {
    if (!FRead) return;
    TUpdateGuard Guard(FCollection);
    FCollection.Clear();
    while (FRead->Count() > 0) FCollection.AddItem(FRead->Extract(FRead->Items(0)));
    FRead.reset();
}

// ---- the text dump ----

namespace {
// Turns a property list into indented text, with PropertyList and Value calling each other for
// nested content. It works from the tags and names alone, so the classes that wrote the stream
// need not be known. Depth is kept here because the dumper steps through lists itself instead of
// using the reader's own nested reads.
class TDumper {
public:
    explicit TDumper(TReader& Reader) : R(Reader) {}

    // Prints one "Name=value" line per property and uses up the end marker. The caller must
    // already be past the list begin.
    void PropertyList(int Indent) {
        Nest();
        while (!R.EndOfList()) {
            Out += Pad(Indent) + R.ReadPropName() + u"=";
            Value(Indent);
        }
        R.ReadValue();
        --Depth;
    }

    UnicodeString Out;

private:
    static UnicodeString Pad(int Indent) { return UnicodeString(static_cast<size_t>(Indent), u' '); }

    void Nest() {
        // The count is not taken back on a throw, since the exception ends the whole dump.
        if (++Depth > MaxDepth) throw EReadError(u"Values nested too deeply");
    }

    // Prints one value and the line end after it. Lists and collections return early because their
    // closing bracket line already has one; scalars go on to the shared line end at the bottom.
    void Value(int Indent) {
        switch (R.NextValue()) {
            case vaList:
                R.ReadValue();
                Nest();
                Out += u"(\n";
                while (!R.EndOfList()) {
                    Out += Pad(Indent + 2);
                    Value(Indent + 2);
                }
                R.ReadValue();
                --Depth;
                Out += Pad(Indent) + u")\n";
                return;
            case vaCollection:
                R.ReadValue();
                Nest();
                Out += u"<\n";
                while (!R.EndOfList()) {
                    R.ReadListBegin();
                    Out += Pad(Indent + 2) + u"item\n";
                    // Four more than the collection's own indent: "item" and "end" stand at two,
                    // and the item's properties two further in.
                    PropertyList(Indent + 4);
                    Out += Pad(Indent + 2) + u"end\n";
                }
                R.ReadValue();
                --Depth;
                Out += Pad(Indent) + u">\n";
                return;
            case vaInt8:
            case vaInt16:
            case vaInt32:
            case vaInt64:
                Out += Decimal(R.ReadInt64());
                break;
            case vaTrue:
            case vaFalse:
                Out += R.ReadBoolean() ? u"True" : u"False";
                break;
            case vaSingle:
                // Floats carry their stored type in the text, so a single and a double of equal
                // value can be told apart. Integers are printed without their width.
                Out += u"Single " + FloatText(R.ReadSingle());
                break;
            case vaDouble:
                Out += u"Double " + FloatText(R.ReadDouble());
                break;
            case vaExtended:
                // Uses ReadFloat, because ReadDouble would lose the extra digits of an extended
                // value.
                Out += u"Extended " + ExtendedText(R.ReadFloat());
                break;
            case vaString:
                Out += Quoted(R.ReadString());
                break;
            case vaIdent:
                Out += R.ReadIdent();
                break;
            case vaBinary: {
                static const char16_t Hex[] = u"0123456789ABCDEF";
                Out += u"Binary ";
                for (uint8_t B : R.ReadBinary()) {
                    // High half first: a byte of 63 is 3 times 16 plus 15 and prints as "3F".
                    Out += Hex[B >> 4];
                    Out += Hex[B & 15];
                }
                break;
            }
            case vaEnd:
                throw EReadError(SInvalidPropertyValue);
            default:
                // Only the variant tags are left at this point, and ReadVariant reads the tag
                // itself.
                VariantValue(R.ReadVariant());
        }
        Out += u"\n";
    }

    void VariantValue(const Variant& V) {
        Out += u"Variant ";
        switch (V.VarType()) {
            case varEmpty:
                Out += u"Empty";
                break;
            case varNull:
                Out += u"Null";
                break;
            case varBoolean:
                Out += V.AsBooleanRaw() ? u"Boolean True" : u"Boolean False";
                break;
            case varInteger:
                Out += u"Int32 " + Decimal(V.AsIntegerRaw());
                break;
            case varInt64:
                Out += u"Int64 " + Decimal(V.AsInt64Raw());
                break;
            case varDouble:
                Out += u"Double " + FloatText(V.AsDoubleRaw());
                break;
            case varDate:
                Out += u"Date " + FloatText(V.AsDateRaw());
                break;
            default:
                // ReadVariant returns no types beyond those listed above and strings, so what
                // remains is a string.
                Out += u"String " + Quoted(V.AsStringRaw());
        }
    }

    TReader& R;
    int Depth = 0;
};
}  // namespace

// Starts at the stream's present position and expects a property list closed by an end marker, as
// WriteObject leaves it. A damaged stream throws EReadError, and the text gathered so far is lost.
UnicodeString DumpComponentStream(TStream& Stream) {
    TReader Reader(Stream);
    TDumper Dumper(Reader);
    Dumper.PropertyList(0);
    return Dumper.Out;
}

UnicodeString DumpComponentStream(const TBytes& Bytes) {
    TKLReadOnlyStream Stream(Bytes);
    return DumpComponentStream(Stream);
}
