// The readable dendrogram. Every distance is worked out downward from the frame's top in
// logical units ("down" coordinates, d) and turned into the frame's own y only when drawn, so
// the same code serves the page mode, whose y grows upward, and the screen.
#include <algorithm>
#include <cmath>
#include <new>

#include "core/cluster/dendrogram_readable.h"
#include "core/cluster/cluster_zoom.h"
#include "core/output/group_colours.h"
#include "core/output/label_rows.h"

namespace tamix {

namespace {

// The blank share of the heights' span left at each end of the axis.
constexpr float kAxisMarginShare = 0.03f;
// Steps of the tick sequence 1, 2, 5, 10, ...: a crowded axis takes the next one.
double nextStep(double step) {
    const double p = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    const double m = step / p;
    if (m < 1.5) return 2 * p;
    if (m < 3.5) return 5 * p;
    return 10 * p;
}

struct Metrics {
    int ascent = 0;
    int descent = 0;
    int line() const { return ascent + descent; }
};

Metrics metricsOf(Canvas& canvas) {
    const TextMetrics m = canvas.textMetrics();
    return Metrics{m.ascent, m.descent};
}

// The axis's room below the axis line, measured from its font: the tick, a gap, the numbers, a
// gap, the title, a gap, and the note's line when labels are left out.
struct AxisRoom {
    int pad = 1;
    int tick = 2;
    int total = 0;
};

AxisRoom axisRoomFor(const Metrics& m, bool title, bool note) {
    AxisRoom a;
    a.pad = std::max(1, m.line() / 4);
    a.tick = std::max(2, m.line() / 3);
    a.total = a.tick + a.pad + m.line() + a.pad;
    if (title) a.total += m.line() + a.pad;
    if (note) a.total += m.line() + a.pad;
    return a;
}

}  // namespace

MeasureBounds measureBounds(Coefficient coefficient) {
    constexpr float kUnbounded = std::numeric_limits<float>::infinity();
    switch (coefficient) {
    // The presence/absence coefficients are proportions of mismatches; the correlation and the
    // chord are the absolute value of a cosine.
    case Coefficient::Sneath:
    case Coefficient::Rogers:
    case Coefficient::Pirktl:
    case Coefficient::Jaccard:
    case Coefficient::Sokal:
    case Coefficient::Soerensen:
    case Coefficient::Correlation:
    case Coefficient::Chord:
        return {0.0f, 1.0f};
    case Coefficient::PercentageSimilarity:
        return {0.0f, 100.0f};
    // Distances and absolute cross products start at 0 and have no end.
    case Coefficient::Euclidic:
    case Coefficient::SquaredEuclidic:
    case Coefficient::Covariance:
    case Coefficient::Crossproduct:
        return {0.0f, kUnbounded};
    }
    return {};
}

std::string measureTitle(Coefficient coefficient, bool similarity) {
    const char* name = nullptr;
    switch (coefficient) {
    case Coefficient::Sneath:
        name = "Sneath";
        break;
    case Coefficient::Rogers:
        name = "Rogers";
        break;
    case Coefficient::Pirktl:
        name = "Pirktl";
        break;
    case Coefficient::Jaccard:
        name = "Jaccard";
        break;
    case Coefficient::Sokal:
        name = "Sokal";
        break;
    case Coefficient::Soerensen:
        name = "Soerensen";
        break;
    case Coefficient::Euclidic:
        name = "Euclidic";
        break;
    case Coefficient::SquaredEuclidic:
        name = "Squared Euclidic";
        break;
    case Coefficient::Covariance:
        name = "Covariance";
        break;
    case Coefficient::Correlation:
        name = "Correlation";
        break;
    case Coefficient::Chord:
        name = "Chord";
        break;
    case Coefficient::Crossproduct:
        name = "Crossproduct";
        break;
    case Coefficient::PercentageSimilarity:
        // The percentage similarity names its kind already.
        return "Percentage Similarity";
    }
    if (!name) return {};
    return std::string(name) + (similarity ? " similarity" : " distance");
}

std::string leafBlocksNote(int blocks) { return "Lower tree drawn as " + std::to_string(blocks) + " blocks"; }

Rgb lightened(Rgb c) {
    const auto half = [](std::uint8_t v) { return static_cast<std::uint8_t>(v + (255 - v) / 2); };
    return Rgb{half(c.r), half(c.g), half(c.b)};
}

int readableDendrogramHeight(Canvas& canvas, const FontSetting& labelFont, int n) {
    CanvasState keep(canvas);
    const int line = lineHeightOf(canvas, labelFont);
    const Metrics m = metricsOf(canvas);
    const AxisRoom room = axisRoomFor(m, true, false);
    const double rows = static_cast<double>(std::max(1, n)) * line;
    // The rows, the half row above the axis, the top gap and the axis; a line's worth more so
    // that the rounding of a device's font sizes cannot take a row away.
    return static_cast<int>(std::ceil(room.pad + rows + m.line() / 2.0 + room.total + m.line()));
}

DendrogramGeometry drawReadableDendrogram(const Dendrogram& dendrogram, const Selection& selection,
                                          const DrawRequest& request, const FontSetting& labelFont,
                                          const FontSetting& fontSetting, Coord cutX, Canvas& canvas,
                                          std::string_view axisTitle, MeasureBounds bounds) {
    DendrogramGeometry g;
    g.layout = Layout::Readable;
    g.frame = computeDrawingFrame(request, canvas);
    g.similarity = selection.similarity;
    g.cutX = cutX;
    const int n = selection.objectCount;
    if (n <= 0 || dendrogram.leafCount() < n) return g;

    try {
        CanvasState keep(canvas);
        const DrawingFrame& f = g.frame;
        const double sy = f.height < 0 ? -1.0 : 1.0;  // down the page, in the frame's y
        const double height = std::fabs(static_cast<double>(f.height));
        const auto toY = [&](double d) { return static_cast<double>(f.originY) + sy * d; };
        const bool screen = request.displayMode == DisplayMode::kFit;
        canvas.setBackgroundMode(BackgroundMode::Transparent);

        // The fonts: on screen a fixed pixel size, on a page the label font of the mode.
        FontSetting base = labelFont;
        if (screen) base = screenLabelFont(fontSetting, f, effectiveClient(request.client));
        else if (request.displayMode != DisplayMode::kPage) base = metafileLabelFont(request, f, fontSetting);
        canvas.selectFont(base);
        const Metrics axisMetrics = metricsOf(canvas);
        const bool titled = !axisTitle.empty();

        // Rows: first without a note, then, when labels must be left out, with its line.
        AxisRoom room = axisRoomFor(axisMetrics, titled, false);
        const auto rowsRoom = [&](const AxisRoom& a) { return height - a.pad - a.total - axisMetrics.line() / 2.0; };
        LabelRows rows;
        double rowStep = 0.0;
        if (screen) {
            rows.font = base;
            const int line = lineHeightOf(canvas, base);
            rows.metrics = canvas.textMetrics();
            rowStep = std::max<double>(line, rowsRoom(room) / n);
        } else {
            rows = fitLabelRows(canvas, base, n, rowsRoom(room), minimumLabelHeight(request, f));
            if (rows.every > 1) {
                room = axisRoomFor(axisMetrics, titled, true);
                rows = fitLabelRows(canvas, base, n, rowsRoom(room), minimumLabelHeight(request, f));
            }
            rowStep = rowsRoom(room) / n;
        }
        g.labelsEvery = rows.every;
        // The label column: at most half of the frame, as wide as the widest label drawn (in
        // a smaller font, or shortened, where it would take more), and a gap.
        const int minHeight = screen ? std::abs(static_cast<int>(rows.font.height)) : minimumLabelHeight(request, f);
        const LabelColumn column = fitLabelColumn(canvas, rows, selection.labels, n,
                                                  static_cast<int>(f.width * kLabelColumnShare) - room.pad, minHeight);
        const Metrics labelMetrics{column.metrics.ascent, column.metrics.descent};

        // The band the rows show in: from the top gap to half a row above the axis. On screen
        // the axis stays at the window's bottom and the rows scroll behind the band.
        const double bandTop = room.pad;
        const double axisD = height - room.total;
        const double bandBottom = axisD - std::min(rowStep / 2.0, axisMetrics.line() / 2.0);
        const double scroll = screen ? std::max(0.0, request.scrollY) : 0.0;
        g.contentHeight = room.pad + n * rowStep + (height - bandBottom);
        const auto rowCentre = [&](int k) { return bandTop + (k + 0.5) * rowStep - scroll; };
        g.axisY = truncToCoord(toY(axisD));
        g.leafOrigin = toY(rowCentre(0));
        g.leafTop = truncToCoord(toY(std::max(bandTop, rowCentre(0))));
        g.leafStep = static_cast<float>(sy * rowStep);

        const int widest = column.width;
        const int gap = std::max(1, column.metrics.averageCharWidth / 2);

        // The height axis and its ticks.
        const std::vector<MergeStep>& merges = dendrogram.merges;
        axisEnds(merges, g.similarity == 1, g.axisMax, g.axisMin);
        const float spread = g.axisMax - g.axisMin;
        float range = 0.0f;
        // axisMargin is the blank at the leaves' end of the axis; farMargin the one at the root's.
        float farMargin = 0.0f;
        bool ranged = spread != 0.0f && std::isfinite(spread);
        if (ranged) {
            g.axisMargin = farMargin = spread * kAxisMarginShare;
            // The leaves of a distance tree stand at height 0: a margin that would reach below
            // it ends there, so that no leaf line starts at a negative distance.
            if (g.similarity != 1 && g.axisMin >= 0.0f && g.axisMin < g.axisMargin) g.axisMargin = g.axisMin;
            // Nor does a margin reach beyond the values the coefficient can take: a proportion
            // ends at 1, a percentage at 100, whichever end the leaves stand at.
            // The axis's left end is axisMax + axisMargin for similarities and axisMin -
            // axisMargin for distances; its right end axisMin - farMargin or axisMax + farMargin.
            const auto keepInside = [&](float edge, float& margin, float direction) {
                const float end = edge + direction * margin;
                if (edge <= bounds.high && end > bounds.high) margin = (bounds.high - edge) * direction;
                if (edge >= bounds.low && end < bounds.low) margin = (bounds.low - edge) * direction;
            };
            if (g.similarity == 1) {
                keepInside(g.axisMax, g.axisMargin, 1.0f);
                keepInside(g.axisMin, farMargin, -1.0f);
            } else {
                keepInside(g.axisMin, g.axisMargin, -1.0f);
                keepInside(g.axisMax, farMargin, 1.0f);
            }
            range = spread + g.axisMargin + farMargin;
            ranged = std::isfinite(range) && range != 0.0f;
        }
        if (!ranged) {
            const float only = std::isfinite(g.axisMin) ? g.axisMin : g.axisMax;
            g.axisMax = g.axisMin = only;
            g.axisMargin = farMargin = 0.5f;
            range = 1.0f;
        }

        // Tick values and their texts (the widest sets the margins that keep them inside).
        canvas.selectFont(base);
        std::vector<double> ticks;
        int decimals = 1;
        const bool leavesHigh = g.similarity == 1;
        const double low = std::min(g.axisMin, g.axisMax) - std::fabs(leavesHigh ? farMargin : g.axisMargin);
        const double high = std::max(g.axisMin, g.axisMax) + std::fabs(leavesHigh ? g.axisMargin : farMargin);
        double step = 0.0;
        if (ranged) {
            if (const auto t = chooseAxisTicks(std::fabs(range))) {
                step = t->step;
                decimals = t->decimals;
            }
        } else if (std::isfinite(g.axisMin)) {
            const auto t = chooseAxisTicks(std::fabs(g.axisMin));
            decimals = t ? t->decimals : 1;
            ticks.push_back(g.axisMin);
        }
        const auto ticksFor = [&](double s) {
            std::vector<double> v;
            if (!(s > 0.0)) return v;
            const double first = std::ceil(low / s) * s;
            for (int k = 0; k < 64; ++k) {
                const double value = first + k * s;
                if (value > high + s * 1e-6) break;
                v.push_back(value);
            }
            return v;
        };
        if (step > 0.0) ticks = ticksFor(step);
        int tickWidest = 0;
        for (double t : ticks) tickWidest = std::max(tickWidest, canvas.textExtent(formatTickLabel(t, decimals)).width);

        // The labels, the note and the title keep the frame's margin from its left edge.
        const int textLeft = f.originX + room.pad;
        const int textWidth = std::max(1, static_cast<int>(f.width) - room.pad);
        const int labelRight = textLeft + widest;
        g.axisLeft = clampToCoord(std::max<long long>(labelRight + gap, f.originX + tickWidest / 2 + gap));
        g.axisRight = clampToCoord(static_cast<long long>(f.originX) + f.width - tickWidest / 2 - gap);
        if (g.axisRight <= g.axisLeft) g.axisRight = clampToCoord(g.axisLeft + 1);
        const int plotWidth = g.axisRight - g.axisLeft;
        g.axisScale = static_cast<float>(plotWidth) / range;
        g.treeRight = merges.empty() ? g.axisLeft : heightToX(g, merges.back().height);

        // Fewer ticks while neighbouring numbers would touch.
        const auto crowded = [&](const std::vector<double>& v) {
            for (std::size_t i = 1; i < v.size(); ++i) {
                const int a = canvas.textExtent(formatTickLabel(v[i - 1], decimals)).width;
                const int b = canvas.textExtent(formatTickLabel(v[i], decimals)).width;
                if (std::abs(heightToX(g, v[i]) - heightToX(g, v[i - 1])) < (a + b) / 2 + 2 * gap) return true;
            }
            return false;
        };
        for (int guard = 0; step > 0.0 && guard < 12 && ticks.size() > 1 && crowded(ticks); ++guard) {
            step = nextStep(step);
            ticks = ticksFor(step);
        }

        // Leaves: every row's centre, the visible band's rows labelled.
        std::vector<double> ys(static_cast<std::size_t>(n));
        std::vector<int> xs(static_cast<std::size_t>(n));
        const auto& leafOrder = dendrogram.leafOrder;
        const auto isPosition = [n](int p) { return p >= 0 && p < n; };
        for (int k = 0; k < n; ++k) {
            const int p = leafOrder[k];
            if (!isPosition(p)) continue;
            ys[p] = rowCentre(k);
            xs[p] = g.axisLeft;
        }
        canvas.selectFont(column.font);
        canvas.setTextAlign(TextAlign::kBaseline | TextAlign::kRight);
        const double half = labelMetrics.line() / 2.0;
        const int labelCount = std::min(n, static_cast<int>(selection.labels.size()));
        // Only the rows in view: on screen a scrolled tree of any size paints a window's worth.
        const int firstRow = std::max(0, static_cast<int>(std::floor((bandTop + scroll) / rowStep - 0.5)) - 1);
        const int lastRow = std::min(labelCount - 1, static_cast<int>(std::ceil((bandBottom + scroll) / rowStep)) + 1);
        // With a cut, every group (a subtree below the cut) and its labels in a colour of its own;
        // the tree above the cut stays black.
        std::vector<int> groupOfLeaf;
        std::vector<int> leafOf(static_cast<std::size_t>(n), 0);
        for (int k = 0; k < n; ++k)
            if (isPosition(leafOrder[k])) leafOf[leafOrder[k]] = k;
        if (selection.hasCut()) {
            if (auto groups = clusterNumbersAt(dendrogram, selection.level, selection.similarity == 1))
                groupOfLeaf = std::move(*groups);
        }
        const bool coloured = groupOfLeaf.size() == static_cast<std::size_t>(n);
        Rgb textColour = kBlack;
        for (int k = firstRow; k <= lastRow; ++k) {
            if (!rows.shows(k) || !isPosition(leafOrder[k])) continue;
            const double c = rowCentre(k);
            if (c - half < bandTop - 1e-9 || c + half > bandBottom + 1e-9) continue;
            const double baseline = c - half + labelMetrics.ascent;
            if (coloured && groupColour(groupOfLeaf[k]) != textColour) {
                textColour = groupColour(groupOfLeaf[k]);
                canvas.setTextColor(textColour);
            }
            canvas.drawText(clampToCoord(labelRight), truncToCoord(toY(baseline)),
                            column.shortened ? shortenToWidth(canvas, selection.labels[k], widest, Shorten::Middle)
                                             : selection.labels[k]);
        }
        if (textColour != kBlack) canvas.setTextColor(kBlack);

        // Below the cut (closer than the level) a merge lies inside one group.
        const auto belowCut = [&](const MergeStep& s) {
            return selection.similarity == 1 ? s.height > selection.level : s.height < selection.level;
        };
        // The lower tree as blocks where the leaves lie closer than lines can be told apart.
        // First the merges in the order they were made, until no more clusters are left than
        // the rows' room has lines; then, further up, a cluster too thin for a line of its own
        // (its rows less than the spacing high) merging with a block or another such cluster
        // joins them into a block, so that outliers taken in one at a time do not pile up into
        // lines that touch. No merge at or beyond the cut is taken, so the groups stay exact.
        std::vector<char> absorbed(merges.size(), 0);
        // Leaves still drawn as lines of their own where the leaves lie that close: an outlier
        // joining a subtree drawn exactly. Their lines are drawn lighter, the brackets as they are.
        std::vector<char> faint;
        const double spacing = minimumLineSpacing(request);
        if (!screen && n > 1 && rowStep < spacing) {
            faint.assign(static_cast<std::size_t>(n), 1);
            const int ends = std::max(1, static_cast<int>(std::floor(n * rowStep / spacing + 1e-9)));
            const std::size_t global = n > ends ? std::min(merges.size(), static_cast<std::size_t>(n - ends)) : 0;
            // Each cluster's rows (a subtree's leaves lie side by side), its farthest merge, and
            // whether it is a block or drawn exactly; a single leaf is neither.
            std::vector<int> lo(leafOf), hi(leafOf);
            std::vector<int> right(static_cast<std::size_t>(n), g.axisLeft);
            // The farthest height merged into each block, what a zoom on the block cuts beyond.
            std::vector<float> farthest(static_cast<std::size_t>(n), 0.0f);
            const auto farther = [&](float x, float y) {
                if (std::isnan(x)) return y;
                if (std::isnan(y)) return x;
                return selection.similarity == 1 ? std::min(x, y) : std::max(x, y);
            };
            enum : char { kLeaf, kBlock, kExact };
            std::vector<char> kind(static_cast<std::size_t>(n), kLeaf);
            const auto thin = [&](int p) { return kind[p] != kExact && (hi[p] - lo[p] + 1) * rowStep < spacing; };
            std::vector<int> finished;  // blocks an exact merge has taken up
            bool cut = false;
            for (std::size_t i = 0; i < merges.size(); ++i) {
                const MergeStep& s = merges[i];
                const int a = s.first;
                const int b = s.second;
                if (!isPosition(a) || !isPosition(b)) continue;
                cut = cut || (selection.hasCut() && !belowCut(s));
                const bool take = !cut &&
                                  (i < global || (thin(a) && kind[b] != kExact) || (thin(b) && kind[a] != kExact));
                if (!take) {
                    for (const int p : {a, b})
                        if (kind[p] == kBlock) finished.push_back(p);
                    kind[a] = kExact;
                    kind[b] = kLeaf;  // taken up: no cluster of its own any more
                    continue;
                }
                absorbed[i] = 1;
                faint[a] = 0;
                lo[a] = std::min(lo[a], lo[b]);
                hi[a] = std::max(hi[a], hi[b]);
                right[a] = std::max({right[a], right[b], static_cast<int>(heightToX(g, s.height))});
                const float h = kind[a] == kBlock ? farther(farthest[a], s.height) : s.height;
                farthest[a] = kind[b] == kBlock ? farther(h, farthest[b]) : h;
                kind[a] = kBlock;
                kind[b] = kLeaf;
            }
            for (int p = 0; p < n; ++p)
                if (kind[p] == kBlock) finished.push_back(p);
            // Drawn under the brackets, the exact tree reaching out from the middle of each.
            Rgb fill = kWhite;
            g.blocks.reserve(finished.size());
            for (const int p : finished) {
                ++g.leafBlocks;
                g.blocks.push_back(LeafBlock{lo[p], hi[p], p, clampToCoord(right[p]), farthest[p]});
                ys[p] = (rowCentre(lo[p]) + rowCentre(hi[p])) / 2.0;
                xs[p] = right[p];
                // Row edges computed alike for neighbouring blocks, so that they meet exactly.
                const double top = std::max(bandTop, bandTop + lo[p] * rowStep - scroll);
                const double bottom = std::min(bandBottom, bandTop + (hi[p] + 1) * rowStep - scroll);
                if (bottom <= top) continue;
                const Rgb c = lightened(coloured ? groupColour(groupOfLeaf[lo[p]]) : kGrey);
                if (c != fill) {
                    fill = c;
                    canvas.setPen(Pen{PenStyle::Solid, c});
                    canvas.setBrush(Brush{BrushStyle::Solid, c});
                }
                canvas.rectangle(g.axisLeft, truncToCoord(toY(top)), clampToCoord(right[p]), truncToCoord(toY(bottom)));
            }
            canvas.setPen(Pen{PenStyle::Solid, kBlack});
            g.blockMerges = absorbed;
        }

        // Brackets, clipped to the band so that a scrolled tree stays within 16 bits.
        const auto inBand = [&](double d) { return d >= bandTop - 1e-9 && d <= bandBottom + 1e-9; };
        const auto clip = [&](double d) { return std::clamp(d, bandTop, bandBottom); };
        Rgb penColour = kBlack;
        for (std::size_t i = 0; i < merges.size(); ++i) {
            const MergeStep& s = merges[i];
            const int a = s.first;
            const int b = s.second;
            if (absorbed[i] || !isPosition(a) || !isPosition(b)) continue;
            if (coloured) {
                const Rgb c = belowCut(s) ? groupColour(groupOfLeaf[leafOf[a]]) : kBlack;
                if (c != penColour) {
                    penColour = c;
                    canvas.setPen(Pen{PenStyle::Solid, c});
                }
            }
            const Coord mx = heightToX(g, s.height);
            const double da = ys[a];
            const double db = ys[b];
            const bool faintA = !faint.empty() && faint[a];
            const bool faintB = !faint.empty() && faint[b];
            if (inBand(da) && inBand(db) && (faintA || faintB)) {
                const Coord ya = truncToCoord(toY(da));
                const Coord yb = truncToCoord(toY(db));
                const Rgb light = lightened(penColour);
                canvas.setPen(Pen{PenStyle::Solid, faintA ? light : penColour});
                canvas.polyline({{clampToCoord(xs[a]), ya}, {mx, ya}});
                canvas.setPen(Pen{PenStyle::Solid, penColour});
                canvas.polyline({{mx, ya}, {mx, yb}});
                canvas.setPen(Pen{PenStyle::Solid, faintB ? light : penColour});
                canvas.polyline({{mx, yb}, {clampToCoord(xs[b]), yb}});
                canvas.setPen(Pen{PenStyle::Solid, penColour});
            } else if (inBand(da) && inBand(db)) {
                const Coord ya = truncToCoord(toY(da));
                const Coord yb = truncToCoord(toY(db));
                canvas.polyline({{clampToCoord(xs[a]), ya}, {mx, ya}, {mx, yb}, {clampToCoord(xs[b]), yb}});
            } else if (std::max(da, db) >= bandTop && std::min(da, db) <= bandBottom) {
                if (inBand(da))
                    canvas.polyline({{clampToCoord(xs[a]), truncToCoord(toY(da))}, {mx, truncToCoord(toY(da))}});
                canvas.polyline({{mx, truncToCoord(toY(clip(da)))}, {mx, truncToCoord(toY(clip(db)))}});
                if (inBand(db))
                    canvas.polyline({{mx, truncToCoord(toY(db))}, {clampToCoord(xs[b]), truncToCoord(toY(db))}});
            }
            ys[a] = (da + db) * 0.5;
            xs[a] = mx;
            if (!faint.empty()) faint[a] = 0;
        }

        if (penColour != kBlack) canvas.setPen(Pen{PenStyle::Solid, kBlack});

        // The axis, its ticks and numbers, its title, and the note.
        canvas.selectFont(base);
        canvas.setTextAlign(TextAlign::kCenter | TextAlign::kTop);
        canvas.polyline({{g.axisRight, g.axisY}, {g.axisLeft, g.axisY}});
        const Coord tickY = truncToCoord(toY(axisD + room.tick));
        const Coord numberY = truncToCoord(toY(axisD + room.tick + room.pad));
        for (double t : ticks) {
            const Coord x = heightToX(g, t);
            canvas.polyline({{x, tickY}, {x, g.axisY}});
            canvas.drawText(x, numberY, formatTickLabel(t, decimals));
        }
        double d = axisD + room.tick + room.pad + axisMetrics.line() + room.pad;
        // A title or note wider than a narrow frame shrinks, and is shortened where even the
        // smallest size would run off the edge.
        const int textMin = screen ? std::abs(static_cast<int>(base.height)) : minimumLabelHeight(request, f);
        if (titled) {
            const std::string title = fitTextToWidth(canvas, base, axisTitle, f.width - 2, textMin);
            const int w = canvas.textExtent(title).width;
            long long x = (static_cast<long long>(g.axisLeft) + g.axisRight) / 2;
            // The margin yields where the title only just fits the frame.
            const long long leftmost = f.originX + std::clamp(static_cast<int>(f.width - w) / 2, 1, room.pad) + w / 2;
            x = std::clamp<long long>(x, leftmost, std::max<long long>(leftmost, f.originX + f.width - w / 2 - 1));
            canvas.drawText(clampToCoord(x), truncToCoord(toY(d)), title);
            d += axisMetrics.line() + room.pad;
        }
        if (rows.every > 1) {
            std::string note = labelsShownNote(rows.every);
            if (g.leafBlocks > 0) note = leafBlocksNote(g.leafBlocks) + "; " + note;
            canvas.setTextAlign(TextAlign::kLeft | TextAlign::kTop);
            canvas.drawText(clampToCoord(textLeft), truncToCoord(toY(d)),
                            fitTextToWidth(canvas, base, note, textWidth, textMin));
        }

        if (selection.hasCut()) {
            g.cutX = heightToX(g, selection.level);
            drawCutLine(canvas, g, g.cutX);
        }
    } catch (const std::bad_alloc&) {
    }
    return g;
}

}  // namespace tamix
