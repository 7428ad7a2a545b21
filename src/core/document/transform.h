#pragma once
// The working matrix of a selection under the transformations: descriptorCount rows by
// objectCount columns, element (d, o) descriptor d of object o, whatever the orientation.
//
// Order: gather, then per element Lg, Pa, Po; then centring/standardising along each object,
// then along each descriptor; then normalising along each object, then along each descriptor.
// The selection's own orientation decides which table direction the objects run along. Values
// without a logarithm or a real power, and all-zero vectors that are normalised, give the IEEE
// result (NaN or infinity) and the transformation goes on.
#include <cstdint>
#include <string>

#include "core/app/option_settings.h"
#include "core/document/huge_array.h"
#include "core/document/selection.h"

namespace tamix {

// Reads settings.transformation (and logConstant, powerExponent) once at its start. Refuses a
// selection that does not fit its table; "Not enough Memory" when the matrix cannot be had.
Result<HugeArray> Transform(const Selection& selection, const OptionSettings& settings);

// How many of the selection's values the logarithm leaves undefined (NaN or infinite: a value
// plus logConstant not above 0), computed as Transform computes it; 0 without the logarithm.
std::int64_t countUndefinedLogarithms(const Selection& selection, const OptionSettings& settings);
// "The logarithm leaves 3 values undefined: ...", said once when a window computes from them.
std::string undefinedLogarithmsMessage(std::int64_t count);

}  // namespace tamix
