// agglomerate against a plain transcription of the merging rules, written here on its own: the
// full symmetric matrix, every value of the new cluster recomputed as soon as it forms, and the
// winner of a step found as the closest passing value and then the last pair in scan order that
// holds it. Small random integer matrices force ties on nearly every step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "core/app/option_commands.h"
#include "core/cluster/agglomerate.h"
#include "support/lance_williams_oracle.h"
#include "cluster_fixture.h"

namespace tamix {
namespace {

using oracle::recurrence;

struct OracleTree {
    std::vector<MergeStep> merges;
    std::vector<std::int16_t> leafOrder;
};

OracleTree oracle(int n, std::vector<std::vector<float>> d, Strategy method, bool similarity, double alpha) {
    OracleTree tree;
    std::vector<int> size(static_cast<std::size_t>(n), 1);
    std::vector<bool> alive(static_cast<std::size_t>(n), true);
    std::vector<std::vector<std::int16_t>> lists(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) lists[i] = {static_cast<std::int16_t>(i)};
    const auto passes = [&](float v) { return similarity ? v >= 1e-36f : v <= 1e38f; };
    float total = 0.0f;
    for (int step = 0; step < n - 1; ++step) {
        bool found = false;
        float extreme = 0.0f;
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                if (alive[i] && alive[j] && passes(d[i][j]) &&
                    (!found || (similarity ? d[i][j] > extreme : d[i][j] < extreme))) {
                    extreme = d[i][j];
                    found = true;
                }
        int p = -1, q = -1;
        if (found) {
            // The last pair in scan order: the largest second position, then the largest first.
            for (int j = n - 1; j > 0 && q < 0; --j)
                for (int i = j - 1; i >= 0 && q < 0; --i)
                    if (alive[i] && alive[j] && d[i][j] == extreme) {
                        p = i;
                        q = j;
                    }
        } else {
            p = 0;
            for (int j = 1; j < n && q < 0; ++j)
                if (alive[j]) q = j;
        }
        const float value = d[p][q];
        float height = value;
        if (method == Strategy::Ward && !similarity) {
            total = toFloat(static_cast<double>(total) + 0.5 * static_cast<double>(value));
            height = total;
        }
        tree.merges.push_back({static_cast<std::int16_t>(p), static_cast<std::int16_t>(q), height});
        for (int k = 0; k < n; ++k) {
            if (!alive[k] || k == p || k == q) continue;
            const float merged = toFloat(
                recurrence(method, similarity, alpha, d[k][p], d[k][q], d[p][q], size[k], size[p], size[q]));
            d[k][p] = merged;
            d[p][k] = merged;
        }
        size[p] += size[q];
        alive[q] = false;
        lists[p].insert(lists[p].end(), lists[q].begin(), lists[q].end());
    }
    tree.leafOrder = lists[0];
    return tree;
}

bool sameHeight(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

TEST(AgglomerateOracle, MatchesThePlainRulesOnTieHeavyMatrices) {
    constexpr int kTrials = 250;
    for (const Strategy method : kAllStrategies) {
        for (std::int16_t similarity : {0, 1}) {
            for (int trial = 0; trial < kTrials; ++trial) {
                const unsigned seed = 1000u * static_cast<unsigned>(method) + 500u * similarity + trial;
                SCOPED_TRACE(testing::Message() << "seed " << seed << " method " << static_cast<int>(method)
                                                << " similarity " << similarity);
                std::mt19937 random(seed);
                const int n = 2 + static_cast<int>(random() % 13);
                // Few distinct values for ties; similarities include zero and negatives, which
                // never win, and some distance matrices hold values beyond 1e38, so that steps
                // without a passing pair occur in both kinds.
                const int low = similarity ? -2 : 0;
                const bool huge = !similarity && trial % 5 == 0;
                std::vector<std::vector<float>> d(static_cast<std::size_t>(n),
                                                  std::vector<float>(static_cast<std::size_t>(n), 0.0f));
                for (int j = 1; j < n; ++j)
                    for (int i = 0; i < j; ++i) {
                        float v = static_cast<float>(low + static_cast<int>(random() % 5));
                        if (huge && random() % 3 == 0) v = 2e38f;
                        d[i][j] = d[j][i] = v;
                    }
                const double alpha = trial % 2 ? 0.7 : 0.25 + 0.05 * (trial % 7);

                test::ObjectsFixture f(n, similarity);
                auto got = agglomerate(test::triangleOf(n, [&](int si, int di) { return d[si][di]; }), f.selection,
                                       method, alpha, nullptr);
                ASSERT_TRUE(got.has_value()) << got.error().message();
                const OracleTree want = oracle(n, d, method, similarity == 1, alpha);

                ASSERT_EQ(got->merges.size(), want.merges.size());
                for (std::size_t s = 0; s < want.merges.size(); ++s) {
                    SCOPED_TRACE(testing::Message() << "step " << s);
                    ASSERT_EQ(got->merges[s].first, want.merges[s].first);
                    ASSERT_EQ(got->merges[s].second, want.merges[s].second);
                    ASSERT_TRUE(sameHeight(got->merges[s].height, want.merges[s].height))
                        << got->merges[s].height << " vs " << want.merges[s].height;
                }
                ASSERT_EQ(got->leafOrder, want.leafOrder);
                for (int k = 0; k < n; ++k) ASSERT_EQ(f.selection.labels[k], "R" + std::to_string(want.leafOrder[k]));
            }
        }
    }
}

}  // namespace
}  // namespace tamix
