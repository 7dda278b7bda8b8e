// KLZipWriter.cpp — local headers, raw deflate in blocks as the data comes, central directory,
// and the ZIP64 extra fields and end records where sizes, offsets or the count need them.
#include "KLZipWriter.h"

#include <zlib.h>

#include "rtl/KLExceptions.h"

namespace {
void Put16(std::string& S, uint32_t V) {
    S += char(V & 0xFF);
    S += char((V >> 8) & 0xFF);
}
void Put32(std::string& S, uint32_t V) {
    Put16(S, V & 0xFFFF);
    Put16(S, V >> 16);
}

void Put64(std::string& S, uint64_t V) {
    Put32(S, uint32_t(V));
    Put32(S, uint32_t(V >> 32));
}

void Patch16(std::string& S, size_t At, uint32_t V) {
    S[At] = char(V & 0xFF);
    S[At + 1] = char((V >> 8) & 0xFF);
}
void Patch32(std::string& S, size_t At, uint32_t V) {
    Patch16(S, At, V & 0xFFFF);
    Patch16(S, At + 2, V >> 16);
}

// The plain fields' marks that the value is in the ZIP64 records.
constexpr uint32_t Mark32 = 0xFFFFFFFFu;
constexpr uint32_t Mark16 = 0xFFFFu;
// The version a reader needs: 2.0 for deflate, 4.5 for ZIP64.
constexpr uint32_t PlainVersion = 20, Zip64Version = 45;
constexpr uint32_t Zip64ExtraId = 0x0001;
// zlib counts in unsigned int: longer pieces go in slices.
constexpr size_t MaxSlice = size_t(1) << 30;
}  // namespace

TKLZipWriter::TKLZipWriter(int Level, const TKLZip64Limits& Limits, const TKLDeflateBlockOptions& Blocks)
    : FLevel(Level), FLimits(Limits), FBlocks(Blocks) {}

TKLZipWriter::~TKLZipWriter() = default;

void TKLZipWriter::Add(const std::string& Name, std::string_view Data, bool DoDeflate) {
    const size_t Start = FOut.size();
    BeginEntry(Name, DoDeflate && !Data.empty());
    Write(Data);
    EndEntry();
    // Data that deflate cannot make smaller is stored as it is.
    if (const TEntry& E = FEntries.back(); E.Method == 8 && E.CompressedSize >= E.Size) {
        FOut.resize(Start);
        FEntries.pop_back();
        BeginEntry(Name, false);
        Write(Data);
        EndEntry();
    }
}

void TKLZipWriter::BeginEntry(const std::string& Name, bool DoDeflate) {
    if (FInEntry) throw EKalamosError(u"A zip entry is still being written");
    if (Name.empty() || Name.size() > 0xFFFF) throw EKalamosError(u"Invalid zip entry name");
    for (const TEntry& E : FEntries)
        if (E.Name == Name) throw EKalamosError(u"Duplicate zip entry name");
    FSize = 0;
    TEntry E{Name, 0, 0, 0, FOut.size(), uint16_t(DoDeflate ? 8 : 0)};
    // The CRC and the sizes are filled in by EndEntry.
    Put32(FOut, 0x04034b50);
    Put16(FOut, PlainVersion);
    Put16(FOut, 0x0800);  // names are UTF-8
    Put16(FOut, E.Method);
    Put16(FOut, 0);     // time
    Put16(FOut, 0x21);  // date: 1980-01-01
    Put32(FOut, 0);
    Put32(FOut, 0);
    Put32(FOut, 0);
    Put16(FOut, uint32_t(Name.size()));
    Put16(FOut, 0);
    FOut += Name;
    FEntries.push_back(std::move(E));
    FDataStart = FOut.size();
    FCrc = uint32_t(crc32(0L, Z_NULL, 0));
    if (DoDeflate) FZip = std::make_unique<TKLDeflateBlocks>(FOut, FLevel, FBlocks);
    FInEntry = true;
}

void TKLZipWriter::Write(std::string_view Data) {
    if (!FInEntry) throw EKalamosError(u"No zip entry is being written");
    if (FZip) {
        FZip->Write(Data);
        return;
    }
    for (size_t At = 0; At < Data.size(); At += MaxSlice) {
        const std::string_view Slice = Data.substr(At, MaxSlice);
        FCrc = uint32_t(crc32(FCrc, reinterpret_cast<const Bytef*>(Slice.data()), uInt(Slice.size())));
    }
    FSize += Data.size();
    FOut.append(Data);
}

void TKLZipWriter::EndEntry() {
    if (!FInEntry) throw EKalamosError(u"No zip entry is being written");
    TEntry& E = FEntries.back();
    if (FZip) {
        FSize = FZip->Size();
        FCrc = FZip->Finish();
        FZip.reset();
    }
    if (FSize == 0) {  // nothing to compress: stored
        E.Method = 0;
        FOut.resize(FDataStart);
        Patch16(FOut, E.Offset + 8, 0);
    }
    E.Crc = FCrc;
    E.Size = FSize;
    E.CompressedSize = FOut.size() - FDataStart;
    Patch32(FOut, E.Offset + 14, E.Crc);
    if (Large(E.Size) || Large(E.CompressedSize)) {
        // The sizes go into a ZIP64 extra field of the local header, made room for now that they are
        // known; only an entry that large pays for moving its data.
        std::string Extra;
        Put16(Extra, Zip64ExtraId);
        Put16(Extra, 16);
        Put64(Extra, E.Size);
        Put64(Extra, E.CompressedSize);
        FOut.insert(FDataStart, Extra);
        FDataStart += Extra.size();
        Patch16(FOut, E.Offset + 4, Zip64Version);
        Patch32(FOut, E.Offset + 18, Mark32);
        Patch32(FOut, E.Offset + 22, Mark32);
        Patch16(FOut, E.Offset + 28, uint32_t(Extra.size()));
    } else {
        Patch32(FOut, E.Offset + 18, uint32_t(E.CompressedSize));
        Patch32(FOut, E.Offset + 22, uint32_t(E.Size));
    }
    FInEntry = false;
}

void TKLZipWriter::CentralEntry(const TEntry& E) {
    // The ZIP64 extra field holds, in this order, just the values whose plain field is marked.
    std::string Extra;
    for (uint64_t V : {E.Size, E.CompressedSize, E.Offset})
        if (Large(V)) Put64(Extra, V);
    const uint32_t Version = Extra.empty() ? PlainVersion : Zip64Version;
    Put32(FOut, 0x02014b50);
    Put16(FOut, Version);  // made by
    Put16(FOut, Version);  // needed
    Put16(FOut, 0x0800);
    Put16(FOut, E.Method);
    Put16(FOut, 0);
    Put16(FOut, 0x21);
    Put32(FOut, E.Crc);
    Put32(FOut, Large(E.CompressedSize) ? Mark32 : uint32_t(E.CompressedSize));
    Put32(FOut, Large(E.Size) ? Mark32 : uint32_t(E.Size));
    Put16(FOut, uint32_t(E.Name.size()));
    Put16(FOut, Extra.empty() ? 0 : uint32_t(4 + Extra.size()));
    Put16(FOut, 0);  // comment
    Put16(FOut, 0);  // disk
    Put16(FOut, 0);  // internal attributes
    Put32(FOut, 0);  // external attributes
    Put32(FOut, Large(E.Offset) ? Mark32 : uint32_t(E.Offset));
    FOut += E.Name;
    if (!Extra.empty()) {
        Put16(FOut, Zip64ExtraId);
        Put16(FOut, uint32_t(Extra.size()));
        FOut += Extra;
    }
}

void TKLZipWriter::End(uint64_t DirOffset, uint64_t DirSize) {
    const uint64_t Count = FEntries.size();
    const bool ManyEntries = Count >= FLimits.MaxEntries;
    if (ManyEntries || Large(DirOffset) || Large(DirSize)) {
        // The ZIP64 end record and its locator, before the plain end record.
        const uint64_t RecordOffset = FOut.size();
        Put32(FOut, 0x06064b50);
        Put64(FOut, 44);  // the record's size after this field
        Put16(FOut, Zip64Version);
        Put16(FOut, Zip64Version);
        Put32(FOut, 0);  // this disk
        Put32(FOut, 0);  // the directory's disk
        Put64(FOut, Count);
        Put64(FOut, Count);
        Put64(FOut, DirSize);
        Put64(FOut, DirOffset);
        Put32(FOut, 0x07064b50);
        Put32(FOut, 0);  // the end record's disk
        Put64(FOut, RecordOffset);
        Put32(FOut, 1);  // disks
    }
    Put32(FOut, 0x06054b50);
    Put16(FOut, 0);
    Put16(FOut, 0);
    Put16(FOut, ManyEntries ? Mark16 : uint32_t(Count));
    Put16(FOut, ManyEntries ? Mark16 : uint32_t(Count));
    Put32(FOut, Large(DirSize) ? Mark32 : uint32_t(DirSize));
    Put32(FOut, Large(DirOffset) ? Mark32 : uint32_t(DirOffset));
    Put16(FOut, 0);
}

std::string TKLZipWriter::Finish() {
    if (FInEntry) throw EKalamosError(u"A zip entry is still being written");
    const uint64_t DirOffset = FOut.size();
    for (const TEntry& E : FEntries) CentralEntry(E);
    End(DirOffset, FOut.size() - DirOffset);
    std::string Result = std::move(FOut);
    FOut.clear();
    FEntries.clear();
    return Result;
}
