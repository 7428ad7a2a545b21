#pragma once
// The command line of tamix-batch: parsing into BatchOptions, and the option settings they
// give. Kept apart from main() so that the tests can call them.
#include <optional>
#include <string>
#include <vector>

#include "core/app/option_settings.h"
#include "core/base/result.h"
#include "core/cluster/cut_levels.h"
#include "core/cluster/group_profiles.h"
#include "core/document/table_loader.h"
#include "core/document/table_writer.h"

namespace tamix::batch {

enum class BatchCommand {
    Save,
    Resemblance,
    Frequency,
    Cluster,
    Pca,
    Draw,
    Groups,
    Compare,
    Axes,
    Profiles,
    Levels,
    Silhouettes
};

// The window a `draw` command draws.
enum class DrawKind { Table, Cluster, Pca };

// --font FAMILY,SIZE: a label font as the Font dialog would give it, the size in points.
struct FontChoice {
    std::string family;
    double points = 0.0;
};

struct BatchOptions {
    bool help = false;  // --help: print the full usage and stop
    BatchCommand command = BatchCommand::Save;
    std::string table;               // the table file read
    std::string output = "-";        // -o; "-" is standard output
    bool progress = false;           // --progress: captions on standard error
    std::optional<std::string> ini;  // --ini FILE: defaults from its MenuSettings
    // Options given on the command line; those not given keep the defaults (built in, or
    // from --ini).
    std::optional<Orientation> orientation;
    std::optional<Coefficient> coefficient;
    std::optional<Strategy> method;
    std::optional<TransformFlags> transformation;
    std::optional<double> alpha;
    std::optional<double> logConstant;
    std::optional<double> power;
    std::optional<char> separator;  // of a table file, and the delimiter of a CSV
    // How TABLE is read: --format tab|csv overrides the choice by name and content; the
    // decimal mark and the missing-value policy of a CSV.
    std::optional<TableFormat> format;
    std::optional<char> decimal;
    std::optional<MissingPolicy> missing;
    // draw: the window drawn, the drawing's size in millimetres (the page rectangle's width and
    // height), the label font.
    DrawKind drawKind = DrawKind::Table;
    std::optional<double> widthMm;
    std::optional<double> heightMm;
    bool heightAuto = false;  // --height auto: as tall as every label needs (readable layout)
    std::optional<FontChoice> font;
    // --layout readable|classic: the "Classic Layout" setting of the window drawn (readable
    // unless given, or unless the Display section of --ini says classic).
    std::optional<std::int16_t> classicLayout;
    bool descriptors = false;  // draw pca: the descriptors' arrows (--descriptors)
    // draw cluster, draw pca, groups, profiles and silhouettes: the cut height (the cluster
    // view's level); groups, profiles and silhouettes: the number of groups wanted instead.
    std::optional<double> cut;
    std::optional<int> groups;
    // levels: the largest number of groups reported (--max-groups K).
    int maxGroups = kDefaultMaxGroups;
    // profiles: the values described (--values original|analysed).
    ProfileValues profileValues = ProfileValues::Analysed;
};

// The largest drawing --width and --height allow: the page rectangle is in 0.1 mm in 16 bits.
constexpr double kMaxDrawingMm = 3000.0;

// A bad argument gives an Error with code Usage and a one-line text saying which.
Result<BatchOptions> parseBatchOptions(const std::vector<std::string>& args);

// The settings a run uses: the built-in defaults (never the desktop program's INI file), or
// the MenuSettings of --ini FILE, overridden by every option given. A missing or unreadable
// --ini file gives an Io error; a strategy that the coefficient does not allow (Ce, Me, Wa,
// Fl need Sn to Sq) gives a Usage error for the commands that cluster. --width and --height
// set the page rectangle's size, its top-left corner kept.
// Values of the --ini file that no menu could have made are replaced by their defaults and
// named in *warning (left empty when every value could be used).
Result<OptionSettings> batchSettings(const BatchOptions& options, std::string* warning = nullptr);

// How TABLE is read with these options and settings.
TableReadOptions tableReadOptions(const BatchOptions& options, const OptionSettings& settings);

// save: CSV when -o ends in .csv, or with --format csv unless -o ends in .tab.
SaveFormat batchSaveFormat(const BatchOptions& options);

const char* shortUsage();
const char* fullUsage();

}  // namespace tamix::batch
