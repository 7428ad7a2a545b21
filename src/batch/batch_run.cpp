#include "batch/batch_run.h"

#include <cstdint>
#include <memory>
#include <new>

#include "core/cluster/cluster_groups.h"
#include "core/cluster/cluster_pipeline.h"
#include "core/cluster/cluster_report.h"
#include "core/cluster/cut_levels.h"
#include "core/cluster/group_profiles.h"
#include "core/cluster/silhouettes.h"
#include "core/cluster/strategy_comparison.h"
#include "core/document/reports.h"
#include "core/document/selection_ops.h"
#include "core/document/table_loader.h"
#include "core/document/table_writer.h"
#include "core/document/transform.h"
#include "core/ordination/axes_report.h"
#include "core/ordination/scatter_pipeline.h"
#include "core/ordination/scatter_report.h"
#include "core/output/text_writer.h"
#ifdef TAMIX_BATCH_DRAW
#include "batch/batch_draw.h"
#endif

namespace tamix::batch {
namespace {

// One line, whatever the core's message holds.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

// The core writes its messages as a message box shows them, from a capital and some with a
// full stop ("Cannot open 'x.tab'", "At least two objects are needed for a cluster analysis.");
// after the "tamix-batch: " prefix every line goes on from a small letter and ends without a
// full stop, as the tool's own messages do. A word in capitals ("NA", "PCA") keeps them.
std::string afterPrefix(std::string text) {
    const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    if (!text.empty() && upper(text[0]) && (text.size() == 1 || !upper(text[1])))
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    // One full stop ends a sentence; an ellipsis ("...") is part of what is said.
    if (text.size() >= 2 && text.back() == '.' && text[text.size() - 2] != '.') text.pop_back();
    return oneLine(std::move(text));
}

constexpr const char* kMissingValueHint =
    "; --missing drop-objects or --missing drop-descriptors reads the table without the objects or the "
    "descriptors that have one";

int fail(std::ostream& err, const std::string& message) {
    err << "tamix-batch: " << afterPrefix(message) << '\n';
    return kExitBadInput;
}

// A message about the file `subject`, named before it.
int failAbout(std::ostream& err, const std::string& subject, const std::string& message) {
    err << "tamix-batch: " << oneLine(subject) << ": " << afterPrefix(message) << '\n';
    return kExitBadInput;
}

int usageError(std::ostream& err, const std::string& message) {
    err << "tamix-batch: " << afterPrefix(message) << '\n' << shortUsage();
    return kExitUsage;
}

int report(std::ostream& err, const Error& e) {
    return e.code == ErrorCode::Usage ? usageError(err, e.message()) : fail(err, e.message());
}

// The report of undefined axes is written as it is (nan, -1e+038) and the run succeeds, as a
// window shows its empty plot; the warning says why.
void warnOfUndefinedAxes(const ScatterViewData& view, std::ostream& err) {
    if (const std::string why = undefinedAxesMessage(view.ordination); !why.empty())
        err << "tamix-batch: warning: " << afterPrefix(why) << '\n';
}

// Made before any computation, so that an output path that cannot be written is refused first.
Result<std::unique_ptr<TextWriter>> openOutput(const std::string& output, std::ostream& out) {
    if (output == "-") return TextWriter::forStream(out);
    return TextWriter::create(output);
}

Result<void> runCommand(const BatchOptions& options, const Selection& selection, const OptionSettings& settings,
                        TextWriter& writer, Progress* progress, std::ostream& err) {
    switch (options.command) {
    case BatchCommand::Resemblance:
        return writeResemblanceReport(selection, settings, writer, progress);
    case BatchCommand::Frequency:
        return writeFrequencyReport(selection, settings, writer);
    case BatchCommand::Pca: {
        ScatterViewData view;
        view.selection = selection;
        if (auto r = runScatterAnalysis(view, settings, progress); !r) return r;
        warnOfUndefinedAxes(view, err);
        writer.put(scatterReportText(view));
        return {};
    }
    case BatchCommand::Save: {
        // saveSelection's two steps, into the writer that may also be standard output.
        auto working = Transform(selection, settings);
        if (!working) return working.error();
        if (batchSaveFormat(options) == SaveFormat::Csv) return writeCsv(writer, selection, *working);
        return writeTable(writer, selection, *working);
    }
    case BatchCommand::Cluster: {
        auto view = runClusterAnalysis(selection, settings, progress);
        if (!view) return view.error();
        auto text = clusterReportText(*view);
        if (!text) return text.error();
        writer.put(*text);
        return {};
    }
    case BatchCommand::Groups:
    case BatchCommand::Profiles:
    case BatchCommand::Silhouettes: {
        auto view = runClusterAnalysis(selection, settings, progress);
        if (!view) return view.error();
        double threshold = 0.0;
        if (options.cut) {
            auto checked = checkCutLevel(*view, *options.cut);
            if (!checked) return checked.error();
            threshold = *checked;
        }
        if (options.groups) {
            auto found = cutLevelForGroupCount(*view, *options.groups);
            if (!found) return found.error();
            threshold = *found;
        }
        auto text = options.command == BatchCommand::Groups ? groupsReportText(*view, threshold)
                    : options.command == BatchCommand::Profiles
                        ? groupProfilesReportText(*view, settings, threshold, options.profileValues)
                        : silhouettesReportText(*view, settings, threshold, progress);
        if (!text) return text.error();
        writer.put(*text);
        return {};
    }
    case BatchCommand::Levels: {
        auto view = runClusterAnalysis(selection, settings, progress);
        if (!view) return view.error();
        auto text = cutLevelsReportText(*view, settings, options.maxGroups);
        if (!text) return text.error();
        writer.put(*text);
        return {};
    }
    case BatchCommand::Compare: {
        auto fits = compareStrategies(selection, settings, progress);
        if (!fits) return fits.error();
        // As with undefined axes, the report stays as it is ("nan") and a warning says why.
        if (const std::string why = undefinedCopheneticMessage(*fits); !why.empty())
            err << "tamix-batch: warning: " << afterPrefix(why) << '\n';
        writer.put(comparisonReportText(comparisonTitle(selection, settings), *fits));
        return {};
    }
    case BatchCommand::Axes: {
        ScatterViewData view;
        view.selection = selection;
        if (auto r = runScatterAnalysis(view, settings, progress); !r) return r;
        warnOfUndefinedAxes(view, err);
        auto text = axesReportText(view);
        if (!text) return text.error();
        writer.put(*text);
        return {};
    }
    case BatchCommand::Draw:
        break;  // writes no text: runDraw
    }
    return Error{ErrorCode::Invalid, "Unknown command", 0};
}

}  // namespace

bool StreamProgress::caption(const std::string& text) {
    m_err << text << '\n';
    m_err.flush();
    return true;
}

int runBatch(const BatchOptions& options, std::ostream& out, std::ostream& err) {
    try {
        std::string warning;
        auto settings = batchSettings(options, &warning);
        if (!settings) return report(err, settings.error());
        if (!warning.empty()) err << "tamix-batch: warning: " << afterPrefix(warning) << '\n';
#ifdef TAMIX_BATCH_DRAW
        if (options.command == BatchCommand::Draw)
            if (auto r = checkDrawOutput(options); !r) return report(err, r.error());
#else
        if (options.command == BatchCommand::Draw)
            return fail(err, "This tamix-batch was built without Qt and cannot draw");
#endif

        auto loaded = loadTableFile(options.table, tableReadOptions(options, *settings));
        if (!loaded) {
            const Error& e = loaded.error();
            // The reader names the line; the file is named here, and a refused missing value
            // the option that reads the table without it.
            if (e.code == ErrorCode::MissingValue)
                return failAbout(err, options.table, e.message() + kMissingValueHint);
            return e.code == ErrorCode::BadFormat ? failAbout(err, options.table, e.message()) : fail(err, e.message());
        }
        for (const std::string& notice : loaded->notices)
            err << "tamix-batch: " << oneLine(options.table) << ": " << afterPrefix(notice) << '\n';
        const DataTable* table = &loaded->table;
        auto selection = makeFullSelection(*table, *settings);
        if (!selection) return fail(err, selection.error().message());
        // A window computed from such values says so in the status bar and goes on; so does the
        // tool. Save refuses them itself, naming the first.
        if (options.command != BatchCommand::Save)
            if (const std::int64_t undefined = countUndefinedLogarithms(*selection, *settings); undefined > 0)
                err << "tamix-batch: warning: " << afterPrefix(undefinedLogarithmsMessage(undefined)) << '\n';

        StreamProgress progress(err);
#ifdef TAMIX_BATCH_DRAW
        if (options.command == BatchCommand::Draw) {
            std::string axes;
            if (auto r = runDraw(options, *table, *selection, *settings, options.progress ? &progress : nullptr, &axes);
                !r)
                return fail(err, r.error().message());
            if (!axes.empty()) err << "tamix-batch: warning: " << afterPrefix(axes) << '\n';
            return kExitOk;
        }
#endif

        auto writer = openOutput(options.output, out);
        if (!writer) return fail(err, writer.error().message());

        if (auto r = runCommand(options, *selection, *settings, **writer, options.progress ? &progress : nullptr, err);
            !r)
            return fail(err, r.error().message());
        if (auto r = (*writer)->commit(); !r) return fail(err, r.error().message());
        return kExitOk;
    } catch (const std::bad_alloc&) {
        return fail(err, kNotEnoughMemory);
    }
}

int batchMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    auto options = parseBatchOptions(args);
    if (!options) return usageError(err, options.error().message());
    if (options->help) {
        out << fullUsage();
        out.flush();
        return out ? kExitOk : kExitBadInput;
    }
    return runBatch(*options, out, err);
}

}  // namespace tamix::batch
