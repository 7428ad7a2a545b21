#include "core/tableview/table_layout.h"

#include <cmath>

namespace tamix {

void findValueRange(const HugeArray& values, int descriptorCount, int objectCount,
                    float& valueMin, float& valueMax) {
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

DrawingFrame drawTableGraphic(const TableGraphic& graphic, const DrawRequest& request,
                              const FontSetting& labelFont, const FontSetting& fontSetting,
                              Canvas& canvas) {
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

    const LabelMetrics lm = chooseLabelMetrics(canvas, request, frame, labelFont, fontSetting,
                                               s.maxLabelLength);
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

    for (int o = 0; o < objects; ++o) {
        const Coord y = truncToCoord(frame.originY + (o + 1) * static_cast<double>(rowHeight));
        if (o < static_cast<int>(s.labels.size()))
            canvas.drawText(clampToCoord(static_cast<long long>(labelRight) - lm.textOffset), y, s.labels[o]);
        if (!bars) continue;
        for (int d = 0; d < descriptors; ++d) {
            const float v = graphic.transformed.At(d, o);
            if (!std::isfinite(v)) continue;
            const double h = (static_cast<double>(v) - graphic.valueMin) * barScale;
            if (h == 0.0 || !std::isfinite(h)) continue;
            // Neighbouring bars overlap by two units, so a line reads as one profile.
            canvas.rectangle(truncToCoord((labelRight - 1) + d * static_cast<double>(columnWidth)),
                             truncToCoord(y - h),
                             truncToCoord((labelRight + 1) + (d + 1) * static_cast<double>(columnWidth)),
                             clampToCoord(static_cast<long long>(y) + 1));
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
