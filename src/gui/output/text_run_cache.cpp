#include "gui/output/text_run_cache.h"

#include <QPaintDevice>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>

#include "gui/output/qpainter_canvas.h"

namespace tamix {

namespace {

// Texts whose glyphs a single line lays out exactly as drawText does: left-to-right scripts
// before Hebrew, without control characters (a tab or a line break is drawText's own business).
bool layoutMatchesDrawText(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u >= 0x0590) return false;
    }
    return true;
}

}  // namespace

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
        m_fonts.insert(m_fonts.begin(), FontRuns{font, dpiX, dpiY, {}});
    } else {
        std::rotate(m_fonts.begin(), it, it + 1);
    }
    return m_fonts.front();
}

TextRunCache::Run TextRunCache::layOut(const QFont& font, const QPaintDevice* device, const QString& text) {
    Run r;
    // Underlines and strike-outs are drawn by drawText around its glyphs, not by the glyphs.
    if (font.underline() || font.strikeOut() || font.overline() || !layoutMatchesDrawText(text)) return r;
    QTextLayout layout(text, font, const_cast<QPaintDevice*>(device));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid()) return r;
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() != 1) return r;
    r.run = runs.front();
    // The layout puts the baseline at the line's ascent; drawText's reference is the baseline.
    const double ascent = line.ascent();
    QList<QPointF> positions = r.run.positions();
    for (QPointF& p : positions) p.ry() -= ascent;
    r.run.setPositions(positions);
    r.advance = line.horizontalAdvance();
    const QRawFont raw = r.run.rawFont();
    const QList<quint32> glyphs = r.run.glyphIndexes();
    for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i)
        r.ink |= raw.boundingRect(glyphs[i]).translated(positions[i]);
    // Antialiasing may darken a pixel beyond the outline's bounds.
    r.ink.adjust(-2, -2, 2, 2);
    r.glyphs = true;
    return r;
}

const TextRunCache::Run& TextRunCache::find(const QFont& font, const QPaintDevice* device, std::string_view bytes) {
    auto& runs = runsOf(font, device).runs;
    auto it = runs.find(bytes);
    if (it == runs.end()) it = runs.emplace(std::string(bytes), layOut(font, device, labelText(bytes))).first;
    return it->second;
}

}  // namespace tamix
