#pragma once
// Making selections and the short texts view titles are built from.
#include <cstdint>
#include <string>

#include "core/app/option_settings.h"
#include "core/document/selection.h"

namespace tamix {

// The selection of a document's first table view: every table row and column, in table order,
// objects and descriptors by the current orientation, similarity 0, labels filled.
Result<Selection> makeFullSelection(const DataTable& table, const OptionSettings& settings);

// A new view's selection taken from its source view's: the current orientation, the counts and
// index lists exchanged when the source was made in the other orientation, level 0, similarity
// copied. Labels are left for FillLabels.
Result<Selection> CopySelection(const Selection& source, const OptionSettings& settings);

// Fills labels and maxLabelLength from the document. The selection's own orientation decides
// whether an object is a table row or a table column, so the labels always belong to the
// objects even when the orientation setting was changed after the selection was made (a
// computation that lets events run, or a zoom of an older view). An index outside the table
// gets an empty label.
void FillLabels(Selection& selection);
// Kept for callers written against the earlier form; the settings are not consulted.
inline void FillLabels(Selection& selection, const OptionSettings& /*settings*/) { FillLabels(selection); }

// Starts the target with the source's descriptors and keeps those that are not 0.0 for at
// least one of the target's objects (the document's raw values), in their order. The target's
// own orientation decides how a value is looked up.
void DropZeroDescriptors(Selection& target, const Selection& source);

// What a zoom window's selection keeps of its source's: the table, the similarity flag, the
// orientation and the longest label's length, with no cut level. Its objects (and, for a
// scatter zoom, its descriptors) are the zoom's own to fill.
Selection zoomSelectionHeader(const Selection& source);

std::string OrientationLetter(const OptionSettings& settings);  // "c" in column analysis, else "r"
// The final name of a path (after the last '/' or '\') without what follows its last '.';
// the whole final name when it has no '.'.
std::string BaseName(const std::string& path);
// "Cr", "Cc", "Nr", "Nc", "Sr", "Sc", "Lg", "Pa" or "Po".
std::string transformFlagCode(TransformFlag flag);
// "" for no flags, else "-" and the codes of the set flags in the order Cr Cc Nr Nc Sr Sc Lg Pa
// Po; bits without a meaning add nothing.
std::string TransformationCode(TransformFlags transformation);

}  // namespace tamix
