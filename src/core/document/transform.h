#pragma once
// The working matrix of a selection under the transformations: descriptorCount rows by
// objectCount columns, element (d, o) descriptor d of object o, whatever the orientation.
#include "app/option_settings.h"
#include "document/huge_array.h"
#include "document/selection.h"

namespace tamix {

// Reads settings.transformation (and logConstant, powerExponent) once at its start.
Result<HugeArray> Transform(const Selection& selection, const OptionSettings& settings);

}  // namespace tamix
