// tamix-batch's command line on any bytes: the input split at NUL bytes gives the arguments.
// Checks, beyond "no crash, no leak, no undefined behaviour": a refusal is a usage error with a
// message, and accepted options give settings the analyses accept (or a usage error).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "batch/batch_options.h"

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args;
    std::string arg;
    for (std::size_t k = 0; k < size; ++k) {
        if (data[k] == 0) {
            args.push_back(arg);
            arg.clear();
        } else {
            arg += static_cast<char>(data[k]);
        }
    }
    if (size > 0) args.push_back(arg);

    const auto options = tamix::batch::parseBatchOptions(args);
    if (!options) {
        check(options.error().code == tamix::ErrorCode::Usage, "a bad command line is a usage error");
        check(!options.error().message().empty(), "a usage error has a message");
        return 0;
    }
    // --ini names a file; the fuzzer reads no files.
    if (options->help || options->ini) return 0;
    const auto settings = tamix::batch::batchSettings(*options);
    if (!settings) {
        check(settings.error().code == tamix::ErrorCode::Usage, "settings are refused as a usage error");
        return 0;
    }
    check(tamix::isKnown(settings->orientation), "an orientation");
    check(tamix::isKnown(settings->resemblance), "a coefficient");
    check(tamix::isKnown(settings->clusterMethod), "a strategy");
    check(settings->separator.size() == 1, "one separator character");
    return 0;
}
