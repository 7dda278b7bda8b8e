// KLZipWriter.cpp — local headers, raw deflate through zlib, central directory.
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

// Raw deflate (no zlib header), as zip entries hold it.
std::string Deflate(std::string_view Data, int Level) {
    z_stream Z{};
    if (deflateInit2(&Z, Level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw EKalamosError(u"Cannot start the compression of a zip entry");
    std::string Out;
    Out.resize(deflateBound(&Z, uLong(Data.size())));
    Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Data.data()));
    Z.avail_in = uInt(Data.size());
    Z.next_out = reinterpret_cast<Bytef*>(Out.data());
    Z.avail_out = uInt(Out.size());
    int R = deflate(&Z, Z_FINISH);
    Out.resize(Z.total_out);
    deflateEnd(&Z);
    if (R != Z_STREAM_END) throw EKalamosError(u"Cannot compress a zip entry");
    return Out;
}
}  // namespace

void TKLZipWriter::Add(const std::string& Name, std::string_view Data, bool DoDeflate) {
    if (Name.empty() || Name.size() > 0xFFFF) throw EKalamosError(u"Invalid zip entry name");
    for (const TEntry& E : FEntries)
        if (E.Name == Name) throw EKalamosError(u"Duplicate zip entry name");
    constexpr uint64_t Max = std::numeric_limits<uint32_t>::max();
    if (Data.size() >= Max || FOut.size() >= Max) throw EKalamosError(u"Zip archive too large");
    TEntry E;
    E.Name = Name;
    E.Size = uint32_t(Data.size());
    E.Crc = uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(Data.data()), uInt(Data.size())));
    E.Offset = uint32_t(FOut.size());
    std::string Packed;
    E.Method = 0;
    if (DoDeflate && !Data.empty()) {
        Packed = Deflate(Data, FLevel);
        if (Packed.size() < Data.size()) E.Method = 8;
    }
    std::string_view Body = E.Method == 8 ? std::string_view(Packed) : Data;
    E.CompressedSize = uint32_t(Body.size());

    Put32(FOut, 0x04034b50);
    Put16(FOut, 20);      // version needed
    Put16(FOut, 0x0800);  // names are UTF-8
    Put16(FOut, E.Method);
    Put16(FOut, 0);     // time
    Put16(FOut, 0x21);  // date: 1980-01-01
    Put32(FOut, E.Crc);
    Put32(FOut, E.CompressedSize);
    Put32(FOut, E.Size);
    Put16(FOut, uint32_t(Name.size()));
    Put16(FOut, 0);
    FOut += Name;
    FOut.append(Body.data(), Body.size());
    if (FOut.size() >= Max) throw EKalamosError(u"Zip archive too large");
    FEntries.push_back(std::move(E));
}

std::string TKLZipWriter::Finish() {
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
