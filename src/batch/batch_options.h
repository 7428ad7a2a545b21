#pragma once
// The command line of tamix-batch: parsing into BatchOptions, and the option settings they
// give. Kept apart from main() so that the tests can call them.
#include <optional>
#include <string>
#include <vector>

#include "app/option_settings.h"
#include "output/result.h"

namespace tamix::batch {

enum class BatchCommand { Save, Resemblance, Frequency, Cluster, Pca };

struct BatchOptions {
    bool help = false;               // --help: print the full usage and stop
    BatchCommand command = BatchCommand::Save;
    std::string table;               // the table file read
    std::string output = "-";        // -o; "-" is standard output
    bool progress = false;           // --progress: captions on standard error
    std::optional<std::string> ini;  // --ini FILE: defaults from its MenuSettings
    // Options given on the command line; those not given keep the defaults (built in, or
    // from --ini).
    std::optional<std::int16_t> orientation;
    std::optional<std::int16_t> coefficient;
    std::optional<std::int16_t> method;
    std::optional<std::int16_t> transformation;
    std::optional<double> alpha;
    std::optional<double> logConstant;
    std::optional<double> power;
    std::optional<char> separator;
};

// A bad argument gives an Error with code Usage and a one-line text saying which.
Result<BatchOptions> parseBatchOptions(const std::vector<std::string>& args);

// The settings a run uses: the built-in defaults (never the desktop program's INI file), or
// the MenuSettings of --ini FILE, overridden by every option given. A missing or unreadable
// --ini file gives an Io error; a strategy that the coefficient does not allow (Ce, Me, Wa,
// Fl need Sn to Sq) gives a Usage error.
Result<OptionSettings> batchSettings(const BatchOptions& options);

const char* shortUsage();
const char* fullUsage();

}  // namespace tamix::batch
