// KLFWriter.h — writing the native document format (KLF).
//
// A document:
//   KLF 1
//   options <option word>
//   textstyles <n>, then n lines        (when the option word says so)
//   parastyles <n>, liststyles <n> ...  (likewise)
//   docobjects <n>, then per object "docobject <class> <line count>" and its lines
//   items <n>, then n item records
//   end
// An item record: "<style> <extra count> <para> <flags> <payload count> <name> <tag> <hint>"
// [" <checkpoint name> <checkpoint tag>"], the extra-property lines "name=value", then the payload
// lines (the item's own content; a table's cells hold nested item bodies). Counts come first, so a
// reader can skip what it does not know and never reads beyond what is there. The output depends on
// the content only: saving what was read gives the same bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "KLData.h"

// The option word that a save of Data uses (its root document's).
uint32_t KLFOptionsOf(const TCustomKLData& Data);
// Items First..Last (inclusive; Last < First: none) as a KLF document.
std::string KLFSaveItems(const TCustomKLData& Data, int First, int Last, uint32_t Options);
// The body of a nested document: "items <n>" and the records.
void KLFWriteBody(const TCustomKLData& Data, int First, int Last, std::vector<std::string>& Lines);
void KLFWriteItem(const TCustomKLItemInfo& Item, std::vector<std::string>& Lines);
std::string KLFJoinLines(const std::vector<std::string>& Lines);
// Style sheet lines, shared with the canonical dump.
std::string KLFFontInfoLine(const TFontInfo& F);
std::string KLFParaInfoLine(const TParaInfo& P);
std::string KLFListInfoLine(const TKLListInfo& L);
