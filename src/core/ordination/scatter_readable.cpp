// The readable scatter plot (scatter_layout.h). The layout works in "down" coordinates: x as
// the canvas has it, v measured from the frame's top edge toward its bottom edge, so the page
// mode (y upward, negative frame height) and the other modes share every step; a point is
// handed to the canvas at y = originY + sign * v.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <string>
#include <type_traits>
#include <vector>

#include "core/ordination/scatter_layout.h"
#include "core/output/box_grid.h"
#include "core/output/label_rows.h"
#include "core/output/number_format.h"

namespace tamix {
namespace {

constexpr Rgb kZeroLineGrey = kGrey;
// Up to this many objects, labels without room beside their marker look a few lines further.
constexpr int kMaxObjectsWithLeaders = 1000;
// Up to this many objects, a crowded fixed page tries smaller label sizes, each this share of
// the chosen height smaller than the last, and takes the largest one that shows at least this
// share of the labels the best size shows (all of them where one size shows all).
constexpr int kMaxObjectsForSizeSearch = 5000;
constexpr double kSizeStep = 0.9;
constexpr std::size_t kNearlyAsManyPercent = 95;
// The descriptor arrows: a blue that stays apart from black text and from the grey zero lines.
constexpr Rgb kArrowBlue{0, 90, 181};

struct Range {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    bool valid() const { return lo <= hi; }
    double span() const { return hi - lo; }
    double mid() const { return (lo + hi) / 2.0; }
    void offer(double v) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
};

// The descriptor labels in the view's descriptor order, or none when there is nothing to draw.
std::vector<std::string> descriptorLabels(const Selection& s, const Ordination& o) {
    std::vector<std::string> out;
    if (!s.document || !o.hasLoadings) return out;
    const int n = std::min({s.descriptorCount, o.descriptorCount(), static_cast<int>(o.loadings[1].size()),
                            static_cast<int>(s.descriptorIndex.size())});
    const std::vector<std::string>& names = s.columnAnalysis() ? s.document->rowLabels : s.document->columnLabels;
    for (int d = 0; d < n; ++d) {
        const int i = s.descriptorIndex[d];
        out.push_back(i >= 0 && i < static_cast<int>(names.size()) ? names[i] : std::string());
    }
    return out;
}

// A tick step of 1, 2 or 5 times a power of ten, the smallest at least `least` (> 0).
double niceStep(double least) {
    const double power = std::pow(10.0, std::floor(std::log10(least)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= least * (1.0 - 1e-12)) return m * power;
    return 10.0 * power;
}

int decimalsFor(double step) { return std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9))); }

std::string tickText(double value, int decimals) {
    std::string t = formatFixed(value, decimals);
    // A tick at zero computed as -1e-17 must not read "-0.0".
    if (t[0] == '-' && t.find_first_not_of("-0.") == std::string::npos) t.erase(0, 1);
    return t;
}

struct Tick {
    double score = 0.0;
    std::string text;
    int width = 0;
};

std::vector<Tick> ticksFor(const Range& visible, double step, Canvas& canvas) {
    std::vector<Tick> ticks;
    if (!(step > 0.0) || !visible.valid()) return ticks;
    const int decimals = decimalsFor(step);
    const double first = std::ceil(visible.lo / step - 1e-9);
    for (double i = first; i * step <= visible.hi + step * 1e-9 && ticks.size() < 200; i += 1.0) {
        Tick t;
        t.score = i * step;
        t.text = tickText(t.score, decimals);
        t.width = canvas.textExtent(t.text).width;
        ticks.push_back(std::move(t));
    }
    return ticks;
}

int widest(const std::vector<Tick>& ticks) {
    int w = 0;
    for (const Tick& t : ticks) w = std::max(w, t.width);
    return w;
}

// Everything the drawing needs once the margins have settled.
struct Plan {
    int left = 0, right = 0, top = 0, bottom = 0;  // the plot frame, x and v
    double xScale = 0.0;                           // logical x units per score unit
    double vScale = 0.0;                           // logical v units per score unit
    double xAtMin = 0.0, vAtMin = 0.0;             // where scoreMin of each axis lies
    std::vector<Tick> xTicks, yTicks;
    int noteRows = 0;
};

// Where an object's marker is drawn, in down coordinates.
struct Placed {
    int x = 0, v = 0;
};

// A descriptor's arrow.
struct Arrow {
    double ex = 0.0, ev = 0.0;  // the tip
    double ux = 0.0, uv = 0.0;  // the direction, in device proportions
    int index = 0;
    double length = 0.0;  // from the origin to the tip, in device proportions
};

// A 64-bit FNV-1a hash of the bytes it is given.
class KeyHash {
public:
    void bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) m_value = (m_value ^ p[i]) * 1099511628211ull;
    }
    template <typename T>
    void value(const T& v) {
        static_assert(std::is_arithmetic_v<T>);
        bytes(&v, sizeof v);
    }
    void text(const std::string& s) {
        value(s.size());
        bytes(s.data(), s.size());
    }
    std::uint64_t result() const { return m_value; }

private:
    std::uint64_t m_value = 14695981039346656037ull;
};

// Everything the labels' places depend on: the display mode (whether sizes are tried), the
// frame, the font and how the canvas measures it, the device's proportions, the plot area, each
// marker's position and label, and the descriptors' arrows and labels.
std::uint64_t placementKey(std::int16_t displayMode, const DrawingFrame& frame, const FontSetting& font,
                           const TextMetrics& metrics, const TextSize& probe, double aspect, const Box& area,
                           const std::vector<Placed>& at, const std::vector<int>& objects,
                           const std::vector<std::string>& labels, const std::vector<std::string>& descriptors,
                           const std::vector<Arrow>& arrows) {
    KeyHash h;
    h.value(displayMode);
    for (Coord c : {frame.originX, frame.originY, frame.height, frame.width}) h.value(c);
    for (int v : {int{font.height},
                  int{font.width},
                  int{font.escapement},
                  int{font.orientation},
                  int{font.weight},
                  int{font.italic},
                  int{font.underline},
                  int{font.strikeOut},
                  int{font.charSet},
                  int{font.pitchAndFamily},
                  metrics.ascent,
                  metrics.descent,
                  metrics.height,
                  metrics.averageCharWidth,
                  probe.width,
                  probe.height,
                  area.left,
                  area.top,
                  area.right,
                  area.bottom})
        h.value(v);
    h.text(font.faceName);
    h.value(aspect);
    h.value(objects.size());
    for (int k : objects) {
        h.value(k);
        h.value(at[k].x);
        h.value(at[k].v);
        h.text(labels[k]);
    }
    h.value(arrows.size());
    for (const Arrow& a : arrows) {
        for (double d : {a.ex, a.ev, a.ux, a.uv}) h.value(d);
        h.text(descriptors[a.index]);
    }
    return h.result();
}

}  // namespace

std::string labelCountNote(int shown, int total) {
    return formatInt(shown) + " of " + formatInt(total) + " labels shown";
}

std::string shownNote(int labelsShown, int labels, int descriptorsShown, int descriptors) {
    const bool fewerLabels = labelsShown < labels, fewerDescriptors = descriptorsShown < descriptors;
    if (!fewerDescriptors) return fewerLabels ? labelCountNote(labelsShown, labels) : std::string();
    const std::string d = formatInt(descriptorsShown) + " of " + formatInt(descriptors) + " descriptors shown";
    if (!fewerLabels) return d;
    return formatInt(labelsShown) + " of " + formatInt(labels) + " labels, " + d;
}

namespace {

// The readable scatter plot with `baseFont` for its texts; `tooSmall` set, and nothing drawn,
// when the frame leaves no room for a plot at that font.
ScatterGeometry drawReadableScatterInFont(const ScatterViewData& view, const DrawRequest& request,
                                          const FontSetting& baseFont, const ScatterOptions& options, Canvas& canvas,
                                          ScatterLabelCache* cache, bool& tooSmall) {
    const DrawingFrame frame = computeDrawingFrame(request, canvas);
    ScatterGeometry g;
    g.frame = frame;
    const Ordination& o = view.ordination;
    const int count = drawableObjectCount(view);
    if (count == 0 || frame.width <= 0 || frame.height == 0) return g;

    CanvasState keep(canvas);
    canvas.selectFont(baseFont);
    canvas.setBackgroundMode(BackgroundMode::Transparent);

    const TextMetrics tm = canvas.textMetrics();
    const int ascent = std::max(1, tm.ascent);
    const int th = std::max(2, tm.ascent + tm.descent);
    const int pad = std::max(1, th / 2);  // from the frame's edge
    const int gap = std::max(1, th / 4);  // between a number and its tick, rows of text
    const int tickLength = std::max(1, th / 3);
    const int baseMarker = std::max(1, th / 6);  // half the height of a marker at the chosen font
    const int W = frame.width;
    const int H = std::abs(static_cast<int>(frame.height));
    const int sign = frame.height < 0 ? -1 : 1;
    const auto yOf = [&](double v) { return truncToCoord(frame.originY + sign * v); };
    const auto xOf = [&](double x) { return truncToCoord(frame.originX + x); };

    // Score ranges of the finite scores; a biplot keeps the origin in view for its arrows.
    const std::vector<std::string> descriptors = options.showDescriptors ? descriptorLabels(view.selection, o)
                                                                         : std::vector<std::string>{};
    Range range[2];
    std::vector<int> objects;
    objects.reserve(count);
    for (int k = 0; k < count; ++k) {
        const double s1 = o.scores[0][k], s2 = o.scores[1][k];
        if (!std::isfinite(s1) || !std::isfinite(s2)) continue;
        range[0].offer(s1);
        range[1].offer(s2);
        objects.push_back(k);
    }
    if (objects.empty()) return g;
    if (!descriptors.empty())
        for (Range& r : range) r.offer(0.0);

    const std::string title1 = axisTitle(o, 0), title2 = axisTitle(o, 1);
    // The smallest size a title or the note shrinks to: on a fixed page the smallest label
    // height; a window keeps its font and shortens them.
    const int textMin = request.displayMode == DisplayMode::kFit ? std::abs(static_cast<int>(baseFont.height))
                                                                 : minimumLabelHeight(request, frame);
    const int title2Width = canvas.textExtent(title2).width;
    // A biplot may leave descriptors out as well as labels: room for the note that says both.
    const std::string widestNote = descriptors.empty() ? labelCountNote(count, count)
                                                       : shownNote(0, count, 0, static_cast<int>(descriptors.size()));
    const int noteWidth = canvas.textExtent(widestNote).width;
    // The legend of a colouring: a line of its own under the top line.
    const std::string& legend = options.colouring.legend;
    // A frame too small for a plot below it leaves the legend out rather than the plot.
    int legendRows = options.colouring.empty() || legend.empty() ? 0 : 1;
    const double aspect = canvas.unitAspect() > 0.0 && std::isfinite(canvas.unitAspect()) ? canvas.unitAspect() : 1.0;
    // Half the width of a marker: a square on the device however the fit mode stretches it.
    const int baseMarkerX = std::max(1, static_cast<int>(std::lround(baseMarker / aspect)));

    // The margins hold the tick numbers, whose widths depend on the step, which depends on the
    // margins: a few rounds settle it, each reserving at least what the last one measured.
    Plan plan;
    int yNumbers = canvas.textExtent("-0.0").width, xNumbers = yNumbers;
    for (int round = 0; round < 6; ++round) {
        Plan p;
        const int topRowWidth = W - 2 * pad;
        p.noteRows = title2Width + gap * 2 + noteWidth > topRowWidth ? 2 : 1;
        p.top = pad + (p.noteRows + legendRows) * th + gap + th / 2;
        p.bottom = H - pad - th - gap - th - gap - tickLength;
        p.left = pad + yNumbers + gap + tickLength;
        p.left = std::max(p.left, pad + xNumbers / 2);
        p.right = W - pad - std::max(xNumbers / 2, baseMarkerX);
        if (p.right - p.left < 4 * th || p.bottom - p.top < 4 * th) {
            if (legendRows > 0 && p.right - p.left >= 4 * th && p.bottom - p.top + th >= 4 * th) {
                legendRows = 0;
                --round;
                continue;
            }
            plan = p;
            break;
        }
        // The points keep a marker and a gap from the frame.
        const double dataW = p.right - p.left - 2 * (baseMarkerX + gap),
                     dataH = p.bottom - p.top - 2 * (baseMarker + gap);
        double scale = std::numeric_limits<double>::infinity();
        if (range[0].span() > 0.0) scale = std::min(scale, dataW / range[0].span());
        if (range[1].span() > 0.0) scale = std::min(scale, dataH / (range[1].span() * aspect));
        if (!std::isfinite(scale) || !(scale > 0.0)) scale = 1.0;
        // The float scales are what the zoom reads: the drawing uses them exactly.
        const float xs = static_cast<float>(scale);
        const float vs = static_cast<float>(scale * aspect);
        p.xScale = xs;
        p.vScale = vs;
        const double cx = p.left + (p.right - p.left) / 2.0, cv = p.top + (p.bottom - p.top) / 2.0;
        p.xAtMin = std::round(cx + (o.scoreMin[0] - range[0].mid()) * p.xScale);
        p.vAtMin = std::round(cv - (o.scoreMin[1] - range[1].mid()) * p.vScale);

        // Visible scores: the frame's edges mapped back.
        Range vx, vy;
        vx.offer(o.scoreMin[0] + (p.left - p.xAtMin) / p.xScale);
        vx.offer(o.scoreMin[0] + (p.right - p.xAtMin) / p.xScale);
        vy.offer(o.scoreMin[1] + (p.vAtMin - p.bottom) / p.vScale);
        vy.offer(o.scoreMin[1] + (p.vAtMin - p.top) / p.vScale);
        // Steps wide enough for the numbers of the horizontal axis side by side and for those of
        // the vertical axis one above another; a short axis takes a finer step, down to numbers
        // a line and a half apart, rather than show fewer than two.
        double step = niceStep(std::max((xNumbers + 3.0 * gap) / p.xScale, 4.0 * th / p.xScale));
        for (int tries = 0; tries < 8; ++tries) {
            p.xTicks = ticksFor(vx, step, canvas);
            if (widest(p.xTicks) + 2 * gap <= step * p.xScale) break;
            step = niceStep(step * 1.5);
        }
        // A narrow plot whose step leaves fewer than two numbers takes a finer one while its
        // numbers still stand apart.
        for (int tries = 0; tries < 4 && p.xTicks.size() < 2; ++tries) {
            const double finer = niceStep(step / 2.5);
            std::vector<Tick> t = ticksFor(vx, finer, canvas);
            if (t.size() <= p.xTicks.size() || widest(t) + 2 * gap > finer * p.xScale) break;
            step = finer;
            p.xTicks = std::move(t);
        }
        double yStep = niceStep(2.5 * th / p.vScale);
        p.yTicks = ticksFor(vy, yStep, canvas);
        for (int tries = 0; tries < 4 && p.yTicks.size() < 2; ++tries) {
            const double finer = niceStep(yStep / 2.5);
            if (finer * p.vScale < 1.5 * th) break;
            yStep = finer;
            p.yTicks = ticksFor(vy, yStep, canvas);
        }
        plan = p;
        const int needY = widest(p.yTicks), needX = widest(p.xTicks);
        if (needY <= yNumbers && needX <= xNumbers) break;
        yNumbers = std::max(yNumbers, needY);
        xNumbers = std::max(xNumbers, needX);
    }
    if (plan.xScale <= 0.0) {  // a frame too small for a plot
        tooSmall = true;
        return g;
    }

    g.plotLeft = xOf(plan.left);
    g.plotRight = xOf(plan.right);
    g.plotTop = yOf(plan.top);
    g.plotBottom = yOf(plan.bottom);
    g.xScale = static_cast<float>(plan.xScale);
    g.yScale = static_cast<float>(sign * plan.vScale);
    g.xAtMin = xOf(plan.xAtMin);
    g.yAtMin = yOf(plan.vAtMin);
    const auto xAt = [&](double s1) { return plan.xAtMin + (s1 - o.scoreMin[0]) * plan.xScale; };
    const auto vAt = [&](double s2) { return plan.vAtMin - (s2 - o.scoreMin[1]) * plan.vScale; };

    // The frame, the zero lines and the ticks.
    canvas.setPen(Pen{PenStyle::Solid, kBlack});
    canvas.setBrush(kNullBrush);
    canvas.rectangle(xOf(plan.left), yOf(plan.top), xOf(plan.right), yOf(plan.bottom));
    canvas.setPen(Pen{PenStyle::Dash, kZeroLineGrey});
    const double x0 = xAt(0.0), v0 = vAt(0.0);
    if (x0 > plan.left && x0 < plan.right) canvas.polyline({{xOf(x0), yOf(plan.top)}, {xOf(x0), yOf(plan.bottom)}});
    if (v0 > plan.top && v0 < plan.bottom) canvas.polyline({{xOf(plan.left), yOf(v0)}, {xOf(plan.right), yOf(v0)}});
    canvas.setPen(Pen{PenStyle::Solid, kBlack});
    for (const Tick& t : plan.xTicks) {
        const Coord x = xOf(xAt(t.score));
        canvas.polyline({{x, yOf(plan.bottom)}, {x, yOf(plan.bottom + tickLength)}});
    }
    for (const Tick& t : plan.yTicks) {
        const Coord y = yOf(vAt(t.score));
        canvas.polyline({{xOf(plan.left - tickLength), y}, {xOf(plan.left), y}});
    }

    // Numbers and titles.
    canvas.setTextAlign(TextAlign::kCenter | TextAlign::kBaseline);
    const int numberBaseline = plan.bottom + tickLength + gap + ascent;
    for (const Tick& t : plan.xTicks) canvas.drawText(xOf(xAt(t.score)), yOf(numberBaseline), t.text);
    // A title wider than a narrow frame is drawn smaller, and shortened at its end where it
    // must be, as the note is.
    const std::string shownTitle1 = fitTextToWidth(canvas, baseFont, title1, W - 2 * pad, textMin);
    const int title1Width = canvas.textExtent(shownTitle1).width;
    const double title1X = std::clamp((plan.left + plan.right) / 2.0, pad + title1Width / 2.0,
                                      W - pad - title1Width / 2.0);
    if (!shownTitle1.empty()) canvas.drawText(xOf(title1X), yOf(numberBaseline + th + gap), shownTitle1);
    canvas.selectFont(baseFont);
    canvas.setTextAlign(TextAlign::kRight | TextAlign::kBaseline);
    for (const Tick& t : plan.yTicks)
        canvas.drawText(xOf(plan.left - tickLength - gap), yOf(vAt(t.score) + (tm.ascent - tm.descent) / 2.0), t.text);
    canvas.setTextAlign(TextAlign::kLeft | TextAlign::kBaseline);
    const std::string shownTitle2 = fitTextToWidth(canvas, baseFont, title2, W - 2 * pad, textMin);
    const int title2X = std::max(pad, std::min(plan.left, W - pad - canvas.textExtent(shownTitle2).width));
    if (!shownTitle2.empty()) canvas.drawText(xOf(title2X), yOf(pad + ascent), shownTitle2);
    canvas.selectFont(baseFont);
    // A legend too wide for a narrow frame is drawn smaller, and left out where even the
    // smallest size is too wide.
    if (legendRows > 0 && fitFontToWidth(canvas, baseFont, legend, W - 2 * pad, textMin))
        canvas.drawText(xOf(pad), yOf(pad + plan.noteRows * th + ascent), legend);
    canvas.selectFont(baseFont);

    // Markers, then labels where they find room.
    const Box area{plan.left + 1, plan.top + 1, plan.right - 1, plan.bottom - 1};
    std::vector<Placed> at(count);
    for (int k : objects)
        at[k] = Placed{static_cast<int>(std::trunc(xAt(o.scores[0][k]))),
                       static_cast<int>(std::trunc(vAt(o.scores[1][k])))};

    // Descriptor arrows, drawn now; their labels are placed with the objects' below.
    std::vector<Arrow> arrows;
    if (!descriptors.empty()) {
        const double ox = xAt(0.0), ov = vAt(0.0);
        // The longest arrow reaches 90 % of the way from the origin to the nearest edge it heads for.
        double f = std::numeric_limits<double>::infinity();
        for (std::size_t d = 0; d < descriptors.size(); ++d) {
            const double l1 = o.loadings[0][d] * plan.xScale, l2 = -o.loadings[1][d] * plan.vScale;
            if (l1 > 0) f = std::min(f, (area.right - th - ox) / l1);
            if (l1 < 0) f = std::min(f, (area.left + th - ox) / l1);
            if (l2 > 0) f = std::min(f, (area.bottom - th - ov) / l2);
            if (l2 < 0) f = std::min(f, (area.top + th - ov) / l2);
        }
        if (std::isfinite(f) && f > 0.0) {
            f *= 0.9;
            for (std::size_t d = 0; d < descriptors.size(); ++d) {
                const double ex = ox + f * o.loadings[0][d] * plan.xScale;
                const double ev = ov - f * o.loadings[1][d] * plan.vScale;
                if (!std::isfinite(ex) || !std::isfinite(ev)) continue;
                // The direction in device proportions: v measured in x units.
                const double hx = ex - ox, hv = (ev - ov) / aspect;
                const double len = std::hypot(hx, hv);
                if (len < 1.0) continue;  // no direction to draw or to put a label by
                arrows.push_back(Arrow{ex, ev, hx / len, hv / len, static_cast<int>(d), len});
            }
            // The labels go to the longest arrows first: the descriptors that weigh most on the
            // plane are the ones a crowded biplot keeps.
            std::stable_sort(arrows.begin(), arrows.end(),
                             [](const Arrow& a, const Arrow& b) { return a.length > b.length; });
        }
    }
    // The arrow of each descriptor whose label found a place, in the descriptors' order: an
    // arrow without its label would say nothing, and thousands of them cover the plot.
    const auto drawArrows = [&](const std::vector<ScatterLabelPlacement::Label>& shown) {
        std::vector<char> labelled(descriptors.size(), 0);
        for (const ScatterLabelPlacement::Label& l : shown) labelled[l.index] = 1;
        std::vector<const Arrow*> drawn;
        for (const Arrow& a : arrows)
            if (labelled[a.index]) drawn.push_back(&a);
        std::sort(drawn.begin(), drawn.end(), [](const Arrow* a, const Arrow* b) { return a->index < b->index; });
        canvas.setPen(Pen{PenStyle::Solid, kArrowBlue});
        const double ox = xAt(0.0), ov = vAt(0.0);
        for (const Arrow* a : drawn) {
            canvas.polyline({{xOf(ox), yOf(ov)}, {xOf(a->ex), yOf(a->ev)}});
            const double head = std::min(a->length / 3.0, th / 2.0);
            for (double turn : {0.4, -0.4}) {
                const double c = std::cos(turn), s = std::sin(turn);
                const double bx = -(a->ux * c - a->uv * s) * head, bv = -(a->ux * s + a->uv * c) * head;
                canvas.polyline({{xOf(a->ex), yOf(a->ev)}, {xOf(a->ex + bx), yOf(a->ev + bv * aspect)}});
            }
        }
    };

    using Label = ScatterLabelPlacement::Label;
    using Leader = ScatterLabelPlacement::Leader;
    using Placement = ScatterLabelPlacement;
    // Places every label in `font` (left selected), with markers, room around each label and
    // distances of its places that follow the font.
    // The fonts the placement selects, in order: a repaint that reuses the places selects them
    // too, so that its calls to the canvas are the very calls of the repaint that placed them
    // (a window compares them to tell whether its kept picture still holds).
    std::vector<FontSetting> fontsSelected;
    const auto place = [&](const FontSetting& font) {
        Placement out;
        out.font = font;
        canvas.selectFont(font);
        fontsSelected.push_back(font);
        const TextMetrics lm = canvas.textMetrics();
        out.ascent = std::max(1, lm.ascent);
        const int lh = std::max(2, lm.ascent + lm.descent);  // a label's line
        const int lgap = std::max(1, lh / 4);
        const int spacing = std::max(1, lh / 10);  // kept free around every label
        // Smaller labels go with smaller markers, in the proportions of the chosen font's.
        const int marker = std::min(baseMarker, std::max(1, lh / 6));
        const int markerX = std::min(baseMarkerX, std::max(1, static_cast<int>(std::lround(marker / aspect))));
        out.marker = marker;
        out.markerX = markerX;
        BoxGrid grid(area, 2 * lh);
        for (int k : objects)
            grid.add(Box{at[k].x - markerX, at[k].v - marker, at[k].x + markerX, at[k].v + marker}.grown(spacing));

        // Descriptor labels first: few and each one a different variable, so they go before the
        // objects'. Just beyond the tip, on the side the arrow points to, else around it a
        // little further out; where markers fill all of that, over the markers, but never over
        // another text.
        BoxGrid descriptorGrid(area, 2 * lh);  // the descriptors' labels alone
        // The shafts of the arrows whose labels were placed, as small boxes along them: no
        // descriptor label goes across another descriptor's arrow, and no arrow is drawn across
        // another descriptor's label, so a crowded biplot keeps the arrows it can name.
        BoxGrid shaftGrid(area, 2 * lh);
        const int shaftProbe = std::max(1, spacing);
        const double originX = xAt(0.0), originV = vAt(0.0);
        const auto shaftBoxes = [&](const Arrow& arrow, std::vector<Box>& boxes) {
            boxes.clear();
            const double lx = arrow.ex - originX, lv = arrow.ev - originV, length = std::hypot(lx, lv);
            // Probes at most twice their half-side apart cover every point of the shaft.
            for (double t = 0.0;; t += 2 * shaftProbe) {
                const double u = length > 0.0 ? std::min(t, length) / length : 0.0;
                const int px = static_cast<int>(originX + lx * u), pv = static_cast<int>(originV + lv * u);
                boxes.push_back(Box{std::max(area.left, px - shaftProbe), std::max(area.top, pv - shaftProbe),
                                    std::min(area.right, px + shaftProbe), std::min(area.bottom, pv + shaftProbe)});
                if (t >= length) break;
            }
        };
        std::vector<Box> shaft;
        for (const Arrow& arrow : arrows) {
            shaftBoxes(arrow, shaft);
            if (!std::all_of(shaft.begin(), shaft.end(), [&](const Box& b) { return descriptorGrid.isFree(b); }))
                continue;
            const std::string& text = descriptors[arrow.index];
            const int w = canvas.textExtent(text).width;
            std::vector<Box> candidates;
            for (int ring = 0; ring <= 4; ++ring) {
                const int directions = ring == 0 ? 1 : 16;
                for (int a = 0; a < directions; ++a) {
                    const double angle = std::atan2(arrow.uv, arrow.ux) + 2.0 * 3.14159265358979323846 * a / directions;
                    const double cx = std::cos(angle), cv = std::sin(angle);
                    const double r = lgap + ring * lh / 2.0;
                    const double px = arrow.ex + cx * r, pv = arrow.ev + cv * r * aspect;
                    const int left = static_cast<int>(std::lround(px - w / 2.0 + cx * w / 2.0));
                    const int top = static_cast<int>(std::lround(pv - lh / 2.0 + cv * lh / 2.0));
                    candidates.push_back(Box{left, top, left + w, top + lh});
                }
            }
            bool placed = false;
            for (const BoxGrid* free : {&grid, &descriptorGrid}) {
                for (const Box& b : candidates)
                    if (free->isFree(b.grown(spacing)) && shaftGrid.isFree(b)) {
                        grid.add(b.grown(spacing));
                        descriptorGrid.add(b.grown(spacing));
                        for (const Box& p : shaft) shaftGrid.add(p);
                        out.descriptorTexts.push_back(Label{b, arrow.index});
                        out.descriptorTips.push_back(Point{xOf(arrow.ex), yOf(arrow.ev)});
                        placed = true;
                        break;
                    }
                if (placed) break;
            }
        }

        // Objects with few neighbours first: a crowded point would take the room of several
        // others. The crowd of a marker: the markers in its cell of a grid one line high and
        // four wide and in the eight cells around it, counted in one pass.
        const int cellW = std::max(1, 4 * lh), cellH = lh;
        const int columns = (area.width() + cellW - 1) / cellW + 1, rows = (area.height() + cellH - 1) / cellH + 1;
        const auto cellOf = [&](int k) {
            const int cx = std::clamp((at[k].x - area.left) / cellW, 0, columns - 1);
            const int cy = std::clamp((at[k].v - area.top) / cellH, 0, rows - 1);
            return std::pair<int, int>{cx, cy};
        };
        std::vector<int> perCell(static_cast<std::size_t>(columns) * rows, 0);
        for (int k : objects) {
            const auto [cx, cy] = cellOf(k);
            ++perCell[static_cast<std::size_t>(cy) * columns + cx];
        }
        std::vector<int> crowd(count, 0);
        for (int k : objects) {
            const auto [cx, cy] = cellOf(k);
            for (int y = std::max(0, cy - 1); y <= std::min(rows - 1, cy + 1); ++y)
                for (int x = std::max(0, cx - 1); x <= std::min(columns - 1, cx + 1); ++x)
                    crowd[k] += perCell[static_cast<std::size_t>(y) * columns + x];
        }
        std::vector<int> order = objects;
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return crowd[a] < crowd[b]; });

        std::vector<int> widths(count, -1);
        const auto widthOf = [&](int k) {
            if (widths[k] < 0) widths[k] = canvas.textExtent(view.selection.labels[k]).width;
            return widths[k];
        };
        // A label's box, grown by the spacing, just clears its own marker's grown box.
        const int nearX = markerX + 2 * spacing + 1, near = marker + 2 * spacing + 1;
        std::vector<int> unplaced;
        // Right, left, the four corners, above, below, then beside the marker half a line
        // higher or lower: the places a reader looks first. Each place of a label w wide holds
        // the same place of a label 1 wide.
        const auto placesBeside = [&](int x, int v, int w) {
            const int mid = v - lh / 2;
            return std::array<Box, 12>{{
                {x + nearX, mid, x + nearX + w, mid + lh},
                {x - nearX - w, mid, x - nearX, mid + lh},
                {x - markerX, v - near - lh, x - markerX + w, v - near},
                {x - markerX, v + near, x - markerX + w, v + near + lh},
                {x + markerX - w, v - near - lh, x + markerX, v - near},
                {x + markerX - w, v + near, x + markerX, v + near + lh},
                {x - w / 2, v - near - lh, x - w / 2 + w, v - near},
                {x - w / 2, v + near, x - w / 2 + w, v + near + lh},
                {x + nearX, mid - lh / 2, x + nearX + w, mid - lh / 2 + lh},
                {x + nearX, mid + lh / 2, x + nearX + w, mid + lh / 2 + lh},
                {x - nearX - w, mid - lh / 2, x - nearX, mid - lh / 2 + lh},
                {x - nearX - w, mid + lh / 2, x - nearX, mid + lh / 2 + lh},
            }};
        };
        for (int k : order) {
            const std::string& label = view.selection.labels[k];
            if (label.empty()) continue;
            const int x = at[k].x, v = at[k].v;
            // Where not even a label one unit wide fits, none does: measuring the text (the
            // dear part) is left out for the crowded markers of a large plot.
            bool room = false;
            for (const Box& b : placesBeside(x, v, 1)) room = room || grid.isFree(b.grown(spacing));
            if (!room) {
                unplaced.push_back(k);
                continue;
            }
            const auto candidates = placesBeside(x, v, widthOf(k));
            bool placed = false;
            for (const Box& b : candidates)
                if (grid.isFree(b.grown(spacing))) {
                    grid.add(b.grown(spacing));
                    out.objectTexts.push_back(Label{b, k});
                    placed = true;
                    break;
                }
            if (!placed) unplaced.push_back(k);
        }

        // Labels that found no room beside their marker may go a few lines away, joined to it
        // by a thin leader that crosses no label and no other marker. Only where the objects
        // are few enough for the search to stay quick; large plots keep the labels that fit
        // beside.
        if (static_cast<int>(objects.size()) > kMaxObjectsWithLeaders) return out;
        constexpr int kDirections = 24;
        constexpr int kRings = 8;
        double cosA[kDirections], sinA[kDirections];
        for (int a = 0; a < kDirections; ++a) {
            const double angle = 2.0 * 3.14159265358979323846 * a / kDirections;
            cosA[a] = std::cos(angle);
            sinA[a] = std::sin(angle);
        }
        const int probe = std::max(1, spacing);
        // Probes of half-side `probe` at most twice that apart cover every point of the leader.
        const int stepAlong = 2 * probe;
        for (int k : unplaced) {
            const int w = widthOf(k);
            const int x = at[k].x, v = at[k].v;
            bool placed = false;
            for (int ring = 1; ring <= kRings && !placed; ++ring) {
                const double r = near + ring * lh;
                for (int a = 0; a < kDirections && !placed; ++a) {
                    const double px = x + r * cosA[a], pv = v + r * sinA[a];
                    const int left = static_cast<int>(std::lround(px - w / 2.0 + cosA[a] * w / 2.0));
                    const int top = static_cast<int>(std::lround(pv - lh / 2.0 + sinA[a] * lh / 2.0));
                    const Box b{left, top, left + w, top + lh};
                    if (!grid.isFree(b.grown(spacing))) continue;
                    // The leader runs from the marker's edge to the nearest point of the box.
                    const int ex = std::clamp(x, b.left, b.right), ev = std::clamp(v, b.top, b.bottom);
                    const double lx = ex - x, lv = ev - v, length = std::hypot(lx, lv);
                    const double start = std::max(marker, markerX) + 2.0 * spacing + probe + 1;
                    bool clear = length > start;
                    for (double t = start; clear && t < length - spacing; t += stepAlong) {
                        const int sx = static_cast<int>(x + lx * t / length),
                                  sv = static_cast<int>(v + lv * t / length);
                        clear = grid.isFree(Box{sx - probe, sv - probe, sx + probe, sv + probe});
                    }
                    if (!clear) continue;
                    grid.add(b.grown(spacing));
                    const int sx = static_cast<int>(x + lx * (std::max(marker, markerX) + 1) / length);
                    const int sv = static_cast<int>(v + lv * (std::max(marker, markerX) + 1) / length);
                    for (double t = start; t < length - spacing; t += stepAlong) {
                        const int qx = static_cast<int>(x + lx * t / length),
                                  qv = static_cast<int>(v + lv * t / length);
                        grid.add(Box{qx - 1, qv - 1, qx + 1, qv + 1});
                    }
                    out.leaders.push_back(Leader{{xOf(sx), yOf(sv)}, {xOf(ex), yOf(ev)}});
                    out.objectTexts.push_back(Label{b, k});
                    placed = true;
                }
            }
        }
        return out;
    };

    // On a fixed page (print, preview, copy, tamix-batch draw) a crowded plot tries its labels
    // a step smaller at a time, down to the smallest character height of the readable layouts
    // (1.5 mm): the largest size that shows every label wins, else the largest that shows
    // nearly as many as the best size does. Large plots keep the chosen size, for speed.
    const auto placeBest = [&]() {
        Placement best = place(baseFont);
        const int baseHeight = std::abs(static_cast<int>(baseFont.height));
        const int smallest = minimumLabelHeight(request, frame);
        if (request.displayMode != DisplayMode::kFit && static_cast<int>(objects.size()) <= kMaxObjectsForSizeSearch &&
            best.objectTexts.size() < objects.size() && baseHeight > smallest) {
            std::vector<Placement> tried;
            tried.push_back(std::move(best));
            for (int step = 1; tried.back().objectTexts.size() < objects.size(); ++step) {
                const int last = std::abs(static_cast<int>(tried.back().font.height));
                if (last <= smallest) break;
                const int h = std::clamp(static_cast<int>(std::lround(baseHeight * std::pow(kSizeStep, step))),
                                         smallest, last - 1);
                FontSetting f = baseFont;
                f.height = clampToCoord(-h);
                tried.push_back(place(f));
            }
            std::size_t most = 0;
            for (const Placement& p : tried) most = std::max(most, p.objectTexts.size());
            const std::size_t enough = most == objects.size() ? most : (most * kNearlyAsManyPercent + 99) / 100;
            for (Placement& p : tried)
                if (p.objectTexts.size() >= enough) {
                    best = std::move(p);
                    break;
                }
        }
        // Objects in the view's order, whatever order they were placed in.
        std::sort(best.objectTexts.begin(), best.objectTexts.end(),
                  [](const Label& a, const Label& b) { return a.index < b.index; });
        return best;
    };

    // A window's repaint of the same drawing reuses the places it found last time: everything
    // they depend on goes into the key.
    Placement placed;
    const Placement* chosenPtr = nullptr;
    if (cache) {
        const std::uint64_t key = placementKey(request.displayMode, frame, baseFont, tm, canvas.textExtent("Wg0"),
                                               aspect, area, at, objects, view.selection.labels, descriptors, arrows);
        if (!cache->valid || cache->key != key) {
            cache->placement = placeBest();
            cache->fontsSelected = std::move(fontsSelected);
            cache->key = key;
            cache->valid = true;
        } else {
            for (const FontSetting& f : cache->fontsSelected) canvas.selectFont(f);
        }
        chosenPtr = &cache->placement;
    } else {
        placed = placeBest();
        chosenPtr = &placed;
    }
    const Placement& chosen = *chosenPtr;
    g.labelCount = static_cast<int>(objects.size());
    g.labelsShown = static_cast<int>(chosen.objectTexts.size());

    g.descriptorCount = static_cast<int>(descriptors.size());
    g.descriptorsShown = static_cast<int>(chosen.descriptorTexts.size());
    drawArrows(chosen.descriptorTexts);

    canvas.setPen(Pen{PenStyle::Solid, kZeroLineGrey});
    for (const Leader& l : chosen.leaders) canvas.polyline({l.from, l.to});
    const ObjectColouring& colouring = options.colouring;
    const auto squareOf = [&](int k) {
        return Canvas::Rect{xOf(at[k].x - chosen.markerX), yOf(at[k].v - chosen.marker), xOf(at[k].x + chosen.markerX),
                            yOf(at[k].v + chosen.marker)};
    };
    if (colouring.empty()) {
        canvas.setPen(Pen{PenStyle::Solid, kBlack});
        canvas.setBrush(kBlackBrush);
        std::vector<Canvas::Rect> squares;
        squares.reserve(objects.size());
        for (int k : objects) squares.push_back(squareOf(k));
        canvas.rectangles(squares);
    } else {
        // One call per colour, black (no group) first, then the groups in the palette's order.
        std::vector<std::pair<Rgb, std::vector<Canvas::Rect>>> byColour{{kBlack, {}}};
        for (int k : objects) {
            const Rgb c = colouring.of(k);
            auto it = std::find_if(byColour.begin(), byColour.end(), [&](const auto& e) { return e.first == c; });
            if (it == byColour.end()) it = byColour.insert(byColour.end(), {c, {}});
            it->second.push_back(squareOf(k));
        }
        for (const auto& [c, squares] : byColour) {
            if (squares.empty()) continue;
            canvas.setPen(Pen{PenStyle::Solid, c});
            canvas.setBrush(Brush{BrushStyle::Solid, c});
            canvas.rectangles(squares);
        }
        canvas.setPen(Pen{PenStyle::Solid, kBlack});
    }

    canvas.selectFont(chosen.font);
    canvas.setTextAlign(TextAlign::kLeft | TextAlign::kBaseline);
    canvas.setTextColor(kArrowBlue);
    for (const Label& l : chosen.descriptorTexts)
        canvas.drawText(xOf(l.box.left), yOf(l.box.top + chosen.ascent), descriptors[l.index]);
    canvas.setTextColor(kBlack);
    for (const Label& l : chosen.objectTexts) {
        if (!colouring.empty()) canvas.setTextColor(colouring.of(l.index));
        canvas.drawText(xOf(l.box.left), yOf(l.box.top + chosen.ascent), view.selection.labels[l.index]);
    }
    canvas.setTextColor(kBlack);

    const std::string note = fitTextToWidth(canvas, baseFont,
                                            shownNote(g.labelsShown, g.labelCount, g.descriptorsShown,
                                                      g.descriptorCount),
                                            W - 2 * pad, textMin);
    if (!note.empty()) {
        const int row = plan.noteRows == 2 ? 1 : 0;
        canvas.setTextAlign(TextAlign::kRight | TextAlign::kBaseline);
        canvas.drawText(xOf(W - pad), yOf(pad + row * th + ascent), note);
    }
    return g;
}

}  // namespace

ScatterGeometry drawReadableScatter(const ScatterViewData& view, const DrawRequest& request,
                                    const FontSetting& labelFont, const FontSetting& fontSetting,
                                    const ScatterOptions& options, Canvas& canvas, ScatterLabelCache* cache) {
    const DrawingFrame frame = computeDrawingFrame(request, canvas);
    FontSetting font = request.displayMode == DisplayMode::kFit || request.displayMode == DisplayMode::kPage
                           ? labelFont
                           : metafileLabelFont(request, frame, fontSetting);
    // A fixed page too small for the plot at the chosen font (a narrow picture) tries smaller
    // texts, a tenth at a time down to the smallest label height, rather than stay blank; a
    // window keeps its font, and shows its plot once it is made larger.
    const int smallest = minimumLabelHeight(request, frame);
    for (;;) {
        bool tooSmall = false;
        const ScatterGeometry g = drawReadableScatterInFont(view, request, font, options, canvas, cache, tooSmall);
        const int h = std::abs(static_cast<int>(font.height));
        if (!tooSmall || request.displayMode == DisplayMode::kFit || h <= smallest) return g;
        font.height = clampToCoord(-std::max(smallest, std::min(h - 1, static_cast<int>(std::lround(h * kSizeStep)))));
    }
}

}  // namespace tamix
