#include "core/output/drawing_frame.h"

#include <algorithm>
#include <cstdlib>

#include "core/output/label_rows.h"

namespace tamix {

PixelSize effectiveClient(PixelSize client) {
    if (client.width <= 0 || client.height <= 0) return kNominalClient;
    return client;
}

DrawingFrame computeDrawingFrame(std::int16_t displayMode, const PageRect& pageRect, const LogicalWindow& window,
                                 PixelSize client) {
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

FontSetting copyOfScreenFont(const DrawRequest& request, const DrawingFrame& frame, const FontSetting& screenFont) {
    // On screen the page fills the window, so a font takes the same share of the page's height
    // there as it must take of the copy's frame.
    int pageHeight = std::abs(static_cast<int>(request.pageRect.bottom) - request.pageRect.top);
    if (pageHeight == 0) pageHeight = PageRect{}.bottom;
    FontSetting f = screenFont;
    const int height = truncToCoord(screenFont.height * (std::abs(frame.height) / static_cast<double>(pageHeight)));
    f.height = clampToCoord(height == 0 ? (screenFont.height < 0 ? -1 : 1) : height);
    return f;
}

FontSetting metafileLabelFont(const DrawRequest& request, const DrawingFrame& frame, const FontSetting& fontSetting) {
    // The copy shows what the window shows: the readable layout's labels keep their pixel size
    // relative to the window, the classic ones their share of the page.
    if (request.layout == Layout::Readable) return screenLabelFont(fontSetting, frame, effectiveClient(request.client));
    return copyOfScreenFont(request, frame, makeLabelFont(fontSetting));
}

LabelMetrics chooseLabelMetrics(Canvas& canvas, const DrawRequest& request, const DrawingFrame& frame,
                                const FontSetting& labelFont, const FontSetting& /*fontSetting*/, int maxLabelLength) {
    const int length = std::max(0, maxLabelLength);
    LabelMetrics m;
    // A copy scales the window's label font to its frame; every mode then reads the widths
    // from the font, so that the label column holds the labels whole in the copy as it does
    // in the window.
    const bool copy = request.displayMode != DisplayMode::kFit && request.displayMode != DisplayMode::kPage;
    canvas.selectFont(copy ? copyOfScreenFont(request, frame, labelFont) : labelFont);
    const int avg = canvas.averageCharWidth();
    m.textOffset = avg;
    m.labelWidth = avg * 1.1 * (length + 1);
    return m;
}

}  // namespace tamix
