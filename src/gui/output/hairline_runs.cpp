#include "gui/output/hairline_runs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace tamix {

namespace {

// The engine's directions; a reversal along one axis is a direction xor its axis's mask.
enum Direction { kNone = 0, kTopToBottom = 1, kBottomToTop = 2, kLeftToRight = 4, kRightToLeft = 8 };
constexpr int kVerticalMask = 3;
constexpr int kHorizontalMask = 12;
constexpr int kCapBegin = 1;
constexpr int kCapEnd = 2;

// 26.6 fixed point, cut toward zero as the engine converts.
int toFixed(double v) { return static_cast<int>(v * 64.0); }

int fixedDiv(int x, int y) { return static_cast<int>((static_cast<long long>(x) * 65536) / y); }

}  // namespace

HairlineRuns::HairlineRuns(int deviceWidth, int deviceHeight) : m_width(deviceWidth), m_height(deviceHeight) {}

void HairlineRuns::emitRuns(bool vertical, int major, int majorEnd, long long minor, int step) {
    // Pixels major .. majorEnd - 1 along the major axis, the minor one at minor >> 16 moving by
    // step per pixel: one run per minor value.
    while (major < majorEnd) {
        const long long m = minor >> 16;
        int count = majorEnd - major;
        if (step > 0) {
            const long long k = (((m + 1) << 16) - minor + step - 1) / step;
            count = static_cast<int>(std::min<long long>(count, k));
        } else if (step < 0) {
            const long long k = (minor - (m << 16)) / (-static_cast<long long>(step)) + 1;
            count = static_cast<int>(std::min<long long>(count, k));
        }
        const int mi = static_cast<int>(m);
        if (vertical) m_pending.push_back(Run{mi, major, mi, major + count - 1});
        else m_pending.push_back(Run{major, mi, major + count - 1, mi});
        major += count;
        minor += static_cast<long long>(step) * count;
    }
}

bool HairlineRuns::segment(QPointF from, QPointF to, bool& drew) {
    drew = false;
    int x1 = toFixed(from.x());
    int y1 = toFixed(from.y());
    int x2 = toFixed(to.x());
    int y2 = toFixed(to.y());
    const int dx = std::abs(x2 - x1);
    const int dy = std::abs(y2 - y1);
    const bool vertical = dx < dy;
    // The two axes are the same steps with their roles swapped: "a" is the major axis.
    int a1 = vertical ? y1 : x1;
    int a2 = vertical ? y2 : x2;
    int b1 = vertical ? x1 : y1;
    int b2 = vertical ? x2 : y2;
    if (a1 == a2) return true;  // no length: nothing drawn
    int dir = vertical ? kTopToBottom : kLeftToRight;
    bool swapped = false;
    if (a1 > a2) {
        swapped = true;
        std::swap(a1, a2);
        std::swap(b1, b2);
        dir = vertical ? kBottomToTop : kRightToLeft;
    }
    const int inc = fixedDiv(b2 - b1, a2 - a1);
    long long b = static_cast<long long>(b1) * 1024;
    int caps = 0;
    if ((m_lastDir ^ (vertical ? kVerticalMask : kHorizontalMask)) == dir) caps |= swapped ? kCapEnd : kCapBegin;
    if (caps & kCapBegin) {
        a1 -= 32;
        b -= inc >> 1;
    }
    if (caps & kCapEnd) a2 += 32;
    int a = (a1 + 32) >> 6;
    int as = (a2 + 32) >> 6;
    const int round = inc > 0 ? 32 : 0;
    const auto lastMajor = [&] { return vertical ? m_last.y : m_last.x; };
    if ((caps & kCapBegin) && m_hasLast && lastMajor() == a + 1) ++a;
    if (a == as) return true;

    b += ((static_cast<long long>(a) * 64) + round - a1) * inc >> 6;
    const auto pixel = [vertical](int major, long long minor) {
        const int m = static_cast<int>(minor >> 16);
        return vertical ? Pixel{m, major} : Pixel{major, m};
    };
    Pixel first = pixel(a, b);
    Pixel last = pixel(as - 1, b + static_cast<long long>(as - a - 1) * inc);
    if (swapped) std::swap(first, last);
    const bool axisAligned = std::abs(inc) < (1 << 14);
    if (m_hasLast) {
        const int ddx = std::abs(m_last.x - first.x);
        const int ddy = std::abs(m_last.y - first.y);
        const int dMajor = vertical ? ddy : ddx;
        const int dMinor = vertical ? ddx : ddy;
        if (first == m_last) {
            // The pixel the previous segment ended on is not set twice.
            if (swapped) --as;
            else {
                ++a;
                b += inc;
            }
        } else if (m_lastDir != dir &&
                   (((axisAligned && m_lastAxisAligned) && m_last.x != first.x && m_last.y != first.y) || ddx > 1 ||
                    ddy > 1)) {
            // The corner between the two is filled.
            if (swapped) ++as;
            else {
                --a;
                b -= inc;
            }
        } else if (m_lastDir == dir && dMinor <= 1 && dMajor > 1) {
            // A joint the polylines drawn here never make.
            return false;
        }
    }
    // After a dropped pixel the engine still sets one: a case left to it.
    if (a >= as) return false;
    m_lastDir = dir;
    m_lastAxisAligned = axisAligned;
    emitRuns(vertical, a, as, b, inc);
    m_last = last;
    m_hasLast = true;
    drew = true;
    return true;
}

void HairlineRuns::endOf(QPointF from, QPointF to) {
    const int x1 = toFixed(from.x());
    const int y1 = toFixed(from.y());
    const int x2 = toFixed(to.x());
    const int y2 = toFixed(to.y());
    const bool vertical = std::abs(x2 - x1) < std::abs(y2 - y1);
    int a1 = vertical ? y1 : x1;
    int a2 = vertical ? y2 : x2;
    int b1 = vertical ? x1 : y1;
    int b2 = vertical ? x2 : y2;
    if (a1 == a2) return;
    const bool swapped = a1 > a2;
    if (swapped) {
        std::swap(a1, a2);
        std::swap(b1, b2);
    }
    const int inc = fixedDiv(b2 - b1, a2 - a1);
    long long b = static_cast<long long>(b1) * 1024;
    const int a = (a1 + 32) >> 6;
    const int as = (a2 + 32) >> 6;
    if (a == as) return;
    b += ((static_cast<long long>(a) * 64) + 32 - a1) * inc >> 6;
    const auto pixel = [vertical](int major, long long minor) {
        const int m = static_cast<int>(minor >> 16);
        return vertical ? Pixel{m, major} : Pixel{major, m};
    };
    m_last = swapped ? pixel(a, b) : pixel(as - 1, b + static_cast<long long>(as - a - 1) * inc);
    m_lastDir = vertical ? (swapped ? kBottomToTop : kTopToBottom) : (swapped ? kRightToLeft : kLeftToRight);
    m_lastAxisAligned = std::abs(inc) < (1 << 14);
    m_hasLast = true;
}

bool HairlineRuns::add(std::span<const QPointF> points, bool closed) {
    if (points.size() < 2) return true;
    // One reaching the device's edge is clipped first.
    for (const QPointF& p : points)
        if (!(p.x() >= 1.0 && p.y() >= 1.0 && p.x() <= m_width - 2.0 && p.y() <= m_height - 2.0)) return false;
    m_pending.clear();
    m_hasLast = false;
    m_lastDir = kNone;
    m_lastAxisAligned = false;
    // A closed polyline (it ends where it starts, as the bracket of two leaves at one pixel
    // does) joins its first segment to its last: the engine starts from the last pixel and
    // direction the last segment would leave.
    if (closed && points.size() > 2) endOf(points[points.size() - 2], points.front());
    QPointF start = points[0];
    for (std::size_t k = 1; k < points.size(); ++k) {
        bool drew = false;
        if (!segment(start, points[k], drew)) return false;
        // A segment that set no pixel, but for the first, leaves the next one starting where it
        // started.
        if (drew || k == 1) start = points[k];
    }
    for (const Run& r : m_pending) (r.y0 == r.y1 ? m_rows : m_columns).push_back(r);
    return true;
}

std::vector<HairlineRuns::Run> HairlineRuns::merged() const {
    std::vector<Run> out;
    const auto join = [&out](std::vector<Run> runs, bool vertical) {
        // Sorted by line, then start: each run that overlaps or touches the one before joins it.
        const auto line = [vertical](const Run& r) { return vertical ? r.x0 : r.y0; };
        const auto begin = [vertical](const Run& r) { return vertical ? r.y0 : r.x0; };
        const auto end = [vertical](const Run& r) { return vertical ? r.y1 : r.x1; };
        std::sort(runs.begin(), runs.end(), [&](const Run& p, const Run& q) {
            return line(p) != line(q) ? line(p) < line(q) : begin(p) < begin(q);
        });
        std::size_t open = out.size();
        for (const Run& r : runs) {
            if (out.size() > open && line(out.back()) == line(r) && begin(r) <= end(out.back()) + 1) {
                Run& o = out.back();
                if (vertical) o.y1 = std::max(o.y1, r.y1);
                else o.x1 = std::max(o.x1, r.x1);
                continue;
            }
            out.push_back(r);
        }
    };
    join(m_rows, false);
    join(m_columns, true);
    return out;
}

}  // namespace tamix
