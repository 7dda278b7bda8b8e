// KLZipWriter.h — writing a zip archive into memory: stored or deflated entries with their CRC-32
// and the central directory. Entries are appended as they come, so a package is written in one pass;
// an entry may also be written piece by piece, each piece compressed as it comes, so that its whole
// text is never held at once.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <memory>
#include <vector>

struct z_stream_s;

class TKLZipWriter {
public:
    // Level: the deflate level (1 fast .. 9 small) of deflated entries.
    explicit TKLZipWriter(int Level = 6);
    ~TKLZipWriter();
    TKLZipWriter(const TKLZipWriter&) = delete;
    TKLZipWriter& operator=(const TKLZipWriter&) = delete;

    // Appends an entry. Deflate false stores the bytes as they are. Raises EKalamosError for an empty
    // or over-long name, a name given twice, or an entry beyond the 4 GiB a plain zip can describe.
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
        uint32_t Crc, CompressedSize, Size, Offset;
        uint16_t Method;
    };
    // Compresses what is pending into FOut; Flush is Z_NO_FLUSH or Z_FINISH.
    void Pump(std::string_view Data, int Flush);
    void CheckSize() const;

    int FLevel;
    std::string FOut;
    std::vector<TEntry> FEntries;
    // The entry being written: its data starts at FDataStart; FZip is set while it is deflated.
    bool FInEntry = false;
    size_t FDataStart = 0;
    uint64_t FSize = 0;
    uint32_t FCrc = 0;
    std::unique_ptr<z_stream_s> FZip;
};
