// KLTextReader.h — reading plain text into a document, with its encodings, and telling formats apart.
#pragma once
#include <string_view>

#include "KLControl.h"

// Bytes to text. No: Windows-1252. Yes: UTF-16LE (a byte-order mark is dropped; an odd last byte
// is dropped). Auto: a byte-order mark (UTF-8, UTF-16LE, UTF-16BE) decides, else UTF-8 when the
// bytes are valid UTF-8, else Windows-1252.
UnicodeString KLDecodeText(std::string_view Bytes, TKLYesNoAuto Encoding);
// The format of the content among the allowed ones: kllfKLF by the native signature; kllfRTF,
// kllfHTML and kllfDocX when the content is recognisably one of them; else Markdown or text when
// allowed, else HTML when allowed (a fragment, or a document that opens with a comment or an XML
// prolog, is HTML when HTML is what was asked for). kllfNone when nothing allowed fits.
TKLLoadFormat KLDetectLoadFormat(std::string_view Bytes, TKLLoadFormats Allowed);
// Replaces the content with the text: one paragraph per line (CR LF, CR or LF), tabs as tab items.
void KLLoadPlainText(TCustomKLData& Data, const UnicodeString& Text);
// Appends one line as a paragraph (text pieces and tab items) in text style StyleNo.
void KLAddTextLine(TCustomKLData& Data, std::u16string_view Line, int StyleNo, int ParaNo);
