// KLFProperties.h — published properties of document objects (tables, cells) in the native format,
// by name for the undoable setters, and as text for the structure dump.
#pragma once
#include <string>
#include <string_view>

#include "rtl/KLPersistent.h"

// The published properties (without defaults) and defined keys as a hex component stream; empty
// when there is nothing to store.
std::string KLFSavePublished(const TPersistent& Instance);
// Reads what KLFSavePublished wrote; raises EKalamosError on malformed data.
void KLFLoadPublished(TPersistent& Instance, std::string_view Hex);

// A published property by name; false when there is none of a fitting kind.
bool KLGetPublishedStr(const TPersistent& Instance, std::string_view Name, UnicodeString& Value);
bool KLSetPublishedStr(TPersistent& Instance, std::string_view Name, const UnicodeString& Value);
bool KLGetPublishedInt(const TPersistent& Instance, std::string_view Name, int& Value);
bool KLSetPublishedInt(TPersistent& Instance, std::string_view Name, int Value);

// " Name=value" for each published ordinal, float or string property that differs from its default.
std::string KLDescribePublished(const TPersistent& Instance);
