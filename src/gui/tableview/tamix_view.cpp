#include "gui/tableview/tamix_view.h"

#include "gui/services/command_table.h"
#include "gui/services/ui_services.h"
#include "gui/document/tamix_doc.h"
#include "gui/output/qpainter_canvas.h"

namespace tamix {

CTamixView::CTamixView(ViewHost& app, CTamixDoc& document, QWidget* parent) : AnalysisView(app, document, parent) {
    setWhatsThis(
        QStringLiteral("Table window: one line per object with its label, and one bar per descriptor whose "
                       "height grows with the descriptor's value. Dotted lines separate the descriptors "
                       "in groups of five."));
    followGroupColours();
}

void CTamixView::initialUpdate() {
    applyScrollMapping();
    const AnalysisView* source = document().sourceView();
    Result<TableGraphic> g = buildTableGraphic(document().table(), source ? &source->selection() : nullptr,
                                               app().settings);
    if (!g) {
        // The window stays open and empty; it draws nothing.
        showError(g.error());
        return;
    }
    m_graphic = std::move(*g);
    reportUndefinedLogarithms(m_graphic.selection, app().settings);
    setBuilt(m_graphic.caption);
}

void CTamixView::drawView(Canvas& canvas, const DrawRequest& request) {
    if (!built()) return;
    TableLayoutInfo info;
    rememberFrame(
        drawTableGraphic(m_graphic, inLayout(request), m_labelFont, app().fontSetting, canvas, &info, &groupColours()));
    if (paintingScreen()) setContentHeight(info.contentHeight);
}

}  // namespace tamix
