#include "core/cluster/dendrogram_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "core/cluster/dendrogram_readable.h"
#include "core/output/number_format.h"

namespace tamix {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A range spans at most ten steps, so one tick more than that can only come from a rounding
// slip; the bound keeps a damaged range from drawing without end.
constexpr int kMaxTickIndex = 11;

double powerOfTen(int p) { return std::pow(10.0, p); }

// The axis ends: the first and last merge as they are, inversions included. An end that is not
// a finite number would leave the axis without a scale, so it is replaced by the extreme of the
// finite heights on its side.
}  // namespace

void axisEnds(const std::vector<MergeStep>& merges, bool similarity, float& axisMax, float& axisMin) {
    if (merges.empty()) {
        axisMax = axisMin = kNaN;
        return;
    }
    const float first = merges.front().height;
    const float last = merges.back().height;
    axisMax = similarity ? first : last;
    axisMin = similarity ? last : first;
    if (std::isfinite(axisMax) && std::isfinite(axisMin)) return;
    float high = kNaN;
    float low = kNaN;
    for (const MergeStep& s : merges) {
        if (!std::isfinite(s.height)) continue;
        if (!(s.height <= high)) high = s.height;  // also replaces the starting NaN
        if (!(s.height >= low)) low = s.height;
    }
    if (!std::isfinite(axisMax)) axisMax = high;
    if (!std::isfinite(axisMin)) axisMin = low;
}

std::optional<AxisTicks> chooseAxisTicks(float range) {
    if (!(range > 0.0f) || !std::isfinite(range)) return std::nullopt;
    // The search as the axis has always made it: p ends one above the first exponent at which
    // range * 10^p exceeds 0.1, so range * 10^p lies in (1, 10].
    float t = 0.01f;
    int p = -30;
    while (t <= 0.1) {
        t = static_cast<float>(range * powerOfTen(p));
        p = p + 1;
    }
    // Ranges above 1e29 stop at the first try; their exponent lies further down.
    while (static_cast<float>(range * powerOfTen(p - 2)) > 0.1) --p;

    AxisTicks a;
    a.exponent = p;
    a.decimals = p >= 0 ? p + 1 : 0;
    const double v = range * powerOfTen(p);
    const int unit = v < 2.0 ? 2 : (v < 5.0 ? 5 : 10);
    a.step = static_cast<float>(unit / powerOfTen(p + 1));
    // A step below the normal floats (ranges under about 1e-37) has lost its digits.
    if (!std::isnormal(a.step)) return std::nullopt;
    return a;
}

std::string formatTickLabel(double value, int decimals) { return formatFixed(value, decimals); }

Coord heightToX(const DendrogramGeometry& g, double height) {
    const double t = g.similarity == 1 ? g.axisMax - height : height - g.axisMin;
    const double v = static_cast<double>(g.axisScale) * (t + g.axisMargin);
    if (std::isnan(v)) return g.axisRight;
    if (std::isinf(v)) return v > 0 ? g.axisRight : g.axisLeft;
    return clampToCoord(static_cast<long long>(g.axisLeft) + roundHalfAway(v));
}

double xToHeight(const DendrogramGeometry& g, int x) {
    const int d = x - g.axisLeft;
    const double u = d / static_cast<double>(g.axisScale) - g.axisMargin;
    return g.similarity == 1 ? g.axisMax - u : g.axisMin + u;
}

bool inTreeArea(const DendrogramGeometry& g, Point p) {
    const Coord top = std::min(g.leafTop, g.axisY);
    const Coord bottom = std::max(g.leafTop, g.axisY);
    return top < p.y && p.y < bottom && g.axisLeft < p.x && p.x < g.treeRight;
}

const LeafBlock* leafBlockAt(const DendrogramGeometry& g, double x, double y) {
    if (g.blocks.empty() || !(g.leafStep != 0.0f) || x < g.axisLeft) return nullptr;
    const double step = g.leafStep;
    for (const LeafBlock& b : g.blocks) {
        if (x > b.right) continue;
        // From half a row before its first leaf to half a row after its last, whichever way y grows.
        const double a = g.leafOrigin + (b.firstRow - 0.5) * step;
        const double c = g.leafOrigin + (b.lastRow + 0.5) * step;
        if (y >= std::min(a, c) && y <= std::max(a, c)) return &b;
    }
    return nullptr;
}

void drawCutLine(Canvas& canvas, const DendrogramGeometry& g, Coord x) {
    CanvasState keep(canvas);
    canvas.setPen(Pen{PenStyle::Dot, kRed});
    canvas.setBackgroundMode(BackgroundMode::Transparent);
    // Inverting: on screen the pen's colour does not show, and a second stroke restores the
    // pixels, which is how a drag removes the line it drew before.
    canvas.setRasterOp(RasterOp::Invert);
    canvas.moveTo(x, g.leafTop);
    canvas.lineTo(x, g.axisY);
}

void trackCut(Canvas& canvas, DendrogramGeometry& g, Point p) {
    if (inTreeArea(g, p)) {
        if (g.cutX != 0) drawCutLine(canvas, g, g.cutX);
        drawCutLine(canvas, g, p.x);
        g.cutX = p.x;
    } else if (g.cutX != 0) {
        drawCutLine(canvas, g, g.cutX);
        g.cutX = 0;
    }
}

DendrogramGeometry drawDendrogram(const Dendrogram& dendrogram, const Selection& selection, const DrawRequest& request,
                                  const FontSetting& labelFont, const FontSetting& fontSetting, Coord cutX,
                                  Canvas& canvas, std::string_view axisTitle, MeasureBounds bounds) {
    if (request.layout == Layout::Readable)
        return drawReadableDendrogram(dendrogram, selection, request, labelFont, fontSetting, cutX, canvas, axisTitle,
                                      bounds);
    DendrogramGeometry g;
    g.frame = computeDrawingFrame(request, canvas);
    g.similarity = selection.similarity;
    g.cutX = cutX;
    const int n = selection.objectCount;
    if (n <= 0 || dendrogram.leafCount() < n) return g;

    try {
        CanvasState keep(canvas);
        const DrawingFrame& f = g.frame;
        const LabelMetrics lm = chooseLabelMetrics(canvas, request, f, labelFont, fontSetting,
                                                   selection.maxLabelLength);
        const int w = truncToCoord(lm.labelWidth);
        canvas.setBackgroundMode(BackgroundMode::Transparent);
        std::vector<int> xs(static_cast<std::size_t>(n));
        std::vector<int> ys(static_cast<std::size_t>(n));

        // Vertical layout: the room below the axis (two rows) holds the tick labels, and the
        // leaves sit one leafStep apart from the frame's top down to one leafStep above the axis.
        const int height = f.height;
        const int r = height / n;
        const int rowStep = (height - 2 * r) / n;
        const int bottom = 2 * rowStep;
        g.axisY = clampToCoord(static_cast<long long>(f.originY) + height - bottom);
        const int usable = height - bottom;
        g.leafStep = static_cast<float>(static_cast<double>(usable) / (n + 1));
        const auto leafY = [&](int k) { return truncToCoord(g.axisY - (n - k) * static_cast<double>(g.leafStep)); };
        g.leafTop = truncToCoord(g.axisY - n * static_cast<double>(g.leafStep));

        // Horizontal layout.
        const std::vector<MergeStep>& merges = dendrogram.merges;
        axisEnds(merges, g.similarity == 1, g.axisMax, g.axisMin);
        const float spread = g.axisMax - g.axisMin;
        float range = 0.0f;
        bool ranged = spread != 0.0f && std::isfinite(spread);
        if (ranged) {
            g.axisMargin = spread / static_cast<float>(n);
            range = spread + 2.0f * g.axisMargin;
            ranged = std::isfinite(range) && range != 0.0f;
        }
        if (!ranged) {
            // No range to spread the heights over: the one height there is (or none) is put
            // at the middle of an axis one unit wide.
            const float only = std::isfinite(g.axisMin) ? g.axisMin : g.axisMax;
            g.axisMax = g.axisMin = only;
            g.axisMargin = 0.5f;
            range = 1.0f;
        }
        g.axisLeft = clampToCoord(static_cast<long long>(f.originX) + w);
        const int plotWidth = f.width - w;
        g.axisRight = clampToCoord(static_cast<long long>(g.axisLeft) + plotWidth);
        g.axisScale = static_cast<float>(plotWidth) / range;
        g.treeRight = merges.empty() ? g.axisLeft : heightToX(g, merges.back().height);

        // Leaves and labels.
        canvas.setTextAlign(TextAlign::kBaseline | TextAlign::kRight);
        const auto& leafOrder = dendrogram.leafOrder;
        const auto isPosition = [n](int p) { return p >= 0 && p < n; };
        for (int k = 0; k < n; ++k) {
            const int p = leafOrder[k];
            if (!isPosition(p)) continue;
            ys[p] = leafY(k);
            xs[p] = g.axisLeft;
        }
        const Coord labelX = clampToCoord(static_cast<long long>(g.axisLeft) - lm.textOffset);
        const int labelCount = std::min(n, static_cast<int>(selection.labels.size()));
        for (int k = 0; k < labelCount; ++k) {
            if (!isPosition(leafOrder[k])) continue;
            canvas.drawText(labelX, clampToCoord(ys[leafOrder[k]]), selection.labels[k]);
        }

        // Brackets; the merged cluster then stands at its bracket's middle. A window's paint
        // hands them over in one call, so that its canvas can draw the pixels they share once
        // (thousands of them fall on each pixel row of a large tree); prints and files get them
        // one by one.
        std::vector<Point> brackets;
        if (request.screenPaint) brackets.reserve(4 * merges.size());
        for (const MergeStep& s : merges) {
            const int a = s.first;
            const int b = s.second;
            if (!isPosition(a) || !isPosition(b)) continue;
            const Coord mx = heightToX(g, s.height);
            const Coord ya = clampToCoord(ys[a]);
            const Coord yb = clampToCoord(ys[b]);
            const Point bracket[] = {{clampToCoord(xs[a]), ya}, {mx, ya}, {mx, yb}, {clampToCoord(xs[b]), yb}};
            if (request.screenPaint) brackets.insert(brackets.end(), std::begin(bracket), std::end(bracket));
            else canvas.polyline(bracket);
            ys[a] = roundHalfAway((ys[a] + ys[b]) * 0.5);
            xs[a] = mx;
        }
        if (!brackets.empty()) canvas.polylines(brackets, 4);

        // Height axis.
        canvas.setTextAlign(TextAlign::kCenter | TextAlign::kTop);
        const int tick = rowStep / 5;
        const Coord tickY = clampToCoord(static_cast<long long>(g.axisY) + tick);
        canvas.polyline({{g.axisRight, g.axisY}, {g.axisLeft, g.axisY}});
        const auto drawTick = [&](float value, int decimals) {
            const Coord x = heightToX(g, value);
            canvas.polyline({{x, tickY}, {x, g.axisY}});
            canvas.drawText(x, tickY, formatTickLabel(value, decimals));
        };
        if (ranged) {
            // The ticks run over the merge heights' span from the first multiple of step at or
            // after the low end of the axis; an axis reversed by an inversion is read the same
            // way from its other end.
            const std::optional<AxisTicks> ticks = chooseAxisTicks(std::fabs(range));
            if (ticks) {
                const float step = ticks->step;
                const float low = std::min(g.axisMin, g.axisMax);
                const float span = std::fabs(spread);
                const float margin = std::fabs(g.axisMargin);
                const float start = static_cast<float>(std::ceil((low - margin) / step)) * step;
                const float last = span / step;
                for (int k = 0; k <= kMaxTickIndex && k <= last; ++k)
                    drawTick(start + static_cast<float>(k) * step, ticks->decimals);
            }
        } else if (std::isfinite(g.axisMin)) {
            const std::optional<AxisTicks> ticks = chooseAxisTicks(std::fabs(g.axisMin));
            drawTick(g.axisMin, ticks ? ticks->decimals : 1);
        }

        if (selection.hasCut()) {
            g.cutX = heightToX(g, selection.level);
            drawCutLine(canvas, g, g.cutX);
        }
    } catch (const std::bad_alloc&) {
        // Without the two work arrays there is nothing more to draw; the canvas state is
        // already restored.
    }
    return g;
}

}  // namespace tamix
