// Every analysis, report and drawing on any table the reader accepts, with settings taken from
// the first five bytes: coefficient, strategy, transformation bits (two bytes), and one byte
// for the orientation, the logarithm constant, the power exponent and alpha. The rest is a
// tab-separated table file. Extreme values (3e38, subnormals) and transformations that make
// NaN and infinity reach the resemblance, the agglomeration, the principal components, the
// layouts and the reports; none may crash, hang, read out of bounds or turn a value that is
// not a number into a coordinate.
#include <cstdint>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "core/app/option_commands.h"
#include "core/cluster/cluster_pipeline.h"
#include "core/cluster/cluster_report.h"
#include "core/cluster/dendrogram_layout.h"
#include "core/document/reports.h"
#include "core/document/selection_ops.h"
#include "core/document/table_reader.h"
#include "core/document/table_writer.h"
#include "core/document/transform.h"
#include "core/ordination/scatter_layout.h"
#include "core/ordination/scatter_pipeline.h"
#include "core/ordination/scatter_report.h"
#include "core/output/drawing_frame.h"
#include "support/recording_canvas.h"
#include "core/output/text_writer.h"
#include "core/tableview/table_layout.h"

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

constexpr double kConstants[] = {1.0, 0.0, -1.0, 1e-30, 1e30};
constexpr double kExponents[] = {2.0, 0.5, -1.0, 1e6, 0.0};
constexpr double kAlphas[] = {0.7, -1.0, 1e30};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 5, size - 5);
    auto table = tamix::readTableText(text, '\t');
    if (!table) return 0;
    // Analyses are quadratic in the objects and the descriptors; keep each input quick.
    if (std::int64_t{table->rows} * table->columns > 4096 || table->rows > 200 || table->columns > 200) return 0;
    table->path = "/fuzz/table.tab";

    tamix::OptionSettings settings;
    settings.resemblance = tamix::kAllCoefficients[data[0] % std::size(tamix::kAllCoefficients)];
    settings.transformation = tamix::TransformFlags::fromBits(static_cast<std::uint16_t>(data[2] | data[3] << 8));
    settings.orientation = data[4] & 1 ? tamix::Orientation::Columns : tamix::Orientation::Rows;
    settings.logConstant = kConstants[(data[4] >> 1) % 5];
    settings.powerExponent = kExponents[(data[4] >> 4) % 5];
    settings.alpha = kAlphas[(data[4] >> 7) % 3];
    tamix::chooseStrategy(settings, tamix::kAllStrategies[data[1] % std::size(tamix::kAllStrategies)]);

    auto selection = tamix::makeFullSelection(*table, settings);
    check(static_cast<bool>(selection), "a full selection of a read table");

    tamix::RecordingCanvas canvas;
    const tamix::FontSetting font;
    const tamix::FontSetting label = tamix::makeLabelFont(font);
    tamix::DrawRequest fit;
    tamix::DrawRequest page;
    page.displayMode = tamix::DisplayMode::kPage;

    std::ostringstream sink;
    auto out = tamix::TextWriter::forStream(sink);
    (void)tamix::writeFrequencyReport(*selection, settings, *out);
    (void)tamix::writeResemblanceReport(*selection, settings, *out, nullptr);
    if (auto working = tamix::Transform(*selection, settings)) (void)tamix::writeTable(*out, *selection, *working);

    if (auto graphic = tamix::buildTableGraphic(*table, &*selection, settings)) {
        tamix::drawTableGraphic(*graphic, fit, label, font, canvas);
        tamix::drawTableGraphic(*graphic, page, label, font, canvas);
    }

    tamix::ScatterViewData scatter;
    scatter.selection = *selection;
    if (tamix::runScatterAnalysis(scatter, settings, nullptr)) {
        tamix::drawScatter(scatter, fit, label, font, canvas);
        tamix::drawScatter(scatter, page, label, font, canvas);
        out->put(tamix::scatterReportText(scatter));
    }

    if (auto cluster = tamix::runClusterAnalysis(*selection, settings, nullptr)) {
        check(cluster->selection.objectCount == selection->objectCount, "every object is a leaf");
        auto g = tamix::drawDendrogram(cluster->dendrogram, cluster->selection, fit, label, font, 0, canvas);
        tamix::drawCutLine(canvas, g, g.axisLeft + 1);
        (void)tamix::xToHeight(g, g.axisRight);
        tamix::drawDendrogram(cluster->dendrogram, cluster->selection, page, label, font, 0, canvas);
        if (auto report = tamix::clusterReportText(*cluster)) out->put(*report);
    }
    check(canvas.saveDepth() == 0, "the canvas state is restored");
    (void)out->commit();
    return 0;
}
