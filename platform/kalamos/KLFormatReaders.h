// KLFormatReaders.h — the readers of the formats that come from other programs, behind one call, for
// the loading that detects a document's format.
#pragma once
#include <string_view>

#include "KLControl.h"

// Reads Bytes in Format (kllfHTML, kllfRTF or kllfDocX) into Data, replacing its content. False, with
// Data and its style sheet unchanged, for any other format and for content the reader refuses.
// Encoding decodes HTML as it does plain text; RTF and DOCX state their own.
bool KLLoadForeignFormat(TCustomKLData& Data, std::string_view Bytes, TKLLoadFormat Format,
                         TKLYesNoAuto Encoding = klynaAuto);
