#pragma once
// Running the pairs of a triangle (every i < k of n items) on several threads while the caller
// sees the progress it would see from the plain loop: "<prefix> %d%%" for each outer position
// i = 0 .. n-2 with the integer part of 100 i / n, the same distinct captions in the same order,
// and pump points spread over the work. Only the calling thread ever talks to the tracker, so a
// user interface that pumps events from it stays single-threaded.
#include <cstdint>
#include <functional>
#include <string>

#include "core/base/parallel.h"
#include "core/base/progress.h"

namespace tamix {

// Runs tile(t) for t = 0 .. tileCount-1, each exactly once, on up to threads threads (the calling
// thread among them); tile(t) returns the number of pairs it computed, out of totalPairs =
// n(n-1)/2. Tiles must be independent. Captions and pumps go to tracker from the calling
// thread as the count of finished pairs grows; at the end every caption the plain loop shows has
// been shown. False as soon as the tracker cancels: the tiles not yet started are skipped and the
// running ones finish before this returns.
bool runPairTiles(int n, int tileCount, const std::function<std::int64_t(int)>& tile, int threads,
                  ProgressTracker& tracker, const std::string& captionPrefix);

// The threads for the pairs of n items when each pair costs about `perPair` operations: one
// for every 200,000 operations, as below that starting a thread costs more than it saves; at
// least one, at most what options allow.
int pairTileThreads(int n, int perPair, const ParallelOptions& options);

}  // namespace tamix
