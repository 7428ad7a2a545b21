#include "core/tableview/table_layout.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "core/output/label_rows.h"
#include "core/output/number_format.h"

namespace tamix {

void findValueRange(const HugeArray& values, int descriptorCount, int objectCount, float& valueMin, float& valueMax) {
    valueMin = 1e38f;
    valueMax = -1e38f;
    for (int d = 0; d < descriptorCount; ++d) {
        for (int o = 0; o < objectCount; ++o) {
            const float v = values.At(d, o);
            if (!std::isfinite(v)) continue;
            if (valueMin > v) valueMin = v;
            if (valueMax < v) valueMax = v;
        }
    }
}

int minimumBarRow(const DrawRequest& request) { return minimumLineSpacing(request); }

int densityRowObjects(double rowStep, double minRow) {
    if (!(rowStep > 0.0) || rowStep >= minRow) return 1;
    return std::max(1, static_cast<int>(std::ceil(minRow / rowStep - 1e-9)));
}

int densityShadeClass(double mean, float valueMin, float valueMax) {
    const double span = static_cast<double>(valueMax) - valueMin;
    if (!(span > 0.0)) return kDensityShades - 1;
    const double t = (mean - valueMin) / span;
    return std::clamp(static_cast<int>(std::floor(t * kDensityShades)), 0, kDensityShades - 1);
}

Rgb densityShade(int shadeClass) {
    // From a light grey that still shows on white paper (a cell of no value is left white)
    // down to black in equal steps.
    constexpr int kLightest = 224;
    const int c = std::clamp(shadeClass, 0, kDensityShades - 1);
    const auto v = static_cast<std::uint8_t>(kLightest - kLightest * c / (kDensityShades - 1));
    return Rgb{v, v, v};
}

bool densityRowMean(const HugeArray& values, int d, int first, int end, double& mean) {
    double sum = 0.0;
    int count = 0;
    for (int o = first; o < end; ++o) {
        const float v = values.At(d, o);
        if (!std::isfinite(v)) continue;
        sum += v;
        ++count;
    }
    if (count == 0) return false;
    mean = sum / count;
    return true;
}

std::string densityKeyNote(int objectsPerRow, int objects) {
    std::string note = "mean of " + std::to_string(objectsPerRow) + " objects a row";
    const int rest = objectsPerRow > 0 ? objects % objectsPerRow : 0;
    if (rest != 0) note += ", the last of " + std::to_string(rest);
    return note;
}

namespace {

// The cells of the shaded form, one rectangle for each run of rows of one class in a column,
// drawn class by class.
void drawDensityCells(const TableGraphic& graphic, int objects, int descriptors, int per, double bandTop,
                      double rowStep, double barsLeft, double columnWidth, const std::function<double(double)>& toY,
                      Canvas& canvas) {
    const int bands = (objects + per - 1) / per;
    std::vector<std::vector<Canvas::Rect>> byClass(kDensityShades);
    const auto edge = [&](int b) { return bandTop + std::min(objects, b * per) * rowStep; };
    std::vector<int> classes(static_cast<std::size_t>(bands));
    for (int d = 0; d < descriptors; ++d) {
        for (int b = 0; b < bands; ++b) {
            double mean = 0.0;
            classes[b] = densityRowMean(graphic.transformed, d, b * per, std::min(objects, (b + 1) * per), mean)
                             ? densityShadeClass(mean, graphic.valueMin, graphic.valueMax)
                             : -1;
        }
        const Coord left = truncToCoord(barsLeft + d * columnWidth);
        const Coord right = truncToCoord(barsLeft + (d + 1) * columnWidth);
        for (int b = 0; b < bands;) {
            int e = b + 1;
            while (e < bands && classes[e] == classes[b]) ++e;
            if (classes[b] >= 0)
                byClass[classes[b]].push_back(
                    Canvas::Rect{left, truncToCoord(toY(edge(b))), right, truncToCoord(toY(edge(e)))});
            b = e;
        }
    }
    for (int c = 0; c < kDensityShades; ++c) {
        if (byClass[c].empty()) continue;
        const Rgb shade = densityShade(c);
        canvas.setPen(Pen{PenStyle::Solid, shade});
        canvas.setBrush(Brush{BrushStyle::Solid, shade});
        canvas.rectangles(byClass[c]);
    }
}

// The strip of a coloured shaded form: each row's objects' colours side by side, in the order
// they first come in the row, each as wide as its share of the row's objects.
void drawGroupStrip(const ObjectColouring& colouring, int objects, int per, double bandTop, double rowStep, int left,
                    int right, const std::function<double(double)>& toY, Canvas& canvas) {
    const int bands = (objects + per - 1) / per;
    std::vector<std::pair<Rgb, int>> counts;
    for (int b = 0; b < bands; ++b) {
        const int first = b * per;
        const int end = std::min(objects, first + per);
        counts.clear();
        for (int o = first; o < end; ++o) {
            const Rgb c = colouring.of(o);
            auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& p) { return p.first == c; });
            if (it == counts.end()) counts.emplace_back(c, 1);
            else ++it->second;
        }
        const Coord top = truncToCoord(toY(bandTop + first * rowStep));
        const Coord bottom = truncToCoord(toY(bandTop + end * rowStep));
        int taken = 0;
        for (const auto& [colour, count] : counts) {
            const auto x0 = static_cast<long long>(left) +
                            (static_cast<long long>(right - left) * taken) / (end - first);
            taken += count;
            const auto x1 = static_cast<long long>(left) +
                            (static_cast<long long>(right - left) * taken) / (end - first);
            if (x1 <= x0) continue;
            canvas.setPen(Pen{PenStyle::Solid, colour});
            canvas.setBrush(Brush{BrushStyle::Solid, colour});
            canvas.rectangle(clampToCoord(x0), top, clampToCoord(x1), bottom);
        }
    }
}

// The key of the shaded form on one line from `left`: the smallest value, the classes' shades
// from light to dark, the largest value, and what a row stands for. On a narrow frame it is
// drawn smaller, down to minHeight, and its text is then shortened at the end.
void drawDensityKey(const TableGraphic& graphic, int per, int objects, const FontSetting& base, int left, int width,
                    int minHeight, double down, const std::function<double(double)>& toY, Canvas& canvas) {
    const std::string low = formatG(graphic.valueMin, 4);
    const std::string high = formatG(graphic.valueMax, 4);
    std::string note = densityKeyNote(per, objects);
    // A swatch is as wide as one and a half average characters: the key's width in characters.
    const std::string proxy = low + " " + std::string(kDensityShades * 3 / 2, '0') + " " + high + "  " + note;
    FontSetting font = base;
    fitFontToWidth(canvas, base, proxy, width, minHeight, &font);
    canvas.selectFont(font);
    const TextMetrics m = canvas.textMetrics();
    const int gap = std::max(1, m.averageCharWidth / 2);
    const int swatch = std::max(1, m.averageCharWidth * 3 / 2);
    const Coord baseline = truncToCoord(toY(down + m.ascent));
    const Coord swatchBottom = truncToCoord(toY(down + m.ascent));
    const Coord swatchTop = truncToCoord(toY(down + m.ascent - std::max(1, m.ascent * 3 / 4)));
    canvas.setTextColor(kBlack);
    canvas.setTextAlign(TextAlign::kLeft | TextAlign::kBaseline);
    long long x = left;
    canvas.drawText(clampToCoord(x), baseline, low);
    x += canvas.textExtent(low).width + gap;
    for (int c = 0; c < kDensityShades; ++c) {
        const Rgb shade = densityShade(c);
        canvas.setPen(Pen{PenStyle::Solid, shade});
        canvas.setBrush(Brush{BrushStyle::Solid, shade});
        canvas.rectangle(clampToCoord(x), swatchTop, clampToCoord(x + swatch), swatchBottom);
        x += swatch;
    }
    x += gap;
    canvas.drawText(clampToCoord(x), baseline, high);
    x += canvas.textExtent(high).width + 2 * gap;
    const long long rest = static_cast<long long>(left) + width - x;
    note = rest > 0 ? shortenToWidth(canvas, note, static_cast<int>(rest), Shorten::End) : std::string();
    if (!note.empty()) canvas.drawText(clampToCoord(x), baseline, note);
}

// The readable table graphic. Distances run downward from the frame's top ("down"
// coordinates) and become the frame's y only when drawn, for the page mode's upward y.
DrawingFrame drawReadableTable(const TableGraphic& graphic, const DrawRequest& request, const FontSetting& labelFont,
                               const FontSetting& fontSetting, Canvas& canvas, TableLayoutInfo* info,
                               const ObjectColouring* colouring) {
    const DrawingFrame frame = computeDrawingFrame(request, canvas);
    const bool coloured = colouring && !colouring->empty();
    const Selection& s = graphic.selection;
    const int objects = s.objectCount;
    const int descriptors = s.descriptorCount;
    if (objects <= 0) return frame;

    CanvasState keep(canvas);
    canvas.setBackgroundMode(BackgroundMode::Transparent);
    const double sy = frame.height < 0 ? -1.0 : 1.0;
    const double height = std::fabs(static_cast<double>(frame.height));
    const std::function<double(double)> toY = [&](double d) { return static_cast<double>(frame.originY) + sy * d; };
    const bool screen = request.displayMode == DisplayMode::kFit;
    const bool bars = graphic.valueMax > graphic.valueMin &&
                      graphic.transformed.count() >= static_cast<std::int64_t>(descriptors) * objects;

    FontSetting base = labelFont;
    if (screen) base = screenLabelFont(fontSetting, frame, effectiveClient(request.client));
    else if (request.displayMode != DisplayMode::kPage) base = metafileLabelFont(request, frame, fontSetting);
    const int baseLine = lineHeightOf(canvas, base);
    const int pad = std::max(1, baseLine / 4);
    // Notes, the key and the legend keep the frame's margin from its left edge, as the labels do.
    const int textLeft = frame.originX + pad;
    const int textWidth = std::max(1, static_cast<int>(frame.width) - pad);
    const int textMin = screen ? std::abs(static_cast<int>(base.height)) : minimumLabelHeight(request, frame);

    LabelRows rows;
    double room = height - 2 * pad;
    // The legend of a colouring: a line of its own below the rows (and below the note), drawn
    // smaller on a page too narrow for it. One wider than the frame even then is left out, and
    // so is its line, as the scatter plot does.
    bool legendFits = false;
    FontSetting legendFont = base;
    int legendLeft = textLeft;
    if (coloured && !colouring->legend.empty()) {
        legendFits = fitFontToWidth(canvas, base, colouring->legend, textWidth, textMin, &legendFont);
        // On a page so narrow that the margin would leave the legend out, it starts at the edge.
        if (!legendFits && fitFontToWidth(canvas, base, colouring->legend, frame.width, textMin, &legendFont)) {
            legendFits = true;
            legendLeft = frame.originX;
        }
    }
    // A legend drawn smaller takes a line of its own font.
    const double legendLine = legendFits ? lineHeightOf(canvas, legendFont) + pad : 0.0;
    room -= legendLine;
    double rowStep = 0.0;
    int per = 1;
    if (screen) {
        rows.font = base;
        canvas.selectFont(base);
        rows.metrics = canvas.textMetrics();
        rowStep = std::max<double>(baseLine, room / objects);
    } else {
        const double noteLine = baseLine + pad;
        rows = fitLabelRows(canvas, base, objects, room, minimumLabelHeight(request, frame));
        if (rows.every > 1) {
            room -= noteLine;
            rows = fitLabelRows(canvas, base, objects, room, minimumLabelHeight(request, frame));
        }
        rowStep = room / objects;
        if (bars && rowStep < minimumBarRow(request)) {
            // Too thin for bars: the shaded form, whose key takes a line below the note.
            room -= noteLine;
            rows = fitLabelRows(canvas, base, objects, room, minimumLabelHeight(request, frame));
            rowStep = room / objects;
            per = densityRowObjects(rowStep, minimumBarRow(request));
        }
    }
    const bool dense = per > 1;
    const double scroll = screen ? std::max(0.0, request.scrollY) : 0.0;
    const double bandTop = pad;
    const double bandBottom = screen ? height - pad - legendLine : pad + room;
    if (info) {
        info->contentHeight = 2 * pad + objects * rowStep + legendLine;
        info->labelsEvery = rows.every;
        info->objectsPerRow = per;
    }

    // The label column: at most half of the frame, so the bars keep the rest; labels wider
    // than that shrink (on a fixed page) and are then shortened in the middle.
    const int minHeight = screen ? std::abs(static_cast<int>(rows.font.height)) : minimumLabelHeight(request, frame);
    const LabelColumn column = fitLabelColumn(canvas, rows, s.labels, objects,
                                              static_cast<int>(frame.width * kLabelColumnShare) - pad, minHeight);
    const int widest = column.width;
    const int gap = std::max(1, column.metrics.averageCharWidth / 2);
    const int labelRight = textLeft + widest;
    // The shaded form's group strip, between the labels and the cells.
    const int stripLeft = labelRight + gap;
    const int stripRight = dense && coloured ? stripLeft + std::max(2, column.metrics.averageCharWidth) : stripLeft;
    const int barsLeft = dense && coloured ? stripRight + gap : stripLeft;
    const double columnWidth = (static_cast<double>(frame.originX) + frame.width - barsLeft) / (descriptors + 1);
    const double barScale = bars ? (rowStep * 7.0 / 8.0) / (static_cast<double>(graphic.valueMax) - graphic.valueMin)
                                 : 0.0;
    const double ascent = column.metrics.ascent;
    const double half = (column.metrics.ascent + column.metrics.descent) / 2.0;
    if (info) {
        info->firstLineTop = toY(bandTop - scroll);
        info->lineStep = sy * rowStep;
        info->bandTop = toY(bandTop);
        info->bandBottom = toY(bandBottom);
        info->barsLeft = barsLeft;
        info->columnWidth = columnWidth;
    }

    if (dense) {
        drawDensityCells(graphic, objects, descriptors, per, bandTop, rowStep, barsLeft, columnWidth, toY, canvas);
        if (coloured) drawGroupStrip(*colouring, objects, per, bandTop, rowStep, stripLeft, stripRight, toY, canvas);
    }
    canvas.selectFont(column.font);
    canvas.setTextAlign(TextAlign::kBaseline | TextAlign::kRight);
    canvas.setBrush(kBlackBrush);
    if (dense) canvas.setPen(Pen{PenStyle::Solid, kBlack});
    const int first = std::max(0, static_cast<int>(std::floor((bandTop + scroll) / rowStep)) - 1);
    const int last = std::min(objects - 1, static_cast<int>(std::ceil((bandBottom + scroll) / rowStep)) + 1);
    for (int o = first; o <= last; ++o) {
        const double rowTop = bandTop + o * rowStep - scroll;
        const double rowBottom = rowTop + rowStep;
        if (rowTop < bandTop - 1e-9 || rowBottom > bandBottom + 1e-9) continue;
        if (dense && !rows.shows(o)) continue;
        const double c = rowTop + rowStep / 2.0;
        if (coloured) {
            const Rgb colour = colouring->of(o);
            canvas.setTextColor(colour);
            canvas.setBrush(Brush{BrushStyle::Solid, colour});
            canvas.setPen(Pen{PenStyle::Solid, colour});
        }
        if (rows.shows(o) && o < static_cast<int>(s.labels.size()))
            canvas.drawText(clampToCoord(labelRight), truncToCoord(toY(c - half + ascent)),
                            column.shortened ? shortenToWidth(canvas, s.labels[o], widest, Shorten::Middle)
                                             : s.labels[o]);
        if (!bars || dense) continue;
        const Coord y = truncToCoord(toY(rowBottom));
        for (int d = 0; d < descriptors; ++d) {
            const float v = graphic.transformed.At(d, o);
            if (!std::isfinite(v)) continue;
            const double h = (static_cast<double>(v) - graphic.valueMin) * barScale;
            if (!(h > 0.0)) continue;
            canvas.rectangle(truncToCoord(barsLeft + d * columnWidth), truncToCoord(toY(rowBottom - h)),
                             truncToCoord(barsLeft + (d + 1) * columnWidth), y);
        }
    }

    if (coloured) {
        canvas.setTextColor(kBlack);
        canvas.setBrush(kBlackBrush);
    }
    canvas.setPen(Pen{PenStyle::Dot, kBlack});
    const double top = std::max(bandTop, bandTop - scroll);
    const double bottom = std::min(bandBottom, bandTop + objects * rowStep - scroll);
    for (int k = 5; k <= descriptors; k += 5) {
        const Coord x = truncToCoord(barsLeft + k * columnWidth);
        canvas.polyline({{x, truncToCoord(toY(top))}, {x, truncToCoord(toY(bottom))}});
    }
    double below = bandBottom + pad;
    if (rows.every > 1) {
        // A note wider than a narrow frame shrinks, and is shortened where it must.
        const std::string note = fitTextToWidth(canvas, base, labelsShownNote(rows.every), textWidth, textMin);
        canvas.setTextAlign(TextAlign::kLeft | TextAlign::kTop);
        canvas.drawText(clampToCoord(textLeft), truncToCoord(toY(below)), note);
        below += baseLine + pad;
    }
    if (dense) drawDensityKey(graphic, per, objects, base, textLeft, textWidth, textMin, below, toY, canvas);
    if (dense) below += baseLine + pad;
    if (legendLine > 0.0) {
        canvas.selectFont(legendFont);
        canvas.setTextAlign(TextAlign::kLeft | TextAlign::kTop);
        canvas.setTextColor(kBlack);
        canvas.drawText(clampToCoord(legendLeft), truncToCoord(toY(below)), colouring->legend);
    }
    return frame;
}

}  // namespace

int readableTableHeight(Canvas& canvas, const FontSetting& labelFont, int n, std::string_view legend, int width) {
    CanvasState keep(canvas);
    const int line = lineHeightOf(canvas, labelFont);
    const int pad = std::max(1, line / 4);
    // The same test the drawing makes, at the same font and down to the same smallest size.
    DrawRequest page;
    page.displayMode = DisplayMode::kPage;
    FontSetting legendFont = labelFont;
    // The legend keeps the frame's margin at its left where it fits so, as drawn.
    const int minHeight = minimumLabelHeight(page, DrawingFrame{});
    const bool legendFits = !legend.empty() &&
                            (fitFontToWidth(canvas, labelFont, legend, std::max(1, width - pad), minHeight,
                                            &legendFont) ||
                             fitFontToWidth(canvas, labelFont, legend, width, minHeight, &legendFont));
    return 2 * pad + std::max(1, n) * line + line + (legendFits ? lineHeightOf(canvas, legendFont) + pad : 0);
}

DrawingFrame drawTableGraphic(const TableGraphic& graphic, const DrawRequest& request, const FontSetting& labelFont,
                              const FontSetting& fontSetting, Canvas& canvas, TableLayoutInfo* info,
                              const ObjectColouring* colouring) {
    if (request.layout == Layout::Readable)
        return drawReadableTable(graphic, request, labelFont, fontSetting, canvas, info, colouring);
    const DrawingFrame frame = computeDrawingFrame(request, canvas);
    const Selection& s = graphic.selection;
    const int objects = s.objectCount;
    const int descriptors = s.descriptorCount;
    if (objects <= 0) return frame;  // nothing to lay out, and the row height would divide by 0

    CanvasState keep(canvas);
    canvas.setBackgroundMode(BackgroundMode::Transparent);
    canvas.setTextAlign(TextAlign::kBaseline | TextAlign::kRight);
    canvas.setBrush(kBlackBrush);

    // In the page mode the height is negative, so rowHeight and barScale are too: the lines
    // still run down the page and every bar rises from its line's base.
    const float rowHeight = static_cast<float>(static_cast<double>(frame.height) / objects);

    const LabelMetrics lm = chooseLabelMetrics(canvas, request, frame, labelFont, fontSetting, s.maxLabelLength);
    const Coord labelRight = truncToCoord(lm.labelWidth + frame.originX);

    const int spare = static_cast<int>(frame.width) + frame.originX - labelRight;
    // One empty column stays at the right.
    const float columnWidth = static_cast<float>(static_cast<double>(spare) / (descriptors + 1));

    // Equal values (or none that are finite) leave no scale: such a table shows no bars.
    const bool bars = graphic.valueMax > graphic.valueMin &&
                      graphic.transformed.count() >= static_cast<std::int64_t>(descriptors) * objects;
    float barScale = 0.0f;
    if (bars) {
        // The largest value gets a bar 7/8 of the line height.
        barScale = static_cast<float>((static_cast<double>(rowHeight) - rowHeight / 8.0) /
                                      (static_cast<double>(graphic.valueMax) - graphic.valueMin));
    }

    if (info) {
        info->firstLineTop = frame.originY;
        info->lineStep = rowHeight;
        info->bandTop = frame.originY;
        info->bandBottom = frame.originY + objects * static_cast<double>(rowHeight);
        info->barsLeft = labelRight;
        info->columnWidth = columnWidth;
    }

    const auto lineBase = [&](int o) { return truncToCoord(frame.originY + (o + 1) * static_cast<double>(rowHeight)); };
    const auto barLeft = [&](int d) { return truncToCoord((labelRight - 1) + d * static_cast<double>(columnWidth)); };
    const auto barRight = [&](int d) {
        return truncToCoord((labelRight + 1) + (d + 1) * static_cast<double>(columnWidth));
    };
    // The bar of descriptor d of object o, from its top to one unit below the line's base;
    // nothing when it has no height.
    const auto barOf = [&](int d, int o, Coord y, Coord& top, Coord& bottom) {
        const float v = graphic.transformed.At(d, o);
        if (!std::isfinite(v)) return false;
        const double h = (static_cast<double>(v) - graphic.valueMin) * barScale;
        if (h == 0.0 || !std::isfinite(h)) return false;
        top = truncToCoord(y - h);
        bottom = clampToCoord(static_cast<long long>(y) + 1);
        return true;
    };
    if (!request.screenPaint) {
        for (int o = 0; o < objects; ++o) {
            const Coord y = lineBase(o);
            if (o < static_cast<int>(s.labels.size()))
                canvas.drawText(clampToCoord(static_cast<long long>(labelRight) - lm.textOffset), y, s.labels[o]);
            if (!bars) continue;
            for (int d = 0; d < descriptors; ++d) {
                Coord top = 0;
                Coord bottom = 0;
                // Neighbouring bars overlap by two units, so a line reads as one profile.
                if (barOf(d, o, y, top, bottom)) canvas.rectangle(barLeft(d), top, barRight(d), bottom);
            }
        }
    } else {
        // On screen a table of many lines puts dozens of them on one pixel row: the bars of one
        // column that overlap or touch are drawn as the one black rectangle they cover, which
        // the screen shows pixel for pixel as it shows them one by one.
        // Each line's base once, not once for each of its bars.
        std::vector<Coord> bases(static_cast<std::size_t>(objects));
        for (int o = 0; o < objects; ++o) bases[o] = lineBase(o);
        for (int o = 0; o < objects && o < static_cast<int>(s.labels.size()); ++o)
            canvas.drawText(clampToCoord(static_cast<long long>(labelRight) - lm.textOffset), bases[o], s.labels[o]);
        for (int d = 0; bars && d < descriptors; ++d) {
            bool open = false;
            int low = 0;
            int high = 0;
            for (int o = 0; o < objects; ++o) {
                Coord top = 0;
                Coord bottom = 0;
                if (!barOf(d, o, bases[o], top, bottom)) continue;
                const int a = std::min<int>(top, bottom);
                const int b = std::max<int>(top, bottom);
                if (open && a <= high && b >= low) {
                    low = std::min(low, a);
                    high = std::max(high, b);
                    continue;
                }
                if (open) canvas.rectangle(barLeft(d), clampToCoord(low), barRight(d), clampToCoord(high));
                open = true;
                low = a;
                high = b;
            }
            if (open) canvas.rectangle(barLeft(d), clampToCoord(low), barRight(d), clampToCoord(high));
        }
    }

    canvas.setPen(Pen{PenStyle::Dot, kBlack});
    const Coord bottom = truncToCoord(frame.originY + objects * static_cast<double>(rowHeight));
    for (int k = 1; k <= descriptors; ++k) {
        if (k % 5 != 0) continue;
        const Coord x = truncToCoord(k * static_cast<double>(columnWidth) + labelRight);
        canvas.polyline({{x, frame.originY}, {x, bottom}});
    }
    return frame;
}

}  // namespace tamix
