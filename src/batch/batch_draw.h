#pragma once
// tamix-batch draw: the page drawing of a table, cluster or scatter window, made offscreen by
// the window's own layout on the desktop program's QPainterCanvas, into an SVG, PDF or PNG
// file (page_file.h). Needs Qt; the other commands do not, and never start it.
#include <string>

#include "batch/batch_options.h"
#include "core/document/data_table.h"
#include "core/document/selection.h"
#include "core/base/progress.h"
#include "core/base/result.h"

namespace tamix::batch {

// A Usage error when -o names no file ending in .svg, .pdf or .png.
Result<void> checkDrawOutput(const BatchOptions& options);

// Analyses the selection as the window would (buildTableGraphic, runClusterAnalysis with the
// cut of --cut as its level, runScatterAnalysis), draws it on the page rectangle of settings
// with the label font of --font (or the Font section of --ini) and writes the file in full or
// not at all. The file is created before the analysis, so an unwritable path is known first.
// *warning gets what the picture cannot show: why the principal axes are undefined.
Result<void> runDraw(const BatchOptions& options, const DataTable& table, const Selection& selection,
                     const OptionSettings& settings, Progress* progress, std::string* warning = nullptr);

}  // namespace tamix::batch
