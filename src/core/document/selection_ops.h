#pragma once
// Making selections and the short texts view titles are built from.
#include <cstdint>
#include <string>

#include "app/option_settings.h"
#include "document/selection.h"

namespace tamix {

// The selection of a document's first table view: every table row and column, in table order,
// objects and descriptors by the current orientation, labels filled.
Result<Selection> makeFullSelection(const DataTable& table, const OptionSettings& settings);

// A new view's selection taken from its source view's: the current orientation, the counts and
// index lists exchanged when the source was made in the other orientation, level 0, similarity
// copied. Labels are left for FillLabels.
Result<Selection> CopySelection(const Selection& source, const OptionSettings& settings);

// Fills labels and maxLabelLength from the document, by the current orientation setting
// (not the selection's own).
void FillLabels(Selection& selection, const OptionSettings& settings);

// Starts the target with the source's descriptors and keeps those that are not 0.0 for at
// least one of the target's objects (the document's raw values), in their order.
void DropZeroDescriptors(Selection& target, const Selection& source);

std::string OrientationLetter(const OptionSettings& settings);  // "c" for 44, else "r"
std::string BaseName(const std::string& path);                  // after the last '/' or '\', before the last '.'
std::string TransformationCode(std::int16_t transformation);    // "" or "-" + codes

}  // namespace tamix
