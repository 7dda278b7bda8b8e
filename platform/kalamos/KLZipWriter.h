// KLZipWriter.h — writing a zip archive into memory: stored or deflated entries with their CRC-32
// and the central directory. Entries are appended as they come, so a package is written in one pass;
// an entry may also be written piece by piece, each piece compressed as it comes, so that its whole
// text is never held at once. A long entry is deflated in blocks on several threads (KLDeflateBlocks),
// to the same bytes whatever their number. An entry whose size or offset does not fit the plain format's 32
// bits, and a directory of more entries than its 16 bits count, get the ZIP64 records; an archive that needs
// none of them is a plain zip, byte for byte.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "KLDeflateBlocks.h"

// Where the plain format ends: a size or offset from MaxSize on, an entry count from MaxEntries on,
// is written in the ZIP64 records (the plain field then holds its all-ones mark). Lowered only to
// test the ZIP64 records on small archives.
struct TKLZip64Limits {
    uint64_t MaxSize = 0xFFFFFFFFu;
    uint64_t MaxEntries = 0xFFFFu;
};

class TKLZipWriter {
public:
    // Level: the deflate level (1 fast .. 9 small) of deflated entries; Blocks: how they are shared
    // among threads.
    explicit TKLZipWriter(int Level = 6, const TKLZip64Limits& Limits = TKLZip64Limits(),
                          const TKLDeflateBlockOptions& Blocks = TKLDeflateBlockOptions());
    ~TKLZipWriter();
    TKLZipWriter(const TKLZipWriter&) = delete;
    TKLZipWriter& operator=(const TKLZipWriter&) = delete;

    // Appends an entry. Deflate false stores the bytes as they are. Raises EKalamosError for an empty
    // or over-long name or a name given twice.
    void Add(const std::string& Name, std::string_view Data, bool Deflate = true);

    // The same in pieces: BeginEntry, any number of Write, EndEntry; no other entry meanwhile. An empty
    // entry is stored. The errors are those of Add; a failed entry leaves the writer unusable.
    void BeginEntry(const std::string& Name, bool Deflate = true);
    void Write(std::string_view Data);
    void EndEntry();
    // Writes the central directory and answers the archive; the writer is empty afterwards.
    std::string Finish();

    int Count() const { return int(FEntries.size()); }

private:
    struct TEntry {
        std::string Name;
        uint32_t Crc;
        uint64_t CompressedSize, Size, Offset;
        uint16_t Method;
    };
    bool Large(uint64_t Value) const { return Value >= FLimits.MaxSize; }
    void CentralEntry(const TEntry& E);
    void End(uint64_t DirOffset, uint64_t DirSize);

    int FLevel;
    TKLZip64Limits FLimits;
    TKLDeflateBlockOptions FBlocks;
    std::string FOut;
    std::vector<TEntry> FEntries;
    // The entry being written: its data starts at FDataStart; FZip is set while it is deflated (it
    // then counts the size and the CRC).
    bool FInEntry = false;
    size_t FDataStart = 0;
    uint64_t FSize = 0;
    uint32_t FCrc = 0;
    std::unique_ptr<TKLDeflateBlocks> FZip;
};
