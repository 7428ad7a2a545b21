#pragma once
// Running one tamix-batch command: read the table, call the core function of the command and
// write its output. Exit codes: 0 success, 1 bad input, 2 usage error.
#include <ostream>
#include <string>
#include <vector>

#include "batch/batch_options.h"
#include "core/base/progress.h"

namespace tamix::batch {

constexpr int kExitOk = 0;
constexpr int kExitBadInput = 1;
constexpr int kExitUsage = 2;

// Prints each progress caption on its own line; never cancels.
class StreamProgress : public Progress {
public:
    explicit StreamProgress(std::ostream& err) : m_err(err) {}
    bool caption(const std::string& text) override;

private:
    std::ostream& m_err;
};

// Runs parsed options; messages go to err, output to out when -o is "-" or absent.
int runBatch(const BatchOptions& options, std::ostream& out, std::ostream& err);
// The whole program: arguments without the program name.
int batchMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tamix::batch
