// Labels laid out from their characters' glyphs and their pairs' distances (QuickLayout) must
// be the runs QTextLayout gives the whole label, glyph for glyph and to the 64th of a pixel, and
// must show the pixels drawText gives: for the fonts and sizes of the screen's labels, the
// characters it accepts (letters, digits, punctuation, spaces in the middle, Latin letters with
// accents) and texts it leaves to the whole layout (ligatures, other scripts, spaces at the
// ends, underlined fonts).
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QRawFont>
#include <QPainter>
#include <QtTest>

#include <random>
#include <string>
#include <vector>

#include "gui/output/qpainter_canvas.h"
#include "gui/output/text_run_cache.h"

using namespace tamix;

namespace {

std::string utf8(const QString& s) { return s.toStdString(); }

// Random texts of the accepted characters, spaces among them, some of them at an end.
std::vector<std::string> randomTexts(int count, std::uint32_t seed) {
    QString pool = QStringLiteral(
        " abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,;:-_()[]/'\"!?&%+=*#@~");
    // Latin-1's signs (the no-break and the soft hyphen among them) and letters, and Latin
    // Extended-A and -B: the accepted characters beyond ASCII.
    for (char16_t c = 0xA0; c <= 0xBF; ++c) pool.append(QChar(c));
    for (char16_t c = 0xC0; c <= 0x24F; c += 3) pool.append(QChar(c));
    pool.append(QStringLiteral("  AVATAR To Wa Yo LT ff fi fl"));
    std::mt19937 random(seed);
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
        QString s;
        const int n = 1 + static_cast<int>(random() % 14);
        for (int k = 0; k < n; ++k) s.append(pool[static_cast<qsizetype>(random() % pool.size())]);
        texts.push_back(utf8(s));
    }
    return texts;
}

std::vector<std::string> labelTexts() {
    std::vector<std::string> texts = {"object 1",
                                      "object 20000",
                                      "line 17",
                                      "AVATAR",
                                      "To",
                                      "Wa",
                                      "LTA",
                                      "office",
                                      "fi",
                                      "ffl",
                                      "\xC3\xA9lan 3",
                                      "\xC3\x85ngstr\xC3\xB6m",
                                      "\xCE\xA9\xCE\xBC 4",
                                      "\xD0\x96\xD1\x83\xD0\xBA",
                                      "\xD7\xA9\xD7\x9C 2",
                                      " AVATAR To ",
                                      "sp  ace",
                                      "a\tb",
                                      "x\xC2\xADy",
                                      "1.5e-3",
                                      "P(A|B)",
                                      "r\xC3\xA9sum\xC3\xA9",
                                      "V.A.T.",
                                      "Tom's",
                                      "\"q\"",
                                      "WAVY",
                                      "kerning: AV Te Yo"};
    for (int i = 1; i <= 300; i += 7) texts.push_back("object " + std::to_string(i));
    return texts;
}

QFont fontOf(const char* family, int pixels, int weight, bool italic, bool kerning, bool underline) {
    QFont f;
    if (family) f.setFamily(QString::fromLatin1(family));
    f.setPixelSize(pixels);
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setItalic(italic);
    f.setKerning(kerning);
    f.setUnderline(underline);
    return f;
}

quint32 be16(const QByteArray& b, qsizetype at) {
    return (quint32(static_cast<unsigned char>(b[at])) << 8) | static_cast<unsigned char>(b[at + 1]);
}
void put16(QByteArray& b, qsizetype at, quint32 v) {
    b[at] = static_cast<char>(v >> 8);
    b[at + 1] = static_cast<char>(v & 0xFF);
}
void put32(QByteArray& b, qsizetype at, quint32 v) {
    put16(b, at, v >> 16);
    put16(b, at + 2, v & 0xFFFF);
}

// In the 'liga' lookups of a substitution table, the ligatures of two glyphs that start with
// glyph `first` are made to need glyph 0, which no text has: its ligatures of three glyphs stay,
// while no pair of its glyphs joins. Gives how many ligatures of three or more glyphs stay.
int keepOnlyLongLigatures(QByteArray& gsub, quint32 first) {
    const qsizetype features = be16(gsub, 6), lookups = be16(gsub, 8);
    int longOnes = 0;
    for (quint32 i = 0; i < be16(gsub, features); ++i) {
        const qsizetype record = features + 2 + 6 * i;
        if (gsub.mid(record, 4) != "liga") continue;
        const qsizetype feature = features + be16(gsub, record + 4);
        for (quint32 k = 0; k < be16(gsub, feature + 2); ++k) {
            const qsizetype lookup = lookups + be16(gsub, lookups + 2 + 2 * be16(gsub, feature + 4 + 2 * k));
            if (be16(gsub, lookup) != 4) continue;
            for (quint32 t = 0; t < be16(gsub, lookup + 4); ++t) {
                const qsizetype sub = lookup + be16(gsub, lookup + 6 + 2 * t);
                const qsizetype coverage = sub + be16(gsub, sub + 2);
                if (be16(gsub, sub) != 1 || be16(gsub, coverage) != 1) continue;
                for (quint32 c = 0; c < be16(gsub, coverage + 2); ++c) {
                    if (be16(gsub, coverage + 4 + 2 * c) != first) continue;
                    const qsizetype set = sub + be16(gsub, sub + 6 + 2 * c);
                    for (quint32 l = 0; l < be16(gsub, set); ++l) {
                        const qsizetype ligature = set + be16(gsub, set + 2 + 2 * l);
                        if (be16(gsub, ligature + 2) == 2) put16(gsub, ligature + 4, 0);
                        else ++longOnes;
                    }
                }
            }
        }
    }
    return longOnes;
}

// A font file made of a face's tables, under another family name of the same length.
QByteArray fontFileOf(const QRawFont& raw, const QByteArray& newGsub, const QString& from, const QString& to) {
    static const char* const kTags[] = {"GDEF", "GPOS", "GSUB", "OS/2", "cmap", "cvt ", "fpgm", "gasp", "glyf",
                                        "head", "hhea", "hmtx", "kern", "loca", "maxp", "name", "post", "prep"};
    std::vector<std::pair<QByteArray, QByteArray>> tables;
    for (const char* t : kTags) {
        QByteArray data = QByteArray(t) == "GSUB" ? newGsub : raw.fontTable(t);
        if (data.isEmpty()) continue;
        if (QByteArray(t) == "name") {
            // The family's name in the name table's UTF-16 and single-byte strings.
            QByteArray wideFrom, wideTo;
            for (const QChar ch : from) wideFrom.append('\0').append(static_cast<char>(ch.unicode()));
            for (const QChar ch : to) wideTo.append('\0').append(static_cast<char>(ch.unicode()));
            data.replace(wideFrom, wideTo);
            data.replace(from.toLatin1(), to.toLatin1());
        }
        tables.emplace_back(t, data);
    }
    QByteArray file(12 + 16 * static_cast<qsizetype>(tables.size()), '\0');
    put32(file, 0, 0x00010000);
    put16(file, 4, static_cast<quint32>(tables.size()));
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const qsizetype entry = 12 + 16 * static_cast<qsizetype>(i);
        file.replace(entry, 4, tables[i].first);
        put32(file, entry + 8, static_cast<quint32>(file.size()));
        put32(file, entry + 12, static_cast<quint32>(tables[i].second.size()));
        file.append(tables[i].second);
        while (file.size() % 4) file.append('\0');
    }
    return file;
}

}  // namespace

class QuickLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void runsAreTheWholeLayouts();
    void labelsShowDrawTextsPixels();
    void longLigaturesAreLaidOutWhole();
    void fontsGivenUpLeaveRoomToOthers();
};

// One cache through more fonts than it keeps, twice round: each font given up leaves its memory
// to the next, whose runs (quick, whole, and none where only drawText draws) must still be the
// whole layouts' in every field, the labels given in another order each time.
void QuickLayoutTest::fontsGivenUpLeaveRoomToOthers() {
    std::vector<std::string> texts = labelTexts();
    for (const std::string& t : randomTexts(300, 41)) texts.push_back(t);
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    TextRunCache cache;
    std::mt19937 random(43);
    for (int round = 0; round < 2; ++round)
        for (const int pixels : {9, 11, 13, 15, 17, 19, 23}) {
            const QFont font = fontOf(nullptr, pixels, 400, false, true, false);
            std::shuffle(texts.begin(), texts.end(), random);
            std::vector<std::string_view> views(texts.begin(), texts.end());
            const std::vector<const TextRunCache::Run*> runs = cache.layOutAll(font, &image, views);
            for (std::size_t i = 0; i < texts.size(); ++i) {
                const QString where = QStringLiteral("round %1, %2 px, \"%3\"")
                                          .arg(round)
                                          .arg(pixels)
                                          .arg(QString::fromStdString(texts[i]));
                const TextRunCache::Run whole = TextRunCache::layOutWhole(font, &image, labelText(texts[i]));
                const TextRunCache::Run& run = *runs[i];
                QVERIFY2(&run == &cache.find(font, &image, texts[i]), qPrintable(where));
                QVERIFY2(run.glyphs == whole.glyphs, qPrintable(where));
                if (!whole.glyphs) continue;
                QVERIFY2(run.glyphIndexList() == whole.glyphIndexList(), qPrintable(where));
                QVERIFY2(run.positionList() == whole.positionList(), qPrintable(where));
                QVERIFY2(run.advance == whole.advance && run.ink == whole.ink, qPrintable(where));
                QVERIFY2(run.primaryFont == whole.primaryFont, qPrintable(where));
            }
        }
}

void QuickLayoutTest::longLigaturesAreLaidOutWhole() {
    // A face whose "ffi" and "ffl" join while no pair of their letters does: laying out pairs
    // alone would miss them, so the face's tables must leave every text with an f to the
    // whole layout.
    QFont plain;
    plain.setPixelSize(20);
    const QRawFont raw = QRawFont::fromFont(plain);
    const QString family = raw.familyName();
    QString renamed = family;
    renamed.back() = renamed.back() == u'q' ? u'z' : u'q';
    QByteArray gsub = raw.fontTable("GSUB");
    const QList<quint32> f = raw.glyphIndexesForString(QStringLiteral("f"));
    if (gsub.isEmpty() || f.size() != 1 || keepOnlyLongLigatures(gsub, f.front()) == 0)
        QSKIP("the default face has no ligatures of three letters that start with f");
    const int id = QFontDatabase::addApplicationFontFromData(fontFileOf(raw, gsub, family, renamed));
    QVERIFY(id >= 0);
    QVERIFY(QFontDatabase::applicationFontFamilies(id).contains(renamed));
    QFont font(renamed);
    font.setPixelSize(20);
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    // The face made joins three letters and no two.
    const TextRunCache::Run office = TextRunCache::layOutWhole(font, &image, QStringLiteral("office"));
    const TextRunCache::Run of = TextRunCache::layOutWhole(font, &image, QStringLiteral("of fi ff"));
    QVERIFY(office.glyphs && of.glyphs);
    QCOMPARE(office.count, 4);
    QCOMPARE(of.count, 8);
    TextRunCache cache;
    for (const char* t : {"office", "baffle", "affine", "of fi ff", "stuff 1", "object 1"}) {
        const TextRunCache::Run whole = TextRunCache::layOutWhole(font, &image, labelText(t));
        const TextRunCache::Run& run = cache.find(font, &image, t);
        QVERIFY2(run.glyphIndexList() == whole.glyphIndexList(), t);
        QVERIFY2(run.positionList() == whole.positionList(), t);
        QVERIFY2(run.quick == (std::string_view(t) == "object 1"), t);
    }
    QFontDatabase::removeApplicationFont(id);
}

void QuickLayoutTest::runsAreTheWholeLayouts() {
    struct Case {
        const char* name;
        const char* family;
        int weight;
        bool italic;
        bool kerning;
        bool underline;
    };
    const Case cases[] = {
        {"default", nullptr, 400, false, true, false},
        {"serif", "DejaVu Serif", 400, false, true, false},
        {"bold", nullptr, 700, false, true, false},
        {"italic", nullptr, 400, true, true, false},
        {"mono", "DejaVu Sans Mono", 400, false, true, false},
        {"no kerning", nullptr, 400, false, false, false},
        {"underlined", nullptr, 400, false, true, true},
    };
    std::vector<std::string> texts = labelTexts();
    for (const std::string& t : randomTexts(400, 17)) texts.push_back(t);
    QImage image72(10, 10, QImage::Format_ARGB32_Premultiplied);
    QImage image96 = image72;
    image96.setDotsPerMeterX(3780);
    image96.setDotsPerMeterY(3780);
    for (const Case& c : cases)
        for (const QImage* device : {&image72, &image96})
            for (const int pixels : {1, 2, 3, 4, 6, 8, 9, 11, 13, 16, 21, 30, 47}) {
                const QFont font = fontOf(c.family, pixels, c.weight, c.italic, c.kerning, c.underline);
                // Both ways into the cache: one label at a time and many together.
                TextRunCache one;
                TextRunCache many;
                std::vector<std::string_view> views(texts.begin(), texts.end());
                many.layOutAll(font, device, views);
                for (const std::string& t : texts) {
                    const QString where = QStringLiteral("%1, %2 px, %3 dpi, \"%4\"")
                                              .arg(c.name)
                                              .arg(pixels)
                                              .arg(device->logicalDpiY())
                                              .arg(QString::fromStdString(t));
                    const TextRunCache::Run whole = TextRunCache::layOutWhole(font, device, labelText(t));
                    for (TextRunCache* cache : {&one, &many}) {
                        const TextRunCache::Run& run = cache->find(font, device, t);
                        QVERIFY2(run.glyphs == whole.glyphs, qPrintable(where));
                        if (!whole.glyphs) continue;
                        QVERIFY2(run.glyphIndexList() == whole.glyphIndexList(), qPrintable(where));
                        QVERIFY2(run.positionList() == whole.positionList(), qPrintable(where));
                        QVERIFY2(run.advance == whole.advance, qPrintable(where));
                        QVERIFY2(run.ink == whole.ink, qPrintable(where));
                        QVERIFY2(run.primaryFont == whole.primaryFont, qPrintable(where));
                        // A quick run's advance also measures the label, as the font's metrics do.
                        if (run.quick)
                            QVERIFY2(run.advance == QFontMetricsF(font, device).horizontalAdvance(labelText(t)),
                                     qPrintable(where));
                    }
                }
                // The labels of plain fonts mostly went the quick way; an underline never does.
                const QString where = QStringLiteral("%1, %2 px").arg(c.name).arg(pixels);
                if (c.underline) QVERIFY2(one.quickLayouts() == 0, qPrintable(where));
                else
                    QVERIFY2(one.quickLayouts() > texts.size() / 3,
                             qPrintable(where + " " + QString::number(one.quickLayouts())));
                QVERIFY2(many.quickLayouts() == one.quickLayouts(), qPrintable(where));
            }
}

void QuickLayoutTest::labelsShowDrawTextsPixels() {
    // Labels scattered over a window, drawn in many small sizes, with the cache (quick runs
    // drawn as glyphs) and without it (drawText).
    std::vector<std::string> texts = labelTexts();
    for (const std::string& t : randomTexts(300, 5)) texts.push_back(t);
    std::mt19937 random(3);
    struct Face {
        const char* name;
        std::int16_t weight;
        std::uint8_t italic;
        const char* family;
    };
    const Face faces[] = {{"plain", 0, 0, ""},
                          {"bold", 700, 0, ""},
                          {"italic", 0, 1, ""},
                          {"serif", 0, 0, "DejaVu Serif"}};
    for (const Face& face : faces)
        for (const int height : {-1, -3, -5, -8, -12, -19}) {
            const QString where = QStringLiteral("%1, height %2").arg(face.name).arg(height);
            QImage plain(420, 300, QImage::Format_ARGB32_Premultiplied);
            plain.fill(Qt::white);
            QImage cached = plain;
            TextRunCache cache;
            std::vector<std::pair<int, int>> places;
            for (std::size_t i = 0; i < texts.size(); ++i)
                places.emplace_back(static_cast<int>(random() % 1000), static_cast<int>(random() % 1000));
            for (QImage* image : {&plain, &cached}) {
                QPainter painter(image);
                const PageRect page;
                const ScrollMapping mapping = applyScrollMapping(DisplayMode::kFit, page);
                QPainterCanvas canvas(painter, screenTransform(mapping, image->size(), QPoint(0, 0), 96, 96),
                                      windowForMapping(mapping));
                canvas.useTextRuns(image == &cached ? &cache : nullptr);
                FontSetting font;
                font.height = static_cast<std::int16_t>(height * 3);
                font.weight = face.weight;
                font.italic = face.italic;
                font.faceName = face.family;
                canvas.selectFont(font);
                canvas.setBackgroundMode(BackgroundMode::Transparent);
                for (std::size_t i = 0; i < texts.size(); ++i) {
                    canvas.setTextColor(Rgb{static_cast<std::uint8_t>(i * 37), 0, static_cast<std::uint8_t>(i * 11)});
                    canvas.drawText(places[i].first, places[i].second, texts[i]);
                }
            }
            QVERIFY2(cached == plain, qPrintable(where));
            QVERIFY2(cache.quickLayouts() > 0, qPrintable(where));
        }
}

QTEST_MAIN(QuickLayoutTest)
#include "quick_layout_test.moc"
