/*
 * Reads the texts of an SVG drawing back as boxes in page coordinates, so that tests can look for
 * labels that collide, leave the page or are absent. The parser walks the XML once, keeping a
 * stack of group transforms, and measures each text with Qt's font metrics. The checks then work
 * on the stored boxes and return indices into the text list, which the describe functions turn
 * into messages. Further helpers write an object table, read its labels back, and run the batch
 * draw command and parse its output.
 */
#include "support/svg_texts.h"

#include "support/batch_runs.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTransform>
#include <QXmlStreamReader>
#include <algorithm>

namespace tamix::test {

namespace {

// Accepts only the matrix form with six comma-separated numbers; anything else, a missing
// attribute included, gives the identity. "matrix(1,0,0,1,10,20)" moves a point (5, 5) to (15,
// 25).
QTransform parseTransform(const QString& text) {
    static const QRegularExpression matrix(QStringLiteral("matrix\\(([^)]*)\\)"));
    const auto m = matrix.match(text);
    if (!m.hasMatch()) return QTransform();
    const QStringList v = m.captured(1).split(QLatin1Char(','));
    if (v.size() != 6) return QTransform();
    return QTransform(v[0].toDouble(), v[1].toDouble(), v[2].toDouble(), v[3].toDouble(), v[4].toDouble(),
                      v[5].toDouble());
}

QRectF overlapOf(const QRectF& a, const QRectF& b) { return a.intersected(b); }

}  // namespace

SvgTexts parseSvgTexts(const QByteArray& bytes) {
    SvgTexts svg;
    QXmlStreamReader xml(bytes);
    // Each entry is the full transform from its group to the page. The identity at the bottom is
    // never popped, so back() is valid throughout.
    std::vector<QTransform> groups{QTransform()};
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QLatin1String("g")) {
            if (groups.size() > 1) groups.pop_back();
            continue;
        }
        if (!xml.isStartElement()) continue;
        const auto a = xml.attributes();
        if (xml.name() == QLatin1String("svg")) {
            const QStringList v =
                a.value(QLatin1String("viewBox")).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (v.size() == 4) svg.page = QRectF(v[0].toDouble(), v[1].toDouble(), v[2].toDouble(), v[3].toDouble());
        } else if (xml.name() == QLatin1String("g")) {
            // Qt applies the left factor first, so the group's own transform comes before its
            // parents'. A group without a transform is pushed too, because its end tag pops one
            // entry.
            groups.push_back(parseTransform(a.value(QLatin1String("transform")).toString()) * groups.back());
        } else if (xml.name() == QLatin1String("text")) {
            const double x = a.value(QLatin1String("x")).toDouble();
            const double y = a.value(QLatin1String("y")).toDouble();
            const double size = a.value(QLatin1String("font-size")).toDouble();
            QFont font(a.value(QLatin1String("font-family")).toString());
            // QFont does not accept a pixel size of zero or less, hence the floor of 1. The
            // unrounded size is kept in fontSize.
            font.setPixelSize(std::max(1, qRound(size)));
            font.setWeight(static_cast<QFont::Weight>(a.value(QLatin1String("font-weight")).toInt()));
            font.setItalic(a.value(QLatin1String("font-style")) == QLatin1String("italic"));
            const QFontMetricsF fm(font);
            SvgText t;
            t.fontSize = size;
            // Reads on to the closing text tag and gathers nested elements such as tspan, so the
            // loop does not meet them separately.
            t.text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            // The y of an SVG text is its baseline, so the box starts one ascent above it: y = 50
            // with ascent 12 and descent 3 covers 38 to 53.
            const QRectF box(x, y - fm.ascent(), fm.horizontalAdvance(t.text), fm.ascent() + fm.descent());
            t.box = groups.back().mapRect(box);
            svg.texts.push_back(t);
        }
    }
    // A document without a four-number viewBox has an empty page and counts as invalid even if its
    // XML is well formed.
    svg.valid = !xml.hasError() && !svg.page.isEmpty();
    return svg;
}

// Each pair holds the smaller index first, though the pairs themselves come in order of box tops.
std::vector<std::pair<int, int>> SvgTexts::overlaps(double tolerance) const {
    // Sorted by top, a text is compared with those that start above its bottom only.
    std::vector<int> order(texts.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return texts[a].box.top() < texts[b].box.top(); });
    std::vector<std::pair<int, int>> pairs;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const QRectF& a = texts[order[i]].box;
        for (std::size_t j = i + 1; j < order.size(); ++j) {
            const QRectF& b = texts[order[j]].box;
            // Tops ascend from here on, so no later text can reach into this one either. With a
            // bottom of 20 and a tolerance of 1, the scan stops at the first top of 19 or more.
            if (b.top() >= a.bottom() - tolerance) break;
            const QRectF o = overlapOf(a, b);
            // Both directions must exceed the tolerance, so labels that merely touch or share a
            // thin strip are not reported.
            if (o.width() > tolerance && o.height() > tolerance)
                pairs.emplace_back(std::min(order[i], order[j]), std::max(order[i], order[j]));
        }
    }
    return pairs;
}

std::vector<int> SvgTexts::outside(double tolerance) const {
    std::vector<int> items;
    // The page grows by the tolerance on each side: with 2, a page from 0 to 100 admits boxes from
    // -2 to 102.
    const QRectF area = page.adjusted(-tolerance, -tolerance, tolerance, tolerance);
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (!area.contains(texts[i].box)) items.push_back(static_cast<int>(i));
    return items;
}

int SvgTexts::count(const QString& text) const {
    return static_cast<int>(
        std::count_if(texts.begin(), texts.end(), [&](const SvgText& t) { return t.text == text; }));
}

// Counts the labels that appear at least once, so a label drawn three times adds 1, not 3.
int SvgTexts::shown(const QStringList& labels) const {
    int n = 0;
    for (const QString& label : labels) n += count(label) > 0;
    return n;
}

namespace {
QString boxText(const SvgText& t) {
    return QStringLiteral("\"%1\" [%2, %3 .. %4, %5]")
        .arg(t.text)
        .arg(t.box.left())
        .arg(t.box.top())
        .arg(t.box.right())
        .arg(t.box.bottom());
}
}  // namespace

// The heading gives the full number of pairs even when only the first few are listed.
QString SvgTexts::describe(const std::vector<std::pair<int, int>>& pairs, int most) const {
    QString s = QString::number(pairs.size()) + QStringLiteral(" overlapping pairs:");
    for (int i = 0; i < static_cast<int>(pairs.size()) && i < most; ++i)
        s += QStringLiteral("\n  ") + boxText(texts[pairs[i].first]) + QStringLiteral(" and ") +
             boxText(texts[pairs[i].second]);
    return s;
}

QString SvgTexts::describe(const std::vector<int>& items, int most) const {
    QString s = QString::number(items.size()) + QStringLiteral(" texts outside the page:");
    for (int i = 0; i < static_cast<int>(items.size()) && i < most; ++i)
        s += QStringLiteral("\n  ") + boxText(texts[items[i]]);
    return s;
}

// The three lines before the data are the sizes, a blank line and the column names; labelsOf skips
// exactly these. values(i) must supply the tab-separated cells of row i. An empty result means the
// file could not be opened.
QString writeObjectTable(const QString& path, int n, const std::function<QByteArray(int)>& values) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return QString();
    QByteArray text = QByteArray::number(n) + "\t3\r\n\r\n\tA\tB\tC\t\r\n";
    for (int i = 0; i < n; ++i) {
        // Mixes label lengths: 0, 7 and 14 get the long form, 3 and 6 become "W3" and "W6", and 1
        // becomes "obj 1". Multiples of 21 are long, as the test for 7 comes first.
        const QByteArray label = i % 7 == 0
                                     ? QByteArray("a long object label ") + QByteArray::number(i)
                                     : (i % 3 == 0 ? QByteArray("W") : QByteArray("obj ")) + QByteArray::number(i);
        text += label + "\t" + values(i) + "\t\r\n";
    }
    f.write(text);
    return path;
}

QStringList labelsOf(const QString& path) {
    QFile f(path);
    QStringList labels;
    if (!f.open(QIODevice::ReadOnly)) return labels;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (int i = 3; i < lines.size(); ++i) {
        // Trimming removes the carriage return and the closing tab; the label then ends at the
        // first tab left.
        const QByteArray line = lines[i].trimmed();
        if (!line.isEmpty()) labels << QString::fromUtf8(line.left(line.indexOf('\t')));
    }
    return labels;
}

Drawing drawSvg(const QStringList& args, const QString& out) {
    const BatchRun r = runBatch(QStringList{"draw"} + args + QStringList{"-o", out});
    Drawing d;
    // A code of -1 returns the default Drawing without looking at the output file. Any other code
    // is passed on, and the file is parsed if it opens, even after a failing run.
    if (r.code == -1) return d;
    d.code = r.code;
    d.err = r.err;
    QFile f(out);
    if (f.open(QIODevice::ReadOnly)) d.svg = parseSvgTexts(f.readAll());
    return d;
}

bool isNumber(const QString& s) {
    bool ok = false;
    s.toDouble(&ok);
    return ok;
}

}  // namespace tamix::test
