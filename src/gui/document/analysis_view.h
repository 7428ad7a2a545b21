#pragma once
// What the table, cluster and scatter windows share: the document and the program they belong
// to, the selection they analyse, the display mode with its scroll mapping, the label font,
// painting through QPainterCanvas, and the commands every view has (Print, Print Preview, Copy,
// Font, and the Frequency and Resemblance reports of its selection).
//
// A view kind derives from AnalysisView and supplies:
//   initialUpdate()   builds its content once, when its window is first shown, from the
//                     document, the settings and document().sourceView();
//   selection()       what it analyses (Save, the reports and views opened from it take it);
//   drawView()        its one drawing for screen, paper, preview and copy;
// and may add commands by overriding onCommand/updateCommand (calling the base for the rest).
#include <cstdint>

#include <QAbstractScrollArea>
#include <QTransform>

#include "core/app/option_commands.h"
#include "core/document/selection.h"
#include "core/output/drawing_frame.h"
#include "core/output/font_setting.h"
#include "gui/output/view_output.h"
#include "gui/services/view_host.h"

namespace tamix {

class CTamixDoc;
struct ClusterViewData;

class AnalysisView : public QAbstractScrollArea, public DrawableView {
    Q_OBJECT
public:
    AnalysisView(ViewHost& app, CTamixDoc& document, QWidget* parent = nullptr);
    ~AnalysisView() override;

    // The program the view runs in, as the views see it.
    ViewHost& app() const { return m_app; }
    CTamixDoc& document() const { return m_document; }

    virtual const Selection& selection() const = 0;
    // A cluster window's tree and cut, which the document's other windows colour their objects
    // by; nothing for the other kinds.
    virtual const ClusterViewData* clusterData() const { return nullptr; }
    virtual void initialUpdate() = 0;

    // Command routing: true when the view handles the command (the state then says how its
    // item shows).
    virtual bool onCommand(CommandId id);
    virtual bool updateCommand(CommandId id, CommandState& state);

    std::int16_t displayMode() const { return m_displayMode; }
    const FontSetting& labelFont() const { return m_labelFont; }
    // The frame of the latest drawing (the copy reads its extents).
    const DrawingFrame& lastFrame() const { return m_frame; }
    // Logical units -> viewport pixels for the current mode and scroll position.
    QTransform deviceTransform() const;

    // DrawableView
    PixelSize clientPixels() const override;
    void beginPrinting() override;
    void endPrinting() override;

    // The shared commands.
    void printView();
    void previewView();
    void copyView();
    void chooseFont();
    void frequencyReport();
    void resemblanceReport();

    // A short line the window shows in the middle of its area, when it has nothing else to
    // show ("Cancelled" after its analysis was stopped); not printed or copied.
    void setNote(const QString& note);
    const QString& note() const { return m_note; }
    // Says once in the status bar how many of the selection's values the logarithm leaves
    // undefined, which the drawings leave blank; says nothing when there are none.
    void reportUndefinedLogarithms(const Selection& selection, const OptionSettings& settings);

signals:
    // The view's window is closing: a computation for it may stop.
    void closing();
    // Esc in the window: the computation for it stops, and the window stays.
    void cancelRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    // Sets the scroll bars for the display mode: none in the fit mode, the page in 0.1 mm
    // otherwise. Called when the view is first shown and around printing.
    void applyScrollMapping();
    // The frame title of the view's window.
    void setCaption(const QString& caption);
    void rememberFrame(const DrawingFrame& frame) { m_frame = frame; }
    // The request in the layout the "Classic Layout" setting names: screen, print, preview and
    // copy all draw the window in the layout it shows.
    DrawRequest inLayout(const DrawRequest& request) const;
    // True while paintEvent draws the window itself (not a print or a copy).
    bool paintingScreen() const { return m_paintingScreen; }
    // The readable layout on screen: the height, in logical units of the fit mode's frame, that
    // all rows need; taller than the window, it gives the window a vertical scroll bar.
    void setContentHeight(double logical);

    std::int16_t m_displayMode = 0;
    FontSetting m_labelFont;

private:
    void updateScrollBars();
    // The fit mode's vertical scroll bar in logical units of the frame.
    double scrollY() const;

    ViewHost& m_app;
    CTamixDoc& m_document;
    QString m_note;
    ScrollMapping m_mapping;
    DrawingFrame m_frame;
    bool m_paintingScreen = false;
    double m_contentHeight = 0.0;
};

}  // namespace tamix
