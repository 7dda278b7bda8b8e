// KLReportSampleFieldObjects.h — five ready-made field objects, named by the type word of a field code.
//
// "num2words" (a number in English words), "length" (the length of a text), "uppercase" (a text in
// capitals), "star" (a picture of a star with as many points as the value) and "imageinfo" (a text with
// a picture's size). None of them attaches custom data.
#pragma once
#include <cstdint>

#include "graphics/KLColors.h"
#include "KLReportPlugins.h"

class TKLReportNumberToWordsFieldObject : public TKLReportCustomFieldObject {
public:
    // Integers and floats give text; anything else is refused.
    TKLReportFieldType GetFieldType(const UnicodeString& FieldTypeStr, TKLReportFieldType InputFieldType,
                                    bool AllowBlobs) override;
    // A whole number becomes its words; a float the words of its integer part, then " point " and the
    // words of its two decimals rounded half to even (" point zero " below ten; a rounding to 100
    // carries into the integer part). False for other values and for floats beyond the 64-bit range.
    bool GetValue(const UnicodeString& FieldTypeStr, UnicodeString& FormatStr, Variant& Value,
                  std::unique_ptr<TStream>& Stream, int& StyleNo,
                  std::unique_ptr<TKLReportFieldObjectData>& CustomData, bool AllowBlobs) override;
};

class TKLReportTextLengthFieldObject : public TKLReportCustomFieldObject {
public:
    TKLReportFieldType GetFieldType(const UnicodeString& FieldTypeStr, TKLReportFieldType InputFieldType,
                                    bool AllowBlobs) override;
    bool GetValue(const UnicodeString& FieldTypeStr, UnicodeString& FormatStr, Variant& Value,
                  std::unique_ptr<TStream>& Stream, int& StyleNo,
                  std::unique_ptr<TKLReportFieldObjectData>& CustomData, bool AllowBlobs) override;
};

class TKLReportUpperCaseFieldObject : public TKLReportCustomFieldObject {
public:
    TKLReportFieldType GetFieldType(const UnicodeString& FieldTypeStr, TKLReportFieldType InputFieldType,
                                    bool AllowBlobs) override;
    bool GetValue(const UnicodeString& FieldTypeStr, UnicodeString& FormatStr, Variant& Value,
                  std::unique_ptr<TStream>& Stream, int& StyleNo,
                  std::unique_ptr<TKLReportFieldObjectData>& CustomData, bool AllowBlobs) override;
};

// How the star is drawn, read from the field's format text.
struct TKLReportStarSettings {
    static constexpr int MaxSize = 4096;  // larger pictures are refused
    int Size = 32;                        // side of the square picture in pixels, 1..MaxSize
    int MiddlePercent = 50;               // 1..99
    int Rotation = 0;                     // degrees
    TColor Color = 0x39CFF8;
    TColor LineColor = clNone;
    bool Gradient = false;
};

// Reads blank-separated key=value items ("size", "middlepercent", "rotation", "color", "linecolor",
// "gradient", in any case) over Settings. False on an unknown item or a bad value; the items read
// before it stay set.
bool ReadKLReportStarSettings(const UnicodeString& FormatStr, TKLReportStarSettings& Settings);

class TKLReportStarFieldObject : public TKLReportCustomFieldObject {
public:
    // Integers give a bitmap in a document, and stay integers elsewhere; anything else is refused.
    TKLReportFieldType GetFieldType(const UnicodeString& FieldTypeStr, TKLReportFieldType InputFieldType,
                                    bool AllowBlobs) override;
    // In a document: the format text is consumed as star settings, and Stream receives a transparent
    // square bitmap with a star of Value points (at most 50; fewer than 3 leave it empty).
    bool GetValue(const UnicodeString& FieldTypeStr, UnicodeString& FormatStr, Variant& Value,
                  std::unique_ptr<TStream>& Stream, int& StyleNo,
                  std::unique_ptr<TKLReportFieldObjectData>& CustomData, bool AllowBlobs) override;
};

class TKLReportImageInfoFieldObject : public TKLReportCustomFieldObject {
public:
    // Blobs and pictures give text; anything else is refused.
    TKLReportFieldType GetFieldType(const UnicodeString& FieldTypeStr, TKLReportFieldType InputFieldType,
                                    bool AllowBlobs) override;
    // "[Image W×H]" for a picture in Stream, "[Not an image]" for other data; false without a stream.
    bool GetValue(const UnicodeString& FieldTypeStr, UnicodeString& FormatStr, Variant& Value,
                  std::unique_ptr<TStream>& Stream, int& StyleNo,
                  std::unique_ptr<TKLReportFieldObjectData>& CustomData, bool AllowBlobs) override;
};

// English words of Magnitude, after "minus " when Negative: "one thousand, two hundred and thirty four".
UnicodeString KLReportNumberToWords(bool Negative, uint64_t Magnitude);

// Library start-up: creates the five objects and registers them; shut-down unregisters and frees them.
void InitializeKLReportSampleFieldObjects();
void FinalizeKLReportSampleFieldObjects();
