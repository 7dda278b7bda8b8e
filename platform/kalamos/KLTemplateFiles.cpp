// KLTemplateFiles.cpp — the name checked, resolved with links followed, and kept inside the folder.
#include "KLTemplateFiles.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace {
namespace fs = std::filesystem;

// "%XX" escapes as bytes; a name holding a NUL or a broken escape is refused (empty answer).
std::optional<std::string> Unescape(const std::string& Name) {
    std::string Out;
    for (size_t i = 0; i < Name.size(); ++i) {
        if (Name[i] != '%') {
            Out += Name[i];
            continue;
        }
        // Both digits must exist, so "%4" at the end is refused. The cast matters because isxdigit
        // is undefined for negative char values.
        if (i + 2 >= Name.size() || !std::isxdigit(uint8_t(Name[i + 1])) ||
            !std::isxdigit(uint8_t(Name[i + 2])))
            return std::nullopt;
        Out += char(std::stoi(Name.substr(i + 1, 2), nullptr, 16));
        i += 2;
    }
    // Tested after decoding, so that "%00" is caught as well as a plain NUL.
    if (Out.find('\0') != std::string::npos) return std::nullopt;
    return Out;
}

bool HasScheme(const std::string& Name) {
    size_t Colon = Name.find(':');
    if (Colon == std::string::npos) return false;
    size_t Slash = Name.find('/');
    return Slash == std::string::npos || Colon < Slash;
}

// Path is Folder or lies below it (both canonical).
bool Inside(const fs::path& Folder, const fs::path& Path) {
    // Compares whole path components, so "/docs/ab" is not taken to lie inside "/docs/a", as a
    // plain prefix test would say.
    auto F = Folder.begin(), P = Path.begin();
    for (; F != Folder.end(); ++F, ++P)
        if (P == Path.end() || *F != *P) return false;
    return true;
}
}  // namespace

// The folder is resolved once, here, so a later change of the working directory does not move it.
// If that fails, the reader answers nothing for every name.
TKLDocumentFileReader KLFolderFileReader(const std::string& Folder) {
    std::error_code E;
    fs::path Root = fs::canonical(Folder.empty() ? fs::path(".") : fs::path(Folder), E);
    if (E) return [](const UnicodeString&) { return std::optional<std::string>(); };
    return [Root](const UnicodeString& Link) -> std::optional<std::string> {
        std::string Raw = UnicodeToUTF8(Link);
        if (Raw.empty() || HasScheme(Raw) || Raw[0] == '/' || Raw[0] == '\\') return std::nullopt;
        // Cut before decoding: "a.png?x=1" becomes "a.png", while "a%23b.png" keeps its escaped
        // "#" as part of the name.
        Raw = Raw.substr(0, Raw.find_first_of("?#"));
        std::optional<std::string> Name = Unescape(Raw);
        if (!Name || Name->empty()) return std::nullopt;
        std::error_code E;
        // Links are followed and a missing file sets E, so Inside judges the real location.
        fs::path Path = fs::canonical(Root / fs::path(*Name).lexically_normal(), E);
        if (E || !Inside(Root, Path) || !fs::is_regular_file(Path, E)) return std::nullopt;
        uintmax_t Size = fs::file_size(Path, E);
        // The size is checked before the buffer is allocated.
        if (E || Size > KL_DOCUMENT_FILE_MAX_BYTES) return std::nullopt;
        std::ifstream In(Path, std::ios::binary);
        std::string Bytes(size_t(Size), '\0');
        if (!In.read(Bytes.data(), std::streamsize(Size))) return std::nullopt;
        return Bytes;
    };
}
