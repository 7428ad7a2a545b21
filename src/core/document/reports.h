#pragma once
// The two text reports on the objects of a view: the resemblance matrix and the share of
// non-zero descriptors per object. Both use the selection as it is (its objects, descriptors,
// orientation, labels and order) with the settings in force now, and are tab-separated text
// with CR LF line ends, meant to be read by other programs.
#include <string>

#include "core/app/option_settings.h"
#include "core/document/selection.h"
#include "core/base/progress.h"
#include "core/output/text_writer.h"

namespace tamix {

// Line 1 the object count n, line 2 empty, line 3 a tab and the labels of objects 0 .. n-2
// each followed by a tab, then for i = 1 .. n-1 label i, a tab and its values to objects
// 0 .. i-1 ("%.5g", each followed by a tab). Computes with computeResemblance; neither the
// settings nor the selection is changed. The
// caption goes back to "TAMIX" after the computation. Puts the whole report into out or
// nothing at all (error or cancel); the caller commits.
Result<void> writeResemblanceReport(const Selection& selection, const OptionSettings& settings, TextWriter& out,
                                    Progress* progress);
// Creates the file before computing, so that a path that cannot be written is refused at once;
// an existing file is replaced only when the whole report was written.
Result<void> writeResemblanceReport(const Selection& selection, const OptionSettings& settings, const std::string& path,
                                    Progress* progress);

// One line per object: its label, a tab and 100 times the share of its descriptors whose
// transformed value is not 0.0 ("%.5f"); 0.00000 when there are no descriptors. Quick enough
// to need no progress. The caller commits.
Result<void> writeFrequencyReport(const Selection& selection, const OptionSettings& settings, TextWriter& out);
Result<void> writeFrequencyReport(const Selection& selection, const OptionSettings& settings, const std::string& path);

}  // namespace tamix
