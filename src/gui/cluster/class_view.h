#pragma once
// The cluster window: the dendrogram of one clustering of the objects of the window it was
// opened from, computed once when it is first shown with the settings in force then, or, when
// a right click over another cluster window asked for it, the branch under the pointer taken
// from that window without computing anything.
//
// The mouse: a left drag moves the dotted cut line over the tree and its release there fixes
// the cut level (a release elsewhere clears it); the press that brings the window to the front
// starts no drag. A right release over the tree of the active window opens a window on the
// branch under the pointer, when there is a cluster of more than two (and fewer than all)
// objects there.
//
// The drag line is drawn by repainting the strips it leaves and enters, so that it inverts the
// pixels under it as the line of a paint does.
#include <QPointer>

#include "core/cluster/cluster_pipeline.h"
#include "core/cluster/dendrogram_layout.h"
#include "gui/document/analysis_view.h"

namespace tamix {

class CClassView : public AnalysisView {
    Q_OBJECT
public:
    CClassView(ViewHost& app, CTamixDoc& document, QWidget* parent = nullptr);
    ~CClassView() override;

    const Selection& selection() const override { return m_data.selection; }
    void initialUpdate() override;
    void drawView(Canvas& canvas, const DrawRequest& request) override;
    bool onCommand(CommandId id) override;
    bool updateCommand(CommandId id, CommandState& state) override;

    const ClusterViewData& data() const { return m_data; }
    const ClusterViewData* clusterData() const override { return built() ? &m_data : nullptr; }
    // The geometry of the latest paint on the screen: what the mouse handlers and a zoom read.
    const DendrogramGeometry& geometry() const { return m_geometry; }
    bool dragging() const { return m_dragging; }

    // "&Result...": the merge list under the window's title, to a file the user chooses.
    void resultReport();
    // "&Groups...": every object from the top with the number of its group at the cut level,
    // as tamix-batch groups writes it; without a cut level it says how to set one.
    void groupsReport();
    // "Group &Profiles...": for every group at the cut level the mean and deviation of every
    // descriptor beside the whole window's, and the descriptors that set the groups apart most,
    // as tamix-batch profiles writes it, to a file the user chooses (offered a name after the
    // window's title). When the window's analysis transformed the values it first asks
    // whether to describe the table's own values instead (--values original). Grey without a
    // cut level.
    void groupProfilesReport();
    // "Cut &Levels...": asks for the largest number of groups (the window's last choice, at
    // first 20; at most the objects), then for every number of groups up to it that a cut
    // gives the cut height, the largest and smallest group, the between-groups share of the
    // sum of squares and the gap to the next merge, as tamix-batch levels --max-groups writes
    // it, to a file the user chooses (offered a name after the window's title). Needs no cut,
    // only the dendrogram.
    void cutLevelsReport();
    // "S&ilhouettes...": for every object at the cut level its group, the nearest other group
    // and its silhouette width, then every group's mean width and the overall one, as
    // tamix-batch silhouettes writes it, to a file the user chooses (offered a name after the
    // window's title). The widths are worked out anew from the window's objects and its
    // analysis's resemblance; progress shows in the main window's caption, and closing the
    // window stops the work. Grey without a cut level.
    void silhouettesReport();
    // "Compare &Strategies...": the cophenetic correlation, inversions and tied merges of every
    // strategy the Graph menu allows with the window's coefficient, computed anew from the
    // window's objects and resemblance, to a file the user chooses. Progress shows in the
    // main window's caption; closing the window stops the work.
    void compareStrategiesReport();
    // "Cut at &Groups..." and "Cut at &Height...": ask for a number of groups or a height and
    // set the cut level there, as releasing a drag over the tree does.
    void cutAtGroups();
    void cutAtHeight();
    // The cut level, as a released drag or the Cut commands set it (0: no cut); repaints.
    void setCutLevel(double level);
    // The settings the window's analysis was made with (a zoom: its source's).
    const OptionSettings& analysisSettings() const { return m_settings; }

signals:
    // The cut level was set or cleared.
    void cutChanged();

protected:
    bool canFitToWindow() const override { return true; }
    bool buildAsZoom() override;
    Analysis startAnalysis(const Selection& input) override;
    void analysisFailed(const Error& error, const Selection& input, const OptionSettings& settings) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The leaf under the pointer (label, place, group at the cut), or over the tree the merge
    // (height, objects in its branch).
    QString hoverText(QPointF devicePoint) override;
    QString objectText(int k) override;
    QRectF foundObjectRect(int k) override;
    // A red dot at each found leaf where its line starts, and a band over its label; a leaf of a
    // lower tree's block marks the block too.
    void paintFoundMarks(QPainter& painter, const std::vector<int>& found, int current) override;

private:
    // The group of leaf k at the cut level, 0 without a cut.
    int groupAtCut(int k);
    static std::span<const CommandHandler<CClassView>> handlers();
    // The activation notifications of the window: `switched` when the view became the active
    // one of its frame, otherwise the frame itself became active.
    void frameActivated();
    void activateView(bool switched);
    // Moves the drag line to p (inside the tree) or removes it (outside).
    void trackCut(Point p);
    void updateCutStrip(Coord x);
    void openZoom(Point p);

    ClusterViewData m_data;
    OptionSettings m_settings;
    bool m_comparing = false;
    bool m_measuring = false;  // the silhouettes are being worked out
    int m_maxGroups = 0;       // the latest Cut Levels maximum; 0: none chosen yet
    DendrogramGeometry m_geometry;
    // The leaves' groups at the level they were numbered for, kept for the pointer's texts.
    std::vector<int> m_cutGroups;
    double m_cutGroupsLevel = 0.0;
    bool m_dragging = false;
    bool m_activatedOnce = false;
};

}  // namespace tamix
