#pragma once
// The output services the three views share: printing the page rectangle, Copy to the
// clipboard (SVG plus a bitmap) and drawing to SVG, PDF or PNG files. They all call one draw
// function of the view, the same one its paintEvent calls. The dialogs around them (print,
// preview, page setup) are UiServices', so that a test can answer them.
//
// How a view uses it:
//   class CTamixView : public QAbstractScrollArea, public DrawableView {
//       void drawView(Canvas& c, const DrawRequest& r) override {
//           rememberFrame(drawTableGraphic(m_graphic, r, m_labelFont, app().fontSetting, c));
//       }
//       PixelSize clientPixels() const override { return {viewport()->width(), viewport()->height()}; }
//       void beginPrinting() override { m_displayMode = DisplayMode::kPage; /* page mapping */ }
//       void endPrinting() override { m_displayMode = DisplayMode::kFit; /* fit mapping */ }
//   };
//   File > Print:          uiServices().printDialog(printer, ...), then
//                          printViewDirect(printer, settings.pageRect, *view);
//   File > Print Preview:  beginPrinting(), uiServices().printPreview(printer, ..., draw the
//                          pages with printPages), endPrinting();
//   Edit > Copy:           copyView(*view, settings.pageRect);
//
// Printing and preview draw with displayMode 1 and copy with displayMode 9 whatever the view's
// own mode is; the view's mode itself changes only through beginPrinting/endPrinting (after a
// print or preview a view is in the fit mode, as it always was). A copy leaves the view's mode
// and mapping as they were.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "core/output/canvas.h"
#include "core/output/drawing_frame.h"
#include "core/base/result.h"

class QPrinter;
class QWidget;

namespace tamix {

// A view's drawing, for any canvas and display mode.
using DrawFunction = std::function<void(Canvas&, const DrawRequest&)>;

class DrawableView {
public:
    virtual ~DrawableView() = default;
    virtual void drawView(Canvas& canvas, const DrawRequest& request) = 0;
    // The client area in pixels: a copy keeps its proportions.
    virtual PixelSize clientPixels() const = 0;
    // Around printing and preview: the view switches to mode 1 and back to mode 0.
    virtual void beginPrinting() {}
    virtual void endPrinting() {}
};

DrawFunction drawFunctionOf(DrawableView& view);

// Draws one page: displayMode 1, 0.1 mm per unit from the printable area's top-left, so the
// drawing fills pageRect. The printer must be ready for painting (not yet begun).
// False when the printer cannot be painted on.
bool printPages(QPrinter& printer, const PageRect& pageRect, const DrawFunction& draw);
// File > Print once the print dialog was accepted: beginPrinting, the page, endPrinting.
bool printViewDirect(QPrinter& printer, const PageRect& pageRect, DrawableView& view);

// The copy of a drawing: SVG of displayMode 9 whose user space is the frame (16000 units on the
// longer side) and whose size is width x height hundredths of a millimetre, and a bitmap of the
// client's size.
struct CopiedPicture {
    QByteArray svg;
    QImage bitmap;
    DrawingFrame frame;
};
inline constexpr const char* kSvgMimeType = "image/svg+xml";
CopiedPicture renderCopy(const DrawFunction& draw, const PageRect& pageRect, PixelSize client);
// Edit > Copy: puts the copy on the clipboard as SVG and as an image. False when nothing could
// be placed there.
bool copyToClipboard(const DrawFunction& draw, const PageRect& pageRect, PixelSize client);
bool copyView(DrawableView& view, const PageRect& pageRect);

// Drawing to a file, written in full or not at all.
//   Svg: as the copy (displayMode 9, proportions of `client`);
//   Pdf: one page of `pageSizeName` ("A4", "Letter", ...) with `marginMm` all round standing
//        for the printable area, displayMode 1 on pageRect;
//   Png: as the screen shows it (displayMode 0) in a window of `client` pixels.
enum class OutputFormat { Svg, Pdf, Png };
struct FileRenderOptions {
    PageRect pageRect;
    PixelSize client{900, 500};
    std::string pageSizeName = "A4";
    double marginMm = 10.0;
};
// The format named by the path's extension (.svg, .pdf, .png; any case).
std::optional<OutputFormat> outputFormatForPath(const std::string& path);
Result<QByteArray> renderToBytes(OutputFormat format, const DrawFunction& draw, const FileRenderOptions& options);
Result<void> renderToFile(const std::string& path, OutputFormat format, const DrawFunction& draw,
                          const FileRenderOptions& options);

}  // namespace tamix
