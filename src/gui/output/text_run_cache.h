#pragma once
// The glyphs of a window's labels, laid out once and drawn again in every repaint. Laying a
// label out (finding its glyphs and their places) costs several times as much as drawing it,
// and a window of 20,000 objects draws 20,000 labels in each repaint; kept here, a repaint only
// draws. The glyphs and their places are the ones QPainter::drawText would draw, so the screen
// shows the same pixels (tests/gui/screen_paint_test.cpp compares them).
//
// How a window uses it: it keeps one cache and hands it to the canvas of its own paints only
// (prints, previews and copies lay their texts out on their own devices):
//   QPainterCanvas canvas(painter, transform, window);
//   canvas.useTextRuns(&m_textRuns);
// The cache holds the texts of the few fonts a window's drawing uses (labels, axis numbers,
// titles); a font beyond those takes the place of the one used longest ago.
//
// Many labels drawn one after the other onto an image (a window's picture) are drawn by several
// threads, each in a band of the image's rows of its own: every pixel still takes the same
// glyphs in the same order, so the pixels are those of drawing them one by one.
//
// The labels a paint meets for the first time in a font (its first paint, or the first after
// the window's height gave its labels another size) are laid out together when they are drawn:
// thousands of them on several threads, each with its font of its own, whose runs are then
// drawn with the calling thread's glyphs of the same font. Most labels (Latin letters, digits,
// punctuation) are laid out from their characters' glyphs and their pairs' distances
// (QuickLayout, which says when that is exact); QTextLayout lays out the others.
#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QRectF>
#include <memory>
#include <cstdint>
#include <optional>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/output/quick_layout.h"

class QPaintDevice;

namespace tamix {

class ThreadPool;

class TextRunCache {
public:
    struct Run {
        // False: the text needs what only QPainter::drawText does (another script, a fallback
        // font, control characters), and is drawn that way.
        bool glyphs = false;
        // The glyphs and their places relative to the start of the baseline, either way.
        const quint32* glyphIndexes = nullptr;
        const QPointF* positions = nullptr;
        int count = 0;
        // The font of those glyphs when it is the font's own (primaryFont); null otherwise.
        const QRawFont* font = nullptr;
        double advance = 0.0;  // what QFontMetricsF::horizontalAdvance gives
        QRectF ink;            // the glyphs' bounds relative to the start of the baseline
        // The glyphs are the font's own (no fallback font), so another thread may draw them
        // from its own copy of the font.
        bool primaryFont = false;
        // Laid out from its characters' glyphs and its pairs' distances (QuickLayout): its
        // advance is also the one QFontMetricsF::horizontalAdvance gives.
        bool quick = false;

        // The run to hand to QPainter::drawGlyphRun: a whole layout's as QTextLayout gave it
        // (with its font, which may be a fallback font), a quick one's pointing at the cache's
        // memory.
        QGlyphRun glyphRun() const;
        QList<quint32> glyphIndexList() const { return QList<quint32>(glyphIndexes, glyphIndexes + count); }
        QList<QPointF> positionList() const { return QList<QPointF>(positions, positions + count); }

    private:
        friend class TextRunCache;
        std::string_view key;  // the label's bytes, in the cache's memory
        std::size_t hash = 0;
        // A whole layout's run and its glyphs and places, shared with it; none for a quick one
        // (a QGlyphRun allocates even when made empty, and a window keeps 20,000 runs).
        struct Whole {
            QGlyphRun run;
            QList<quint32> glyphs;
            QList<QPointF> positions;
        };
        std::shared_ptr<const Whole> whole;
    };

    // A run to draw at a place (its origin already in the 64ths drawText uses) in a colour.
    struct Placed {
        QPointF origin;
        const Run* run = nullptr;
        QRgb colour = 0;
    };
    // Below this many texts, bands are not worth their threads.
    static constexpr std::size_t kBandedTexts = 2000;
    // About this many rows a band when several threads draw: many small bands handed out one
    // at a time, so that a thread the system runs late holds the others up by one small band.
    static constexpr int kBandRows = 16;

    // Draws the texts, runs of font, in order onto the image as a QPainter on it with hints
    // and no transform or clip draws them, on several threads each filling bands of whole rows.
    // Every run must be of the font's primary glyphs.
    void drawInBands(QImage& image, const std::vector<Placed>& texts, const QFont& font, QPainter::RenderHints hints);

    // The run of a label's bytes (as labelText reads them) in font on device, laid out now
    // when it is not yet known.
    const Run& find(const QFont& font, const QPaintDevice* device, std::string_view bytes);
    // The advance of a label that is laid out quickly (laid out now when it is not yet known),
    // which is the one QFontMetricsF::horizontalAdvance gives it on device; none when only a
    // whole layout gives the label (nothing is kept then).
    std::optional<double> quickAdvance(const QFont& font, const QPaintDevice* device, std::string_view bytes);
    // The run when it is known already; null otherwise.
    const Run* known(const QFont& font, const QPaintDevice* device, std::string_view bytes);
    // Lays out those of the texts that are not known yet, and gives the runs of all, in their
    // order (they stay in place while the font is kept). Many of them on an image are laid out
    // on several threads, each with a font of its own; the runs are those one thread lays out.
    std::vector<const Run*> layOutAll(const QFont& font, const QPaintDevice* device,
                                      const std::vector<std::string_view>& texts);
    // Below this many new texts, threads are not worth starting.
    static constexpr std::size_t kParallelLayouts = 500;
    static constexpr std::size_t kParallelQuickLayouts = 2000;

    // How many texts are kept, in all fonts, and how many were drawn in bands so far.
    std::size_t size() const;
    std::size_t bandedTexts() const { return m_bandedTexts; }
    // How many labels a band drew from the glyphs' alpha maps itself (direct_glyphs.h), each
    // once for every band it falls in.
    std::size_t directTexts() const { return m_directTexts; }
    // How many texts were laid out on several threads so far, wholly or quickly.
    std::size_t parallelLayouts() const { return m_parallelLayouts; }
    // How many texts were laid out from their characters' glyphs and their pairs' distances
    // (QuickLayout) so far.
    std::size_t quickLayouts() const { return m_quickLayouts; }
    // A text laid out by QTextLayout alone, as every run was before QuickLayout: what the runs
    // of find and layOutAll must equal.
    static Run layOutWhole(const QFont& font, const QPaintDevice* device, const QString& text);
    TextRunCache();
    ~TextRunCache();
    TextRunCache(const TextRunCache&) = delete;
    TextRunCache& operator=(const TextRunCache&) = delete;
    void clear();

private:
    // A block of memory the runs of a font are kept in, and the blocks of the font given up
    // last, kept for the next font: 20,000 labels take megabytes, which memory fresh from the
    // system provides page by page as it is first touched.
    template <typename T>
    struct Block {
        std::unique_ptr<T[]> data;
        std::size_t size = 0;
    };
    struct Spares {
        std::vector<Block<Run>> runs;
        std::vector<Block<quint32>> glyphs;
        std::vector<Block<QPointF>> positions;
    };
    template <typename T>
    static Block<T> takeBlock(std::vector<Block<T>>* spare, std::size_t n);
    // The runs of one font, and their labels' bytes, glyphs and places, kept in blocks that
    // stay where they are while the font is kept: 20,000 labels take a few blocks instead of
    // several allocations each, and a font given up frees them at once.
    struct FontRuns {
        QFont font;
        int dpiX = 0;
        int dpiY = 0;
        QRawFont primary;                    // the font's own glyphs, as QRawFont::fromFont gives them
        std::unique_ptr<QuickLayout> quick;  // made when first needed
        Spares* spares = nullptr;            // the cache's
        std::vector<Block<Run>> runBlocks;
        std::size_t runCount = 0;
        Run* runsFree = nullptr;  // the first free run of the last block
        std::size_t runsLeft = 0;
        // Open addressing on the bytes' hash: run number + 1, 0 where free.
        std::vector<std::uint32_t> slotOf;
        std::vector<Run*> byNumber;
        std::vector<std::unique_ptr<char[]>> byteBlocks;
        char* bytesFree = nullptr;
        std::size_t bytesLeft = 0;
        std::vector<Block<quint32>> glyphBlocks;
        std::vector<Block<QPointF>> positionBlocks;
        quint32* glyphsFree = nullptr;
        QPointF* positionsFree = nullptr;
        std::size_t glyphsLeft = 0;

        Run* lookUp(std::string_view bytes, std::size_t hash) const;
        // A new run for bytes (not known yet), its key copied here.
        Run& add(std::string_view bytes, std::size_t hash);
        // Room for n glyphs and their places, kept with the font.
        void reserveGlyphs(std::size_t n, quint32*& glyphs, QPointF*& positions);
        void reserveRuns(std::size_t n);
    };
    static constexpr std::size_t kFonts = 4;

    FontRuns& runsOf(const QFont& font, const QPaintDevice* device);
    static Run layOut(const QFont& font, const QRawFont& primary, const QPaintDevice* device, const QString& text);
    // The run of a label's bytes from a quick layout, when it lays the text out, into room for
    // bytes.size() glyphs (at least as many as the text has characters): all but the glyphs'
    // font, which the caller sets.
    static bool layOutQuickly(const QuickLayout& quick, std::string_view bytes, quint32* glyphs, QPointF* positions,
                              Run& run);
    // A whole layout's run kept in its new place: its glyphs and places point into its lists.
    static void keepWhole(Run& kept, Run&& laid);
    QuickLayout& quickOf(FontRuns& f, const QPaintDevice* device);
    // One label not known yet, laid out and kept: quickly, or else wholly when wholeToo (null
    // then, with nothing kept).
    const Run* layOutOne(FontRuns& f, const QPaintDevice* device, std::string_view bytes, std::size_t hash,
                         bool wholeToo);
    ThreadPool* pool();

    std::vector<std::unique_ptr<FontRuns>> m_fonts;  // the font used most recently first
    Spares m_spares;
    // The font used longest ago given up, its blocks kept as spares.
    void giveUpLast();
    const QPaintDevice* m_device = nullptr;
    int m_dpiX = 0;
    int m_dpiY = 0;
    // The banding threads: kept while the cache lives, so that their fonts stay loaded.
    std::unique_ptr<ThreadPool> m_pool;
    std::size_t m_bandedTexts = 0;
    std::size_t m_directTexts = 0;
    std::size_t m_parallelLayouts = 0;
    std::size_t m_quickLayouts = 0;
    std::vector<quint32> m_scratchGlyphs;
    std::vector<QPointF> m_scratchPositions;
};

}  // namespace tamix
