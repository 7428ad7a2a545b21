#include "gui/output/qpainter_canvas.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPolygonF>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>

#include "gui/output/filled_boxes.h"
#include "gui/output/hairline_runs.h"

namespace tamix {

namespace {

// The default font of a fresh canvas (a font of height 0): 10 points on its device.
constexpr double kDefaultFontPoints = 10.0;
// Devices finer than this draw a width-0 pen wider than one pixel, so that hairlines and dots
// stay visible on paper (about 0.17 mm).
constexpr double kHairlineDpi = 150.0;

QColor toQColor(Rgb c) { return QColor(c.r, c.g, c.b); }

int deviceDpiY(const QPainter& painter) {
    const QPaintDevice* d = painter.device();
    return d ? d->logicalDpiY() : 96;
}

// The family hint stored in the high nibble of pitchAndFamily.
QFont::StyleHint styleHintFor(std::uint8_t pitchAndFamily) {
    switch (pitchAndFamily & 0xF0) {
    case 0x10:
        return QFont::Serif;
    case 0x20:
        return QFont::SansSerif;
    case 0x30:
        return QFont::Monospace;
    case 0x40:
        return QFont::Cursive;
    case 0x50:
        return QFont::Decorative;
    default:
        return QFont::AnyStyle;
    }
}

std::uint8_t pitchAndFamilyFor(const QFont& font) {
    std::uint8_t family = 0;
    switch (font.styleHint()) {
    case QFont::Serif:
        family = 0x10;
        break;
    case QFont::SansSerif:
        family = 0x20;
        break;
    case QFont::Monospace:
        family = 0x30;
        break;
    case QFont::Cursive:
        family = 0x40;
        break;
    case QFont::Decorative:
    case QFont::Fantasy:
        family = 0x50;
        break;
    default:
        break;
    }
    const std::uint8_t pitch = QFontInfo(font).fixedPitch() ? 1 : 2;  // the font matched, not asked for
    return static_cast<std::uint8_t>(family | pitch);
}

}  // namespace

bool scalesAndShiftsByWholePixels(const QTransform& t, double ratio) {
    return t.m11() == ratio && t.m22() == ratio && t.m12() == 0.0 && t.m21() == 0.0 && t.m13() == 0.0 &&
           t.m23() == 0.0 && t.m33() == 1.0 && t.dx() == std::round(t.dx()) && t.dy() == std::round(t.dy());
}

QString labelText(std::string_view bytes) {
    // ASCII reads alike both ways, and most labels are ASCII.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (decoder.hasError()) return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return text;
}

QFont qfontFor(const FontSetting& font, double pixelHeight) {
    QFont f;
    if (!font.faceName.empty()) f.setFamily(labelText(font.faceName));
    f.setStyleHint(styleHintFor(font.pitchAndFamily));
    if ((font.pitchAndFamily & 0x03) == 1) f.setFixedPitch(true);
    if (font.weight > 0) f.setWeight(static_cast<QFont::Weight>(std::clamp<int>(font.weight, 1, 1000)));
    f.setItalic(font.italic != 0);
    f.setUnderline(font.underline != 0);
    f.setStrikeOut(font.strikeOut != 0);
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelHeight))));
    return f;
}

FontSetting fontSettingFromQFont(const QFont& font, double dpiY) {
    FontSetting s;
    const double px = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * dpiY / 72.0;
    s.height = clampToCoord(-std::max(1L, std::lround(px)));
    s.weight = static_cast<std::int16_t>(font.weight());
    s.italic = font.italic() ? 1 : 0;
    s.underline = font.underline() ? 1 : 0;
    s.strikeOut = font.strikeOut() ? 1 : 0;
    s.pitchAndFamily = pitchAndFamilyFor(font);
    s.faceName = clampFaceName(font.family().toStdString());
    return s;
}

QFont qfontFromSetting(const FontSetting& font, double dpiY) {
    const double px = font.height == 0 ? kDefaultFontPoints * dpiY / 72.0 : std::abs(font.height);
    QFont f = qfontFor(font, px);
    f.setPointSizeF(px * 72.0 / dpiY);  // the font dialog works in points
    return f;
}

FontSetting systemFontSetting(double dpiY) {
    return fontSettingFromQFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont), dpiY);
}

QTransform screenTransform(const ScrollMapping& mapping, QSize viewport, QPoint scrollOffset, double dpiX,
                           double dpiY) {
    if (mapping.fit) {
        if (mapping.pageWidth == 0 || mapping.pageHeight == 0) return QTransform();
        return QTransform::fromScale(viewport.width() / static_cast<double>(mapping.pageWidth),
                                     viewport.height() / static_cast<double>(mapping.pageHeight));
    }
    return QTransform(dpiX / kPageUnitsPerInch, 0, 0, -dpiY / kPageUnitsPerInch, -scrollOffset.x(), -scrollOffset.y());
}

QTransform pageTransform(double dpiX, double dpiY) {
    return QTransform(dpiX / kPageUnitsPerInch, 0, 0, -dpiY / kPageUnitsPerInch, 0, 0);
}

LogicalWindow windowForMapping(const ScrollMapping& mapping) {
    if (mapping.fit) return LogicalWindow{0, 0, clampToCoord(mapping.pageWidth), clampToCoord(mapping.pageHeight)};
    return LogicalWindow{0, 0, clampToCoord(mapping.pageWidth), clampToCoord(-mapping.pageHeight)};
}

QSize scrollAreaPixels(const ScrollMapping& mapping, double dpiX, double dpiY) {
    if (mapping.fit) return QSize(0, 0);
    return QSize(static_cast<int>(std::ceil(mapping.totalWidth * dpiX / kPageUnitsPerInch)),
                 static_cast<int>(std::ceil(mapping.totalHeight * dpiY / kPageUnitsPerInch)));
}

QPainterCanvas::QPainterCanvas(QPainter& painter, const QTransform& toDevice, LogicalWindow window)
    : m_painter(painter), m_toDevice(toDevice), m_window(window) {
    m_painter.save();
    m_base = m_painter.worldTransform();
    m_scaleX = std::hypot(toDevice.m11(), toDevice.m12());
    m_scaleY = std::hypot(toDevice.m21(), toDevice.m22());
    if (m_scaleX <= 0) m_scaleX = 1.0;
    if (m_scaleY <= 0) m_scaleY = 1.0;
    const QPaintEngine* engine = m_painter.paintEngine();
    m_canInvert = engine && engine->hasFeature(QPaintEngine::RasterOpModes) && engine->type() == QPaintEngine::Raster;
    const int dpi = deviceDpiY(m_painter);
    m_lineWidth = dpi > kHairlineDpi ? static_cast<int>(std::lround(dpi / kHairlineDpi)) : 0;
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setRenderHint(QPainter::TextAntialiasing, true);
    m_state.qfont = qfontFor(FontSetting{}, kDefaultFontPoints * dpi / 72.0);
}

QPainterCanvas::~QPainterCanvas() {
    flushTexts();
    m_painter.restore();
}

QPointF QPainterCanvas::map(Coord x, Coord y) const { return m_toDevice.map(QPointF(x, y)); }

void QPainterCanvas::save() { m_stack.push_back(m_state); }

void QPainterCanvas::restore() {
    if (m_stack.empty()) return;
    m_state = m_stack.back();
    m_stack.pop_back();
}

void QPainterCanvas::selectFont(const FontSetting& font) {
    m_state.font = font;
    if (font.height == 0) {
        m_state.qfont = qfontFor(font, kDefaultFontPoints * deviceDpiY(m_painter) / 72.0);
        return;
    }
    const double target = std::abs(font.height) * m_scaleY;
    QFont f = qfontFor(font, target);
    if (font.height > 0) {
        // A positive height is the cell height: scale the size until the line height fits it.
        const double cell = QFontMetricsF(f, m_painter.device()).height();
        if (cell > 0) f = qfontFor(font, target * target / cell);
    }
    m_state.qfont = f;
}

TextMetrics QPainterCanvas::textMetrics() const {
    const QFontMetricsF fm(m_state.qfont, m_painter.device());
    TextMetrics m;
    m.ascent = static_cast<int>(std::lround(fm.ascent() / m_scaleY));
    m.descent = static_cast<int>(std::lround(fm.descent() / m_scaleY));
    m.height = m.ascent + m.descent;
    m.internalLeading = std::max(0,
                                 static_cast<int>(std::lround((fm.height() - m_state.qfont.pixelSize()) / m_scaleY)));
    // The average over the 52 letters, which the label columns of every layout were sized for:
    // the font's own average width is far narrower than its capitals, and label columns sized
    // from it cut long labels off.
    static const QString kLetters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const double letters = fm.horizontalAdvance(kLetters) / kLetters.size();
    const double average = std::max(fm.averageCharWidth(), letters);
    m.averageCharWidth = std::max(1, static_cast<int>(std::lround(average / m_scaleX)));
    m.maxCharWidth = std::max(1, static_cast<int>(std::lround(fm.maxWidth() / m_scaleX)));
    return m;
}

TextSize QPainterCanvas::textExtent(std::string_view text) const {
    const QFontMetricsF fm(m_state.qfont, m_painter.device());
    // A window's labels are measured from the runs it keeps where they are laid out quickly: the
    // same advance, without laying the label out again in every measure.
    std::optional<double> advance;
    if (m_textRuns) advance = m_textRuns->quickAdvance(m_state.qfont, m_painter.device(), text);
    if (!advance) advance = fm.horizontalAdvance(labelText(text));
    return TextSize{static_cast<int>(std::lround(*advance / m_scaleX)),
                    static_cast<int>(std::lround(fm.height() / m_scaleY))};
}

void QPainterCanvas::setTextAlign(std::uint16_t align) { m_state.align = align; }
void QPainterCanvas::setBackgroundMode(BackgroundMode mode) { m_state.background = mode; }
void QPainterCanvas::setPen(const Pen& pen) { m_state.pen = pen; }
void QPainterCanvas::setBrush(const Brush& brush) { m_state.brush = brush; }
void QPainterCanvas::setRasterOp(RasterOp op) { m_state.rasterOp = op; }
void QPainterCanvas::setTextColor(Rgb color) { m_state.textColor = color; }

void QPainterCanvas::applyLineState() {
    m_painter.setWorldTransform(m_base);
    QPen pen;
    switch (m_state.pen.style) {
    case PenStyle::Null:
        pen.setStyle(Qt::NoPen);
        break;
    case PenStyle::Dot:
        pen.setStyle(Qt::DotLine);
        break;
    case PenStyle::Dash:
        pen.setStyle(Qt::DashLine);
        break;
    case PenStyle::Solid:
        pen.setStyle(Qt::SolidLine);
        break;
    }
    pen.setColor(toQColor(m_state.pen.color));
    // A hairline on the screen; on finer devices a width in device units, which scales with
    // the picture (an SVG viewed at any size, a zoomed preview).
    pen.setWidth(m_lineWidth);
    pen.setCosmetic(m_lineWidth == 0);
    pen.setCapStyle(Qt::FlatCap);
    m_painter.setPen(pen);
    m_painter.setBackgroundMode(m_state.background == BackgroundMode::Opaque ? Qt::OpaqueMode : Qt::TransparentMode);
    m_painter.setBackground(QBrush(Qt::white));
    const bool invert = m_state.rasterOp == RasterOp::Invert && m_canInvert;
    m_painter.setCompositionMode(invert ? QPainter::RasterOp_NotDestination : QPainter::CompositionMode_SourceOver);
}

void QPainterCanvas::applyFillState() {
    applyLineState();
    if (m_state.brush.style == BrushStyle::Null) m_painter.setBrush(Qt::NoBrush);
    else m_painter.setBrush(QBrush(toQColor(m_state.brush.color)));
}

void QPainterCanvas::lines(const std::vector<QPointF>& points) {
    if (points.size() < 2) return;
    flushTexts();
    applyLineState();
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawPolyline(points.data(), static_cast<int>(points.size()));
}

void QPainterCanvas::useTextRuns(TextRunCache* cache, const QRect& painted) {
    m_textRuns = cache;
    m_visible = QRectF();
    const QPaintDevice* device = m_painter.device();
    if (!cache || !device) return;
    QRectF visible(0, 0, device->width(), device->height());
    if (!painted.isNull()) visible &= QRectF(painted);
    if (m_painter.hasClipping()) visible &= m_painter.worldTransform().mapRect(m_painter.clipBoundingRect());
    bool invertible = false;
    const QTransform fromDevice = m_base.inverted(&invertible);
    if (!invertible) m_textRuns = nullptr;
    else m_visible = fromDevice.mapRect(visible);
}

std::optional<TextRunCache::Placed> QPainterCanvas::placed(const QPointF& at, std::uint16_t align,
                                                           const TextRunCache::Run& run, QRgb colour) const {
    double left = at.x();
    switch (align & TextAlign::kHorizontalMask) {
    case TextAlign::kRight:
        left -= run.advance;
        break;
    case TextAlign::kCenter:
        left -= run.advance / 2.0;
        break;
    default:
        break;
    }
    double baseline = at.y();
    const std::uint16_t vertical = align & TextAlign::kVerticalMask;
    if (vertical == TextAlign::kTop) baseline += QFontMetricsF(m_pendingFont, m_painter.device()).ascent();
    else if (vertical == TextAlign::kBottom) baseline -= QFontMetricsF(m_pendingFont, m_painter.device()).descent();
    // drawText places its glyphs from the reference point in 1/64 pixel, cut toward zero, and
    // adds their advances to that; the run's positions are whole 64ths, so the sums match.
    const QPointF origin(std::trunc(left * 64.0) / 64.0, std::trunc(baseline * 64.0) / 64.0);
    if (!run.ink.translated(origin).intersects(m_visible)) return std::nullopt;
    return TextRunCache::Placed{origin, &run, colour};
}

bool QPainterCanvas::drawCachedText(const QPointF& at, std::string_view text) {
    // An opaque background is a box drawText fills behind the glyphs.
    if (!m_textRuns || m_state.background == BackgroundMode::Opaque) return false;
    // The labels kept are of one font: another one may take the place of theirs in the cache.
    if (!m_pendingTexts.empty() && !(m_pendingFont == m_state.qfont)) flushTexts();
    if (m_pendingTexts.empty()) m_pendingFont = m_state.qfont;
    const QRgb colour = toQColor(m_state.textColor).rgb();
    const TextRunCache::Run* run = m_textRuns->known(m_state.qfont, m_painter.device(), text);
    if (!run) {
        m_newTexts.push_back(NewText{at, m_state.align, colour, m_newTextBytes.size(), text.size()});
        m_newTextBytes.append(text);
        m_pendingTexts.push_back(TextRunCache::Placed{at, nullptr, colour});
        return true;
    }
    if (!run->glyphs) return false;
    if (const auto p = placed(at, m_state.align, *run, colour)) m_pendingTexts.push_back(*p);
    return true;
}

void QPainterCanvas::drawPlaced(std::vector<TextRunCache::Placed>& texts) {
    if (texts.empty()) return;
    QPaintDevice* device = m_painter.device();
    // Bands need the image's own rows: no transform, no clip, and glyphs every thread can load.
    const bool banded = texts.size() >= TextRunCache::kBandedTexts && device && device->devType() == QInternal::Image &&
                        m_base.isIdentity() && m_painter.deviceTransform().isIdentity() && !m_painter.hasClipping() &&
                        std::all_of(texts.begin(), texts.end(),
                                    [](const TextRunCache::Placed& t) { return t.run->primaryFont; });
    if (banded) {
        m_textRuns->drawInBands(*static_cast<QImage*>(device), texts, m_pendingFont, m_painter.renderHints());
        texts.clear();
        return;
    }
    // The state the labels were kept in, whatever the canvas's state is now (the end of a
    // drawing has brought back the fresh canvas's opaque background): only labels over a
    // transparent background are kept.
    m_painter.setWorldTransform(m_base);
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter.setBackgroundMode(Qt::TransparentMode);
    QRgb pen = texts.front().colour;
    m_painter.setPen(QColor::fromRgb(pen));
    for (const TextRunCache::Placed& t : texts) {
        if (t.colour != pen) {
            pen = t.colour;
            m_painter.setPen(QColor::fromRgb(pen));
        }
        m_painter.drawGlyphRun(t.origin, t.run->glyphRun());
    }
    texts.clear();
}

void QPainterCanvas::flushTexts() {
    if (m_pendingTexts.empty()) return;
    std::vector<TextRunCache::Placed> texts;
    texts.swap(m_pendingTexts);
    std::vector<NewText> fresh;
    fresh.swap(m_newTexts);
    std::string freshBytes;
    freshBytes.swap(m_newTextBytes);
    const auto bytesOf = [&](const NewText& t) { return std::string_view(freshBytes).substr(t.offset, t.size); };
    if (fresh.empty()) {
        drawPlaced(texts);
        return;
    }
    // The labels met for the first time in this font are laid out together.
    std::vector<std::string_view> bytes;
    bytes.reserve(fresh.size());
    for (const NewText& t : fresh) bytes.push_back(bytesOf(t));
    const std::vector<const TextRunCache::Run*> runs = m_textRuns->layOutAll(m_pendingFont, m_painter.device(), bytes);
    // In their order: the runs of glyphs, and between them the labels that only drawText draws.
    std::vector<TextRunCache::Placed> run;
    run.reserve(texts.size());
    std::size_t f = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].run) {
            run.push_back(texts[i]);
            continue;
        }
        const TextRunCache::Run& r = *runs[f];
        const NewText& t = fresh[f++];
        if (r.glyphs) {
            if (const auto p = placed(t.at, t.align, r, t.colour)) run.push_back(*p);
            continue;
        }
        drawPlaced(run);
        drawWithDrawText(t.at, bytesOf(t), m_pendingFont, t.align, t.colour, false);
    }
    drawPlaced(run);
}

void QPainterCanvas::drawWithDrawText(const QPointF& p, std::string_view text, const QFont& font, std::uint16_t align,
                                      QRgb colour, bool opaque) {
    const QString s = labelText(text);
    m_painter.setWorldTransform(m_base);
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter.setPen(QPen(QColor::fromRgb(colour)));
    m_painter.setBackgroundMode(opaque ? Qt::OpaqueMode : Qt::TransparentMode);
    m_painter.setBackground(QBrush(Qt::white));
    m_painter.setFont(font);
    const QFontMetricsF fm(font, m_painter.device());
    double left = p.x();
    switch (align & TextAlign::kHorizontalMask) {
    case TextAlign::kRight:
        left -= fm.horizontalAdvance(s);
        break;
    case TextAlign::kCenter:
        left -= fm.horizontalAdvance(s) / 2.0;
        break;
    default:
        break;
    }
    double baseline = p.y();
    switch (align & TextAlign::kVerticalMask) {
    case TextAlign::kTop:
        baseline += fm.ascent();
        break;
    case TextAlign::kBottom:
        baseline -= fm.descent();
        break;
    default:
        break;  // baseline
    }
    m_painter.drawText(QPointF(left, baseline), s);
}

void QPainterCanvas::drawText(Coord x, Coord y, std::string_view text) {
    if (text.empty()) return;
    // Text stays upright: the reference point is mapped, the glyphs are drawn in device space.
    const QPointF p = map(x, y);
    if (drawCachedText(p, text)) return;
    flushTexts();
    drawWithDrawText(p, text, m_state.qfont, m_state.align, toQColor(m_state.textColor).rgb(),
                     m_state.background == BackgroundMode::Opaque);
}

void QPainterCanvas::polyline(std::span<const Point> points) {
    std::vector<QPointF> mapped;
    mapped.reserve(points.size());
    for (const Point& p : points) mapped.push_back(map(p.x, p.y));
    lines(mapped);
}

void QPainterCanvas::moveTo(Coord x, Coord y) { m_state.position = {x, y}; }

void QPainterCanvas::lineTo(Coord x, Coord y) {
    lines({map(m_state.position.x, m_state.position.y), map(x, y)});
    m_state.position = {x, y};
}

void QPainterCanvas::polylines(std::span<const Point> points, std::size_t each) {
    if (each < 2 || points.size() < each) return;
    flushTexts();
    applyLineState();
    m_painter.setBrush(Qt::NoBrush);
    // The engine's pixels are worked out for the raster engine's aliased hairline, in the pixels
    // of the image it paints: a window's backing store lies a whole number of pixels away, and
    // on a screen of 2 or 4 device pixels per pixel the rectangles are given in halves or
    // quarters, which map to its pixels exactly.
    const QPaintEngine* engine = m_painter.paintEngine();
    const QPaintDevice* store = engine ? engine->paintDevice() : nullptr;
    const QTransform toStore = m_painter.deviceTransform();
    const double ratio = toStore.m11();
    const bool exactRatio = (ratio == 1.0 || ratio == 2.0 || ratio == 4.0) &&
                            scalesAndShiftsByWholePixels(toStore, ratio);
    const bool runs = store && engine->type() == QPaintEngine::Raster && exactRatio && m_lineWidth == 0 &&
                      m_state.pen.style == PenStyle::Solid && m_state.rasterOp != RasterOp::Invert &&
                      !m_painter.testRenderHint(QPainter::Antialiasing) && m_base.type() <= QTransform::TxScale &&
                      m_toDevice.type() <= QTransform::TxScale;
    const QTransform toPixels = m_base * toStore;
    const QRectF device = store ? QRectF(0, 0, store->width(), store->height()) : QRectF();
    HairlineRuns pixels(store ? store->width() : 0, store ? store->height() : 0);
    std::vector<QPointF> mapped(each);
    std::vector<QPointF> inStore(each);
    for (std::size_t i = 0; i + each <= points.size(); i += each) {
        for (std::size_t k = 0; k < each; ++k) mapped[k] = map(points[i + k].x, points[i + k].y);
        if (runs) {
            for (std::size_t k = 0; k < each; ++k) inStore[k] = toPixels.map(mapped[k]);
            if (pixels.add(inStore, mapped.front() == mapped.back())) continue;
            // Wholly outside the image it sets no pixel.
            QRectF box(inStore[0], QSizeF());
            for (const QPointF& p : inStore) box |= QRectF(p, QSizeF());
            if (!box.adjusted(-2, -2, 2, 2).intersects(device)) continue;
        }
        m_painter.drawPolyline(mapped.data(), static_cast<int>(each));
    }
    if (!runs) return;
    // The pen's colour over the union of their pixels, which the engine would have set one
    // polyline after the other.
    const std::vector<HairlineRuns::Run> merged = pixels.merged();
    if (merged.empty()) return;
    m_painter.setWorldTransform(
        QTransform(1.0 / ratio, 0, 0, 1.0 / ratio, -toStore.dx() / ratio, -toStore.dy() / ratio));
    const QColor colour = toQColor(m_state.pen.color);
    for (const HairlineRuns::Run& r : merged)
        m_painter.fillRect(QRect(r.x0, r.y0, r.x1 - r.x0 + 1, r.y1 - r.y0 + 1), colour);
}

void QPainterCanvas::rectangles(std::span<const Rect> rects) {
    if (rects.empty()) return;
    flushTexts();
    applyFillState();
    std::vector<QRectF> mapped;
    mapped.reserve(rects.size());
    for (const Rect& r : rects) mapped.push_back(QRectF(map(r.left, r.top), map(r.right, r.bottom)).normalized());
    // Outlined and filled in one opaque colour on the raster engine, whose pixels land on the
    // image's own (a backing store may lie whole pixels away), they are worked out
    // (filled_boxes.h) and their union is filled as few rectangles: the very pixels drawing them
    // one by one gives. Any other device, pen or brush draws them one by one.
    const QPaintEngine* engine = m_painter.paintEngine();
    const QPaintDevice* store = engine ? engine->paintDevice() : nullptr;
    const QTransform toPixels = m_base * m_painter.deviceTransform();
    const bool joined = m_joinFilledRects && store && engine->type() == QPaintEngine::Raster && m_lineWidth == 0 &&
                        m_state.pen.style == PenStyle::Solid && m_state.brush.style == BrushStyle::Solid &&
                        m_state.pen.color == m_state.brush.color && m_state.rasterOp != RasterOp::Invert &&
                        !m_painter.testRenderHint(QPainter::Antialiasing) && !m_painter.hasClipping() &&
                        scalesAndShiftsByWholePixels(toPixels, 1.0);
    if (!joined) {
        m_painter.drawRects(mapped.data(), static_cast<int>(mapped.size()));
        return;
    }
    FilledBoxes boxes(store->width(), store->height());
    std::vector<QRectF> alone;
    for (const QRectF& r : mapped)
        if (!boxes.add(r.translated(toPixels.dx(), toPixels.dy()))) alone.push_back(r);
    if (!alone.empty()) m_painter.drawRects(alone.data(), static_cast<int>(alone.size()));
    if (boxes.empty()) return;
    m_painter.setWorldTransform(
        QTransform::fromTranslate(-m_painter.deviceTransform().dx(), -m_painter.deviceTransform().dy()));
    const QColor colour = toQColor(m_state.brush.color);
    for (const QRect& r : boxes.merged()) m_painter.fillRect(r, colour);
}

void QPainterCanvas::rectangle(Coord left, Coord top, Coord right, Coord bottom) {
    flushTexts();
    applyFillState();
    const QRectF r = QRectF(map(left, top), map(right, bottom)).normalized();
    m_painter.drawRect(r);
}

}  // namespace tamix
