// KLDump.h — the canonical text dump of a document's structure (items, flags, styles, tables, cells,
// spans), for tests, diffs and the command line. One line per item, indented by nesting.
#pragma once
#include <string>

#include "KLData.h"

std::string KLDumpDocument(const TCustomKLData& Data, bool WithStyles = false);
