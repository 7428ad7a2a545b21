#include "gui/output/direct_glyphs.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#if defined(TAMIX_QT_PRIVATE)
#include <QtGui/private/qdrawhelper_p.h>
#include <QtGui/private/qfixed_p.h>
#include <QtGui/private/qfontengine_p.h>
#include <QtGui/private/qglyphrun_p.h>
#include <QtGui/private/qrawfont_p.h>
#endif

namespace tamix {

namespace {

#if !defined(TAMIX_QT_PRIVATE)
// The engine's rounding of a channel times a coverage, four channels at once (Qt's BYTE_MUL).
quint32 byteMul(quint32 x, quint32 a) {
    quint64 t = ((quint64(x)) | ((quint64(x)) << 24)) & 0x00ff00ff00ff00ffULL;
    t *= a;
    t = (t + ((t >> 8) & 0x00ff00ff00ff00ffULL) + 0x0080008000800080ULL) >> 8;
    t &= 0x00ff00ff00ff00ffULL;
    return quint32(t) | quint32(t >> 24);
}

void blend_pixel(quint32& dst, quint32 src, int coverage) {
    if (coverage == 255) {
        if (src >= 0xff000000) dst = src;
        else if (src != 0) dst = src + byteMul(dst, qAlpha(~src));
        return;
    }
    if (src != 0) {
        const quint32 s = byteMul(src, static_cast<quint32>(coverage));
        dst = s + byteMul(dst, qAlpha(~s));
    }
}
#endif

#if defined(__x86_64__) || defined(__i386__)
#define TAMIX_BLEND_AVX2 1
// Whether a channel's value x stays as it is under every blend of a colour with that channel's
// value: mul(x, a) + mul(x, 255 - a) = x at every coverage a. A pixel of the colour itself, where
// all of the colour's channels are such values (black, white, pure primaries), then needs no
// blend at all: the pixels where many labels overlap soon reach it.
bool keepsItself(unsigned x) {
    const auto mul = [](unsigned v, unsigned a) {
        const unsigned t = v * a;
        return (t + (t >> 8) + 0x80) >> 8;
    };
    for (unsigned a = 0; a < 256; ++a)
        if (mul(x, a) + mul(x, 255 - a) != x) return false;
    return true;
}

bool colourKeepsItself(QRgb colour) {
    static const std::array<bool, 256> keeps = [] {
        std::array<bool, 256> k{};
        for (unsigned x = 0; x < 256; ++x) k[x] = keepsItself(x);
        return k;
    }();
    return keeps[qRed(colour)] && keeps[qGreen(colour)] && keeps[qBlue(colour)] && keeps[qAlpha(colour)];
}

// The coverage of up to four pixels, the first in the lowest byte.
inline quint32 coverageOf(const uchar* c, int n) {
    if (n >= 4) {
        quint32 four;
        std::memcpy(&four, c, 4);
        return four;
    }
    quint32 v = c[0];
    if (n > 1) v |= static_cast<quint32>(c[1]) << 8;
    if (n > 2) v |= static_cast<quint32>(c[2]) << 16;
    return v;
}

// Four pixels a step, each of their sixteen channels in a 16-bit lane: x·a is at most 255·255,
// and with its high byte and the rounding added it stays below 65,536. The colour's part and
// the pixel's part of a channel add up to at most mul(255, a) + mul(255, 255 - a) = 255, so
// adding them lane by lane is the engine's adding of whole words.
__attribute__((target("avx2"))) inline __m256i mulLanes(__m256i x, __m256i a, __m256i half) {
    __m256i t = _mm256_mullo_epi16(x, a);
    t = _mm256_add_epi16(t, _mm256_srli_epi16(t, 8));
    return _mm256_srli_epi16(_mm256_add_epi16(t, half), 8);
}

// The constants of one colour's blend. A colour whose channels are all 0 or 255 (black, white,
// pure primaries) has mul(colour, a) = a where it is 255 and 0 elsewhere, without a product.
struct BlendLanes {
    __m256i colour;  // the colour's channels, four pixels of 16-bit lanes
    __m256i pure;    // where the colour's channel is 255 (pure colours only)
    __m256i full;
    __m256i half;
};

// The blended channels of four pixels, 16-bit lanes, from their coverage a and their channels d.
template <bool kPure>
__attribute__((target("avx2"))) inline __m256i blendLanes(const BlendLanes& k, __m256i a, __m256i d) {
    const __m256i ink = kPure ? _mm256_and_si256(a, k.pure) : mulLanes(k.colour, a, k.half);
    return _mm256_add_epi16(ink, mulLanes(d, _mm256_sub_epi16(k.full, a), k.half));
}

template <bool kPure>
__attribute__((target("avx2"))) void blendRowsAvx2(quint32* pixels, qsizetype pixelStride, const uchar* coverage,
                                                   qsizetype coverageStride, int width, int height, QRgb colour,
                                                   bool keeps) {
    BlendLanes k;
    k.colour = _mm256_cvtepu8_epi16(_mm_set1_epi32(static_cast<int>(colour)));
    k.full = _mm256_set1_epi16(255);
    k.half = _mm256_set1_epi16(0x80);
    k.pure = _mm256_cmpeq_epi16(k.colour, k.full);
    const __m128i colourFour = _mm_set1_epi32(static_cast<int>(colour));
    const __m256i colourEight = _mm256_set1_epi32(static_cast<int>(colour));
    const __m128i spreadLow = _mm_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
    const __m128i spreadHigh = _mm_setr_epi8(4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7);
    for (int y = 0; y < height; ++y, pixels += pixelStride, coverage += coverageStride) {
        int x = 0;
        for (; x + 8 <= width; x += 8) {
            quint64 eight;
            std::memcpy(&eight, coverage + x, 8);
            if (eight == 0) continue;
            auto* at = reinterpret_cast<__m256i*>(pixels + x);
            if (eight == ~quint64(0)) {
                _mm256_storeu_si256(at, colourEight);
                continue;
            }
            const __m256i d = _mm256_loadu_si256(at);
            const __m128i a = _mm_cvtsi64_si128(static_cast<long long>(eight));
            // Every pixel either of the colour already or of coverage 0 stays as it is.
            if (keeps && (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(d, colourEight))) |
                          (_mm_movemask_epi8(_mm_cmpeq_epi8(a, _mm_setzero_si128())) & 0xff)) == 0xff)
                continue;
            const __m256i low = blendLanes<kPure>(k, _mm256_cvtepu8_epi16(_mm_shuffle_epi8(a, spreadLow)),
                                                  _mm256_cvtepu8_epi16(_mm256_castsi256_si128(d)));
            const __m256i high = blendLanes<kPure>(k, _mm256_cvtepu8_epi16(_mm_shuffle_epi8(a, spreadHigh)),
                                                   _mm256_cvtepu8_epi16(_mm256_extracti128_si256(d, 1)));
            // Packing works within halves: pixels 0-1, 4-5, 2-3, 6-7, put back in their order.
            _mm256_storeu_si256(at, _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8));
        }
        for (; x < width; x += 4) {
            const int n = std::min(4, width - x);
            const quint32 four = coverageOf(coverage + x, n);
            if (four == 0) continue;
            auto* at = reinterpret_cast<__m128i*>(pixels + x);
            if (n == 4 && four == 0xffffffffu) {
                _mm_storeu_si128(at, colourFour);
                continue;
            }
            const __m128i lanes = _mm_setr_epi32(-1, n > 1 ? -1 : 0, n > 2 ? -1 : 0, n > 3 ? -1 : 0);
            const __m128i d = n == 4 ? _mm_loadu_si128(at)
                                     : _mm_maskload_epi32(reinterpret_cast<const int*>(at), lanes);
            if (keeps) {
                const int same = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(d, colourFour))) |
                                 (_mm_movemask_epi8(
                                      _mm_cmpeq_epi8(_mm_cvtsi32_si128(static_cast<int>(four)), _mm_setzero_si128())) &
                                  0xf);
                if ((same & ((1 << n) - 1)) == (1 << n) - 1) continue;
            }
            const __m256i sum = blendLanes<kPure>(k,
                                                  _mm256_cvtepu8_epi16(
                                                      _mm_shuffle_epi8(_mm_cvtsi32_si128(static_cast<int>(four)),
                                                                       spreadLow)),
                                                  _mm256_cvtepu8_epi16(d));
            const __m128i blended = _mm_packus_epi16(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
            if (n == 4) _mm_storeu_si128(at, blended);
            else _mm_maskstore_epi32(reinterpret_cast<int*>(at), lanes, blended);
        }
    }
}

bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

void blendRowsPlain(quint32* pixels, qsizetype pixelStride, const uchar* coverage, qsizetype coverageStride, int width,
                    int height, QRgb colour, bool) {
    blendCoveragePlain(pixels, pixelStride, coverage, coverageStride, width, height, colour);
}

// How the glyphs of one colour are blended, chosen once for all of them.
struct Blend {
    void (*rows)(quint32*, qsizetype, const uchar*, qsizetype, int, int, QRgb, bool) = blendRowsPlain;
    bool keeps = false;
};

Blend blendFor(QRgb colour) {
    Blend b;
    // For an opaque colour the engine's blend is mul(colour, a) + mul(pixel, 255 - a) at every
    // coverage: at 255 that is the colour and at 0 the pixel, as the engine leaves them.
#if defined(TAMIX_BLEND_AVX2)
    if (qAlpha(colour) == 255 && hasAvx2()) {
        const auto pure = [](int c) { return c == 0 || c == 255; };
        b.rows = pure(qRed(colour)) && pure(qGreen(colour)) && pure(qBlue(colour)) ? blendRowsAvx2<true>
                                                                                   : blendRowsAvx2<false>;
        b.keeps = colourKeepsItself(colour);
    }
#endif
    return b;
}

}  // namespace

void blendCoveragePlain(quint32* pixels, qsizetype pixelStride, const uchar* coverage, qsizetype coverageStride,
                        int width, int height, QRgb colour) {
    for (int y = 0; y < height; ++y, pixels += pixelStride, coverage += coverageStride)
        for (int x = 0; x < width; ++x)
            if (coverage[x] != 0) blend_pixel(pixels[x], colour, coverage[x]);
}

void blendCoverage(quint32* pixels, qsizetype pixelStride, const uchar* coverage, qsizetype coverageStride, int width,
                   int height, QRgb colour) {
    const Blend b = blendFor(colour);
    b.rows(pixels, pixelStride, coverage, coverageStride, width, height, colour, b.keeps);
}

#if defined(TAMIX_QT_PRIVATE)

struct DirectGlyphs::Private {
    QRawFont font;  // holds the engine
    QFontEngine* engine = nullptr;
    std::mutex* lock = nullptr;
    // The engine's glyphs looked up so far, by glyph and subpixel position (0, 1/4, 1/2, 3/4 or
    // a whole pixel): the engine keeps them in place while it lives, and only 8-bit maps
    // without a transform are asked for here and by a painter drawing on an image. Sized for
    // the font's glyphs once, so that threads read them while another one adds.
    static constexpr std::size_t kPositions = 5;
    std::size_t glyphCount = 0;
    std::unique_ptr<std::atomic<const QFontEngine::Glyph*>[]> glyphs;
    std::unique_ptr<std::atomic<bool>[]> known;
    // The engine's horizontal subpixel position of a place: a function of its 64ths within
    // the pixel alone, apart from the place 0 (slot 64), so worked out once for each.
    std::array<int, 65> subPixel{};

    QFixed subPixelFor(const QFixedPoint& place) const {
        const int v = place.x.value();
        return QFixed::fromFixed(subPixel[v == 0 ? 64 : static_cast<std::size_t>(v & 63)]);
    }

    const QFontEngine::Glyph* glyph(glyph_t g, const QFixedPoint& spp) {
        const int x = spp.x.value();
        if (spp.y.value() != 0 || x < 0 || x > 64 || x % 16 != 0 || g >= glyphCount) {
            const std::lock_guard<std::mutex> guard(*lock);
            return engine->glyphData(g, spp, QFontEngine::Format_A8, QTransform());
        }
        const std::size_t slot = static_cast<std::size_t>(g) * kPositions + static_cast<std::size_t>(x / 16);
        if (known[slot].load(std::memory_order_acquire)) return glyphs[slot].load(std::memory_order_relaxed);
        const std::lock_guard<std::mutex> guard(*lock);
        if (!known[slot].load(std::memory_order_relaxed)) {
            glyphs[slot].store(engine->glyphData(g, spp, QFontEngine::Format_A8, QTransform()),
                               std::memory_order_relaxed);
            known[slot].store(true, std::memory_order_release);
        }
        return glyphs[slot].load(std::memory_order_relaxed);
    }
};

bool DirectGlyphs::available() { return true; }

bool DirectGlyphs::suits(const QImage& image, const QRawFont& font, QPainter::RenderHints hints) {
    // Both formats blend a glyph's coverage with the same function.
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_RGB32) return false;
    if (hints.testFlag(QPainter::VerticalSubpixelPositioning) || !font.isValid()) return false;
    const QFontEngine* engine = QRawFontPrivate::get(font)->fontEngine;
    // The engine's own cache of alpha maps, the path the raster engine takes with it; a font
    // drawn as colour bitmaps, or too large for cached glyphs, is drawn otherwise.
    if (!engine || !engine->hasInternalCaching() || engine->glyphFormat == QFontEngine::Format_ARGB ||
        engine->expectsGammaCorrectedBlending())
        return false;
    static const int largest = [] {
        const int set = qEnvironmentVariableIntValue("QT_MAX_CACHED_GLYPH_SIZE");
        return set ? set : 64;
    }();
    const double pixels = engine->fontDef.pixelSize;
    return pixels * pixels <= std::pow(largest, 2);
}

DirectGlyphs::DirectGlyphs(const QRawFont& font) : d(std::make_unique<Private>()) {
    d->font = font;
    d->engine = QRawFontPrivate::get(d->font)->fontEngine;
    d->lock = &m_engineLock;
    if (!d->engine) return;
    d->glyphCount = static_cast<std::size_t>(std::max(0, d->engine->glyphCount()));
    const std::size_t count = d->glyphCount * Private::kPositions;
    d->glyphs = std::make_unique<std::atomic<const QFontEngine::Glyph*>[]>(count);
    d->known = std::make_unique<std::atomic<bool>[]>(count);
    for (int f = 0; f < 64; ++f)
        d->subPixel[static_cast<std::size_t>(f)] =
            d->engine->subPixelPositionFor(QFixedPoint(QFixed::fromFixed(64 + f), QFixed())).x.value();
    d->subPixel[64] = d->engine->subPixelPositionFor(QFixedPoint()).x.value();
}

DirectGlyphs::~DirectGlyphs() = default;

bool DirectGlyphs::draw(uchar* memory, qsizetype stride, int width, int top, int bottom, QPointF origin,
                        const QGlyphRun& run, QRgb colour) {
    if (run.underline() || run.overline() || run.strikeOut()) return false;
    const QGlyphRunPrivate* r = QGlyphRunPrivate::get(run);
    return draw(memory, stride, width, top, bottom, origin, r->glyphIndexData, r->glyphPositionData,
                std::min(r->glyphIndexDataSize, r->glyphPositionDataSize), colour);
}

bool DirectGlyphs::draw(uchar* memory, qsizetype stride, int width, int top, int bottom, QPointF origin,
                        const quint32* glyphs, const QPointF* positions, int count, QRgb colour) {
    if (qAlpha(colour) != 255) return false;
    // As a painter on the band's own image places them: the positions in 64ths, cut toward zero.
    const QPointF at = origin - QPointF(0, top);
    QVarLengthArray<const QFontEngine::Glyph*, 64> maps(count);
    QVarLengthArray<QFixedPoint, 64> places(count);
    for (int i = 0; i < count; ++i) {
        places[i] = QFixedPoint::fromPointF(at + positions[i]);
        const QFixedPoint spp(d->subPixelFor(places[i]), QFixed());
        maps[i] = d->glyph(glyphs[i], spp);
        if (maps[i] && maps[i]->format != QFontEngine::Format_A8) return false;
    }
    const int rows = bottom - top;
    const Blend blend = blendFor(colour);
    for (int i = 0; i < count; ++i) {
        const QFontEngine::Glyph* g = maps[i];
        if (!g) continue;
        const int x = qFloor(places[i].x) + g->x;
        const int y = qRound(places[i].y) - g->y;
        const int x0 = std::max(0, x);
        const int y0 = std::max(0, y);
        const int x1 = std::min(width, x + static_cast<int>(g->width));
        const int y1 = std::min(rows, y + static_cast<int>(g->height));
        if (x0 >= x1 || y0 >= y1) continue;
        const qsizetype mapStride = (g->width + 3) & ~3;
        auto* pixels = reinterpret_cast<quint32*>(memory + stride * (top + y0)) + x0;
        blend.rows(pixels, stride / 4, g->data + (y0 - y) * mapStride + (x0 - x), mapStride, x1 - x0, y1 - y0, colour,
                   blend.keeps);
    }
    return true;
}

#else

struct DirectGlyphs::Private {};

bool DirectGlyphs::available() { return false; }
bool DirectGlyphs::suits(const QImage&, const QRawFont&, QPainter::RenderHints) { return false; }
DirectGlyphs::DirectGlyphs(const QRawFont&) : d(std::make_unique<Private>()) {}
DirectGlyphs::~DirectGlyphs() = default;
bool DirectGlyphs::draw(uchar*, qsizetype, int, int, int, QPointF, const QGlyphRun&, QRgb) { return false; }
bool DirectGlyphs::draw(uchar*, qsizetype, int, int, int, QPointF, const quint32*, const QPointF*, int, QRgb) {
    return false;
}

#endif

}  // namespace tamix
