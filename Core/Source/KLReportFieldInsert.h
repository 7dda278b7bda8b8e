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
class TStream;
class TGraphic;
class TObject;

// The text of the text item ItemNo, to edit in place (no copy of a long text per insertion); nullptr
// when ItemNo is not a text item.
UnicodeString* KLItemTextForEdit(TCustomKLData& KLData, int ItemNo);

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
