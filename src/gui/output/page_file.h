#pragma once
// A view's page drawing as a file of its own, for figures: the drawing that printing makes
// (displayMode 1 on pageRect, 0.1 mm per logical unit) on a page exactly the size of the page
// rectangle, its offset from the printable area's corner left out.
//   Svg: width x height millimetres, user units of 0.1 mm, labels as text elements;
//   Pdf: one page of width x height millimetres;
//   Png: width x height at `dpi` on white, its resolution recorded in the file.
// Dotted and inverting lines follow the device (view_output.h): a PNG inverts, as the screen
// does; SVG and PDF draw in the pen's colour, as a printer does.
//
//   auto bytes = renderPageToBytes(OutputFormat::Svg, drawFunctionOf(view), settings.pageRect);
#include <QByteArray>

#include "core/app/option_settings.h"
#include "core/base/result.h"
#include "gui/output/view_output.h"

namespace tamix {

inline constexpr double kFigureDpi = 300.0;

// Refused (Invalid) when the page rectangle has no area, or `dpi` is not a positive number;
// "Not enough Memory" when the image cannot be made.
Result<QByteArray> renderPageToBytes(OutputFormat format, const DrawFunction& draw, const PageRect& pageRect,
                                     double dpi = kFigureDpi);

}  // namespace tamix
