#pragma once
// What a view asks of the program it runs in: the option settings and the label font of the
// whole run, the requests and click flags one window leaves for another, the printer, the main
// window with its workspace and status bar, and opening an analysis window. The shell
// (CTamixApp) implements it; the views and their document know nothing above this, so the
// shell can open views without the views reaching back into it.
#include <cstdint>

#include <QString>

#include "core/app/option_settings.h"
#include "core/output/font_setting.h"

class QMdiArea;
class QMdiSubWindow;
class QPrinter;
class QWidget;

namespace tamix {

// What a right-button release in an analysis window leaves for the next window opened on its
// document, whose first update consumes it. One per program, like the option settings.
struct ZoomRequest {
    // Scatter window: the latest right-button drag in client pixels; a request is pending when
    // it has both a width and a height, and it is all zero when none is.
    std::int16_t startX = 0;
    std::int16_t startY = 0;
    std::int16_t endX = 0;
    std::int16_t endY = 0;
    // Whether a rubber-band outline is on the screen.
    bool rubberBandShown = true;

    // Cluster window: the logical point of the latest right-button release over the tree, in
    // the coordinates of that window's latest screen drawing; a zoom is pending while x > 0.
    std::int16_t x = 0;
    std::int16_t y = 0;

    bool rectanglePending() const { return startX != endX && startY != endY; }
    void clearRectangle() { startX = startY = endX = endY = 0; }
};

// The kinds of window the program opens on a document.
enum class ViewKind { Table, Cluster, Scatter };

class ViewHost {
public:
    virtual ~ViewHost() = default;

    // The state of the whole run that every window reads and some commands change.
    OptionSettings settings;
    FontSetting fontSetting;  // the label font of the whole program
    int previewPages = 0;     // 0: the preview's own choice; 1 or 2 pages side by side
    ZoomRequest zoomRequest;
    // The cluster windows' click rule: the next left press in a cluster window starts no drag
    // (suppressNextClick); the latest activation of a cluster window made it the active view of
    // its frame (viewSwitched).
    bool suppressNextClick = false;
    bool viewSwitched = false;

    virtual QPrinter& printer() = 0;
    // The main window, the parent of dialogs and the window whose caption shows progress;
    // nullptr before it is made and after it is gone.
    virtual QWidget* mainWindow() const = 0;
    // The area that holds the document windows (nullptr without a main window), and its
    // active child window (nullptr when none).
    virtual QMdiArea* workspace() const = 0;
    virtual QMdiSubWindow* activeFrame() const = 0;
    // Shows a line in the status bar's message pane.
    virtual void showStatusMessage(const QString& text) = 0;
    // The line the message pane shows now.
    virtual QString statusMessage() const = 0;
    // Opens a window of `kind` on the active document, from its active view, as the Graph
    // menu does. Does nothing without an active window.
    virtual void openAnalysisView(ViewKind kind) = 0;
};

}  // namespace tamix
