#include "gui/output/text_run_cache.h"

#include <QPaintDevice>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>

#include <atomic>

#include "core/base/parallel.h"
#include "core/base/thread_pool.h"
#include "gui/output/direct_glyphs.h"
#include "gui/output/qpainter_canvas.h"

namespace tamix {

namespace {

// Texts whose glyphs a single line lays out exactly as drawText does: left-to-right scripts
// before Hebrew, without control characters (a tab or a line break is drawText's own business)
// and without the soft hyphen, which drawText and a laid-out line do not draw alike (at the end
// of a label the pixels differ).
bool layoutMatchesDrawText(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u == 0xAD || u >= 0x0590) return false;
    }
    return true;
}

// A font of its own for another thread: a QFont shares its loaded glyphs with its copies, which
// only one thread may use.
QFont unsharedCopy(const QFont& font) {
    QFont copy = font;
    copy.setKerning(font.kerning());  // any setter gives the copy data of its own
    return copy;
}

}  // namespace

TextRunCache::TextRunCache() = default;
TextRunCache::~TextRunCache() = default;

std::size_t TextRunCache::size() const {
    std::size_t n = 0;
    for (const FontRuns& f : m_fonts) n += f.runs.size();
    return n;
}

TextRunCache::FontRuns& TextRunCache::runsOf(const QFont& font, const QPaintDevice* device) {
    // A widget asks its screen for its resolution: once per device is enough.
    if (device != m_device) {
        m_device = device;
        m_dpiX = device ? device->logicalDpiX() : 0;
        m_dpiY = device ? device->logicalDpiY() : 0;
    }
    const int dpiX = m_dpiX;
    const int dpiY = m_dpiY;
    auto it = std::find_if(m_fonts.begin(), m_fonts.end(),
                           [&](const FontRuns& f) { return f.font == font && f.dpiX == dpiX && f.dpiY == dpiY; });
    if (it == m_fonts.end()) {
        if (m_fonts.size() >= kFonts) m_fonts.pop_back();
        m_fonts.insert(m_fonts.begin(), FontRuns{font, dpiX, dpiY, {}, QRawFont::fromFont(font), {}});
    } else {
        std::rotate(m_fonts.begin(), it, it + 1);
    }
    return m_fonts.front();
}

TextRunCache::Run TextRunCache::layOut(const QFont& font, const QRawFont& primary, const QPaintDevice* device,
                                       const QString& text) {
    Run r;
    // Underlines and strike-outs are drawn by drawText around its glyphs, not by the glyphs.
    if (font.underline() || font.strikeOut() || font.overline() || !layoutMatchesDrawText(text)) return r;
    if (!layOutSingleRun(font, device, text, r.run, r.advance)) return r;
    const QList<QPointF> positions = r.run.positions();
    const QRawFont raw = r.run.rawFont();
    const QList<quint32> glyphs = r.run.glyphIndexes();
    for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i)
        r.ink |= raw.boundingRect(glyphs[i]).translated(positions[i]);
    // Antialiasing may darken a pixel beyond the outline's bounds.
    r.ink.adjust(-2, -2, 2, 2);
    r.glyphs = true;
    r.primaryFont = raw == primary;
    return r;
}

ThreadPool* TextRunCache::pool() {
    const int threads = std::clamp(threadCount(ParallelOptions{}), 1, 8);
    if (!m_pool && threads > 1) m_pool = std::make_unique<ThreadPool>(threads - 1);
    return m_pool.get();
}

TextRunCache::Run TextRunCache::layOutWhole(const QFont& font, const QPaintDevice* device, const QString& text) {
    return layOut(font, QRawFont::fromFont(font), device, text);
}

QuickLayout& TextRunCache::quickOf(FontRuns& f, const QPaintDevice*) {
    if (!f.quick) f.quick = std::make_unique<QuickLayout>(f.font, f.primary);
    return *f.quick;
}

bool TextRunCache::layOutQuickly(const QuickLayout& quick, const QString& text, Run& run) {
    QuickLayout::Result laid;
    if (!quick.layOut(text, laid)) return false;
    run.run.setGlyphIndexes(laid.glyphs);
    run.run.setPositions(laid.positions);
    run.advance = laid.advance;
    run.ink = laid.ink;
    run.glyphs = true;
    run.primaryFont = true;
    run.quick = true;
    return true;
}

std::optional<double> TextRunCache::quickAdvance(const QFont& font, const QPaintDevice* device,
                                                 std::string_view bytes) {
    FontRuns& f = runsOf(font, device);
    auto it = f.runs.find(bytes);
    if (it != f.runs.end()) return it->second.quick ? std::optional<double>(it->second.advance) : std::nullopt;
    const QString text = labelText(bytes);
    QuickLayout& quick = quickOf(f, device);
    quick.prepare(text, device);
    Run run;
    if (!layOutQuickly(quick, text, run)) return std::nullopt;
    run.run.setRawFont(f.primary);
    ++m_quickLayouts;
    return f.runs.emplace(std::string(bytes), std::move(run)).first->second.advance;
}

const TextRunCache::Run& TextRunCache::find(const QFont& font, const QPaintDevice* device, std::string_view bytes) {
    FontRuns& f = runsOf(font, device);
    auto it = f.runs.find(bytes);
    if (it == f.runs.end()) {
        const QString text = labelText(bytes);
        Run run;
        QuickLayout& quick = quickOf(f, device);
        quick.prepare(text, device);
        if (layOutQuickly(quick, text, run)) {
            run.run.setRawFont(f.primary);
            ++m_quickLayouts;
        } else {
            run = layOut(f.font, f.primary, device, text);
        }
        it = f.runs.emplace(std::string(bytes), std::move(run)).first;
    }
    return it->second;
}

const TextRunCache::Run* TextRunCache::known(const QFont& font, const QPaintDevice* device, std::string_view bytes) {
    FontRuns& f = runsOf(font, device);
    auto it = f.runs.find(bytes);
    return it == f.runs.end() ? nullptr : &it->second;
}

std::vector<const TextRunCache::Run*> TextRunCache::layOutAll(const QFont& font, const QPaintDevice* device,
                                                              const std::vector<std::string_view>& texts) {
    FontRuns& f = runsOf(font, device);
    // The texts not known yet, and where each stands among texts.
    std::vector<const Run*> found(texts.size(), nullptr);
    std::vector<std::string_view> fresh;
    std::vector<std::size_t> freshAt;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto it = f.runs.find(texts[i]);
        if (it != f.runs.end()) {
            found[i] = &it->second;
            continue;
        }
        fresh.push_back(texts[i]);
        freshAt.push_back(i);
    }
    // Most labels are laid out from their characters' glyphs and their pairs' distances, on
    // several threads when there are many, each run made by the thread that lays it out and
    // given this thread's font (a QRawFont's copies share an atomic count); the others wholly,
    // below. The characters and pairs are laid out first, on this thread: those
    // of the first labels, then those of the labels that found one missing (a label seldom
    // brings a new one), which are laid out again.
    std::vector<std::optional<Run>> quick(fresh.size());
    bool threaded = false;
    {
        QuickLayout& layout = quickOf(f, device);
        constexpr std::size_t kFirst = 256;
        for (std::size_t i = 0; i < std::min(kFirst, fresh.size()); ++i) layout.prepare(labelText(fresh[i]), device);
        std::vector<std::size_t> todo(fresh.size());
        for (std::size_t i = 0; i < todo.size(); ++i) todo[i] = i;
        for (int pass = 0; pass < 2 && !todo.empty(); ++pass) {
            ThreadPool* threads = todo.size() >= kParallelQuickLayouts ? pool() : nullptr;
            threaded = threaded || threads;
            std::atomic<std::size_t> next{0};
            constexpr std::size_t kChunk = 256;
            auto work = [&](int) {
                for (std::size_t b = next.fetch_add(kChunk); b < todo.size(); b = next.fetch_add(kChunk))
                    for (std::size_t k = b; k < std::min(todo.size(), b + kChunk); ++k) {
                        const std::size_t i = todo[k];
                        Run& run = quick[i].emplace();
                        if (layOutQuickly(layout, labelText(fresh[i]), run)) run.run.setRawFont(f.primary);
                        else quick[i].reset();
                    }
            };
            if (threads) threads->run(work);
            else work(0);
            std::vector<std::size_t> missing;
            if (pass == 0)
                for (const std::size_t i : todo)
                    if (!quick[i]) {
                        layout.prepare(labelText(fresh[i]), device);
                        missing.push_back(i);
                    }
            todo.swap(missing);
        }
    }
    // Kept once each (a text given twice takes the place of its first); the map keeps its values
    // in place, so that the runs found stay where they are.
    f.runs.reserve(f.runs.size() + fresh.size());
    std::vector<std::string_view> whole;
    for (std::size_t j = 0; j < fresh.size(); ++j) {
        const auto [it, added] = quick[j] ? f.runs.try_emplace(std::string(fresh[j]), std::move(*quick[j]))
                                          : f.runs.try_emplace(std::string(fresh[j]));
        found[freshAt[j]] = &it->second;
        if (!added) continue;
        if (!quick[j]) {
            whole.push_back(fresh[j]);
            continue;
        }
        ++m_quickLayouts;
        if (threaded) ++m_parallelLayouts;
    }
    quick.clear();
    fresh.swap(whole);
    ThreadPool* threads = fresh.size() >= kParallelLayouts && device && device->devType() == QInternal::Image ? pool()
                                                                                                              : nullptr;
    if (!threads) {
        for (const std::string_view t : fresh) f.runs.find(t)->second = layOut(f.font, f.primary, device, labelText(t));
        return found;
    }
    // Each thread lays out with a font of its own, copied here; its runs' glyphs are then the
    // calling thread's own font's when they are that font's, and are laid out here again when
    // they came from another one.
    std::vector<Run> runs(fresh.size());
    const int parts = threads->size();
    std::vector<QFont> partFonts;
    for (int p = 0; p < parts; ++p) partFonts.push_back(unsharedCopy(font));
    std::atomic<std::size_t> next{0};
    constexpr std::size_t kChunk = 64;
    auto work = [&](int part) {
        const QFont& own = partFonts[static_cast<std::size_t>(part)];
        const QRawFont primary = QRawFont::fromFont(own);
        for (std::size_t b = next.fetch_add(kChunk); b < fresh.size(); b = next.fetch_add(kChunk))
            for (std::size_t i = b; i < std::min(fresh.size(), b + kChunk); ++i)
                runs[i] = layOut(own, primary, device, labelText(fresh[i]));
    };
    threads->run(work);
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        Run& r = runs[i];
        if (r.glyphs && r.primaryFont) r.run.setRawFont(f.primary);
        else if (r.glyphs) r = layOut(f.font, f.primary, device, labelText(fresh[i]));
        f.runs.find(fresh[i])->second = std::move(r);
    }
    m_parallelLayouts += fresh.size();
    return found;
}

void TextRunCache::drawInBands(QImage& image, const std::vector<Placed>& texts, const QFont& font,
                               QPainter::RenderHints hints) {
    const int height = image.height();
    pool();
    const int parts = m_pool ? m_pool->size() : 1;
    // Several bands a thread, so that one crowded band does not hold the others up.
    const int bands = parts == 1 ? 1 : std::max(1, std::min(height, parts * 4));
    // The image's memory, written band by band through images of their own; constBits, since
    // bits() could copy an image shared with another.
    uchar* const memory = const_cast<uchar*>(image.constBits());
    const qsizetype stride = image.bytesPerLine();
    // Each thread's font, copied here on the calling thread.
    std::vector<QFont> partFonts;
    for (int p = 0; p < parts; ++p) partFonts.push_back(unsharedCopy(font));
    // Where the glyphs' alpha maps and the engine's blending are used directly, a band draws
    // only its own rows of each label, and a label on the edge of two bands is not drawn twice.
    const bool direct = DirectGlyphs::suits(image, texts.front().run->run.rawFont(), hints);
    std::atomic<std::size_t> directTexts{0};
    std::atomic<int> next{0};
    auto work = [&](int part) {
        QRawFont raw;
        bool made = false;
        std::unique_ptr<DirectGlyphs> own;
        bool ownTried = false;
        std::size_t drawnDirectly = 0;
        for (int b = next.fetch_add(1); b < bands; b = next.fetch_add(1)) {
            const int top = static_cast<int>(static_cast<long long>(height) * b / bands);
            const int bottom = static_cast<int>(static_cast<long long>(height) * (b + 1) / bands);
            if (bottom <= top) continue;
            QImage band;
            QPainter painter;
            bool penSet = false;
            QRgb pen = 0;
            for (const Placed& t : texts) {
                const QRectF ink = t.run->ink.translated(t.origin);
                if (ink.bottom() < top || ink.top() >= bottom) continue;
                if (!made && part != 0) {
                    raw = QRawFont::fromFont(partFonts[static_cast<std::size_t>(part)]);
                    made = true;
                }
                if (direct && !ownTried) {
                    ownTried = true;
                    const QRawFont& mine = part == 0 ? t.run->run.rawFont() : raw;
                    if (DirectGlyphs::suits(image, mine, hints)) own = std::make_unique<DirectGlyphs>(mine);
                }
                if (own && own->draw(memory, stride, image.width(), top, bottom, t.origin, t.run->run, t.colour)) {
                    ++drawnDirectly;
                    continue;
                }
                if (!painter.isActive()) {
                    band = QImage(memory + stride * top, image.width(), bottom - top, stride, image.format());
                    painter.begin(&band);
                    painter.setRenderHints(hints);
                    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
                }
                if (!penSet || pen != t.colour) {
                    pen = t.colour;
                    penSet = true;
                    painter.setPen(QColor::fromRgb(pen));
                }
                // The calling thread draws the runs with their own glyphs, of its font.
                if (part == 0) {
                    painter.drawGlyphRun(t.origin - QPointF(0, top), t.run->run);
                    continue;
                }
                QGlyphRun glyphs = t.run->run;
                glyphs.setRawFont(raw);
                painter.drawGlyphRun(t.origin - QPointF(0, top), glyphs);
            }
        }
        directTexts += drawnDirectly;
    };
    if (m_pool) m_pool->run(work);
    else work(0);
    m_directTexts += directTexts;
    m_bandedTexts += texts.size();
}

}  // namespace tamix
