#include "core/output/drawing_frame.h"

#include <algorithm>
#include <cstdlib>

namespace tamix {

PixelSize effectiveClient(PixelSize client) {
    if (client.width <= 0 || client.height <= 0) return kNominalClient;
    return client;
}

DrawingFrame computeDrawingFrame(std::int16_t displayMode, const PageRect& pageRect,
                                 const LogicalWindow& window, PixelSize client) {
    DrawingFrame f;
    if (displayMode == DisplayMode::kFit) {
        f.originX = window.originX;
        f.originY = window.originY;
        f.width = window.extentX;
        f.height = window.extentY;
    } else if (displayMode == DisplayMode::kPage) {
        // y grows upward in the 0.1 mm mapping: the negative height lays the drawing downward
        // from pageRect.top below the top of the printable area.
        f.originX = pageRect.left;
        f.originY = clampToCoord(-static_cast<int>(pageRect.top));
        f.width = clampToCoord(static_cast<int>(pageRect.right) - pageRect.left);
        f.height = clampToCoord(-(static_cast<int>(pageRect.bottom) - pageRect.top));
    } else {
        const PixelSize c = effectiveClient(client);
        const double aspect = static_cast<double>(c.width) / c.height;
        if (aspect > 1.0) {
            f.width = kMetafileExtent;
            f.height = truncToCoord(kMetafileExtent / aspect);
        } else {
            f.width = truncToCoord(kMetafileExtent * aspect);
            f.height = kMetafileExtent;
        }
    }
    return f;
}

ScrollMapping applyScrollMapping(std::int16_t displayMode, const PageRect& pageRect) {
    ScrollMapping m;
    m.fit = displayMode == DisplayMode::kFit;
    m.pageWidth = static_cast<int>(pageRect.right) - pageRect.left;
    m.pageHeight = static_cast<int>(pageRect.bottom) - pageRect.top;
    if (m.fit) {
        m.totalWidth = m.pageWidth;
        m.totalHeight = m.pageHeight;
    } else {
        m.totalWidth = std::max<int>(m.pageWidth, pageRect.right);
        m.totalHeight = std::max<int>(m.pageHeight, pageRect.bottom);
    }
    return m;
}

FontSetting makeLabelFont(const FontSetting& fontSetting) {
    FontSetting f = fontSetting;
    f.height = fontSetting.height == 0 ? kDefaultLabelFontHeight
                                       : clampToCoord(static_cast<int>(fontSetting.height) * 3);
    return f;
}

FontSetting metafileLabelFont(const DrawRequest& request, const DrawingFrame& frame,
                              const FontSetting& fontSetting) {
    FontSetting f = fontSetting;
    if (fontSetting.height == 0) {
        // No font chosen: the copy's labels take the share of the frame that the default label
        // font takes of the page on screen.
        int pageHeight = std::abs(static_cast<int>(request.pageRect.bottom) - request.pageRect.top);
        if (pageHeight == 0) pageHeight = PageRect{}.bottom;
        f.height = truncToCoord(kDefaultLabelFontHeight * (std::abs(frame.height) / static_cast<double>(pageHeight)));
        return f;
    }
    const int ch = effectiveClient(request.client).height;
    const int perPixel = frame.height / ch;  // integer division, as the copy has always scaled
    f.height = truncToCoord(perPixel / 1.6 * fontSetting.height);
    return f;
}

LabelMetrics chooseLabelMetrics(Canvas& canvas, const DrawRequest& request, const DrawingFrame& frame,
                                const FontSetting& labelFont, const FontSetting& fontSetting,
                                int maxLabelLength) {
    const int length = std::max(0, maxLabelLength);
    LabelMetrics m;
    if (request.displayMode != DisplayMode::kFit && request.displayMode != DisplayMode::kPage) {
        const FontSetting f = metafileLabelFont(request, frame, fontSetting);
        canvas.selectFont(f);
        // The size of the font, whichever sign convention its height uses: a positive height
        // would otherwise put the labels across the drawing.
        const int size = std::abs(static_cast<int>(f.height));
        m.textOffset = size / 2;
        m.labelWidth = (size * length) / 1.9;
    } else {
        canvas.selectFont(labelFont);
        const int avg = canvas.averageCharWidth();
        m.textOffset = avg;
        m.labelWidth = avg * 1.1 * (length + 1);
    }
    return m;
}

}  // namespace tamix
