#include "gui/output/quick_layout.h"

#include <QByteArray>
#include <QPaintDevice>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <tuple>

namespace tamix {

namespace {

constexpr char16_t kLastAccepted = 0x024F;  // the end of Latin Extended-B

// Big-endian reads that give 0 past the end of a table and remember that they did.
class Table {
public:
    explicit Table(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    bool empty() const { return m_bytes.isEmpty(); }
    bool bad() const { return m_bad; }
    std::uint32_t u16(std::size_t at) const {
        if (at + 2 > static_cast<std::size_t>(m_bytes.size())) {
            m_bad = true;
            return 0;
        }
        const auto* p = reinterpret_cast<const unsigned char*>(m_bytes.constData()) + at;
        return (std::uint32_t{p[0]} << 8) | p[1];
    }
    std::uint32_t u32(std::size_t at) const { return (u16(at) << 16) | u16(at + 2); }

private:
    QByteArray m_bytes;
    mutable bool m_bad = false;
};

constexpr std::uint32_t tag(const char (&t)[5]) {
    return (std::uint32_t(static_cast<unsigned char>(t[0])) << 24) |
           (std::uint32_t(static_cast<unsigned char>(t[1])) << 16) |
           (std::uint32_t(static_cast<unsigned char>(t[2])) << 8) | std::uint32_t(static_cast<unsigned char>(t[3]));
}

// Features a shaper of left-to-right Latin text does not turn on by itself; a lookup only they
// use never touches a label. Every other feature counts as on.
bool offByDefault(std::uint32_t t) {
    static constexpr std::uint32_t kOff[] = {tag("aalt"), tag("afrc"), tag("c2sc"), tag("case"), tag("cswh"),
                                             tag("dlig"), tag("dnom"), tag("fina"), tag("fin2"), tag("fin3"),
                                             tag("frac"), tag("hist"), tag("hlig"), tag("init"), tag("isol"),
                                             tag("lnum"), tag("med2"), tag("medi"), tag("nalt"), tag("numr"),
                                             tag("onum"), tag("ordn"), tag("ornm"), tag("pcap"), tag("pnum"),
                                             tag("salt"), tag("sinf"), tag("smcp"), tag("subs"), tag("sups"),
                                             tag("swsh"), tag("titl"), tag("tnum"), tag("unic"), tag("vert"),
                                             tag("vrt2"), tag("vkrn"), tag("zero")};
    for (const std::uint32_t o : kOff)
        if (o == t) return true;
    const char a = static_cast<char>(t >> 24), b = static_cast<char>(t >> 16);
    // Stylistic sets and character variants are only ever asked for.
    return (a == 's' && b == 's') || (a == 'c' && b == 'v');
}

}  // namespace

struct QuickFace {
    bool usable = false;
    std::vector<bool> touched;  // by glyph: something besides its advance and pair kerning may change it
    bool isTouched(quint32 g) const { return g >= touched.size() || touched[g]; }
};

namespace {

class FaceReader {
public:
    FaceReader(const QRawFont& raw, std::vector<quint32> accepted) : m_raw(raw), m_accepted(std::move(accepted)) {
        for (const quint32 g : m_accepted)
            if (g >= m_isAccepted.size()) m_isAccepted.resize(g + 1, false);
        for (const quint32 g : m_accepted) m_isAccepted[g] = true;
    }

    std::shared_ptr<QuickFace> read() {
        auto face = std::make_shared<QuickFace>();
        face->touched.assign(m_isAccepted.size(), false);
        m_face = face.get();
        // Tables of shaping models other than the one read here, and tracking.
        for (const char* t : {"morx", "mort", "kerx", "trak", "feat"})
            if (!m_raw.fontTable(t).isEmpty()) return face;
        const Table gsub(m_raw.fontTable("GSUB"));
        const Table gpos(m_raw.fontTable("GPOS"));
        // A kerning table without kerning in the positioning table is applied otherwise: it
        // moves the second glyph of a pair as well.
        if (!m_raw.fontTable("kern").isEmpty() && !hasFeature(gpos, tag("kern"))) return face;
        if (!readGlyphClasses(Table(m_raw.fontTable("GDEF")))) return face;
        if (!readLookups(gsub, false) || !readLookups(gpos, true)) return face;
        face->usable = !gsub.bad() && !gpos.bad();
        return face;
    }

private:
    void touch(quint32 g) {
        if (g < m_face->touched.size()) m_face->touched[g] = true;
    }
    bool acceptedGlyph(quint32 g) const { return g < m_isAccepted.size() && m_isAccepted[g]; }

    static bool hasFeature(const Table& t, std::uint32_t wanted) {
        if (t.empty()) return false;
        const std::size_t list = t.u16(6);
        const std::uint32_t count = t.u16(list);
        for (std::uint32_t i = 0; i < count; ++i)
            if (t.u32(list + 2 + 6 * i) == wanted) return true;
        return false;
    }

    // Ligature, mark and component glyphs are skipped by lookups that ignore them, so that
    // glyphs on both sides of one become neighbours: such glyphs are touched.
    bool readGlyphClasses(const Table& gdef) {
        if (gdef.empty()) return true;
        const std::size_t classes = gdef.u16(4);
        if (classes == 0) return true;
        for (const quint32 g : m_accepted)
            if (classOf(gdef, classes, g) > 1) touch(g);
        return !gdef.bad();
    }

    static std::uint32_t classOf(const Table& t, std::size_t at, quint32 g) {
        const std::uint32_t format = t.u16(at);
        if (format == 1) {
            const std::uint32_t start = t.u16(at + 2), count = t.u16(at + 4);
            return g >= start && g < start + count ? t.u16(at + 6 + 2 * (g - start)) : 0;
        }
        if (format == 2) {
            const std::uint32_t ranges = t.u16(at + 2);
            for (std::uint32_t r = 0; r < ranges; ++r) {
                const std::size_t e = at + 4 + 6 * r;
                if (g >= t.u16(e) && g <= t.u16(e + 2)) return t.u16(e + 4);
            }
        }
        return 0;
    }

    // The coverage index of g, or -1.
    static long coverageIndex(const Table& t, std::size_t at, quint32 g) {
        const std::uint32_t format = t.u16(at);
        if (format == 1) {
            const std::uint32_t count = t.u16(at + 2);
            for (std::uint32_t i = 0; i < count; ++i)
                if (t.u16(at + 4 + 2 * i) == g) return static_cast<long>(i);
        } else if (format == 2) {
            const std::uint32_t ranges = t.u16(at + 2);
            for (std::uint32_t r = 0; r < ranges; ++r) {
                const std::size_t e = at + 4 + 6 * r;
                const std::uint32_t first = t.u16(e), last = t.u16(e + 2);
                if (g >= first && g <= last) return static_cast<long>(t.u16(e + 4) + (g - first));
            }
        }
        return -1;
    }

    void touchCovered(const Table& t, std::size_t at) {
        for (const quint32 g : m_accepted)
            if (coverageIndex(t, at, g) >= 0) touch(g);
    }
    bool anyCovered(const Table& t, std::size_t at) const {
        for (const quint32 g : m_accepted)
            if (coverageIndex(t, at, g) >= 0) return true;
        return false;
    }
    bool anyOfClass(const Table& t, std::size_t classDef, std::uint32_t c) const {
        for (const quint32 g : m_accepted)
            if (classOf(t, classDef, g) == c) return true;
        return false;
    }

    bool readLookups(const Table& t, bool positioning) {
        if (t.empty()) return true;
        const std::size_t features = t.u16(6);
        const std::size_t lookups = t.u16(8);
        const std::uint32_t lookupCount = t.u16(lookups);
        std::vector<bool> on(lookupCount, false);
        const std::uint32_t featureCount = t.u16(features);
        // A language's required feature is applied whatever its tag.
        std::vector<bool> required(featureCount, false);
        const std::size_t scripts = t.u16(4);
        for (std::uint32_t k = 0; k < t.u16(scripts); ++k) {
            const std::size_t script = scripts + t.u16(scripts + 2 + 6 * k + 4);
            std::vector<std::size_t> languages;
            if (t.u16(script) != 0) languages.push_back(script + t.u16(script));
            for (std::uint32_t l = 0; l < t.u16(script + 2); ++l)
                languages.push_back(script + t.u16(script + 4 + 6 * l + 4));
            for (const std::size_t language : languages) {
                const std::uint32_t feature = t.u16(language + 2);
                if (feature < featureCount) required[feature] = true;
            }
        }
        for (std::uint32_t i = 0; i < featureCount; ++i) {
            const std::size_t record = features + 2 + 6 * i;
            if (offByDefault(t.u32(record)) && !required[i]) continue;
            const std::size_t feature = features + t.u16(record + 4);
            const std::uint32_t n = t.u16(feature + 2);
            for (std::uint32_t k = 0; k < n; ++k) {
                const std::uint32_t index = t.u16(feature + 4 + 2 * k);
                if (index < lookupCount) on[index] = true;
            }
        }
        for (std::uint32_t i = 0; i < lookupCount && !t.bad(); ++i) {
            if (!on[i]) continue;
            const std::size_t lookup = lookups + t.u16(lookups + 2 + 2 * i);
            const std::uint32_t type = t.u16(lookup);
            const std::uint32_t flags = t.u16(lookup + 2);
            // A lookup that skips base glyphs would make neighbours of glyphs that are not.
            if (flags & 0x0002) return false;
            const std::uint32_t subtables = t.u16(lookup + 4);
            for (std::uint32_t s = 0; s < subtables; ++s) {
                std::size_t sub = lookup + t.u16(lookup + 6 + 2 * s);
                std::uint32_t subType = type;
                if (type == (positioning ? 9u : 7u)) {  // an extension: the real subtable is further on
                    subType = t.u16(sub + 2);
                    sub += t.u32(sub + 4);
                }
                if (!readSubtable(t, positioning, subType, sub)) return false;
            }
        }
        return !t.bad();
    }

    bool readSubtable(const Table& t, bool positioning, std::uint32_t type, std::size_t sub) {
        const std::uint32_t format = t.u16(sub);
        if (!positioning) {
            switch (type) {
            case 1:  // single, multiple, alternate: the covered glyph changes
            case 2:
            case 3:
                touchCovered(t, sub + t.u16(sub + 2));
                return true;
            case 4:
                readLigatures(t, sub);
                return true;
            case 5:
                return readContext(t, sub, false);
            case 6:
                return readContext(t, sub, true);
            case 8: {  // reverse chaining: the covered glyph changes
                touchCovered(t, sub + t.u16(sub + 2));
                return true;
            }
            default:
                return false;
            }
        }
        switch (type) {
        case 2: {
            // Kerning moves no glyph but lengthens or shortens the first one's advance; any
            // other adjustment (a glyph's place, the second glyph) is not laid out here.
            const std::uint32_t first = t.u16(sub + 4), second = t.u16(sub + 6);
            if ((first & ~0x0044u) != 0 || second != 0 || (format != 1 && format != 2))
                touchCovered(t, sub + t.u16(sub + 2));
            return true;
        }
        case 1:  // single adjustment, cursive, marks: the covered glyph moves
        case 3:
        case 4:
        case 5:
        case 6:
            touchCovered(t, sub + t.u16(sub + 2));
            return true;
        case 7:
            return readContext(t, sub, false);
        case 8:
            return readContext(t, sub, true);
        default:
            return false;
        }
    }

    // A ligature replaces its first glyph and those after it: its first glyph is touched when
    // all its glyphs may be met (many ligatures of a text font join a letter to a mark). A
    // ligature of two glyphs needs no more: the layout of the pair has a glyph less, so that the
    // pair is not laid out here.
    void readLigatures(const Table& t, std::size_t sub) {
        const std::size_t coverage = sub + t.u16(sub + 2);
        const std::uint32_t sets = t.u16(sub + 4);
        for (const quint32 g : m_accepted) {
            const long index = coverageIndex(t, coverage, g);
            if (index < 0 || static_cast<std::uint32_t>(index) >= sets) continue;
            const std::size_t set = sub + t.u16(sub + 6 + 2 * static_cast<std::size_t>(index));
            const std::uint32_t ligatures = t.u16(set);
            for (std::uint32_t l = 0; l < ligatures; ++l) {
                const std::size_t ligature = set + t.u16(set + 2 + 2 * l);
                const std::uint32_t components = t.u16(ligature + 2);
                bool live = components != 2;
                for (std::uint32_t k = 1; k < components && live; ++k)
                    live = acceptedGlyph(t.u16(ligature + 4 + 2 * (k - 1)));
                if (live) {
                    touch(g);
                    break;
                }
            }
        }
    }

    // A contextual rule acts on its first input glyph and on what follows it: when a rule can
    // match these characters at all (each glyph, class or coverage it asks for is one of theirs),
    // its possible first glyphs are touched. Then no text without them matches.
    bool readContext(const Table& t, std::size_t sub, bool chained) {
        const std::uint32_t format = t.u16(sub);
        if (format == 1) {
            const std::size_t coverage = sub + t.u16(sub + 2);
            const std::uint32_t sets = t.u16(sub + 4);
            for (const quint32 g : m_accepted) {
                const long index = coverageIndex(t, coverage, g);
                if (index < 0 || static_cast<std::uint32_t>(index) >= sets) continue;
                const std::uint32_t setOffset = t.u16(sub + 6 + 2 * static_cast<std::size_t>(index));
                if (setOffset == 0) continue;
                const std::size_t set = sub + setOffset;
                const std::uint32_t rules = t.u16(set);
                for (std::uint32_t r = 0; r < rules; ++r)
                    if (ruleCanMatch(t, set + t.u16(set + 2 + 2 * r), chained,
                                     [&](std::uint32_t, std::uint32_t v) { return acceptedGlyph(v); })) {
                        touch(g);
                        break;
                    }
            }
            return true;
        }
        if (format == 2) {
            const std::size_t coverage = sub + t.u16(sub + 2);
            std::size_t classDefs[3];  // backtrack, input, lookahead
            std::size_t at = sub + 4;
            if (chained) {
                for (std::size_t& c : classDefs) {
                    c = sub + t.u16(at);
                    at += 2;
                }
            } else {
                classDefs[0] = classDefs[1] = classDefs[2] = sub + t.u16(at);
                at += 2;
            }
            const std::uint32_t sets = t.u16(at);
            for (std::uint32_t c = 0; c < sets; ++c) {
                const std::uint32_t setOffset = t.u16(at + 2 + 2 * c);
                if (setOffset == 0) continue;
                const std::size_t set = sub + setOffset;
                const std::uint32_t rules = t.u16(set);
                bool live = false;
                for (std::uint32_t r = 0; r < rules && !live; ++r)
                    live = ruleCanMatch(t, set + t.u16(set + 2 + 2 * r), chained,
                                        [&](std::uint32_t part, std::uint32_t v) {
                                            return anyOfClass(t, classDefs[part], v);
                                        });
                if (!live) continue;
                for (const quint32 g : m_accepted)
                    if (classOf(t, classDefs[1], g) == c && coverageIndex(t, coverage, g) >= 0) touch(g);
            }
            return true;
        }
        if (format == 3) {
            std::size_t at = sub + 2;
            std::vector<std::size_t> parts[3];
            for (int part = chained ? 0 : 1; part < (chained ? 3 : 2); ++part) {
                const std::uint32_t n = t.u16(at);
                at += 2;
                if (!chained) at += 2;  // the count of lookup records comes before the coverages
                for (std::uint32_t k = 0; k < n; ++k) parts[part].push_back(sub + t.u16(at + 2 * k));
                at += 2 * static_cast<std::size_t>(n);
            }
            if (parts[1].empty()) return true;
            for (const auto& part : parts)
                for (const std::size_t coverage : part)
                    if (!anyCovered(t, coverage)) return true;
            touchCovered(t, parts[1].front());
            return true;
        }
        return false;
    }

    // Whether every glyph or class a rule asks for (after its first input glyph) may be met;
    // canBe(part, value) answers for a backtrack (0), input (1) or lookahead (2) value.
    template <typename CanBe>
    static bool ruleCanMatch(const Table& t, std::size_t rule, bool chained, CanBe canBe) {
        std::size_t at = rule;
        if (!chained) {
            const std::uint32_t count = t.u16(at);
            at += 4;  // glyph count, lookup record count
            for (std::uint32_t k = 1; k < count; ++k)
                if (!canBe(1, t.u16(at + 2 * (k - 1)))) return false;
            return true;
        }
        for (std::uint32_t part = 0; part < 3; ++part) {
            const std::uint32_t count = t.u16(at);
            at += 2;
            const std::uint32_t first = part == 1 ? 1 : 0;  // the input's first glyph is not listed
            for (std::uint32_t k = first; k < count; ++k) {
                if (!canBe(part, t.u16(at))) return false;
                at += 2;
            }
        }
        return true;
    }

    const QRawFont& m_raw;
    std::vector<quint32> m_accepted;
    std::vector<bool> m_isAccepted;
    QuickFace* m_face = nullptr;
};

QString acceptedCharacters() {
    QString s;
    for (char16_t c = 0x20; c <= kLastAccepted; ++c)
        if (QuickLayout::accepted(c)) s.append(QChar(c));
    return s;
}

// What a face's tables say, read once per face: the sizes of a font share them.
std::shared_ptr<const QuickFace> faceOf(const QRawFont& raw) {
    // The names, and the header with its checksum and dates, tell one face from another.
    using Key = std::tuple<QString, QString, int, int, QByteArray>;
    static std::mutex mutex;
    static std::map<Key, std::shared_ptr<const QuickFace>> faces;
    const Key key{raw.familyName(), raw.styleName(), static_cast<int>(raw.weight()), static_cast<int>(raw.style()),
                  raw.fontTable("head")};
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const auto it = faces.find(key);
        if (it != faces.end()) return it->second;
    }
    const QList<quint32> glyphs = raw.glyphIndexesForString(acceptedCharacters());
    std::vector<quint32> accepted;
    for (const quint32 g : glyphs)
        if (g != 0) accepted.push_back(g);
    std::shared_ptr<const QuickFace> face = FaceReader(raw, std::move(accepted)).read();
    const std::lock_guard<std::mutex> lock(mutex);
    return faces.emplace(key, std::move(face)).first->second;
}

// The font's single line of text as QTextLayout lays it out: its glyphs and their places
// relative to the start of the baseline; false when that is not one run of the font's glyphs.
bool layOutLine(const QFont& font, const QRawFont& primary, const QPaintDevice* device, const QString& text,
                QList<quint32>& glyphs, QList<QPointF>& positions, double& advance) {
    QGlyphRun run;
    if (!layOutSingleRun(font, device, text, run, advance) || !(run.rawFont() == primary)) return false;
    glyphs = run.glyphIndexes();
    positions = run.positions();
    return glyphs.size() == positions.size();
}

}  // namespace

bool layOutSingleRun(const QFont& font, const QPaintDevice* device, const QString& text, QGlyphRun& run,
                     double& advance) {
    QTextLayout layout(text, font, const_cast<QPaintDevice*>(device));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid()) return false;
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() != 1) return false;
    run = runs.front();
    const double ascent = line.ascent();
    QList<QPointF> positions = run.positions();
    for (QPointF& p : positions) p.ry() -= ascent;
    run.setPositions(positions);
    advance = line.horizontalAdvance();
    return true;
}

bool QuickLayout::accepted(char16_t c) {
    // Printable ASCII and the Latin letters and signs after it, but not the soft hyphen, which
    // a layout hides.
    return (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= kLastAccepted && c != 0xAD);
}

QuickLayout::QuickLayout(const QFont& font, const QRawFont& primary) : m_font(font), m_raw(primary) {
    // What drawText draws around the glyphs, or spaces it adds between them, or letters it
    // changes, or shaping it leaves out, is laid out by QTextLayout.
    if (font.underline() || font.strikeOut() || font.overline() || font.letterSpacing() != 0.0 ||
        font.wordSpacing() != 0.0 || font.capitalization() != QFont::MixedCase ||
        (font.styleStrategy() & QFont::PreferNoShaping) || !primary.isValid())
        return;
    m_face = faceOf(primary);
    m_usable = m_face->usable;
    m_chars.resize(kLastAccepted + 1);
    m_triedChar.assign(kLastAccepted + 1, false);
}

QuickLayout::~QuickLayout() = default;

const QuickLayout::Char* QuickLayout::charOf(char16_t c) const {
    if (c > kLastAccepted || !m_triedChar[c] || !m_chars[c].ok) return nullptr;
    return &m_chars[c];
}

void QuickLayout::prepareChar(char16_t c, const QPaintDevice* device) {
    if (c > kLastAccepted || m_triedChar[c]) return;
    m_triedChar[c] = true;
    if (!accepted(c)) return;
    const QList<quint32> own = m_raw.glyphIndexesForString(QString(QChar(c)));
    if (own.size() != 1 || own.front() == 0 || m_face->isTouched(own.front())) return;
    // A space alone, or at either end, is laid out otherwise: its advance as the last glyph is
    // never needed, since a text that ends in one is laid out whole.
    if (c == u' ') {
        m_chars[c] = Char{own.front(), true, std::numeric_limits<double>::quiet_NaN(), m_raw.boundingRect(own.front())};
        return;
    }
    QList<quint32> glyphs;
    QList<QPointF> positions;
    double advance = 0.0;
    if (!layOutLine(m_font, m_raw, device, QString(QChar(c)), glyphs, positions, advance)) return;
    if (glyphs.size() != 1 || glyphs.front() != own.front() || positions.front().x() != 0.0) return;
    if (!m_yKnown) {
        m_y = positions.front().y();
        m_yKnown = true;
    } else if (positions.front().y() != m_y) {
        return;
    }
    m_chars[c] = Char{own.front(), true, advance, m_raw.boundingRect(own.front())};
}

void QuickLayout::preparePair(char16_t a, char16_t b, const QPaintDevice* device) {
    const std::uint32_t key = (std::uint32_t{a} << 16) | b;
    if (m_pairs.count(key)) return;
    double& distance = m_pairs[key];
    distance = std::numeric_limits<double>::quiet_NaN();
    measurePair(a, b, device, distance);
    if (a >= kAsciiPairs || b >= kAsciiPairs) return;
    if (m_asciiPairs.empty())
        m_asciiPairs.assign(std::size_t{kAsciiPairs} * kAsciiPairs, std::numeric_limits<double>::quiet_NaN());
    m_asciiPairs[std::size_t{a} * kAsciiPairs + b] = distance;
}

void QuickLayout::measurePair(char16_t a, char16_t b, const QPaintDevice* device, double& distance) {
    const Char* first = charOf(a);
    const Char* second = charOf(b);
    // The letters around the pair must be untouched too, or a rule starting at the first of
    // them could move the pair's first glyph.
    if (!first || !second || !charOf(u'x')) return;
    // The pair is laid out between two letters of its own, so that neither is at an end of the
    // line (where spaces are laid out otherwise); the distance between the two glyphs is the
    // pair's alone.
    QString text;
    text.append(QChar(u'x'));
    text.append(QChar(a));
    text.append(QChar(b));
    text.append(QChar(u'x'));
    QList<quint32> glyphs;
    QList<QPointF> positions;
    double advance = 0.0;
    if (!layOutLine(m_font, m_raw, device, text, glyphs, positions, advance)) return;
    if (glyphs.size() != 4 || glyphs[1] != first->glyph || glyphs[2] != second->glyph) return;
    for (const QPointF& p : positions)
        if (p.y() != m_y) return;
    distance = positions[2].x() - positions[1].x();
}

double QuickLayout::pairAdvance(char16_t a, char16_t b, bool& ok) const {
    if (a < kAsciiPairs && b < kAsciiPairs) {
        const double distance = m_asciiPairs.empty() ? std::numeric_limits<double>::quiet_NaN()
                                                     : m_asciiPairs[std::size_t{a} * kAsciiPairs + b];
        ok = ok && !std::isnan(distance);
        return ok ? distance : 0.0;
    }
    const auto it = m_pairs.find((std::uint32_t{a} << 16) | b);
    if (it == m_pairs.end() || std::isnan(it->second)) {
        ok = false;
        return 0.0;
    }
    return it->second;
}

void QuickLayout::prepare(const QString& text, const QPaintDevice* device) {
    if (!m_usable || text.isEmpty()) return;
    if (text.front() == u' ' || text.back() == u' ') return;
    const char16_t* s = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    prepareChar(u'x', device);
    for (qsizetype i = 0; i < n; ++i) {
        if (s[i] > kLastAccepted || !accepted(s[i])) return;
        prepareChar(s[i], device);
        if (!charOf(s[i])) return;
    }
    for (qsizetype i = 0; i + 1 < n; ++i) preparePair(s[i], s[i + 1], device);
}

namespace {

// One axis of the union below: the span [pos, pos + len] (len may be negative) joined with
// [b, b + bl], in the order QRectF::operator| takes the steps.
inline void uniteSpan(double& pos, double& len, double b, double bl) {
    double low = pos, high = pos;
    if (len < 0) low += len;
    else high += len;
    if (bl < 0) low = std::min(low, b + bl);
    else high = std::max(high, b + bl);
    low = std::min(low, b);
    high = std::max(high, b);
    pos = low;
    len = high - low;
}

// r |= b, as QRectF::operator| works it out, step for step (so that the bounds are those a
// chain of QRectF unions gives, to the last bit).
inline void unite(double& x, double& y, double& w, double& h, double bx, double by, double bw, double bh) {
    if (bw == 0.0 && bh == 0.0) return;
    if (w == 0.0 && h == 0.0) {
        x = bx;
        y = by;
        w = bw;
        h = bh;
        return;
    }
    uniteSpan(x, w, bx, bw);
    uniteSpan(y, h, by, bh);
}

}  // namespace

template <typename C>
bool QuickLayout::layOutChars(const C* s, qsizetype n, quint32* glyphs, QPointF* positions, double& advance,
                              QRectF& ink) const {
    if (!m_usable || n == 0 || !m_yKnown) return false;
    if (s[0] == u' ' || s[n - 1] == u' ') return false;
    double x = 0.0;
    double ix = 0.0, iy = 0.0, iw = 0.0, ih = 0.0;
    for (qsizetype i = 0; i < n; ++i) {
        const Char* c = charOf(static_cast<char16_t>(s[i]));
        if (!c) return false;
        glyphs[i] = c->glyph;
        positions[i] = QPointF(x, m_y);
        // The glyph's bounds translated to its place, as QRectF::translated gives them.
        unite(ix, iy, iw, ih, c->bounds.x() + x, c->bounds.y() + m_y, c->bounds.width(), c->bounds.height());
        if (i + 1 < n) {
            bool ok = true;
            x += pairAdvance(static_cast<char16_t>(s[i]), static_cast<char16_t>(s[i + 1]), ok);
            if (!ok) return false;
        } else {
            x += c->advance;
        }
    }
    advance = x;
    // The bounds a whole layout's run is given: those of its glyphs, united in their order, and
    // the pixels antialiasing may darken around them.
    ink = QRectF(ix, iy, iw, ih).adjusted(-2, -2, 2, 2);
    return true;
}

bool QuickLayout::layOut(const char16_t* text, qsizetype n, quint32* glyphs, QPointF* positions, double& advance,
                         QRectF& ink) const {
    return layOutChars(text, n, glyphs, positions, advance, ink);
}

bool QuickLayout::layOut(const unsigned char* ascii, qsizetype n, quint32* glyphs, QPointF* positions, double& advance,
                         QRectF& ink) const {
    return layOutChars(ascii, n, glyphs, positions, advance, ink);
}

bool QuickLayout::layOut(const QString& text, Result& result) const {
    const qsizetype n = text.size();
    result.glyphs.resize(n);
    result.positions.resize(n);
    return layOut(reinterpret_cast<const char16_t*>(text.utf16()), n, result.glyphs.data(), result.positions.data(),
                  result.advance, result.ink);
}

}  // namespace tamix
