/*
 * Renders one page drawing into an in-memory SVG, PDF or PNG. The request is checked first, then
 * the chosen format sets up a paint device, and all three hand their painter to paintFigure, which
 * calls the caller's draw function through a canvas that maps page units to the device. Sizes are
 * in 0.1 mm, multiplied by unit. The resolution shapes just the PNG, though it must be valid for
 * every format. The output counts as complete once painting has ended.
 */
#include "gui/output/page_file.h"

#include <QBuffer>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>
#include <string>

#include "core/output/drawing_frame.h"
#include "gui/output/qpainter_canvas.h"

namespace tamix {
namespace {

// SVG user units of 0.1 mm: one logical unit of the page mode is one unit of the picture.
constexpr double kSvgDpi = kPageUnitsPerInch;

Error drawingFailed(const char* what) { return Error{ErrorCode::Io, std::string("Cannot draw the ") + what, 0}; }

// The page mode's 0.1 mm with y upward, shifted so that the page rectangle's top-left corner
// (left, -top) is the device's origin.
QTransform figureTransform(const PageRect& pageRect, double dpi, int unit) {
    // Device dots per page unit: at a dpi equal to kPageUnitsPerInch and a unit of 1, s is 1.
    const double s = dpi / kPageUnitsPerInch * unit;
    return QTransform(s, 0, 0, -s, -pageRect.left * s, -pageRect.top * s);
}

// The canvas lives for this one call, so draw must not keep a reference to it.
void paintFigure(QPainter& painter, const PageRect& pageRect, double dpi, int unit, const DrawFunction& draw) {
    const ScrollMapping mapping = applyScrollMapping(DisplayMode::kPage, pageRect);
    QPainterCanvas canvas(painter, figureTransform(pageRect, dpi, unit), windowForMapping(mapping));
    draw(canvas, DrawRequest{DisplayMode::kPage, pageRect, PixelSize{}});
}

}  // namespace

Result<QByteArray> renderPageToBytes(OutputFormat format, const DrawFunction& draw, const PageRect& pageRect,
                                     double dpi, int unit) {
    // A unit below 1 counts as 1; a page 2100 wide gives 210 mm at unit 1 and 420 mm at unit 2.
    unit = std::max(1, unit);
    const int width = (pageRect.right - pageRect.left) * unit;  // 0.1 mm
    const int height = (pageRect.bottom - pageRect.top) * unit;
    if (width <= 0 || height <= 0)
        return Error{ErrorCode::Invalid, "The page rectangle has no area: its width or height is not above 0", 0};
    // Written as a negation so that NaN is refused too.
    if (!(dpi > 0.0) || !std::isfinite(dpi))
        return Error{ErrorCode::Invalid, "The resolution must be a positive number", 0};
    const auto tooLarge = [&](const char* type, const std::string& limit) {
        return Error{ErrorCode::Invalid,
                     "The drawing would be " + std::to_string(width / 10) + " x " + std::to_string(height / 10) +
                         " mm; a " + type + " holds at most " + limit,
                     0};
    };
    if (format == OutputFormat::Pdf && std::max(width, height) / 10.0 > kMaxPdfMm)
        return tooLarge("PDF page", "5080 mm on a side");
    // Tested in floating point before any cast, which keeps the later conversions of w and h to
    // int in range.
    if (format == OutputFormat::Png && std::max(width, height) * dpi / kPageUnitsPerInch > kMaxPngPixels)
        return tooLarge("PNG image", "100000 pixels on a side");

    // Declared before the buffer that writes into it, so it outlives the buffer.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    switch (format) {
    case OutputFormat::Svg: {
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setResolution(static_cast<int>(kSvgDpi));
        generator.setSize(QSize(width, height));
        // Same numbers as the size, so one user unit stays 0.1 mm.
        generator.setViewBox(QRect(0, 0, width, height));
        generator.setTitle(QStringLiteral("TAMIX"));
        QPainter painter;
        if (!painter.begin(&generator)) return drawingFailed("SVG picture");
        paintFigure(painter, pageRect, kSvgDpi, unit, draw);
        // end() writes out the document, so it has to come before bytes is returned.
        if (!painter.end()) return drawingFailed("SVG picture");
        return bytes;
    }
    case OutputFormat::Pdf: {
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("TAMIX"));
        writer.setTitle(QStringLiteral("TAMIX"));
        // ExactMatch keeps Qt from replacing the size with a standard one close to it.
        const QPageSize size(QSizeF(width / 10.0, height / 10.0), QPageSize::Millimeter, QString(),
                             QPageSize::ExactMatch);
        if (!writer.setPageLayout(
                QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter)))
            return drawingFailed("PDF page");
        QPainter painter;
        if (!painter.begin(&writer)) return drawingFailed("PDF page");
        // The writer's own resolution sets the scale here, not dpi.
        paintFigure(painter, pageRect, writer.logicalDpiY(), unit, draw);
        if (!painter.end()) return drawingFailed("PDF page");
        return bytes;
    }
    case OutputFormat::Png: {
        const double pixels = dpi / kPageUnitsPerInch;
        // For example, 2100 units at 300 dpi are 2480.3 pixels, rounded to 2480.
        const double w = std::round(width * pixels);
        const double h = std::round(height * pixels);
        if (w < 1 || h < 1) return notEnoughMemory();
        QImage image(static_cast<int>(w), static_cast<int>(h), QImage::Format_RGB32);
        if (image.isNull()) return notEnoughMemory();
        const int dotsPerMetre = static_cast<int>(std::lround(dpi / 0.0254));
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
        // A new QImage holds uninitialised pixels.
        image.fill(Qt::white);
        {
            // The block ends the painter before the image is saved.
            QPainter painter(&image);
            paintFigure(painter, pageRect, dpi, unit, draw);
        }
        if (!image.save(&buffer, "PNG")) return drawingFailed("PNG image");
        return bytes;
    }
    }
    return drawingFailed("picture");
}

}  // namespace tamix
