/*
 * Hands the command line, without the program name, to batchMain and returns its exit code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "batch/batch_run.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return tamix::batch::batchMain(args, std::cout, std::cerr);
}
