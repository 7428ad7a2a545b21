#include "gui/document/tamix_doc.h"

#include <QFile>

#include "gui/document/analysis_view.h"
#include "core/cluster/cluster_groups.h"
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
    if (view == m_groupsSource) {
        m_groupsSource.clear();
        if (!m_views.isEmpty()) emit groupsChanged();
    }
    if (m_views.isEmpty()) {
        emit closed();
        deleteLater();
    }
}

void CTamixDoc::cutChangedIn(AnalysisView* clusterView) {
    const ClusterViewData* data = clusterView ? clusterView->clusterData() : nullptr;
    if (!data) return;
    // A cut set makes its window the source; a cut cleared there leaves the objects black
    // until some window's cut is set again. A cut cleared elsewhere changes nothing.
    if (data->selection.hasCut()) m_groupsSource = clusterView;
    else if (clusterView != m_groupsSource) return;
    emit groupsChanged();
}

ObjectColouring CTamixDoc::groupColouring(const Selection& target) const {
    const AnalysisView* source = m_groupsSource.data();
    const ClusterViewData* data = source ? source->clusterData() : nullptr;
    if (!data) return {};
    auto colouring = tamix::groupColouring(*data, target);
    return colouring ? std::move(*colouring) : ObjectColouring{};
}

Result<void> CTamixDoc::saveDocument(const QString& path, const AnalysisView& view, SaveFormat format) const {
    // The table the view's selection refers to stays alive for the write, whatever happens.
    const std::shared_ptr<const DataTable> keep = m_table;
    return saveSelection(QFile::encodeName(path).toStdString(), view.selection(), m_app.settings, format);
}

}  // namespace tamix
