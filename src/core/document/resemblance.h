#pragma once
// Resemblance between every pair of objects of a selection with one of thirteen coefficients.
#include <string>

#include "app/option_settings.h"
#include "document/huge_array.h"
#include "document/selection.h"
#include "output/progress.h"

namespace tamix {

// A triangle-form HugeArray of objectCount items: AtPair(i, k), i < k.
using ResemblanceMatrix = HugeArray;

// Computes with settings.resemblance; sets selection.similarity; writes resemblanceCode (and
// firstParameter/secondParameter for the presence/absence coefficients) into settings, whose
// transformation is extended for the computation only and is unchanged afterwards.
// Captions "TAMIX: Resemblance %d%%" go to progress; Error Cancelled when it cancels.
Result<ResemblanceMatrix> computeResemblance(Selection& selection, OptionSettings& settings,
                                             Progress* progress);

// The two-letter code of a coefficient id ("Sq" for 37), empty for an unknown id.
std::string coefficientCode(std::int16_t id);

}  // namespace tamix
