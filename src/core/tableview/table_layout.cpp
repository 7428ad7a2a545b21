#include "core/tableview/table_layout.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/output/label_rows.h"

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

namespace {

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
    const auto toY = [&](double d) { return static_cast<double>(frame.originY) + sy * d; };
    const bool screen = request.displayMode == DisplayMode::kFit;

    FontSetting base = labelFont;
    if (screen) base = screenLabelFont(fontSetting, frame, effectiveClient(request.client));
    else if (request.displayMode != DisplayMode::kPage) base = metafileLabelFont(request, frame, fontSetting);
    const int baseLine = lineHeightOf(canvas, base);
    const int pad = std::max(1, baseLine / 4);

    LabelRows rows;
    double room = height - 2 * pad;
    // The legend of a colouring: a line of its own below the rows (and below the note), drawn
    // smaller on a page too narrow for it. One wider than the frame even then is left out, and
    // so is its line, as the scatter plot does.
    bool legendFits = false;
    FontSetting legendFont = base;
    if (coloured && !colouring->legend.empty())
        legendFits = fitFontToWidth(canvas, base, colouring->legend, frame.width,
                                    screen ? std::abs(static_cast<int>(base.height))
                                           : minimumLabelHeight(request, frame),
                                    &legendFont);
    // A legend drawn smaller takes a line of its own font.
    const double legendLine = legendFits ? lineHeightOf(canvas, legendFont) + pad : 0.0;
    room -= legendLine;
    double rowStep = 0.0;
    if (screen) {
        rows.font = base;
        canvas.selectFont(base);
        rows.metrics = canvas.textMetrics();
        rowStep = std::max<double>(baseLine, room / objects);
    } else {
        rows = fitLabelRows(canvas, base, objects, room, minimumLabelHeight(request, frame));
        if (rows.every > 1) {
            room -= baseLine + pad;  // the note's line
            rows = fitLabelRows(canvas, base, objects, room, minimumLabelHeight(request, frame));
        }
        rowStep = room / objects;
    }
    const double scroll = screen ? std::max(0.0, request.scrollY) : 0.0;
    const double bandTop = pad;
    const double bandBottom = screen ? height - pad - legendLine : pad + room;
    if (info) {
        info->contentHeight = 2 * pad + objects * rowStep + legendLine;
        info->labelsEvery = rows.every;
    }

    // The label column: at most half of the frame, so the bars keep the rest; labels wider
    // than that shrink (on a fixed page) and are then shortened in the middle.
    const int minHeight = screen ? std::abs(static_cast<int>(rows.font.height)) : minimumLabelHeight(request, frame);
    const LabelColumn column = fitLabelColumn(canvas, rows, s.labels, objects,
                                              static_cast<int>(frame.width * kLabelColumnShare), minHeight);
    const int widest = column.width;
    const int gap = std::max(1, column.metrics.averageCharWidth / 2);
    const int labelRight = frame.originX + widest;
    const int barsLeft = labelRight + gap;
    const double columnWidth = (static_cast<double>(frame.originX) + frame.width - barsLeft) / (descriptors + 1);
    const bool bars = graphic.valueMax > graphic.valueMin &&
                      graphic.transformed.count() >= static_cast<std::int64_t>(descriptors) * objects;
    const double barScale = bars ? (rowStep * 7.0 / 8.0) / (static_cast<double>(graphic.valueMax) - graphic.valueMin)
                                 : 0.0;
    const double ascent = column.metrics.ascent;
    const double half = (column.metrics.ascent + column.metrics.descent) / 2.0;

    canvas.setTextAlign(TextAlign::kBaseline | TextAlign::kRight);
    canvas.setBrush(kBlackBrush);
    const int first = std::max(0, static_cast<int>(std::floor((bandTop + scroll) / rowStep)) - 1);
    const int last = std::min(objects - 1, static_cast<int>(std::ceil((bandBottom + scroll) / rowStep)) + 1);
    for (int o = first; o <= last; ++o) {
        const double rowTop = bandTop + o * rowStep - scroll;
        const double rowBottom = rowTop + rowStep;
        if (rowTop < bandTop - 1e-9 || rowBottom > bandBottom + 1e-9) continue;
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
        if (!bars) continue;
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
    if (rows.every > 1) {
        // A note wider than a narrow frame shrinks, and is shortened where it must.
        const std::string note = fitTextToWidth(canvas, base, labelsShownNote(rows.every), frame.width,
                                                minimumLabelHeight(request, frame));
        canvas.setTextAlign(TextAlign::kLeft | TextAlign::kTop);
        canvas.drawText(frame.originX, truncToCoord(toY(bandBottom + pad)), note);
    }
    if (legendLine > 0.0) {
        canvas.selectFont(legendFont);
        canvas.setTextAlign(TextAlign::kLeft | TextAlign::kTop);
        const double noteLine = rows.every > 1 ? baseLine + pad : 0.0;
        canvas.drawText(frame.originX, truncToCoord(toY(bandBottom + pad + noteLine)), colouring->legend);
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
    const bool legendFits = !legend.empty() && fitFontToWidth(canvas, labelFont, legend, width,
                                                              minimumLabelHeight(page, DrawingFrame{}), &legendFont);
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
