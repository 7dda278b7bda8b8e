// KLFCommon.h — the lexical pieces of the native document format (KLF) shared by its writer, its
// reader and the items that store their own properties.
//
// KLF is line-based UTF-8 text. A line holds blank-separated tokens; a text token encodes every
// control character, blank, '%', '=' and a leading '-' as %HH, and the empty text as "-". Every
// parse function is strict and raises EKalamosError on malformed input.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/KLUnicode.h"

// The largest nesting of documents (tables in cells in tables ...) a reader accepts.
constexpr int KLFMaxDepth = 48;

std::string KLFEncodeToken(std::u16string_view Text);
std::string KLFEncodeToken8(std::string_view Utf8);
UnicodeString KLFDecodeToken(std::string_view Token);
std::string KLFDecodeToken8(std::string_view Token);

// Strict decimal integers (optional '-'), within the type's range.
int KLFParseInt(std::string_view Text);
int64_t KLFParseInt64(std::string_view Text);
bool KLFParseBool(std::string_view Text);  // "0" or "1"
long double KLFParseExtended(std::string_view Text);
std::string KLFExtendedToStr(long double Value);  // round-trips exactly

std::string KLFBinaryToHex(std::string_view Bytes);
std::string KLFHexToBinary(std::string_view Hex);

// Splits a line into tokens at single blanks.
std::vector<std::string_view> KLFSplitTokens(std::string_view Line);
// Splits "name=value" at the first '='; raises when there is none.
void KLFSplitExtraLine(std::string_view Line, std::string& Name, std::string& Value);
std::string KLFExtraLine(std::string_view Name, int64_t Value);
std::string KLFExtraLineStr(std::string_view Name, std::u16string_view Value);

// Raises EKalamosError with a message naming the fault.
[[noreturn]] void KLFError(std::string_view What);
