#pragma once
// The Canvas on a QPainter: screen widgets, printers, print preview, SVG, PDF and images. It
// maps the layouts' logical units to the painter's coordinates with one transform, draws text
// upright in every mode with fonts sized in logical units, and inverts lines and rectangle
// outlines where the device can (the screen and images), elsewhere drawing them in the pen's
// colour.
//
// How a view widget paints (mode 0 or 1 on screen):
//   void paintEvent(QPaintEvent*) override {
//       QPainter painter(viewport());
//       ScrollMapping m = applyScrollMapping(m_displayMode, settings.pageRect);
//       QTransform t = screenTransform(m, viewport()->size(), scrollOffset(), logicalDpiX(), logicalDpiY());
//       QPainterCanvas canvas(painter, t, windowForMapping(m));
//       drawView(canvas, DrawRequest{m_displayMode, settings.pageRect, clientPixels()});
//   }
//   scroll bars (page mode): scrollAreaPixels(m, dpiX, dpiY) is the scrolled content's size.
//   mouse: QPointF logical = t.inverted().map(QPointF(event->position())).
//   an inverting line outside a full repaint: paint on the viewport from paintEvent with the
//   same transform, setRasterOp(RasterOp::Invert), and draw the line twice to remove it.
//
// The output services (view_output.h) make their own canvases for printing, preview, copy and
// files.
#include <QFont>
#include <QPainter>
#include <QRect>
#include <QSize>
#include <QTransform>
#include <optional>
#include <string>
#include <vector>

#include "core/output/canvas.h"
#include "core/output/drawing_frame.h"
#include "core/output/font_setting.h"
#include "gui/output/text_run_cache.h"

namespace tamix {

class QPainterCanvas : public Canvas {
public:
    // toDevice maps logical units to the painter's coordinates as it stands when the canvas is
    // made; window is what window() reports (the fit mode's frame). The painter's state is
    // saved here and restored when the canvas is destroyed.
    QPainterCanvas(QPainter& painter, const QTransform& toDevice, LogicalWindow window);
    ~QPainterCanvas() override;
    QPainterCanvas(const QPainterCanvas&) = delete;
    QPainterCanvas& operator=(const QPainterCanvas&) = delete;

    using Canvas::polyline;

    LogicalWindow window() const override { return m_window; }
    double unitAspect() const override { return m_scaleX / m_scaleY; }
    void save() override;
    void restore() override;
    void selectFont(const FontSetting& font) override;
    TextMetrics textMetrics() const override;
    TextSize textExtent(std::string_view text) const override;
    void setTextAlign(std::uint16_t align) override;
    void setBackgroundMode(BackgroundMode mode) override;
    void setPen(const Pen& pen) override;
    void setBrush(const Brush& brush) override;
    void setRasterOp(RasterOp op) override;
    void setTextColor(Rgb color) override;
    void drawText(Coord x, Coord y, std::string_view text) override;
    void polyline(std::span<const Point> points) override;
    void moveTo(Coord x, Coord y) override;
    void lineTo(Coord x, Coord y) override;
    void rectangle(Coord left, Coord top, Coord right, Coord bottom) override;
    void rectangles(std::span<const Rect> rects) override;
    // On the raster engine with the screen's hairline the polylines' pixels are worked out
    // (hairline_runs.h) and their union is filled as few rectangles, the very pixels drawing
    // them one by one gives; any other device or pen draws them one by one.
    void polylines(std::span<const Point> points, std::size_t each) override;

    // Labels drawn from then on take their glyphs from the cache (text_run_cache.h), and a label
    // that falls wholly outside the part being painted (`painted`, in the device's pixels, such
    // as a paint event's rectangle; null: the whole device) or the painter's clip is not drawn
    // at all. For a window's own paints: the pixels are those drawText gives.
    void useTextRuns(TextRunCache* cache, const QRect& painted = QRect());
    // Rectangles filled and outlined in one colour (rectangles()) are drawn from then on as
    // the union of the pixels they set (filled_boxes.h), where the device allows it. For a
    // window's own paints: the pixels are those drawing them one by one gives.
    void joinFilledRects() { m_joinFilledRects = true; }

    bool canInvert() const { return m_canInvert; }
    const QTransform& toDevice() const { return m_toDevice; }

private:
    struct State {
        Pen pen;
        Brush brush = kWhiteBrush;
        std::uint16_t align = 0;
        BackgroundMode background = BackgroundMode::Opaque;
        RasterOp rasterOp = RasterOp::CopyPen;
        FontSetting font;
        Rgb textColor = kBlack;
        QFont qfont;
        Point position;
    };
    QPointF map(Coord x, Coord y) const;
    void applyLineState();
    void applyFillState();
    void lines(const std::vector<QPointF>& points);
    // True when the label was drawn, kept for drawing, or needs no drawing, from the cache.
    bool drawCachedText(const QPointF& at, std::string_view text);
    // A label whose glyphs are not known yet, kept for drawing: the labels kept are laid out
    // together when they are drawn.
    struct NewText {
        QPointF at;  // the reference point
        std::uint16_t align = 0;
        QRgb colour = 0;
        std::size_t offset = 0;  // the bytes, in m_newTextBytes
        std::size_t size = 0;
    };
    // The place of a label of a known run (null: not drawn at all).
    std::optional<TextRunCache::Placed> placed(const QPointF& at, std::uint16_t align, const TextRunCache::Run& run,
                                               QRgb colour) const;
    // A label as drawText draws it, over the background when opaque.
    void drawWithDrawText(const QPointF& at, std::string_view text, const QFont& font, std::uint16_t align, QRgb colour,
                          bool opaque);
    void drawPlaced(std::vector<TextRunCache::Placed>& texts);
    // Draws the labels kept so far: every other drawing call, a label in another font and the
    // end of the canvas call it first, so that everything is drawn in the order it was asked
    // for.
    void flushTexts();

    QPainter& m_painter;
    QTransform m_base;      // the painter's transform when the canvas was made
    QTransform m_toDevice;  // logical -> painter coordinates
    double m_scaleX = 1.0;  // device units per logical unit, magnitudes
    double m_scaleY = 1.0;
    LogicalWindow m_window;
    bool m_canInvert = false;
    int m_lineWidth = 0;  // device pixels of a width-0 pen (0: cosmetic hairline)
    State m_state;
    std::vector<State> m_stack;
    TextRunCache* m_textRuns = nullptr;
    std::vector<TextRunCache::Placed> m_pendingTexts;  // run null: the one of m_newTexts
    std::vector<NewText> m_newTexts;
    std::string m_newTextBytes;
    QFont m_pendingFont;  // the font of the labels kept
    QRectF m_visible;     // what is painted of the device, in the coordinates of m_base
    bool m_joinFilledRects = false;
};

// Logical -> device transforms.
// Fit: the logical window (0, 0, pageWidth, pageHeight) stretched over the viewport.
// Page: 0.1 mm per unit, y upward, logical (0, 0) at the device point -scrollOffset.
QTransform screenTransform(const ScrollMapping& mapping, QSize viewport, QPoint scrollOffset, double dpiX, double dpiY);
// 0.1 mm per unit, y upward, logical (0, 0) at the device origin (the printable area's
// top-left on a printer).
QTransform pageTransform(double dpiX, double dpiY);
// What window() reports for a mapping: fit (0, 0, pageWidth, pageHeight); page (0, 0,
// pageWidth, -pageHeight), y being upward.
LogicalWindow windowForMapping(const ScrollMapping& mapping);
// The size in device pixels of the page mode's scrolled content (the fit mode has none).
QSize scrollAreaPixels(const ScrollMapping& mapping, double dpiX, double dpiY);

// Whether `t` scales both axes by `ratio` and moves by whole pixels, with nothing else: then
// every pixel drawn through it lands on a whole pixel of the device, and pixels worked out or
// copied through it are exact.
bool scalesAndShiftsByWholePixels(const QTransform& t, double ratio);

// A label's bytes as text: UTF-8 when they are valid UTF-8, Latin-1 otherwise.
QString labelText(std::string_view bytes);

// The font of a FontSetting at a pixel size (the size of the font's height in device pixels).
QFont qfontFor(const FontSetting& font, double pixelHeight);
// The font dialog's side: a chosen QFont as a FontSetting with a negative height, its character
// height in pixels at dpiY; and the FontSetting shown to the dialog.
FontSetting fontSettingFromQFont(const QFont& font, double dpiY);
QFont qfontFromSetting(const FontSetting& font, double dpiY);
// The platform's general font as a FontSetting (the Font command's start when none is chosen).
FontSetting systemFontSetting(double dpiY);

}  // namespace tamix
