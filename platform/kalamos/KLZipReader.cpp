// KLZipReader.cpp — the end record, the central directory and bounded inflating.
#include "KLZipReader.h"

#include <zlib.h>

#include <algorithm>

#include "rtl/KLExceptions.h"

namespace {
[[noreturn]] void Broken(const char16_t* What) {
    throw EKalamosError(UnicodeString(u"Invalid zip archive: ") + What);
}

uint32_t Get16(std::string_view S, size_t Pos) {
    if (Pos + 2 > S.size()) Broken(u"cut short");
    return uint8_t(S[Pos]) | uint32_t(uint8_t(S[Pos + 1])) << 8;
}
uint32_t Get32(std::string_view S, size_t Pos) {
    return Get16(S, Pos) | Get16(S, Pos + 2) << 16;
}
}  // namespace

TKLZipReader::TKLZipReader(std::string_view Archive, const TKLZipLimits& Limits)
    : FArchive(Archive), FBudget(Limits.MaxTotalBytes) {
    // The end record is within the last 22 + 65535 bytes.
    if (Archive.size() < 22) Broken(u"too short");
    size_t Lowest = Archive.size() > 22 + 0xFFFF ? Archive.size() - 22 - 0xFFFF : 0;
    size_t End = std::string_view::npos;
    for (size_t P = Archive.size() - 22 + 1; P-- > Lowest;)
        if (Get32(Archive, P) == 0x06054b50) {
            End = P;
            break;
        }
    if (End == std::string_view::npos) Broken(u"no end record");
    uint32_t Count = Get16(Archive, End + 10);
    uint32_t DirSize = Get32(Archive, End + 12), DirOffset = Get32(Archive, End + 16);
    if (Get16(Archive, End + 4) != 0 || Get16(Archive, End + 6) != 0)
        Broken(u"spanned archives are not read");
    if (int(Count) > Limits.MaxEntries) Broken(u"too many entries");
    if (uint64_t(DirOffset) + DirSize > End) Broken(u"directory out of range");
    size_t P = DirOffset;
    for (uint32_t i = 0; i < Count; ++i) {
        if (P + 46 > uint64_t(DirOffset) + DirSize || Get32(Archive, P) != 0x02014b50)
            Broken(u"directory entry");
        TEntry E;
        uint32_t Flags = Get16(Archive, P + 8);
        E.Method = uint16_t(Get16(Archive, P + 10));
        E.Crc = Get32(Archive, P + 16);
        E.CompressedSize = Get32(Archive, P + 20);
        E.Size = Get32(Archive, P + 24);
        uint32_t NameLen = Get16(Archive, P + 28), ExtraLen = Get16(Archive, P + 30),
                 CommentLen = Get16(Archive, P + 32);
        E.LocalOffset = Get32(Archive, P + 42);
        if (int(NameLen) > Limits.MaxNameLength || NameLen == 0) Broken(u"entry name length");
        if (P + 46 + NameLen + ExtraLen + CommentLen > uint64_t(DirOffset) + DirSize)
            Broken(u"directory entry");
        if (Flags & 1) Broken(u"encrypted entries are not read");
        E.Name.assign(Archive.substr(P + 46, NameLen));
        P += 46 + NameLen + ExtraLen + CommentLen;
        FEntries.push_back(std::move(E));
    }
}

std::vector<std::string> TKLZipReader::Names() const {
    std::vector<std::string> N;
    for (const TEntry& E : FEntries) N.push_back(E.Name);
    return N;
}

int TKLZipReader::Find(const std::string& Name) const {
    for (size_t i = 0; i < FEntries.size(); ++i)
        if (FEntries[i].Name == Name) return int(i);
    return -1;
}

std::string TKLZipReader::Read(const std::string& Name) {
    int Index = Find(Name);
    if (Index < 0) throw EKalamosError(u"Zip entry not found: " + UTF8ToUnicode(Name));
    const TEntry& E = FEntries[Index];
    size_t L = E.LocalOffset;
    if (Get32(FArchive, L) != 0x04034b50) Broken(u"local header");
    uint64_t DataStart = uint64_t(L) + 30 + Get16(FArchive, L + 26) + Get16(FArchive, L + 28);
    if (DataStart + E.CompressedSize > FArchive.size()) Broken(u"entry out of range");
    std::string_view Packed = FArchive.substr(DataStart, E.CompressedSize);
    // The entry may grow to its stated size, never beyond the budget left.
    if (E.Size > FBudget) Broken(u"entry larger than allowed");
    std::string Out;
    if (E.Method == 0) {
        if (E.CompressedSize != E.Size) Broken(u"stored entry sizes differ");
        Out.assign(Packed);
    } else if (E.Method == 8) {
        z_stream Z{};
        if (inflateInit2(&Z, -15) != Z_OK) Broken(u"cannot inflate");
        Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Packed.data()));
        Z.avail_in = uInt(Packed.size());
        // Output grows in steps; more output than the stated size is refused as it appears.
        Out.resize(std::min<uint64_t>(uint64_t(E.Size) + 1, 1u << 16));
        int R = Z_OK;
        while (true) {
            if (Z.total_out == Out.size()) {
                if (Out.size() > E.Size) break;  // more than stated
                Out.resize(std::min<uint64_t>(uint64_t(E.Size) + 1, Out.size() * 2));
            }
            Z.next_out = reinterpret_cast<Bytef*>(Out.data() + Z.total_out);
            Z.avail_out = uInt(Out.size() - Z.total_out);
            R = inflate(&Z, Z_NO_FLUSH);
            if (R == Z_STREAM_END || (R != Z_OK && R != Z_BUF_ERROR)) break;
            if (R == Z_BUF_ERROR && Z.avail_in == 0) break;  // input ends before the stream does
        }
        uLong Total = Z.total_out;
        inflateEnd(&Z);
        if (R != Z_STREAM_END)
            Broken(Total > E.Size ? u"entry inflates beyond its size" : u"corrupt deflated data");
        if (Total != E.Size) Broken(u"entry size differs from the directory");
        Out.resize(Total);
    } else {
        Broken(u"unsupported compression method");
    }
    if (uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(Out.data()), uInt(Out.size()))) != E.Crc)
        Broken(u"checksum mismatch");
    FBudget -= Out.size();
    return Out;
}
