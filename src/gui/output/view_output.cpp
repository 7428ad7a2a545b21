/*
 * Carries one draw function to a printer page, the clipboard or an SVG, PDF or PNG file by
 * wrapping each device in a QPainterCanvas with its own transform and a DrawRequest naming the
 * display mode. Pages for the printer and for PDF share paintPage; the clipboard and SVG files
 * share renderCopy, so each pair draws alike. File output is first rendered whole into memory by
 * renderToBytes, and renderToFile touches the disk only once that has succeeded. Failures come
 * back as false, an empty part of the picture or an Error.
 */
#include "gui/output/view_output.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <algorithm>
#include <cctype>

#include "gui/output/qpainter_canvas.h"

namespace tamix {

namespace {

// The copy's user space is its frame; at this resolution one unit is 0.01 mm, so the picture's
// suggested size is width x height hundredths of a millimetre (160 mm on the longer side).
constexpr int kCopyUnitsPerInch = 2540;

// The painter must already be active on the device, and ending it is left to the caller, who
// learns there whether the page was completed. The scale comes from the device's own logical
// resolution, so a printer and a PDF writer get the same physical size. The request carries an
// empty client size, since the page is sized by pageRect rather than by a window.
void paintPage(QPainter& painter, const QPaintDevice& device, const PageRect& pageRect, const DrawFunction& draw) {
    const ScrollMapping mapping = applyScrollMapping(DisplayMode::kPage, pageRect);
    QPainterCanvas canvas(painter, pageTransform(device.logicalDpiX(), device.logicalDpiY()),
                          windowForMapping(mapping));
    draw(canvas, DrawRequest{DisplayMode::kPage, pageRect, PixelSize{}});
}

std::optional<QPageSize::PageSizeId> pageSizeNamed(std::string name) {
    // Taken by value so it can be lowered in place: "A4" and "a4" both match. The unsigned char
    // parameter matters, because std::tolower is undefined for negative char values.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (name == "a3") return QPageSize::A3;
    if (name == "a4") return QPageSize::A4;
    if (name == "a5") return QPageSize::A5;
    if (name == "b5") return QPageSize::B5;
    if (name == "letter") return QPageSize::Letter;
    if (name == "legal") return QPageSize::Legal;
    return std::nullopt;
}

Error drawingFailed(const char* what) { return Error{ErrorCode::Io, std::string("Cannot draw the ") + what, 0}; }

}  // namespace

// The view is captured by reference, so the returned function must not outlive it.
DrawFunction drawFunctionOf(DrawableView& view) {
    return [&view](Canvas& canvas, const DrawRequest& request) { view.drawView(canvas, request); };
}

bool printPages(QPrinter& printer, const PageRect& pageRect, const DrawFunction& draw) {
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    // No page count is set: every view prints one page.
    paintPage(painter, printer, pageRect, draw);
    return painter.end();
}

// endPrinting follows even when the printer could not be painted on, so a failed print does not
// leave the view in its page mode.
bool printViewDirect(QPrinter& printer, const PageRect& pageRect, DrawableView& view) {
    view.beginPrinting();
    const bool ok = printPages(printer, pageRect, drawFunctionOf(view));
    view.endPrinting();
    return ok;
}

CopiedPicture renderCopy(const DrawFunction& draw, const PageRect& pageRect, PixelSize client) {
    CopiedPicture picture;
    const DrawRequest request{DisplayMode::kMetafile, pageRect, client};
    picture.frame = computeDrawingFrame(DisplayMode::kMetafile, pageRect, LogicalWindow{}, client);
    const int w = picture.frame.width;
    const int h = picture.frame.height;
    // The window spans the frame exactly, so the SVG needs no transform: one canvas unit is one
    // user unit. At 2540 units per inch, 16000 units come to about 6.3 inches, or 160 mm.
    const LogicalWindow window{0, 0, picture.frame.width, picture.frame.height};

    QBuffer buffer(&picture.svg);
    buffer.open(QIODevice::WriteOnly);
    {
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setResolution(kCopyUnitsPerInch);
        generator.setSize(QSize(w, h));
        generator.setViewBox(QRect(0, 0, w, h));
        generator.setTitle(QStringLiteral("TAMIX"));
        QPainter painter;
        if (painter.begin(&generator)) {
            {
                // The canvas lives in a block of its own so that it is gone before the painter it
                // draws with is ended.
                QPainterCanvas canvas(painter, QTransform(), window);
                draw(canvas, request);
            }
            painter.end();
        } else {
            // Drops anything already written, so that callers can take an empty svg to mean there
            // is no SVG.
            picture.svg.clear();
        }
    }

    // The bitmap shows the copy at the size of the window it was made from.
    const PixelSize size = effectiveClient(client);
    picture.bitmap = QImage(size.width, size.height, QImage::Format_ARGB32_Premultiplied);
    if (!picture.bitmap.isNull() && w > 0 && h > 0) {
        // A new QImage holds uninitialised pixels, so it needs a background before anything is
        // drawn.
        picture.bitmap.fill(Qt::white);
        QPainter painter(&picture.bitmap);
        // The same request as for the SVG, scaled from frame units to pixels: a frame 16000 wide
        // on a bitmap 800 wide gives a factor of 0.05.
        QPainterCanvas canvas(painter,
                              QTransform::fromScale(size.width / static_cast<double>(w),
                                                    size.height / static_cast<double>(h)),
                              window);
        draw(canvas, request);
    }
    return picture;
}

bool copyToClipboard(const DrawFunction& draw, const PageRect& pageRect, PixelSize client) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    CopiedPicture picture = renderCopy(draw, pageRect, client);
    // One of the two forms is enough to go on. With neither, the clipboard keeps what it held.
    if (picture.svg.isEmpty() && picture.bitmap.isNull()) return false;
    auto* data = new QMimeData;  // the clipboard takes ownership
    if (!picture.svg.isEmpty()) data->setData(QString::fromLatin1(kSvgMimeType), picture.svg);
    if (!picture.bitmap.isNull()) data->setImageData(picture.bitmap);
    clipboard->setMimeData(data);
    return true;
}

bool copyView(DrawableView& view, const PageRect& pageRect) {
    return copyToClipboard(drawFunctionOf(view), pageRect, view.clientPixels());
}

std::optional<OutputFormat> outputFormatForPath(const std::string& path) {
    const auto dot = path.find_last_of('.');
    const auto slash = path.find_last_of('/');
    // A dot before the last slash belongs to a directory: in "out.d/plot" the dot is at 3 and the
    // slash at 5, so there is no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == "svg") return OutputFormat::Svg;
    if (ext == "pdf") return OutputFormat::Pdf;
    if (ext == "png") return OutputFormat::Png;
    return std::nullopt;
}

Result<QByteArray> renderToBytes(OutputFormat format, const DrawFunction& draw, const FileRenderOptions& options) {
    switch (format) {
    case OutputFormat::Svg: {
        CopiedPicture picture = renderCopy(draw, options.pageRect, options.client);
        if (picture.svg.isEmpty()) return drawingFailed("SVG picture");
        return picture.svg;
    }
    case OutputFormat::Pdf: {
        const auto pageSize = pageSizeNamed(options.pageSizeName);
        if (!pageSize)
            return Error{ErrorCode::Usage,
                         "Unknown page size \"" + options.pageSizeName + "\" (A3, A4, A5, B5, Letter or Legal)", 0};
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        {
            QPdfWriter writer(&buffer);
            writer.setCreator(QStringLiteral("TAMIX"));
            writer.setPageSize(QPageSize(*pageSize));
            // A negative margin counts as 0.
            const double m = std::max(0.0, options.marginMm);
            writer.setPageMargins(QMarginsF(m, m, m, m), QPageLayout::Millimeter);
            // Declared after the writer, so on an early return the painter is destroyed first,
            // while its device still exists.
            QPainter painter;
            if (!painter.begin(&writer)) return drawingFailed("PDF page");
            paintPage(painter, writer, options.pageRect, draw);
            if (!painter.end()) return drawingFailed("PDF page");
        }
        return bytes;
    }
    case OutputFormat::Png: {
        const PixelSize size = effectiveClient(options.client);
        QImage image(size.width, size.height, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull()) return notEnoughMemory();
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            // Fit mode, unlike the SVG's metafile mode, because a PNG shows the drawing as a
            // window does.
            const ScrollMapping mapping = applyScrollMapping(DisplayMode::kFit, options.pageRect);
            QPainterCanvas canvas(painter,
                                  screenTransform(mapping, QSize(size.width, size.height), QPoint(),
                                                  image.logicalDpiX(), image.logicalDpiY()),
                                  windowForMapping(mapping));
            draw(canvas, DrawRequest{DisplayMode::kFit, options.pageRect, size});
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG")) return drawingFailed("PNG image");
        return bytes;
    }
    }
    // Reached only by a value outside the enumerators, since every case above returns.
    return drawingFailed("picture");
}

Result<void> renderToFile(const std::string& path, OutputFormat format, const DrawFunction& draw,
                          const FileRenderOptions& options) {
    auto bytes = renderToBytes(format, draw, options);
    // Leaves before the file is opened, so a failed drawing does not disturb an existing one.
    if (!bytes) return bytes.error();
    // Written beside the target and renamed over it, so an existing file is never half-written.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly))
        return Error{ErrorCode::Io, "Cannot write " + path + ": " + file.errorString().toStdString(), 0};
    // A short write skips the commit, and QSaveFile then discards its temporary file when
    // destroyed, leaving the target as it was.
    if (file.write(*bytes) != bytes->size() || !file.commit())
        return Error{ErrorCode::Io, "Cannot write " + path + ": " + file.errorString().toStdString(), 0};
    return {};
}

}  // namespace tamix
