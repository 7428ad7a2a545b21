#pragma once
// One opened table and the windows on it. The document owns its DataTable; its views (table,
// cluster and scatter windows) refer to it and tell it when they go. When the last view closes
// the document deletes itself.
#include <memory>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "core/document/data_table.h"
#include "core/base/result.h"
#include "core/document/table_writer.h"
#include "core/output/group_colours.h"

namespace tamix {

class AnalysisView;
class ViewHost;

class CTamixDoc : public QObject {
    Q_OBJECT
public:
    CTamixDoc(ViewHost& app, DataTable table, QObject* parent = nullptr);
    ~CTamixDoc() override;

    const DataTable& table() const { return *m_table; }
    // A computation that lets events run holds the table through this, so that closing the
    // document meanwhile cannot pull the table from under it.
    std::shared_ptr<const DataTable> sharedTable() const { return m_table; }
    // The file the document was last read from or saved to: where Ctrl+S writes. The table's
    // own path (table().path) stays the file that was read; view titles are made from it.
    const QString& pathName() const { return m_pathName; }
    void setPathName(const QString& path) { m_pathName = path; }

    // The view that was active when the latest analysis window was opened on this document.
    // It is cleared by itself when that view is destroyed, and a view opened afterwards builds
    // a full selection.
    AnalysisView* sourceView() const { return m_sourceView.data(); }
    void setSourceView(AnalysisView* view) { m_sourceView = view; }

    // The linked colours: the scatter windows and table graphics of the document colour their
    // objects by the groups of the cluster window whose cut was set most recently. A cluster
    // window calls cutChangedIn whenever its cut is set or cleared; groupsChanged tells the
    // views to colour anew (also when that window closes).
    void cutChangedIn(AnalysisView* clusterView);
    AnalysisView* groupsSource() const { return m_groupsSource.data(); }
    // The colours of the objects of `target` (a selection of this document) by those groups,
    // with the legend; empty (all black) when no cluster window of the document has a cut.
    ObjectColouring groupColouring(const Selection& target) const;

    const QList<AnalysisView*>& views() const { return m_views; }
    void addView(AnalysisView* view);
    void removeView(AnalysisView* view);

    // Writes the analysed selection of `view` (a view of this document) to path, transformed
    // and oriented by the current settings. The earlier file is replaced only by a complete
    // new one.
    // As a table file, or as CSV.
    Result<void> saveDocument(const QString& path, const AnalysisView& view,
                              SaveFormat format = SaveFormat::Table) const;

signals:
    void closed();
    void groupsChanged();

private:
    ViewHost& m_app;
    std::shared_ptr<const DataTable> m_table;
    QString m_pathName;
    QPointer<AnalysisView> m_sourceView;
    QPointer<AnalysisView> m_groupsSource;
    QList<AnalysisView*> m_views;
};

}  // namespace tamix
