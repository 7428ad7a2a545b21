#include "core/output/label_rows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace tamix {

namespace {

// 1.5 mm in 0.1 mm; the copy's frame has 100 units to the millimetre (16000 on 160 mm).
constexpr int kMinimumPageHeight = 15;
constexpr int kMinimumCopyHeight = 150;

FontSetting withHeight(const FontSetting& f, int characterHeight) {
    FontSetting g = f;
    g.height = clampToCoord(-std::max(1, characterHeight));
    return g;
}

// A pixel height of the label font on a 96 dpi screen when none has been chosen: 3 mm.
constexpr double kScreenLabelPixels = 30.0 * 96.0 / 254.0;

}  // namespace

FontSetting screenLabelFont(const FontSetting& fontSetting, const DrawingFrame& frame, PixelSize client) {
    FontSetting f = fontSetting;
    const double pixels = fontSetting.height != 0 ? std::abs(static_cast<int>(fontSetting.height)) : kScreenLabelPixels;
    const double perPixel = client.height > 0
                                ? std::abs(static_cast<int>(frame.height)) / static_cast<double>(client.height)
                                : 1.0;
    f.height = clampToCoord(-std::max(1L, std::lround(pixels * perPixel)));
    return f;
}

int minimumLabelHeight(const DrawRequest& request, const DrawingFrame&) {
    return request.displayMode == DisplayMode::kMetafile ? kMinimumCopyHeight : kMinimumPageHeight;
}

int minimumLineSpacing(const DrawRequest& request) { return request.displayMode == DisplayMode::kMetafile ? 40 : 4; }

int lineHeightOf(Canvas& canvas, const FontSetting& font) {
    canvas.selectFont(font);
    const TextMetrics m = canvas.textMetrics();
    // One unit more than the rounded metrics: at coarse units (a very tall drawing) the
    // rounding could otherwise take more than a row gives.
    return std::max(1, m.ascent + m.descent + 1);
}

LabelRows fitLabelRows(Canvas& canvas, const FontSetting& base, int rows, double room, int minHeight) {
    LabelRows r;
    r.font = base;
    const double step = rows > 0 ? std::fabs(room) / rows : 0.0;
    int line = lineHeightOf(canvas, base);
    const int baseHeight = std::abs(static_cast<int>(base.height));
    if (line <= step || rows <= 1) {
        r.metrics = canvas.textMetrics();
        return r;
    }
    // The character height is about a fixed share of the line; start from that share and step
    // down until the canvas's own measure of the line fits.
    const int smallest = std::min(minHeight, baseHeight > 0 ? baseHeight : minHeight);
    int h = baseHeight > 0 ? static_cast<int>(baseHeight * step / line) : smallest;
    h = std::max(h, smallest);
    FontSetting f = withHeight(base, h);
    line = lineHeightOf(canvas, f);
    while (line > step && h > smallest) {
        --h;
        f = withHeight(base, h);
        line = lineHeightOf(canvas, f);
    }
    r.font = f;
    r.metrics = canvas.textMetrics();
    if (line > step) r.every = std::max(2, static_cast<int>(std::ceil(line / std::max(step, 1e-9))));
    return r;
}

std::string labelsShownNote(int every) { return "1 label in " + std::to_string(every) + " shown"; }

int nearestLabelledRow(double row, int every, int n) {
    if (n <= 0) return 0;
    const double last = n - 1;
    if (!std::isfinite(row)) return 0;
    if (every <= 1 || every / 2 > n - 1) return static_cast<int>(std::clamp(std::round(row), 0.0, last));
    // The labelled rows are every / 2, every / 2 + every, ...
    const double offset = every / 2;
    const double k = std::round((row - offset) / every);
    const double highest = std::floor((last - offset) / every);
    return static_cast<int>(offset + std::clamp(k, 0.0, highest) * every);
}

namespace {

// The byte offsets where the characters of a UTF-8 text start (every byte of any other text),
// and the text's length at the end.
std::vector<std::size_t> characterStarts(std::string_view text, bool& utf8) {
    std::vector<std::size_t> starts;
    utf8 = true;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool ok = n > 0 && i + n <= text.size();
        for (std::size_t k = 1; ok && k < n; ++k) ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (!ok) {
            utf8 = false;
            break;
        }
        starts.push_back(i);
        i += n;
    }
    if (!utf8) {
        starts.clear();
        for (std::size_t i = 0; i < text.size(); ++i) starts.push_back(i);
    }
    starts.push_back(text.size());
    return starts;
}

}  // namespace

std::string shortenToWidth(const Canvas& canvas, std::string_view text, int width, Shorten where) {
    if (canvas.textExtent(text).width <= width) return std::string(text);
    bool utf8 = true;
    const std::vector<std::size_t> starts = characterStarts(text, utf8);
    const std::string ellipsis = utf8 ? "\u2026" : "...";
    const int characters = static_cast<int>(starts.size()) - 1;
    // The text keeping k characters: at the end all k first, in the middle the first half and
    // the last half, the end keeping the odd one.
    const auto kept = [&](int k) {
        const int head = where == Shorten::End ? k : k / 2;
        const int tail = k - head;
        return std::string(text.substr(0, starts[head])) + ellipsis +
               std::string(text.substr(starts[characters - tail]));
    };
    if (canvas.textExtent(ellipsis).width > width) return std::string();
    // Widths grow with k: the largest k that fits, by halving.
    int lo = 0, hi = characters - 1;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (canvas.textExtent(kept(mid)).width <= width) lo = mid;
        else hi = mid - 1;
    }
    return kept(lo);
}

LabelColumn fitLabelColumn(Canvas& canvas, const LabelRows& rows, const std::vector<std::string>& labels, int count,
                           int maxWidth, int minHeight) {
    LabelColumn c;
    c.font = rows.font;
    canvas.selectFont(c.font);
    c.width = widestText(canvas, labels, count);
    const int baseHeight = std::abs(static_cast<int>(rows.font.height));
    if (c.width > maxWidth && baseHeight > minHeight) {
        // The width of a text grows with its character height: start from the share that
        // would fit and step down until the canvas's measure does.
        int h = std::max(minHeight, static_cast<int>(baseHeight * static_cast<double>(maxWidth) / c.width));
        for (;; --h) {
            c.font = withHeight(rows.font, h);
            canvas.selectFont(c.font);
            c.width = widestText(canvas, labels, count);
            if (c.width <= maxWidth || h <= minHeight) break;
        }
    }
    c.metrics = canvas.textMetrics();
    if (c.width > maxWidth) {
        c.width = std::max(0, maxWidth);
        c.shortened = true;
    }
    return c;
}

bool fitFontToWidth(Canvas& canvas, const FontSetting& base, std::string_view text, int width, int minHeight,
                    FontSetting* chosen) {
    FontSetting f = base;
    canvas.selectFont(f);
    int w = canvas.textExtent(text).width;
    const int baseHeight = std::abs(static_cast<int>(base.height));
    if (w > width && baseHeight > minHeight) {
        int h = std::max(minHeight, static_cast<int>(baseHeight * static_cast<double>(width) / std::max(1, w)));
        for (;; --h) {
            f = withHeight(base, h);
            canvas.selectFont(f);
            w = canvas.textExtent(text).width;
            if (w <= width || h <= minHeight) break;
        }
    }
    if (chosen) *chosen = f;
    return w <= width;
}

std::string fitTextToWidth(Canvas& canvas, const FontSetting& base, std::string_view text, int width, int minHeight) {
    if (fitFontToWidth(canvas, base, text, width, minHeight)) return std::string(text);
    return shortenToWidth(canvas, text, width, Shorten::End);
}

int widestText(const Canvas& canvas, const std::vector<std::string>& texts, int count) {
    const int n = std::min(count, static_cast<int>(texts.size()));
    if (n <= 0) return 0;
    // Measuring every text costs a shaping each, too slow for a screen's paint of thousands of
    // labels. Each character's advance is measured once instead (ten in a row, for the
    // fractions) and each text estimated as the sum of its characters'; texts that are not
    // plain ASCII are measured as they are.
    constexpr int kRepeat = 10;
    std::array<double, 128> advance{};
    std::array<bool, 128> known{};
    std::vector<double> estimate(static_cast<std::size_t>(n));
    double largest = 0.0;
    for (int i = 0; i < n; ++i) {
        double e = 0.0;
        for (const char ch : texts[i]) {
            const auto c = static_cast<unsigned char>(ch);
            if (c >= 128) {
                e = -1.0;  // measured as it is
                break;
            }
            if (!known[c]) {
                advance[c] = canvas.textExtent(std::string(kRepeat, ch)).width / static_cast<double>(kRepeat);
                known[c] = true;
            }
            e += advance[c];
        }
        estimate[static_cast<std::size_t>(i)] = e;
        largest = std::max(largest, e);
    }
    // The estimate is a sum of advances without the kerning that shaping applies, so it rarely
    // falls short of the width; the few largest are measured as they are, and 2 % more than the
    // largest estimate covers what kerning and hinting can add elsewhere.
    constexpr std::size_t kMeasured = 16;
    std::vector<int> order(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = i;
    const std::size_t top = std::min(order.size(), kMeasured);
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(top), order.end(),
                      [&](int x, int y) { return estimate[x] > estimate[y]; });
    int widest = static_cast<int>(std::ceil(largest * 1.02));
    for (std::size_t k = 0; k < top; ++k) widest = std::max(widest, canvas.textExtent(texts[order[k]]).width);
    for (int i = 0; i < n; ++i)
        if (estimate[static_cast<std::size_t>(i)] < 0.0) widest = std::max(widest, canvas.textExtent(texts[i]).width);
    // The canvas rounds each width to whole units; one more keeps a text rounded down inside.
    return widest + 1;
}

}  // namespace tamix
