// KLReportVisualizerDialogLogic.h — the rules of the cell background diagram dialog that need no
// window: the sample values of its preview, the nine positions in a cell, the share of the gauge's
// good zone, and the editing of the coloured shape's conditions.
#pragma once
#include "KLReportColoredShapeVisualizer.h"

// The preview's sample value of Row of RowCount rows: evenly from 0 to 100, or from -50 to 100 when
// Negative.
double KLVisualizerSampleValue(int Row, int RowCount, bool Negative);

// The position selector's entry (0..8) for a diagram's alignments: three entries per horizontal
// alignment, the vertical one running within them. Alignments outside 0..2 (a damaged document) count
// as centred.
int KLPositionInCellIndex(int HAlign, int VAlign);
// The alignments of an entry; false, leaving both unchanged, for an index outside 0..8.
bool KLPositionInCellAligns(int Index, int& HAlign, int& VAlign);

// The caption of the good zone's size, 100 - Normal - Bad: the number, or "?" when it is negative.
UnicodeString KLGaugeGoodZoneText(int Normal, int Bad);

// The range of a condition's value: percentages or absolute values.
constexpr double KLShapeConditionPercentMin = 0, KLShapeConditionPercentMax = 100;
constexpr double KLShapeConditionAbsoluteMin = -100000, KLShapeConditionAbsoluteMax = 100000;

// Writes the condition of Value: the first one with that value, or a new one appended. Then the
// conditions are put in ascending order of value. Answers the condition's index after sorting.
int KLSetShapeCondition(TKLConditionalShapePropertiesCollection& Conditions, double Value, double DeltaAngle,
                        TColor Color);
// Removes condition Index; false, changing nothing, when there is none there.
bool KLDeleteShapeCondition(TKLConditionalShapePropertiesCollection& Conditions, int Index);
// The condition a typed value selects: the first with that value, or -1 (also for a blank value).
int KLFindShapeCondition(const TKLConditionalShapePropertiesCollection& Conditions, bool Blank, double Value);
// The caption of a condition's list entry: "≥ " and the value, with "%" for percent values.
UnicodeString KLShapeConditionCaption(const TKLConditionalShapePropertiesItem& Condition, bool Percent);
