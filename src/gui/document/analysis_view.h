#pragma once
// What the table, cluster and scatter windows share: the document and the program they belong
// to, the selection they analyse, the display mode with its scroll mapping, the label font,
// painting through QPainterCanvas, and the commands every view has (Print, Print Preview, Copy,
// Font, and the Frequency and Resemblance reports of its selection).
//
// A view kind derives from AnalysisView and supplies:
//   selection()       what it analyses (Save, the reports and views opened from it take it);
//   drawView()        its one drawing for screen, paper, preview and copy;
// and may add commands by overriding onCommand/updateCommand with a table of its own handlers
// (CommandHandler), calling the base for the rest.
//
// The first update builds the content once, when the window is first shown. The analysis
// windows (cluster, scatter) share it: with one snapshot of the settings, either the zoom the
// program's request asks for (buildAsZoom) or the analysis (startAnalysis) of the objects of
// document().sourceView(), or of the whole table, with its progress in the main window's
// caption and progress pane while events run; Esc or closing the window stops it. The table
// window, which computes nothing in the background, overrides initialUpdate() instead.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QAbstractScrollArea>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QTransform>

#include "core/app/option_commands.h"
#include "core/base/progress.h"
#include "core/base/result.h"
#include "core/document/selection.h"
#include "core/output/canvas.h"
#include "core/output/drawing_frame.h"
#include "core/output/font_setting.h"
#include "core/output/group_colours.h"
#include "core/output/pointer_hit.h"
#include "gui/output/paint_record.h"
#include "gui/output/text_run_cache.h"
#include "gui/output/view_output.h"
#include "gui/services/command_table.h"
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
    // The analysis windows' first update (see above).
    virtual void initialUpdate();

    // True once the window holds its drawing; an empty window (too few objects, a failed or
    // cancelled analysis) draws nothing.
    bool built() const { return m_built; }
    // True while the first update's analysis runs (events are let through meanwhile).
    bool computing() const { return m_computing; }

    // Command routing: true when the view handles the command (the state then says how its
    // item shows).
    virtual bool onCommand(CommandId id);
    virtual bool updateCommand(CommandId id, CommandState& state);

    // "&Fit to Window": the window draws its whole readable picture in its client area, as the
    // paper drawing would draw it on a page of the window's size, without scrolling (the drawing
    // asks for the page mode on fittedPage()); off again, it scrolls as before, at the same place.
    // Each window keeps its own choice; a new window scrolls. Meaningful only for the kinds that
    // scroll their rows (canFitToWindow) in the readable layout: elsewhere the flag is kept but
    // draws nothing different.
    void setFitToWindow(bool on);
    bool fitToWindowChosen() const { return m_fitToWindow; }
    // True while the window draws fitted: chosen, of a kind that fits, in the readable layout.
    bool fittedToWindow() const;
    // The page a fitted window draws on: its client area in 0.1 mm at its resolution.
    PageRect fittedPage() const;
    // The "Classic Layout" setting changed: the window's scroll bars and drawing follow it.
    void layoutChanged();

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

    // Whole repaints go through an image of the window's own (on by default); the tests that
    // compare the two ways turn it off.
    static void setPaintThroughPicture(bool on);
    // A repaint that would draw what the latest whole repaint drew shows the image kept from it
    // (on by default); the tests that draw every repaint anew turn it off.
    static void setReusePictures(bool on);
    // How many repaints showed the kept image instead of drawing.
    std::size_t picturesReused() const { return m_picturesReused; }
    // How many labels the window's paints have drawn on several threads so far.
    std::size_t labelsDrawnInBands() const { return m_textRuns.bandedTexts(); }
    // Of those, how many a band blended from their glyphs' alpha maps itself (direct_glyphs.h).
    std::size_t labelsDrawnDirectly() const { return m_textRuns.directTexts(); }

    // The shared commands.
    void printView();
    void previewView();
    void copyView();
    void chooseFont();
    void frequencyReport();
    void resemblanceReport();

    // "&Find Object...": asks for a label or the start of one (any case) and marks the objects
    // whose label starts with it, on the screen only; the status bar says how many match, and
    // the first of them is scrolled into view. An empty text clears the marks.
    void findObject();
    void findLabel(const std::string& text);
    // "Find &Again": the next marked object, scrolled into view and named in the status bar.
    void findAgain();
    // Esc, or an empty find: no object marked any more.
    void clearFind();
    // The marked objects (positions in selection()) and which of them Find Again went to last.
    const std::vector<int>& foundObjects() const { return m_found; }
    int currentFound() const { return m_foundCurrent; }

    // What the status bar says while the pointer rests at this client pixel: the object, leaf,
    // merge or line under it; empty over nothing. A tooltip shows the same.
    QString describeAt(QPointF devicePoint) { return built() ? hoverText(devicePoint) : QString(); }

    // A short line the window shows in the middle of its area, when it has nothing else to
    // show ("Cancelled" after its analysis was stopped); not printed or copied.
    void setNote(const QString& note);
    const QString& note() const { return m_note; }
    // A failure's message in a warning box (nothing for a cancelled computation): captioned with
    // the program's title, except "Not enough Memory", which has no caption.
    void showError(const Error& error);
    // Says once in the status bar how many of the selection's values the logarithm leaves
    // undefined, which the drawings leave blank; says nothing when there are none.
    void reportUndefinedLogarithms(const Selection& selection, const OptionSettings& settings);

signals:
    // The view's window is closing: a computation for it may stop.
    void closing();
    // Esc in the window: the computation for it stops, and the window stays.
    void cancelRequested();

protected:
    // The kinds whose readable rows scroll (the table and cluster windows) can fit the window.
    virtual bool canFitToWindow() const { return false; }
    // How an analysis window computes its content and takes it in. compute works on the copies
    // it is given and on results of its own: events run meanwhile, so it may outlive the window
    // and touches nothing of the view. adopt runs once compute succeeded, with the window still
    // there; it takes the results into the view, with the settings they were made with, and
    // returns the window's caption.
    struct Analysis {
        std::function<Result<void>(const Selection& input, const OptionSettings& settings, Progress& progress)> compute;
        std::function<std::string(const OptionSettings& settings)> adopt;
    };
    // The first update's zoom: builds the window from the document's source view when the
    // program's zoom request is for this kind of window, using the request up. True when the
    // window is done with (built, or left empty or closed); false: it makes its own analysis.
    virtual bool buildAsZoom() { return false; }
    // The first update's analysis: from now on the window analyses `input` (selection() is it,
    // for the reports and windows opened from it while the analysis runs); the returned
    // Analysis says how it is computed. By default there is nothing to compute.
    virtual Analysis startAnalysis(const Selection& input);
    // An analysis that failed (not a cancelled one): the message, by default.
    virtual void analysisFailed(const Error& error, const Selection& input, const OptionSettings& settings);
    // Marks the window as holding its drawing, titles it and repaints it.
    void setBuilt(const std::string& caption);
    // Asks for a report file and writes it with write(path), the path in the file system's
    // encoding; a cancelled dialog writes nothing, and a failure shows its message. A
    // suggestedName is offered in the folder of the window's table file.
    void writeReport(const std::function<Result<void>(const std::string& path)>& write,
                     const std::string& suggestedName = {});
    // A view point in pixels as a logical point of the latest screen drawing.
    Point logicalPoint(QPointF devicePoint) const;
    // True while the window's frame is the workspace's active child window.
    bool frameIsActive() const;
    // True while the "Classic Layout" setting is off.
    bool layoutReadable() const;
    // A client pixel as the hit tests take it: the logical point of the latest screen drawing,
    // with a reach of a few pixels in logical units.
    PointerAt pointerAt(QPointF devicePoint) const;
    // Calls `use` with a canvas that measures texts as the window's screen paint does.
    void measureOnScreen(const std::function<void(Canvas&)>& use) const;
    // The kinds' parts of pointing and finding: the text for the pointer at a client pixel,
    // one object's line for Find Again (its label by default), the client rectangle Find
    // scrolls into view for an object (none by default), and the marks of the found objects
    // over the screen picture, in client pixels (current: the one Find Again went to last).
    virtual QString hoverText(QPointF devicePoint);
    virtual QString objectText(int k);
    virtual QRectF foundObjectRect(int k);
    virtual void paintFoundMarks(QPainter& painter, const std::vector<int>& found, int current);
    bool viewportEvent(QEvent* event) override;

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
    // The objects' colours by the document's latest cut, for the windows that colour their
    // objects by it. Once followGroupColours is called, a change of the document's groups makes
    // them stale and repaints the window; groupColours makes them anew for selection() at the
    // first drawing after that.
    void followGroupColours();
    const ObjectColouring& groupColours();

    std::int16_t m_displayMode = 0;
    FontSetting m_labelFont;

private:
    // The commands every view has.
    static std::span<const CommandHandler<AnalysisView>> handlers();
    void analyse(const OptionSettings& settings);
    // The pointer's text in the status bar: shown when it changes; an empty one puts the idle
    // prompt back, unless another message has taken the pane meanwhile.
    void showHover(const QString& text);
    // Scrolls the window so that the client rectangle r is in view.
    void bringIntoView(const QRectF& r);
    // Scrolls the current found object into view; a window not yet drawn does it once its
    // first drawing has placed the objects.
    void revealCurrent();
    void updateScrollBars();
    // The fit mode's vertical scroll bar in logical units of the frame.
    double scrollY() const;
    // The request, logical window and mapping of the window's own paint: the fitted page while
    // fitted, the display mode's mapping otherwise.
    DrawRequest screenRequest() const;
    LogicalWindow screenWindow() const;
    // Edit > Copy of a fitted window: the paper drawing of fittedPage() as SVG, and the window's
    // pixels as a bitmap.
    void copyFitted();

    ViewHost& m_app;
    CTamixDoc& m_document;
    QString m_note;
    ScrollMapping m_mapping;
    DrawingFrame m_frame;
    bool m_paintingScreen = false;
    bool m_built = false;
    bool m_computing = false;
    bool m_fitToWindow = false;
    // Whether the scroll bars are set for the fitted drawing, and where they stood before it.
    bool m_scrollFitted = false;
    QPoint m_scrollBeforeFit;
    double m_contentHeight = 0.0;
    ObjectColouring m_groupColours;
    QString m_hoverShown;
    std::string m_findText;
    std::vector<int> m_found;
    int m_foundCurrent = -1;
    bool m_revealPending = false;
    // The vertical scroll position the latest screen paint drew at: the fit mode's readable
    // rows lie where that paint put them, which a scroll since then has moved.
    int m_paintedScrollY = 0;
    bool m_groupColoursStale = true;
    // The glyphs of the labels the window's paints draw, laid out once.
    TextRunCache m_textRuns;
    // What a kept picture was drawn on and with: a repaint may show it only when all of it is
    // the same.
    struct PictureKey {
        QSize size;
        QImage::Format format = QImage::Format_Invalid;
        QRgb background = 0;
        int dpiX = 0;
        int dpiY = 0;
        QTransform transform;
        LogicalWindow window;
        bool operator==(const PictureKey&) const = default;
    };
    // True where the window can be painted through an image of its own with the same pixels.
    bool pictureSuits(const QPainter& painter) const;
    PictureKey pictureKey(const QPainter& painter) const;
    // The image a whole repaint is drawn in before it is copied to the window, the calls that
    // drew it and their device and mapping.
    QImage m_picture;
    PaintRecord m_pictureRecord;
    std::optional<PictureKey> m_pictureKey;
    std::size_t m_picturesReused = 0;
    static bool s_reusePictures;
    static bool s_paintThroughPicture;
};

}  // namespace tamix
