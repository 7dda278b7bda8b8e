// KLZipWriter.h — writing a zip archive into memory: stored or deflated entries with their CRC-32
// and the central directory. Entries are appended as they come, so a package is written in one pass.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TKLZipWriter {
public:
    // Level: the deflate level (1 fast .. 9 small) of deflated entries.
    explicit TKLZipWriter(int Level = 6) : FLevel(Level) {}

    // Appends an entry. Deflate false stores the bytes as they are. Raises EKalamosError for an empty
    // or over-long name, a name given twice, or an entry beyond the 4 GiB a plain zip can describe.
    void Add(const std::string& Name, std::string_view Data, bool Deflate = true);
    // Writes the central directory and answers the archive; the writer is empty afterwards.
    std::string Finish();

    int Count() const { return int(FEntries.size()); }

private:
    struct TEntry {
        std::string Name;
        uint32_t Crc, CompressedSize, Size, Offset;
        uint16_t Method;
    };
    int FLevel;
    std::string FOut;
    std::vector<TEntry> FEntries;
};
