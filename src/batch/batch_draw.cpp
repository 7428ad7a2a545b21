#include "batch/batch_draw.h"

#include <QBuffer>
#include <QFont>
#include <QPainter>
#include <QSvgGenerator>
#include <cmath>
#include <QGuiApplication>
#include <QSaveFile>
#include <QtGlobal>
#include <memory>

#include "core/app/ini_file.h"
#include "core/app/settings_io.h"
#include "core/cluster/cluster_groups.h"
#include "core/cluster/cluster_pipeline.h"
#include "core/cluster/dendrogram_layout.h"
#include "core/ordination/scatter_layout.h"
#include "core/ordination/scatter_pipeline.h"
#include "core/output/drawing_frame.h"
#include "core/output/font_setting.h"
#include "gui/output/page_file.h"
#include "gui/output/qpainter_canvas.h"
#include "core/tableview/table_layout.h"

namespace tamix::batch {
namespace {

// The Font dialog stores a font's height in pixels of the screen it ran on; a figure takes the
// font as it would have been chosen on an ordinary desktop screen.
constexpr double kScreenDpi = 96.0;

// Qt's own notes (font fallbacks, missing runtime directories) would break the batch tool's
// promise of one line on standard error; only its critical messages get through.
void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        const QByteArray text = message.toLocal8Bit();
        std::fprintf(stderr, "tamix-batch: %s\n", text.constData());
    }
}

// A QGuiApplication for the drawing only, on the offscreen platform unless one is asked for,
// so no display is needed. An application that already runs (a test) is used as it is.
class DrawingApplication {
public:
    DrawingApplication() {
        if (QCoreApplication::instance()) return;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        m_previous = qInstallMessageHandler(quietMessages);
        m_app = std::make_unique<QGuiApplication>(m_argc, m_argv);
    }
    ~DrawingApplication() {
        if (!m_app) return;
        m_app.reset();
        qInstallMessageHandler(m_previous);
    }
    DrawingApplication(const DrawingApplication&) = delete;
    DrawingApplication& operator=(const DrawingApplication&) = delete;

private:
    int m_argc = 1;
    char m_name[12] = "tamix-batch";
    char* m_argv[2] = {m_name, nullptr};
    QtMessageHandler m_previous = nullptr;
    std::unique_ptr<QGuiApplication> m_app;
};

Result<FontSetting> chosenFont(const BatchOptions& options) {
    if (options.font) {
        QFont font(QString::fromStdString(options.font->family));
        font.setPointSizeF(options.font->points);
        return fontSettingFromQFont(font, kScreenDpi);
    }
    if (options.ini) {
        std::string warning;
        const IniFile ini = IniFile::load(*options.ini, &warning);
        if (!warning.empty()) return Error{ErrorCode::Io, warning, 0};
        return readFontProfile(ini);
    }
    return FontSetting{};
}

Error cannotWrite(const std::string& path, const QSaveFile& file) {
    return Error{ErrorCode::Io, "Cannot write " + path + ": " + file.errorString().toStdString(), 0};
}

// The cut of --cut H, or that of `groups --groups K`; the groups are then drawn in their colours.
Result<void> setCut(const BatchOptions& options, ClusterViewData& cluster) {
    if (options.cut) {
        auto level = checkCutLevel(cluster, *options.cut);
        if (!level) return level.error();
        cluster.selection.level = *level;
    }
    if (options.groups) {
        auto level = cutLevelForGroupCount(cluster, *options.groups);
        if (!level) return level.error();
        cluster.selection.level = *level;
    }
    return {};
}

// The colours of --groups K or --cut H in a scatter plot or table graphic: the groups of the
// clustering of the same table with the same settings, as draw cluster draws it.
Result<ObjectColouring> linkedColouring(const BatchOptions& options, const Selection& selection,
                                        const OptionSettings& settings, const Selection& target, Progress* progress) {
    if (!options.cut && !options.groups) return ObjectColouring{};
    auto view = runClusterAnalysis(selection, settings, progress);
    if (!view) return view.error();
    if (auto r = setCut(options, *view); !r) return r.error();
    return groupColouring(*view, target);
}

}  // namespace

Result<void> checkDrawOutput(const BatchOptions& options) {
    if (options.output == "-" || !outputFormatForPath(options.output))
        return Error{ErrorCode::Usage, "draw: -o must name a .svg, .pdf or .png file, not '" + options.output + "'", 0};
    return {};
}

Result<void> runDraw(const BatchOptions& options, const DataTable& table, const Selection& selection,
                     const OptionSettings& settings, Progress* progress, std::string* warning) {
    const auto format = outputFormatForPath(options.output);
    if (!format) return checkDrawOutput(options);
    DrawingApplication application;

    const QString path = QString::fromStdString(options.output);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return cannotWrite(options.output, file);

    auto fontSetting = chosenFont(options);
    if (!fontSetting) return fontSetting.error();
    // The view's labelFont, made from the font setting as every view makes it.
    FontSetting labelFont = makeLabelFont(*fontSetting);

    // Each kind computes what its window computes when it opens on the whole table, and draws in
    // the layout the settings name, as the window would.
    const Layout layout = layoutFor(settings.classicLayout);
    const auto inLayout = [layout](DrawRequest request) {
        request.layout = layout;
        return request;
    };
    DrawFunction draw;
    TableGraphic graphic;
    ClusterViewData cluster;
    ScatterViewData scatter;
    ScatterOptions scatterOptions;
    ObjectColouring tableColouring;
    switch (options.drawKind) {
    case DrawKind::Table: {
        auto g = buildTableGraphic(table, nullptr, settings);
        if (!g) return g.error();
        graphic = std::move(*g);
        auto colouring = linkedColouring(options, selection, settings, graphic.selection, progress);
        if (!colouring) return colouring.error();
        tableColouring = std::move(*colouring);
        draw = [&](Canvas& canvas, const DrawRequest& request) {
            drawTableGraphic(graphic, inLayout(request), labelFont, *fontSetting, canvas, nullptr, &tableColouring);
        };
        break;
    }
    case DrawKind::Cluster: {
        auto view = runClusterAnalysis(selection, settings, progress);
        if (!view) return view.error();
        cluster = std::move(*view);
        if (auto r = setCut(options, cluster); !r) return r.error();
        draw = [&](Canvas& canvas, const DrawRequest& request) {
            drawDendrogram(cluster.dendrogram, cluster.selection, inLayout(request), labelFont, *fontSetting, 0, canvas,
                           measureTitle(cluster.coefficient, cluster.selection.similarity == 1),
                           measureBounds(cluster.coefficient));
        };
        break;
    }
    case DrawKind::Pca: {
        scatter.selection = selection;
        if (auto r = runScatterAnalysis(scatter, settings, progress); !r) return r.error();
        if (warning) *warning = undefinedAxesMessage(scatter.ordination);
        scatterOptions.showDescriptors = options.descriptors || settings.showDescriptors != 0;
        auto colouring = linkedColouring(options, selection, settings, scatter.selection, progress);
        if (!colouring) return colouring.error();
        scatterOptions.colouring = std::move(*colouring);
        draw = [&](Canvas& canvas, const DrawRequest& request) {
            drawScatter(scatter, inLayout(request), labelFont, *fontSetting, canvas, scatterOptions);
        };
        break;
    }
    }

    PageRect page = settings.pageRect;
    int unit = 1;
    if (options.heightAuto) {
        // Measured as the SVG measures (0.1 mm units at its resolution); the height holds a
        // line to spare for devices that round font sizes otherwise.
        QSvgGenerator measure;
        measure.setResolution(static_cast<int>(kPageUnitsPerInch));
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        measure.setOutputDevice(&sink);
        QPainter painter(&measure);
        QPainterCanvas canvas(painter, pageTransform(kPageUnitsPerInch, kPageUnitsPerInch), LogicalWindow{});
        const long long need = options.drawKind == DrawKind::Cluster
                                   ? readableDendrogramHeight(canvas, labelFont, cluster.selection.objectCount)
                                   : readableTableHeight(canvas, labelFont, graphic.selection.objectCount,
                                                         tableColouring.empty()
                                                             ? std::string_view{}
                                                             : std::string_view(tableColouring.legend),
                                                         static_cast<int>(page.right) - page.left);
        painter.end();
        // Beyond the 16-bit page coordinates the drawing is made in coarser units.
        const long long bottom = page.top + need;
        while (page.top / unit + need / unit + 2 > kCoordMax || page.right / unit > kCoordMax) ++unit;
        if (unit > 64)
            return Error{ErrorCode::Invalid,
                         "draw: --height auto would need a drawing " + std::to_string(need / 10) + " mm high", 0};
        page.bottom = clampToCoord((bottom + unit - 1) / unit);
        page.top = static_cast<std::int16_t>(page.top / unit);
        page.left = static_cast<std::int16_t>(page.left / unit);
        page.right = static_cast<std::int16_t>(page.right / unit);
    }
    if (unit > 1) {
        labelFont.height = clampToCoord(std::lround(static_cast<double>(labelFont.height) / unit));
        fontSetting->height = clampToCoord(std::lround(static_cast<double>(fontSetting->height) / unit));
    }
    auto bytes = renderPageToBytes(*format, draw, page, kFigureDpi, unit);
    if (!bytes) return bytes.error();
    if (file.write(*bytes) != bytes->size() || !file.commit()) return cannotWrite(options.output, file);
    return {};
}

}  // namespace tamix::batch
