// KLZipWriter.cpp — local headers, raw deflate through zlib as the data comes, central directory.
#include "KLZipWriter.h"

#include <zlib.h>

#include <limits>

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

void Patch16(std::string& S, size_t At, uint32_t V) {
    S[At] = char(V & 0xFF);
    S[At + 1] = char((V >> 8) & 0xFF);
}
void Patch32(std::string& S, size_t At, uint32_t V) {
    Patch16(S, At, V & 0xFFFF);
    Patch16(S, At + 2, V >> 16);
}

constexpr uint64_t MaxZipSize = std::numeric_limits<uint32_t>::max();
// zlib counts in unsigned int: longer pieces go in slices.
constexpr size_t MaxSlice = size_t(1) << 30;
// The room the compressor is given at a time.
constexpr size_t OutputStep = size_t(1) << 16;
}  // namespace

TKLZipWriter::TKLZipWriter(int Level) : FLevel(Level) {}

TKLZipWriter::~TKLZipWriter() {
    if (FZip) deflateEnd(FZip.get());
}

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

void TKLZipWriter::CheckSize() const {
    if (FOut.size() >= MaxZipSize || FSize >= MaxZipSize) throw EKalamosError(u"Zip archive too large");
}

void TKLZipWriter::BeginEntry(const std::string& Name, bool DoDeflate) {
    if (FInEntry) throw EKalamosError(u"A zip entry is still being written");
    if (Name.empty() || Name.size() > 0xFFFF) throw EKalamosError(u"Invalid zip entry name");
    for (const TEntry& E : FEntries)
        if (E.Name == Name) throw EKalamosError(u"Duplicate zip entry name");
    FSize = 0;
    CheckSize();
    if (DoDeflate) {
        auto Z = std::make_unique<z_stream>();
        if (deflateInit2(Z.get(), FLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw EKalamosError(u"Cannot start the compression of a zip entry");
        FZip = std::move(Z);
    }
    TEntry E{Name, 0, 0, 0, uint32_t(FOut.size()), uint16_t(DoDeflate ? 8 : 0)};
    // The CRC and the sizes are filled in by EndEntry.
    Put32(FOut, 0x04034b50);
    Put16(FOut, 20);      // version needed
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
    FInEntry = true;
}

void TKLZipWriter::Write(std::string_view Data) {
    if (!FInEntry) throw EKalamosError(u"No zip entry is being written");
    for (size_t At = 0; At < Data.size(); At += MaxSlice) {
        const std::string_view Slice = Data.substr(At, MaxSlice);
        FCrc = uint32_t(crc32(FCrc, reinterpret_cast<const Bytef*>(Slice.data()), uInt(Slice.size())));
        FSize += Slice.size();
        if (FZip)
            Pump(Slice, Z_NO_FLUSH);
        else
            FOut.append(Slice);
        CheckSize();
    }
}

void TKLZipWriter::Pump(std::string_view Data, int Flush) {
    z_stream& Z = *FZip;
    Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Data.data()));
    Z.avail_in = uInt(Data.size());
    int R = Z_OK;
    do {
        const size_t Had = FOut.size();
        FOut.resize(Had + OutputStep);
        Z.next_out = reinterpret_cast<Bytef*>(FOut.data() + Had);
        Z.avail_out = uInt(OutputStep);
        R = deflate(&Z, Flush);
        FOut.resize(Had + OutputStep - Z.avail_out);
        if (R == Z_STREAM_ERROR) throw EKalamosError(u"Cannot compress a zip entry");
    } while (Z.avail_out == 0 || (Flush == Z_FINISH && R != Z_STREAM_END));
}

void TKLZipWriter::EndEntry() {
    if (!FInEntry) throw EKalamosError(u"No zip entry is being written");
    TEntry& E = FEntries.back();
    if (FZip) {
        Pump(std::string_view(), Z_FINISH);
        deflateEnd(FZip.get());
        FZip.reset();
    }
    if (FSize == 0) {  // nothing to compress: stored
        E.Method = 0;
        FOut.resize(FDataStart);
        Patch16(FOut, E.Offset + 8, 0);
    }
    CheckSize();
    E.Crc = FCrc;
    E.Size = uint32_t(FSize);
    E.CompressedSize = uint32_t(FOut.size() - FDataStart);
    Patch32(FOut, E.Offset + 14, E.Crc);
    Patch32(FOut, E.Offset + 18, E.CompressedSize);
    Patch32(FOut, E.Offset + 22, E.Size);
    FInEntry = false;
}

std::string TKLZipWriter::Finish() {
    if (FInEntry) throw EKalamosError(u"A zip entry is still being written");
    uint32_t DirOffset = uint32_t(FOut.size());
    for (const TEntry& E : FEntries) {
        Put32(FOut, 0x02014b50);
        Put16(FOut, 20);  // made by
        Put16(FOut, 20);  // needed
        Put16(FOut, 0x0800);
        Put16(FOut, E.Method);
        Put16(FOut, 0);
        Put16(FOut, 0x21);
        Put32(FOut, E.Crc);
        Put32(FOut, E.CompressedSize);
        Put32(FOut, E.Size);
        Put16(FOut, uint32_t(E.Name.size()));
        Put16(FOut, 0);  // extra
        Put16(FOut, 0);  // comment
        Put16(FOut, 0);  // disk
        Put16(FOut, 0);  // internal attributes
        Put32(FOut, 0);  // external attributes
        Put32(FOut, E.Offset);
        FOut += E.Name;
    }
    uint32_t DirSize = uint32_t(FOut.size() - DirOffset);
    Put32(FOut, 0x06054b50);
    Put16(FOut, 0);
    Put16(FOut, 0);
    Put16(FOut, uint32_t(FEntries.size()));
    Put16(FOut, uint32_t(FEntries.size()));
    Put32(FOut, DirSize);
    Put32(FOut, DirOffset);
    Put16(FOut, 0);
    std::string Result = std::move(FOut);
    FOut.clear();
    FEntries.clear();
    return Result;
}
