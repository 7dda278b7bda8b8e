// Runs a fuzz target over every file of a seed corpus, so that the corpus is checked with the tests
// even where libFuzzer is not available.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

int main(int argc, char** argv) {
    size_t Count = 0;
    for (int I = 1; I < argc; ++I) {
        std::filesystem::path Path(argv[I]);
        std::vector<std::filesystem::path> Files;
        if (std::filesystem::is_directory(Path)) {
            for (const auto& Entry : std::filesystem::recursive_directory_iterator(Path))
                if (Entry.is_regular_file()) Files.push_back(Entry.path());
        } else if (std::filesystem::exists(Path)) {
            Files.push_back(Path);
        }
        for (const auto& File : Files) {
            std::ifstream In(File, std::ios::binary);
            std::vector<char> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size());
            ++Count;
        }
    }
    std::printf("replayed %zu inputs\n", Count);
    return 0;
}
