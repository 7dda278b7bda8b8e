// KLReportFieldInsert.h — putting a field's value into a document at the place of its code.
//
// An insertion point is a document data, an item number and a character position inside a text item
// (1-based: position p stands before the p-th character, length + 1 is the end). Every function takes
// the item number and the position by reference and leaves them just after what it inserted, so that
// a following insertion continues there. The functions report nothing themselves: they answer false
// when nothing suitable could be inserted, and tell through FormatOk whether the format was accepted.
// The module has no state.
#pragma once
#include <memory>

#include "graphics/KLColors.h"
#include "rtl/KLUnicode.h"
#include "KLReportPlugins.h"
#include "KLReportValueFormat.h"

class TCustomKLData;
class TCustomKalamos;
class TCustomKLItemInfo;
class TKLTextItemInfo;
class TStream;
class TGraphic;
class TObject;

// Item as a text item; nullptr when it is none (or null).
TKLTextItemInfo* KLTextItemOf(TCustomKLItemInfo* Item);
// The text of the text item ItemNo, to edit in place (no copy of a long text per insertion); nullptr
// when ItemNo is not a text item.
UnicodeString* KLItemTextForEdit(TCustomKLData& KLData, int ItemNo);

// The unscanned rest of the text item whose codes a run is filling, kept outside the document while
// the codes before it are filled, so that filling a code never moves it: the item's text is what has
// been filled so far, and the rest follows it. The insertion functions below keep the rest behind
// what they add (a value's line breaks and a cut of the item take it along to the item that then ends
// the line); everything else puts it back into the item first (Attach), and so does anything that
// must see the whole document: a run's events, a command that looks past its code, a new traversal.
class TKLPendingText {
public:
    // Text[From, end) follows the text of Owner; From < Text.size().
    void Keep(TKLTextItemInfo& Owner, UnicodeString&& Text, size_t From);
    bool Active() const { return FOwner != nullptr; }
    // The item the rest follows (nullptr when none).
    TKLTextItemInfo* Owner() const { return FOwner; }
    // The rest now follows Owner (the item that ends the line after an insertion).
    void MoveTo(TKLTextItemInfo& Owner) { FOwner = &Owner; }
    size_t Size() const { return FText.size() - FFrom; }
    // The rest as a buffer and the place where it starts, for the scan that reads it.
    const UnicodeString& Buffer() const { return FText; }
    size_t From() const { return FFrom; }
    // The scan read up to From: that much less is pending; nothing left ends it.
    void Consumed(size_t From);
    // Puts the rest back at the end of its item.
    void Attach();

private:
    TKLTextItemInfo* FOwner = nullptr;
    UnicodeString FText;
    size_t FFrom = 0;
};

// The pending text of the run on this thread, nullptr when the run keeps every text in its item (see
// TKLPendingTextScope).
TKLPendingText* KLPendingText();
// Puts the pending text of this thread's run, if any, back into its item.
void KLAttachPendingText();

// For the time of one traversal of a document: installs the pending text of the run RunKey on this
// thread (Keeping false: none, every text stays in its item), over an outer run's, whose text is put
// back first. A traversal nested in one of the same run (the cells of a table) takes over the run's
// pending text. On leaving, the text goes back into its item and the outer run's is in force again.
class TKLPendingTextScope {
public:
    TKLPendingTextScope(const void* RunKey, bool Keeping);
    ~TKLPendingTextScope();
    TKLPendingTextScope(const TKLPendingTextScope&) = delete;
    TKLPendingTextScope& operator=(const TKLPendingTextScope&) = delete;
    // The pending text in force; nullptr when the run keeps texts in their items.
    TKLPendingText* Pending() const { return FPending; }
    // True for the scope that installed its run's pending text, false for a nested traversal's.
    bool Installed() const { return FInstalled; }

private:
    TKLPendingText FText;
    TKLPendingText* FPending = nullptr;
    const void* FRunKey = nullptr;
    TKLPendingTextScope* FPrevious = nullptr;
    bool FInstalled = false;
    friend TKLPendingText* KLPendingText();
};

// Inserts Text in the text style StyleNo; it joins the item's own text when the item already has it.
void InsertSingleLineTextEx(TCustomKLData& KLData, int& ItemNo, int& Pos, const UnicodeString& Text,
                            int StyleNo);
// Inserts Text in the style of the insertion point, or in a copy of it with the given colours;
// clNone for either colour keeps that colour as it is at the insertion point.
void InsertSingleLineText(TCustomKLData& KLData, int& ItemNo, int& Pos, const UnicodeString& Text,
                          TColor Color, TColor BackColor);
// Inserts Text whose line breaks (CR LF, CR, LF) start paragraphs and whose tabs become tab items
// (or blanks, when the style sheet gives spaces per tab). A trailing break adds an empty last
// paragraph that carries the rest of the line that held the code.
void InsertMultilineText(TCustomKLData& KLData, int& ItemNo, int& Pos, const UnicodeString& Text);

// A picture made from the stream: of the kind the field type names, or detected from the data for
// any other type. True when a picture was made and inserted; FieldObject (may be null) then adjusts
// the new picture item with its CustomData. VAlign is not used: the alignment comes from Format.
[[nodiscard]] bool InsertGraphic(TCustomKLData& KLData, int& ItemNo, int& Pos, TStream& Stream, int VAlign,
                                 TKLReportFieldType FieldType, const UnicodeString& Format,
                                 TKLReportCustomFieldObject* FieldObject,
                                 TKLReportFieldObjectData* CustomData, bool& FormatOk);
// Inserts a copy of Object when it is a picture (the caller keeps Object); false for anything else.
[[nodiscard]] bool InsertObject(TCustomKLData& KLData, int& ItemNo, int& Pos, TObject* Object,
                                const UnicodeString& Format, bool& FormatOk);
// Inserts the document in the stream, read in the formats the field type allows through the scratch
// editor Scratch. True when the stream was empty, or was read and inserted.
[[nodiscard]] bool InsertDocument(TCustomKLData& KLData, TCustomKalamos& Scratch, int& ItemNo, int& Pos,
                                  TStream& Stream, TKLReportFieldType FieldType, const UnicodeString& Format,
                                  bool& FormatOk);

// Inserts native-format content from the stream (read from its start) at the insertion point; the
// content's paragraphs join the paragraph of the point where they touch it. False when the content
// is malformed (nothing is inserted then).
[[nodiscard]] bool InsertKLFData(TCustomKLData& KLData, int& ItemNo, int& Pos, TStream& Stream);

// The displayed size of a W0 x H0 picture under the size settings of Props (0 meaning not given).
void GetPictureDisplaySize(int W0, int H0, const TKLReportRectItemProperties& Props, int& Width, int& Height);
