#pragma once
// Glyphs drawn straight into an image's memory, pixel for pixel as the raster engine draws them
// with an opaque solid pen, no transform and no clip but the image's own rows: the same 8-bit
// alpha maps (the font engine's own cache, at the same subpixel positions), at the same places,
// blended with the engine's arithmetic. A window's thousands of labels spend most of their time
// in the engine's blending, one pixel at a time; here four pixels are blended at once, and the
// engine's work around each glyph (its state, its checks, its lookups) is done once per paint.
//
// What it cannot prove alike it leaves to a QPainter: suits() says whether a font on an image
// is drawn this way at all (pixel formats other than 32-bit RGB, fonts drawn as paths or as
// colour bitmaps, gamma-corrected blending, vertical subpixel positions), and draw() declines a
// run with a glyph that has no 8-bit alpha map (a bitmap font's) or a colour that is not opaque.
// Without Qt's private headers at build time, suits() is always false.
//
// Several threads may draw through one at once: the engine is asked for a glyph's map only
// under its lock, and every map it gives stays where it is while the engine lives. Whatever
// else uses the font's engine on the thread that made it while they draw (a QPainter drawing
// a label of the font) holds engineLock() meanwhile.
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <memory>
#include <mutex>

namespace tamix {

// Blends rows of 8-bit coverage over 32-bit pixels in an opaque colour, as the raster engine
// does for a glyph: each channel x of the colour and y of the pixel, at coverage a, becomes
// mul(x, a) + mul(y, 255 - a), where mul(x, a) = (x·a + (x·a >> 8) + 128) >> 8, the two parts
// added as whole 32-bit words; a pixel of coverage 0 stays as it is.
void blendCoverage(quint32* pixels, qsizetype pixelStride, const uchar* coverage, qsizetype coverageStride, int width,
                   int height, QRgb colour);
// The same, one pixel at a time with the raster engine's own function: what blendCoverage must
// equal (and what it is when Qt's private headers are missing).
void blendCoveragePlain(quint32* pixels, qsizetype pixelStride, const uchar* coverage, qsizetype coverageStride,
                        int width, int height, QRgb colour);

class DirectGlyphs {
public:
    // Whether glyph runs of `font` drawn onto `image` by a QPainter with `hints`, no transform
    // and no clip, are drawn here alike.
    static bool suits(const QImage& image, const QRawFont& font, QPainter::RenderHints hints);
    // Whether the direct path was built at all (Qt's private headers were there).
    static bool available();

    explicit DirectGlyphs(const QRawFont& font);
    ~DirectGlyphs();
    DirectGlyphs(const DirectGlyphs&) = delete;
    DirectGlyphs& operator=(const DirectGlyphs&) = delete;

    // Draws the run's glyphs (of this font) at origin into the image rows top to bottom - 1 of
    // `memory` (`width` pixels a row, `stride` bytes apart), with the pixels a QPainter on an
    // image of those rows alone gives drawing the run at origin - (0, top). False, with nothing
    // drawn, when a glyph has no 8-bit alpha map or the colour is not opaque.
    bool draw(uchar* memory, qsizetype stride, int width, int top, int bottom, QPointF origin, const QGlyphRun& run,
              QRgb colour);
    // The same for count glyphs and their places relative to origin.
    bool draw(uchar* memory, qsizetype stride, int width, int top, int bottom, QPointF origin, const quint32* glyphs,
              const QPointF* positions, int count, QRgb colour);

    std::mutex& engineLock() { return m_engineLock; }

private:
    std::mutex m_engineLock;
    struct Private;
    std::unique_ptr<Private> d;
};

}  // namespace tamix
