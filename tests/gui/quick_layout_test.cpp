// Labels laid out from their characters' glyphs and their pairs' distances (QuickLayout) must
// be the runs QTextLayout gives the whole label, glyph for glyph and to the 64th of a pixel, and
// must show the pixels drawText gives: for the fonts and sizes of the screen's labels, the
// characters it accepts (letters, digits, punctuation, spaces in the middle, Latin letters with
// accents) and texts it leaves to the whole layout (ligatures, other scripts, spaces at the
// ends, underlined fonts).
#include <QGuiApplication>
#include <QImage>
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
    for (char16_t c = 0xC0; c <= 0x17F; c += 3) pool.append(QChar(c));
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

}  // namespace

class QuickLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void runsAreTheWholeLayouts();
    void labelsShowDrawTextsPixels();
};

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
                        QVERIFY2(run.run.glyphIndexes() == whole.run.glyphIndexes(), qPrintable(where));
                        QVERIFY2(run.run.positions() == whole.run.positions(), qPrintable(where));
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
    for (const int height : {-1, -3, -5, -8, -12, -19}) {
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
            canvas.selectFont(font);
            canvas.setBackgroundMode(BackgroundMode::Transparent);
            for (std::size_t i = 0; i < texts.size(); ++i) {
                canvas.setTextColor(Rgb{static_cast<std::uint8_t>(i * 37), 0, static_cast<std::uint8_t>(i * 11)});
                canvas.drawText(places[i].first, places[i].second, texts[i]);
            }
        }
        QVERIFY2(cached == plain, qPrintable(QString::number(height)));
        QVERIFY2(cache.quickLayouts() > 0, qPrintable(QString::number(height) + " " + QString::number(cache.size()) +
                                                      " " + QString::number(cache.quickLayouts())));
    }
}

QTEST_MAIN(QuickLayoutTest)
#include "quick_layout_test.moc"
