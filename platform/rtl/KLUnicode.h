// KLUnicode.h — the text type of the whole library and its conversions at the edges.
//
// Text inside the library is UTF-16 (UnicodeString); positions and lengths count UTF-16 code units.
// UTF-8 appears only where text leaves or enters the process (files, the command line, SQLite).
#pragma once
#include <string>
#include <string_view>

using UnicodeString = std::u16string;
using WideChar = char16_t;

// UTF-8 to UTF-16. Malformed sequences become U+FFFD; nothing is dropped silently.
UnicodeString UTF8ToUnicode(std::string_view Text);
// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string UnicodeToUTF8(std::u16string_view Text);

// Appends one code point as UTF-16 (a surrogate pair above U+FFFF). Returns false, appending nothing,
// for surrogates and values above U+10FFFF.
bool AppendCodePoint(UnicodeString& Text, char32_t CodePoint);
