#include "gui/output/text_run_cache.h"

#include <QPaintDevice>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <cstring>

#include <atomic>
#include <mutex>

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

namespace {

std::size_t hashOf(std::string_view bytes) { return std::hash<std::string_view>{}(bytes); }

constexpr std::size_t kRunBlock = 1024;
constexpr std::size_t kByteBlock = std::size_t{1} << 16;
constexpr std::size_t kGlyphBlock = std::size_t{1} << 14;

bool isAscii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

QGlyphRun TextRunCache::Run::glyphRun() const {
    if (whole) return whole->run;
    if (!quick) return QGlyphRun();
    QGlyphRun r;
    if (font) r.setRawFont(*font);
    r.setRawData(glyphIndexes, positions, count);
    return r;
}

template <typename T>
TextRunCache::Block<T> TextRunCache::takeBlock(std::vector<Block<T>>* spare, std::size_t n) {
    if (spare) {
        // The smallest spare that holds n.
        auto best = spare->end();
        for (auto it = spare->begin(); it != spare->end(); ++it)
            if (it->size >= n && (best == spare->end() || it->size < best->size)) best = it;
        if (best != spare->end()) {
            Block<T> b = std::move(*best);
            spare->erase(best);
            return b;
        }
    }
    Block<T> b;
    b.data = std::make_unique_for_overwrite<T[]>(n);
    b.size = n;
    return b;
}

void TextRunCache::giveUpLast() {
    FontRuns& f = *m_fonts.back();
    // Its blocks become the spares, the runs in them as a fresh block's.
    m_spares = Spares{};
    for (Block<Run>& b : f.runBlocks) {
        for (std::size_t i = 0; i < b.size; ++i) b.data[i] = Run{};
        m_spares.runs.push_back(std::move(b));
    }
    for (Block<quint32>& b : f.glyphBlocks) m_spares.glyphs.push_back(std::move(b));
    for (Block<QPointF>& b : f.positionBlocks) m_spares.positions.push_back(std::move(b));
    m_fonts.pop_back();
}

TextRunCache::Run* TextRunCache::FontRuns::lookUp(std::string_view bytes, std::size_t hash) const {
    if (slotOf.empty()) return nullptr;
    const std::size_t mask = slotOf.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::uint32_t s = slotOf[i];
        if (s == 0) return nullptr;
        Run* r = byNumber[s - 1];
        if (r->hash == hash && r->key == bytes) return r;
    }
}

void TextRunCache::FontRuns::reserveRuns(std::size_t n) {
    if (runsLeft < n) {
        const std::size_t size = std::max(n, kRunBlock);
        runBlocks.push_back(takeBlock(spares ? &spares->runs : nullptr, size));
        runsFree = runBlocks.back().data.get();
        runsLeft = runBlocks.back().size;
    }
    // At most half the slotOf taken, so that a lookup that misses stops soon.
    const std::size_t wanted = runCount + n;
    if (wanted * 2 > slotOf.size()) {
        std::size_t size = std::max<std::size_t>(64, slotOf.size());
        while (wanted * 2 > size) size *= 2;
        slotOf.assign(size, 0);
        const std::size_t mask = size - 1;
        for (std::size_t k = 0; k < runCount; ++k) {
            std::size_t i = byNumber[k]->hash & mask;
            while (slotOf[i] != 0) i = (i + 1) & mask;
            slotOf[i] = static_cast<std::uint32_t>(k + 1);
        }
    }
    byNumber.reserve(wanted);
}

TextRunCache::Run& TextRunCache::FontRuns::add(std::string_view bytes, std::size_t hash) {
    reserveRuns(1);
    Run& r = *runsFree++;
    --runsLeft;
    if (bytesLeft < bytes.size()) {
        const std::size_t size = std::max(bytes.size(), kByteBlock);
        byteBlocks.push_back(std::make_unique_for_overwrite<char[]>(size));
        bytesFree = byteBlocks.back().get();
        bytesLeft = size;
    }
    if (!bytes.empty()) std::memcpy(bytesFree, bytes.data(), bytes.size());
    r.key = std::string_view(bytesFree, bytes.size());
    bytesFree += bytes.size();
    bytesLeft -= bytes.size();
    r.hash = hash;
    byNumber.push_back(&r);
    ++runCount;
    const std::size_t mask = slotOf.size() - 1;
    std::size_t i = hash & mask;
    while (slotOf[i] != 0) i = (i + 1) & mask;
    slotOf[i] = static_cast<std::uint32_t>(runCount);
    return r;
}

void TextRunCache::FontRuns::reserveGlyphs(std::size_t n, quint32*& glyphs, QPointF*& positions) {
    if (glyphsLeft < n) {
        const std::size_t size = std::max(n, kGlyphBlock);
        glyphBlocks.push_back(takeBlock(spares ? &spares->glyphs : nullptr, size));
        positionBlocks.push_back(takeBlock(spares ? &spares->positions : nullptr, size));
        glyphsFree = glyphBlocks.back().data.get();
        positionsFree = positionBlocks.back().data.get();
        glyphsLeft = std::min(glyphBlocks.back().size, positionBlocks.back().size);
    }
    glyphs = glyphsFree;
    positions = positionsFree;
    glyphsFree += n;
    positionsFree += n;
    glyphsLeft -= n;
}

std::size_t TextRunCache::size() const {
    std::size_t n = 0;
    for (const auto& f : m_fonts) n += f->runCount;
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
    auto it = std::find_if(m_fonts.begin(), m_fonts.end(), [&](const std::unique_ptr<FontRuns>& f) {
        return f->font == font && f->dpiX == dpiX && f->dpiY == dpiY;
    });
    if (it == m_fonts.end()) {
        // The font used longest ago makes room; its runs go with a few blocks.
        if (m_fonts.size() >= kFonts) giveUpLast();
        auto f = std::make_unique<FontRuns>();
        f->spares = &m_spares;
        f->font = font;
        f->dpiX = dpiX;
        f->dpiY = dpiY;
        f->primary = QRawFont::fromFont(font);
        m_fonts.insert(m_fonts.begin(), std::move(f));
    } else {
        std::rotate(m_fonts.begin(), it, it + 1);
    }
    return *m_fonts.front();
}

TextRunCache::Run TextRunCache::layOut(const QFont& font, const QRawFont& primary, const QPaintDevice* device,
                                       const QString& text) {
    Run r;
    // Underlines and strike-outs are drawn by drawText around its glyphs, not by the glyphs.
    if (font.underline() || font.strikeOut() || font.overline() || !layoutMatchesDrawText(text)) return r;
    auto w = std::make_shared<Run::Whole>();
    if (!layOutSingleRun(font, device, text, w->run, r.advance)) return r;
    w->positions = w->run.positions();
    const QRawFont raw = w->run.rawFont();
    w->glyphs = w->run.glyphIndexes();
    const qsizetype n = std::min(w->glyphs.size(), w->positions.size());
    for (qsizetype i = 0; i < n; ++i) r.ink |= raw.boundingRect(w->glyphs[i]).translated(w->positions[i]);
    // Antialiasing may darken a pixel beyond the outline's bounds.
    r.ink.adjust(-2, -2, 2, 2);
    r.glyphIndexes = w->glyphs.constData();
    r.positions = w->positions.constData();
    r.count = static_cast<int>(n);
    r.glyphs = true;
    r.primaryFont = raw == primary;
    r.whole = std::move(w);
    return r;
}

void TextRunCache::keepWhole(Run& kept, Run&& laid) {
    // The key and hash stay the kept run's; the glyphs and places stay where they are.
    kept.glyphs = laid.glyphs;
    kept.whole = std::move(laid.whole);
    kept.glyphIndexes = laid.glyphIndexes;
    kept.positions = laid.positions;
    kept.count = laid.count;
    kept.advance = laid.advance;
    kept.ink = laid.ink;
    kept.primaryFont = laid.primaryFont;
    kept.font = nullptr;  // the caller's to set, where the glyphs are the font's own
    kept.quick = false;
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

bool TextRunCache::layOutQuickly(const QuickLayout& quick, std::string_view bytes, quint32* glyphs, QPointF* positions,
                                 Run& run) {
    bool laid = false;
    double advance = 0.0;
    QRectF ink;
    if (isAscii(bytes)) {
        laid = quick.layOut(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<qsizetype>(bytes.size()),
                            glyphs, positions, advance, ink);
        if (laid) run.count = static_cast<int>(bytes.size());
    } else {
        // UTF-8 or Latin-1 never takes fewer bytes than UTF-16 code units.
        const QString text = labelText(bytes);
        laid = quick.layOut(reinterpret_cast<const char16_t*>(text.utf16()), text.size(), glyphs, positions, advance,
                            ink);
        if (laid) run.count = static_cast<int>(text.size());
    }
    if (!laid) return false;
    run.glyphIndexes = glyphs;
    run.positions = positions;
    run.advance = advance;
    run.ink = ink;
    run.glyphs = true;
    run.primaryFont = true;
    run.quick = true;
    return true;
}

const TextRunCache::Run* TextRunCache::layOutOne(FontRuns& f, const QPaintDevice* device, std::string_view bytes,
                                                 std::size_t hash, bool wholeToo) {
    QuickLayout& quick = quickOf(f, device);
    quick.prepare(labelText(bytes), device);
    // Laid out where it is made, and kept only when quick (or when a whole layout is wanted).
    m_scratchGlyphs.resize(bytes.size());
    m_scratchPositions.resize(bytes.size());
    Run laid;
    if (layOutQuickly(quick, bytes, m_scratchGlyphs.data(), m_scratchPositions.data(), laid)) {
        Run& run = f.add(bytes, hash);
        quint32* glyphs = nullptr;
        QPointF* positions = nullptr;
        f.reserveGlyphs(static_cast<std::size_t>(laid.count), glyphs, positions);
        std::copy_n(m_scratchGlyphs.data(), laid.count, glyphs);
        std::copy_n(m_scratchPositions.data(), laid.count, positions);
        run.glyphIndexes = glyphs;
        run.positions = positions;
        run.count = laid.count;
        run.advance = laid.advance;
        run.ink = laid.ink;
        run.glyphs = run.primaryFont = run.quick = true;
        run.font = &f.primary;
        ++m_quickLayouts;
        return &run;
    }
    if (!wholeToo) return nullptr;
    Run& run = f.add(bytes, hash);
    keepWhole(run, layOut(f.font, f.primary, device, labelText(bytes)));
    if (run.primaryFont) run.font = &f.primary;
    return &run;
}

std::optional<double> TextRunCache::quickAdvance(const QFont& font, const QPaintDevice* device,
                                                 std::string_view bytes) {
    FontRuns& f = runsOf(font, device);
    const std::size_t hash = hashOf(bytes);
    if (const Run* r = f.lookUp(bytes, hash)) return r->quick ? std::optional<double>(r->advance) : std::nullopt;
    const Run* r = layOutOne(f, device, bytes, hash, false);
    return r ? std::optional<double>(r->advance) : std::nullopt;
}

const TextRunCache::Run& TextRunCache::find(const QFont& font, const QPaintDevice* device, std::string_view bytes) {
    FontRuns& f = runsOf(font, device);
    const std::size_t hash = hashOf(bytes);
    if (const Run* r = f.lookUp(bytes, hash)) return *r;
    return *layOutOne(f, device, bytes, hash, true);
}

const TextRunCache::Run* TextRunCache::known(const QFont& font, const QPaintDevice* device, std::string_view bytes) {
    FontRuns& f = runsOf(font, device);
    return f.lookUp(bytes, hashOf(bytes));
}

std::vector<const TextRunCache::Run*> TextRunCache::layOutAll(const QFont& font, const QPaintDevice* device,
                                                              const std::vector<std::string_view>& texts) {
    FontRuns& f = runsOf(font, device);
    // The texts not known yet are kept now, once each (a text given twice is found as its
    // first), and laid out below into their places.
    std::vector<const Run*> found(texts.size(), nullptr);
    std::vector<Run*> fresh;
    std::size_t freshBytes = 0;
    f.reserveRuns(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::size_t hash = hashOf(texts[i]);
        Run* r = f.lookUp(texts[i], hash);
        if (!r) {
            r = &f.add(texts[i], hash);
            fresh.push_back(r);
            freshBytes += texts[i].size();
        }
        found[i] = r;
    }
    if (fresh.empty()) return found;
    // Room for every fresh label's glyphs, each at the place its bytes' count gives.
    quint32* glyphs = nullptr;
    QPointF* positions = nullptr;
    f.reserveGlyphs(freshBytes, glyphs, positions);
    std::vector<std::size_t> at(fresh.size());
    for (std::size_t i = 0, o = 0; i < fresh.size(); o += fresh[i]->key.size(), ++i) at[i] = o;
    // Most labels are laid out from their characters' glyphs and their pairs' distances, on
    // several threads when there are many, each into its own run and room; the others wholly,
    // below. The characters and pairs are laid out first, on this thread: those of the first
    // labels, then those of the labels that found one missing (a label seldom brings a new
    // one), which are laid out again.
    std::vector<unsigned char> quick(fresh.size(), 0);
    bool threaded = false;
    {
        QuickLayout& layout = quickOf(f, device);
        constexpr std::size_t kFirst = 256;
        for (std::size_t i = 0; i < std::min(kFirst, fresh.size()); ++i)
            layout.prepare(labelText(fresh[i]->key), device);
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
                        Run& run = *fresh[i];
                        quick[i] = layOutQuickly(layout, run.key, glyphs + at[i], positions + at[i], run) ? 1 : 0;
                    }
            };
            if (threads) threads->run(work);
            else work(0);
            std::vector<std::size_t> missing;
            if (pass == 0)
                for (const std::size_t i : todo)
                    if (!quick[i]) {
                        layout.prepare(labelText(fresh[i]->key), device);
                        missing.push_back(i);
                    }
            todo.swap(missing);
        }
    }
    std::vector<Run*> whole;
    for (std::size_t j = 0; j < fresh.size(); ++j) {
        if (!quick[j]) {
            whole.push_back(fresh[j]);
            continue;
        }
        fresh[j]->font = &f.primary;
        ++m_quickLayouts;
        if (threaded) ++m_parallelLayouts;
    }
    ThreadPool* threads = whole.size() >= kParallelLayouts && device && device->devType() == QInternal::Image ? pool()
                                                                                                              : nullptr;
    if (!threads) {
        for (Run* r : whole) {
            keepWhole(*r, layOut(f.font, f.primary, device, labelText(r->key)));
            if (r->primaryFont) r->font = &f.primary;
        }
        return found;
    }
    // Each thread lays out with a font of its own, copied here; its runs' glyphs are then the
    // calling thread's own font's when they are that font's, and are laid out here again when
    // they came from another one.
    std::vector<Run> runs(whole.size());
    const int parts = threads->size();
    std::vector<QFont> partFonts;
    for (int p = 0; p < parts; ++p) partFonts.push_back(unsharedCopy(font));
    std::atomic<std::size_t> next{0};
    constexpr std::size_t kChunk = 64;
    auto work = [&](int part) {
        const QFont& own = partFonts[static_cast<std::size_t>(part)];
        const QRawFont primary = QRawFont::fromFont(own);
        for (std::size_t b = next.fetch_add(kChunk); b < whole.size(); b = next.fetch_add(kChunk))
            for (std::size_t i = b; i < std::min(whole.size(), b + kChunk); ++i)
                runs[i] = layOut(own, primary, device, labelText(whole[i]->key));
    };
    threads->run(work);
    for (std::size_t i = 0; i < whole.size(); ++i) {
        Run& r = runs[i];
        if (r.glyphs && r.primaryFont) {
            auto w = std::make_shared<Run::Whole>(*r.whole);
            w->run.setRawFont(f.primary);
            r.whole = std::move(w);
        } else if (r.glyphs) r = layOut(f.font, f.primary, device, labelText(whole[i]->key));
        keepWhole(*whole[i], std::move(r));
        if (whole[i]->primaryFont) whole[i]->font = &f.primary;
    }
    m_parallelLayouts += whole.size();
    return found;
}

void TextRunCache::clear() {
    m_fonts.clear();
    m_spares = Spares{};
    m_device = nullptr;
}

void TextRunCache::drawInBands(QImage& image, const std::vector<Placed>& texts, const QFont& font,
                               QPainter::RenderHints hints) {
    const int height = image.height();
    pool();
    const int parts = m_pool ? m_pool->size() : 1;
    const int bands = parts == 1 ? 1 : std::clamp(height / kBandRows, 1, parts * 8);
    const auto topOf = [&](int b) { return static_cast<int>(static_cast<long long>(height) * b / bands); };
    // The image's memory, written band by band through images of their own; constBits, since
    // bits() could copy an image shared with another.
    uchar* const memory = const_cast<uchar*>(image.constBits());
    const qsizetype stride = image.bytesPerLine();
    // Each band's texts, in their order: those whose ink reaches into its rows.
    std::vector<std::uint32_t> firstOf(static_cast<std::size_t>(bands) + 1, 0);
    std::vector<std::uint32_t> bandsOf;  // for each text, its first band and how many
    bandsOf.reserve(2 * texts.size());
    for (const Placed& t : texts) {
        const QRectF ink = t.run->ink.translated(t.origin);
        int b = 0;
        if (bands > 1 && ink.top() > 0)
            b = std::clamp(static_cast<int>(std::min(ink.top() * bands / height, double(bands))) - 1, 0, bands - 1);
        while (b < bands && topOf(b + 1) <= ink.top()) ++b;
        int e = b;
        while (e < bands && !(ink.bottom() < topOf(e))) ++e;
        bandsOf.push_back(static_cast<std::uint32_t>(b));
        bandsOf.push_back(static_cast<std::uint32_t>(e - b));
        for (int k = b; k < e; ++k) ++firstOf[static_cast<std::size_t>(k) + 1];
    }
    for (std::size_t k = 1; k < firstOf.size(); ++k) firstOf[k] += firstOf[k - 1];
    std::vector<std::uint32_t> order(firstOf.back());
    {
        std::vector<std::uint32_t> fill(firstOf.begin(), firstOf.end() - 1);
        for (std::size_t i = 0; i < texts.size(); ++i)
            for (std::uint32_t k = bandsOf[2 * i]; k < bandsOf[2 * i] + bandsOf[2 * i + 1]; ++k)
                order[fill[k]++] = static_cast<std::uint32_t>(i);
    }
    // Each thread's font, copied here on the calling thread, for what a QPainter draws.
    std::vector<QFont> partFonts;
    for (int p = 0; p < parts; ++p) partFonts.push_back(unsharedCopy(font));
    // Where the glyphs' alpha maps and the engine's blending are used directly, a band draws
    // only its own rows of each label, and a label on the edge of two bands is not drawn twice.
    // Every thread takes the maps from the calling thread's engine, looked up anew in each
    // paint: the engine keeps them while this paint lasts.
    const QRawFont& primary = *texts.front().run->font;
    std::unique_ptr<DirectGlyphs> glyphMaps;
    if (DirectGlyphs::suits(image, primary, hints)) glyphMaps = std::make_unique<DirectGlyphs>(primary);
    DirectGlyphs* const direct = glyphMaps.get();
    std::atomic<std::size_t> directTexts{0};
    std::atomic<int> next{0};
    auto work = [&](int part) {
        QRawFont raw;  // this thread's own glyphs, for what a QPainter draws
        bool made = false;
        std::size_t drawnDirectly = 0;
        for (int b = next.fetch_add(1); b < bands; b = next.fetch_add(1)) {
            const int top = topOf(b);
            const int bottom = topOf(b + 1);
            if (bottom <= top) continue;
            QImage band;
            QPainter painter;
            bool penSet = false;
            QRgb pen = 0;
            for (std::uint32_t k = firstOf[static_cast<std::size_t>(b)]; k < firstOf[static_cast<std::size_t>(b) + 1];
                 ++k) {
                const Placed& t = texts[order[k]];
                if (direct && direct->draw(memory, stride, image.width(), top, bottom, t.origin, t.run->glyphIndexes,
                                           t.run->positions, t.run->count, t.colour)) {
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
                QGlyphRun glyphs = t.run->glyphRun();
                if (part == 0) {
                    // The calling thread draws with its own glyphs, whose engine the others
                    // may be asking for maps meanwhile.
                    std::unique_lock<std::mutex> guard;
                    if (direct) guard = std::unique_lock<std::mutex>(direct->engineLock());
                    painter.drawGlyphRun(t.origin - QPointF(0, top), glyphs);
                    continue;
                }
                if (!made) {
                    raw = QRawFont::fromFont(partFonts[static_cast<std::size_t>(part)]);
                    made = true;
                }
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
