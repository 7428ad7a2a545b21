#pragma once
// The texts of an SVG picture as QSvgGenerator writes them, with the boxes their glyphs take,
// for tests that check a drawing is readable: no two texts overlap, none leaves the page.
//
//   const SvgTexts svg = parseSvgTexts(bytes);
//   QVERIFY(svg.valid);
//   QVERIFY2(svg.overlaps().empty(), qPrintable(svg.describe(svg.overlaps())));
//   QVERIFY2(svg.outside().empty(), ...);
//
// A text's box is measured with Qt's font metrics for its family, weight and size (the size in
// the picture's user units taken as pixels): from its x to x plus its advance, from its
// baseline minus the ascent to the baseline plus the descent, mapped by the transform of the
// group around it.
#include <QByteArray>
#include <functional>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace tamix::test {

struct SvgText {
    QString text;
    QRectF box;
    double fontSize = 0.0;
};

struct SvgTexts {
    bool valid = false;
    QRectF page;  // the viewBox
    std::vector<SvgText> texts;

    // Pairs of texts whose boxes overlap by more than `tolerance` user units both ways.
    std::vector<std::pair<int, int>> overlaps(double tolerance = 0.5) const;
    // Texts whose box reaches more than `tolerance` outside the page.
    std::vector<int> outside(double tolerance = 0.5) const;
    int count(const QString& text) const;
    // How many of the labels stand in the picture at least once.
    int shown(const QStringList& labels) const;
    QString describe(const std::vector<std::pair<int, int>>& pairs, int most = 5) const;
    QString describe(const std::vector<int>& items, int most = 5) const;
};

SvgTexts parseSvgTexts(const QByteArray& svg);

// The row labels of a table file in the program's format (labels before the first tab of each
// line after the two header lines and the column labels).
QStringList labelsOf(const QString& path);

// What `tamix-batch draw ARGS -o OUT` did: its exit code, its standard error and the texts of
// the SVG it wrote.
struct Drawing {
    int code = -1;
    QByteArray err;
    SvgTexts svg;
};
Drawing drawSvg(const QStringList& args, const QString& out);

// Writes a table of n objects with the descriptors A, B and C to `path` in the program's format
// and returns the path (empty when it cannot be written). The objects' labels differ in length,
// from one letter to 29 characters ("W3", "obj 4", "a long object label 7"), so that a layout
// meets short and long ones side by side; values(i) gives object i's three values, tab between.
QString writeObjectTable(const QString& path, int n, const std::function<QByteArray(int)>& values);

// Whether the text reads as a number (an axis tick).
bool isNumber(const QString& s);

}  // namespace tamix::test
