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

// The tallest page a PDF holds (200 inches, the limit its readers keep) and the longest side of
// a PNG made here, in pixels.
inline constexpr double kMaxPdfMm = 5080.0;
inline constexpr double kMaxPngPixels = 1e5;

// Refused (Invalid) when the page rectangle has no area, or `dpi` is not a positive number;
// refused (Invalid, the size and the limit named) when the picture is larger than its file
// type holds; "Not enough Memory" when the image cannot be made.
// `unit` is the size of one logical unit in 0.1 mm: a drawing too tall for the 16-bit page
// coordinates (tamix-batch draw --height auto) is drawn on a page rectangle `unit` times
// smaller, with fonts `unit` times smaller, and comes out at its full size.
Result<QByteArray> renderPageToBytes(OutputFormat format, const DrawFunction& draw, const PageRect& pageRect,
                                     double dpi = kFigureDpi, int unit = 1);

}  // namespace tamix
