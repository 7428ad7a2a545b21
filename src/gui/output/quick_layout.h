#pragma once
// A quicker exact layout of the common labels: Latin letters, digits, punctuation and spaces in
// a font whose shaping of them is only its own glyphs with advances that a pair of neighbours
// may change (kerning), as in most text fonts. QTextLayout costs 10-15 us a label, most of it
// spent on what such a text does not need; here a label's glyphs are the font's own glyphs of
// its characters and the distance from a glyph to the next is the one QTextLayout gives those
// two characters alone, so a label costs a lookup a character.
//
// Why that is exact: a glyph's advance after shaping is its own, changed by the pair
// adjustments between it and its right neighbour, then rounded as the layout rounds it. Nothing
// else changes it when no substitution, no other positioning and no skipped glyph can touch the
// text. The font's tables tell which glyphs something else can touch (substitutions, contextual
// rules that can match these characters, adjustments of a glyph's place or of the second glyph
// of a pair, ligature and mark glyphs, tables of other shaping models); a text with one of those
// glyphs, or with a character outside the accepted ones, is laid out by QTextLayout. The
// distances themselves come from QTextLayout, one pair at a time, so the hinting, the rounding
// and the kerning are the layout's own.
#include <QFont>
#include <QGlyphRun>
#include <QRectF>
#include <QRawFont>
#include <QString>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class QPaintDevice;

namespace tamix {

// One line of text as QTextLayout lays it out on device: its one glyph run, with the glyphs'
// places relative to the start of the baseline (drawText's reference, where the layout puts
// the baseline at the line's ascent), and the line's advance. False when the text does not lay
// out as a single run.
bool layOutSingleRun(const QFont& font, const QPaintDevice* device, const QString& text, QGlyphRun& run,
                     double& advance);

// Which glyphs of a font's accepted characters only their own advances and pair adjustments
// place, read from the font's tables once per face.
struct QuickFace;

class QuickLayout {
public:
    // For font (whose glyphs are primary's, as QRawFont::fromFont gives them).
    QuickLayout(const QFont& font, const QRawFont& primary);
    ~QuickLayout();
    QuickLayout(const QuickLayout&) = delete;
    QuickLayout& operator=(const QuickLayout&) = delete;

    // Whether the font lays out any text this way at all.
    bool usable() const { return m_usable; }

    struct Result {
        QList<quint32> glyphs;
        QList<QPointF> positions;  // relative to the start of the baseline
        double advance = 0.0;
        QRectF ink;  // the glyphs' bounds as TextRunCache keeps them
    };
    // Makes ready the characters and neighbour pairs of text (laying out those not met yet on
    // device, whose resolution the font's always is), so that layOut may then run on several
    // threads at once.
    void prepare(const QString& text, const QPaintDevice* device);
    // The layout of text when every character and pair of it is one this lays out (prepared
    // before); false otherwise. It changes nothing, so that several threads may lay out at
    // once while nothing is being prepared.
    bool layOut(const QString& text, Result& result) const;
    // The same into room for the text's glyphs and places, from its characters (UTF-16 code
    // units or the bytes of an ASCII text): nothing is allocated, so that thousands of labels
    // are laid out in the time of a lookup a character.
    bool layOut(const char16_t* text, qsizetype n, quint32* glyphs, QPointF* positions, double& advance,
                QRectF& ink) const;
    bool layOut(const unsigned char* ascii, qsizetype n, quint32* glyphs, QPointF* positions, double& advance,
                QRectF& ink) const;

    // Whether c is one of the characters this may lay out (in any font).
    static bool accepted(char16_t c);

private:
    struct Char {
        quint32 glyph = 0;
        bool ok = false;
        double advance = 0.0;  // as the last glyph of a text
        QRectF bounds;         // of the glyph
    };
    const Char* charOf(char16_t c) const;
    void prepareChar(char16_t c, const QPaintDevice* device);
    void preparePair(char16_t a, char16_t b, const QPaintDevice* device);
    void measurePair(char16_t a, char16_t b, const QPaintDevice* device, double& distance);
    double pairAdvance(char16_t a, char16_t b, bool& ok) const;
    template <typename C>
    bool layOutChars(const C* s, qsizetype n, quint32* glyphs, QPointF* positions, double& advance, QRectF& ink) const;

    QFont m_font;
    QRawFont m_raw;
    std::shared_ptr<const QuickFace> m_face;
    bool m_usable = false;
    double m_y = 0.0;  // every glyph's baseline position
    bool m_yKnown = false;
    std::vector<Char> m_chars;  // by character, known where ok or tried
    std::vector<bool> m_triedChar;
    // The distance from the first glyph of a pair to the second; NaN where the pair is not laid
    // out alike.
    std::unordered_map<std::uint32_t, double> m_pairs;
    // The same for pairs of ASCII characters, looked up without hashing (NaN also where not
    // laid out yet); made when the first such pair is.
    static constexpr char16_t kAsciiPairs = 128;
    std::vector<double> m_asciiPairs;
};

}  // namespace tamix
