// KLZipReader.cpp — the end record (plain or ZIP64), the central directory and bounded inflating.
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
uint64_t Get64(std::string_view S, size_t Pos) {
    return Get32(S, Pos) | uint64_t(Get32(S, Pos + 4)) << 32;
}

// The mark of a plain field whose value is in the ZIP64 extra field.
constexpr uint32_t Mark32 = 0xFFFFFFFFu;

// The directory as the ZIP64 end record states it, when its locator stands before the plain end
// record at End; false for a plain archive.
bool Zip64End(std::string_view A, size_t End, uint64_t& Count, uint64_t& DirSize, uint64_t& DirOffset,
              uint64_t& DirLimit) {
    if (End < 20 || Get32(A, End - 20) != 0x07064b50) return false;
    if (Get32(A, End - 16) != 0 || Get32(A, End - 4) > 1) Broken(u"spanned archives are not read");
    const uint64_t Record = Get64(A, End - 12);
    if (Record > End - 20 || End - 20 - Record < 56 || Get32(A, size_t(Record)) != 0x06064b50)
        Broken(u"ZIP64 end record");
    const size_t R = size_t(Record);
    if (Get32(A, R + 16) != 0 || Get32(A, R + 20) != 0) Broken(u"spanned archives are not read");
    Count = Get64(A, R + 32);
    if (Get64(A, R + 24) != Count) Broken(u"spanned archives are not read");
    DirSize = Get64(A, R + 40);
    DirOffset = Get64(A, R + 48);
    DirLimit = Record;
    return true;
}

// Replaces each marked value, in the order size, compressed size, offset, by the one that the entry's
// ZIP64 extra field holds.
void Zip64Values(std::string_view Extra, std::initializer_list<uint64_t*> Values) {
    for (size_t P = 0; P + 4 <= Extra.size();) {
        const uint32_t Id = Get16(Extra, P), Len = Get16(Extra, P + 2);
        if (P + 4 + Len > Extra.size()) break;  // the rest is no field; as other readers, ignore it
        if (Id == 0x0001) {
            size_t At = P + 4;
            for (uint64_t* V : Values) {
                if (*V != Mark32) continue;
                if (At + 8 > P + 4 + Len) Broken(u"ZIP64 extra field");
                *V = Get64(Extra, At);
                At += 8;
            }
            return;
        }
        P += 4 + Len;
    }
    for (uint64_t* V : Values)
        if (*V == Mark32) Broken(u"ZIP64 extra field missing");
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
    if (Get16(Archive, End + 4) != 0 || Get16(Archive, End + 6) != 0)
        Broken(u"spanned archives are not read");
    uint64_t Count = Get16(Archive, End + 10), DirSize = Get32(Archive, End + 12),
             DirOffset = Get32(Archive, End + 16), DirLimit = End;
    // Without a ZIP64 locator the plain record is taken as it stands (65,535 entries may be just that).
    Zip64End(Archive, End, Count, DirSize, DirOffset, DirLimit);
    if (Count > uint64_t(std::max(Limits.MaxEntries, 0))) Broken(u"too many entries");
    if (DirOffset > DirLimit || DirSize > DirLimit - DirOffset) Broken(u"directory out of range");
    const uint64_t DirEnd = DirOffset + DirSize;
    size_t P = size_t(DirOffset);
    for (uint64_t i = 0; i < Count; ++i) {
        if (P + 46 > DirEnd || Get32(Archive, P) != 0x02014b50) Broken(u"directory entry");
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
        if (P + 46 + NameLen + ExtraLen + CommentLen > DirEnd) Broken(u"directory entry");
        if (Flags & 1) Broken(u"encrypted entries are not read");
        E.Name.assign(Archive.substr(P + 46, NameLen));
        if (E.Size == Mark32 || E.CompressedSize == Mark32 || E.LocalOffset == Mark32)
            Zip64Values(Archive.substr(P + 46 + NameLen, ExtraLen),
                        {&E.Size, &E.CompressedSize, &E.LocalOffset});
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
    if (E.LocalOffset > FArchive.size()) Broken(u"local header");
    const size_t L = size_t(E.LocalOffset);
    if (Get32(FArchive, L) != 0x04034b50) Broken(u"local header");
    const uint64_t DataStart = uint64_t(L) + 30 + Get16(FArchive, L + 26) + Get16(FArchive, L + 28);
    if (DataStart > FArchive.size() || E.CompressedSize > FArchive.size() - DataStart)
        Broken(u"entry out of range");
    std::string_view Packed = FArchive.substr(size_t(DataStart), size_t(E.CompressedSize));
    // The entry may grow to its stated size, never beyond the budget left.
    std::string Out;
    if (E.Size > FBudget || E.Size >= Out.max_size()) Broken(u"entry larger than allowed");
    // zlib counts in unsigned int: input and output go in slices of at most this.
    constexpr size_t Slice = size_t(1) << 30;
    if (E.Method == 0) {
        if (E.CompressedSize != E.Size) Broken(u"stored entry sizes differ");
        Out.assign(Packed);
    } else if (E.Method == 8) {
        z_stream Z{};
        if (inflateInit2(&Z, -15) != Z_OK) Broken(u"cannot inflate");
        size_t In = 0, Done = 0;
        // Output grows in steps; more output than the stated size is refused as it appears.
        Out.resize(size_t(std::min<uint64_t>(E.Size + 1, 1u << 16)));
        int R = Z_OK;
        while (true) {
            if (Done == Out.size()) {
                if (Out.size() > E.Size) break;  // more than stated
                Out.resize(size_t(std::min<uint64_t>(E.Size + 1, uint64_t(Out.size()) * 2)));
            }
            if (Z.avail_in == 0 && In < Packed.size()) {
                Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Packed.data() + In));
                Z.avail_in = uInt(std::min(Packed.size() - In, Slice));
                In += Z.avail_in;
            }
            Z.next_out = reinterpret_cast<Bytef*>(Out.data() + Done);
            Z.avail_out = uInt(std::min(Out.size() - Done, Slice));
            const uInt Room = Z.avail_out;
            R = inflate(&Z, Z_NO_FLUSH);
            Done += Room - Z.avail_out;
            if (R == Z_STREAM_END || (R != Z_OK && R != Z_BUF_ERROR)) break;
            // input ends before the stream does
            if (R == Z_BUF_ERROR && Z.avail_in == 0 && In == Packed.size()) break;
        }
        inflateEnd(&Z);
        if (R != Z_STREAM_END)
            Broken(Done > E.Size ? u"entry inflates beyond its size" : u"corrupt deflated data");
        if (Done != E.Size) Broken(u"entry size differs from the directory");
        Out.resize(Done);
    } else {
        Broken(u"unsupported compression method");
    }
    if (uint32_t(crc32_z(0L, reinterpret_cast<const Bytef*>(Out.data()), Out.size())) != E.Crc)
        Broken(u"checksum mismatch");
    FBudget -= Out.size();
    return Out;
}
