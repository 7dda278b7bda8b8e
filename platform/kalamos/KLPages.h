// KLPages.h — a laid-out document cut into pages of a text height: page breaks before paragraphs
// (also those that start the copies of a repeated document), paragraphs split between lines, tables
// split between rows (never through a merged cell), and pictures and full-line items that do not fit
// moved to the next page. Each table is told its page parts (AfterPageSplitting).
#pragma once
#include <vector>

#include "KLDocLayout.h"

// A piece of one block on a page.
struct TKLPageFragment {
    int Block = 0;                     // index into the layout's blocks
    int FirstLine = 0, LastLine = -1;  // paragraph lines shown (all for other blocks)
    int FirstRow = 0, LastRow = -1;    // table rows shown
    int Top = 0;                       // from the top of the page's text area
    int Height = 0;
    int Part = 0;  // 0 for a block's first piece, 1 for its second, ...
};

struct TKLPage {
    std::vector<TKLPageFragment> Fragments;
};

// Pages of the document for a text area TextHeight pixels high. A line or row taller than a page
// gets a page of its own and is cut at the page's bottom. There is always at least one page.
std::vector<TKLPage> KLPaginate(const TKLDocLayout& Layout, int TextHeight);
