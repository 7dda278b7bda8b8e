// KLZipReader.h — reading entries of a zip archive held in memory, for packages that come from
// outside. Everything is bounded: the number of entries, the length of names, and the bytes an
// archive may inflate to (a budget enforced while inflating, so a zip bomb is refused early, whatever
// sizes the archive states). ZIP64 archives are read: their end record, and the extra field of an
// entry whose size or offset is marked as held there. Broken archives raise EKalamosError.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TKLZipLimits {
    int MaxEntries = 4096;
    int MaxNameLength = 512;
    uint64_t MaxTotalBytes = 256u << 20;  // all entries read, inflated, together
};

class TKLZipReader {
public:
    // Reads the central directory of Archive (which must outlive the reader).
    explicit TKLZipReader(std::string_view Archive, const TKLZipLimits& Limits = TKLZipLimits());

    std::vector<std::string> Names() const;
    bool Has(const std::string& Name) const { return Find(Name) >= 0; }
    // The entry's bytes, inflated and checked against its CRC-32. Raises EKalamosError when the entry
    // is missing, broken, or would take the archive beyond its byte budget.
    std::string Read(const std::string& Name);
    // The budget left for further reads.
    uint64_t BudgetLeft() const { return FBudget; }

private:
    struct TEntry {
        std::string Name;
        uint16_t Method;
        uint32_t Crc;
        uint64_t CompressedSize, Size, LocalOffset;
    };
    int Find(const std::string& Name) const;
    std::string_view FArchive;
    std::vector<TEntry> FEntries;
    uint64_t FBudget;
};
