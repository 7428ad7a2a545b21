#include "gui/document/tamix_doc.h"

#include <QFile>

#include "gui/document/analysis_view.h"
#include "core/document/table_writer.h"

namespace tamix {

CTamixDoc::CTamixDoc(ViewHost& app, DataTable table, QObject* parent)
    : QObject(parent), m_app(app), m_table(std::make_shared<const DataTable>(std::move(table))) {}

CTamixDoc::~CTamixDoc() = default;

void CTamixDoc::addView(AnalysisView* view) {
    if (!m_views.contains(view)) m_views << view;
}

void CTamixDoc::removeView(AnalysisView* view) {
    m_views.removeAll(view);
    if (m_views.isEmpty()) {
        emit closed();
        deleteLater();
    }
}

Result<void> CTamixDoc::saveDocument(const QString& path, const AnalysisView& view, SaveFormat format) const {
    // The table the view's selection refers to stays alive for the write, whatever happens.
    const std::shared_ptr<const DataTable> keep = m_table;
    return saveSelection(QFile::encodeName(path).toStdString(), view.selection(), m_app.settings, format);
}

}  // namespace tamix
