// The cluster view's analysis from a copied selection: resemblance, agglomeration, leaf order and
// title.
#include "core/cluster/cluster_pipeline.h"

#include <gtest/gtest.h>

#include "cluster_fixture.h"

namespace tamix {
namespace {

using test::makeTable;
using test::RecordingProgress;
using test::selectAll;

// Only these four fields are set; the rest keep the defaults of OptionSettings, so a test that
// wants a transformation adds it afterwards. The code is the text that stands for the strategy in
// the view's title, such as "Wa" in "DATA:rWaSq", and must be given to match the method.
OptionSettings settingsFor(Strategy method, const char* code, Coefficient coefficient,
                           Orientation orientation = Orientation::Rows) {
    OptionSettings s;
    s.clusterMethod = method;
    s.clusterCode = code;
    s.resemblance = coefficient;
    s.orientation = orientation;
    return s;
}

TEST(ClusterPipeline, WardOnSquaredEuclidicOfThreePoints) {
    // Rows at 0, 3 and 1: Squared Euclidic D(0,1) = 9, D(0,2) = 1, D(1,2) = 4. Ward merges
    // (0,2) at 0.5, then D(1, {0,2}) = (2*9 + 2*4 - 1) / 3 = 25/3, height 0.5 + 25/6.
    DataTable t = makeTable(3, 1, {0, 3, 1}, {"A", "B", "C"});
    // Only the bare name DATA may reach the title: the folders and the extension are dropped. This
    // path has backslashes and the next test's has forward slashes, so both separators are
    // covered.
    t.path = "C:\\SURVEY\\DATA.TAB";
    OptionSettings settings = settingsFor(Strategy::Ward, "Wa", Coefficient::SquaredEuclidic);
    RecordingProgress progress;
    auto view = runClusterAnalysis(selectAll(t, Orientation::Rows), settings, &progress);
    ASSERT_TRUE(view.has_value()) << view.error().message();
    EXPECT_EQ(view->title, "DATA:rWaSq");
    ASSERT_EQ(view->dendrogram.merges.size(), 2u);
    // Merges keep the positions the objects had before sorting: 2 is C, the third row, although C
    // stands second once the leaves are ordered.
    EXPECT_EQ(view->dendrogram.merges[0], (MergeStep{0, 2, 0.5f}));
    EXPECT_EQ(view->dendrogram.merges[1].second, 1);
    // 0.5 + 25/6 is about 4.66667 and has no exact float, hence the tolerance; the first height,
    // 0.5, is exact and is compared as it is.
    EXPECT_NEAR(view->dendrogram.merges[1].height, 0.5 + 25.0 / 6.0, 1e-5);
    EXPECT_EQ(view->dendrogram.leafOrder, (std::vector<std::int16_t>{0, 2, 1}));
    // The selection itself is put into leaf order, indices and labels alike, so entry k describes
    // leaf k. Entry 1 is therefore row 2 with its label C.
    EXPECT_EQ(view->selection.objectIndex, (std::vector<std::int16_t>{0, 2, 1}));
    EXPECT_EQ(view->selection.labels, (std::vector<std::string>{"A", "C", "B"}));
    EXPECT_EQ(view->selection.similarity, 0);
    EXPECT_EQ(view->selection.level, 0.0);
    // The resemblance captions come first, then the agglomeration's.
    ASSERT_FALSE(progress.captions.empty());
    // Searching backwards from index 0 can match only at the very start, so this is a test for the
    // prefix.
    EXPECT_EQ(progress.captions.front().rfind("TAMIX: Resemblance ", 0), 0u);
    EXPECT_EQ(progress.captions.back(), "TAMIX: Agglomeration 100%");
}

// A title is the table's name, a colon, r or c for rows or columns, the strategy's code and the
// coefficient's. Transformations follow after a dash in a fixed order: the flags below name the
// logarithm first, yet the title has Sc before Lg, since combined flags carry no order.
TEST(ClusterPipeline, TitlesFollowTheSettings) {
    struct Case {
        const char* name;
        OptionSettings settings;
        TransformFlags transformation;
        const char* title;
        std::int16_t similarity;
    };
    const Case kCases[] = {
        {"column analysis",
         settingsFor(Strategy::Single, "Si", Coefficient::Euclidic, Orientation::Columns),
         {},
         "BIRDS:cSiEu",
         0},
        {"similarity with transformations", settingsFor(Strategy::Average, "Av", Coefficient::Correlation),
         TransformFlag::Logarithm | TransformFlag::StandardizeColumns, "BIRDS:rAvCo-ScLg", 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Three rows and three columns give three objects in either orientation, so the checks
        // below hold for both cases.
        DataTable t = makeTable(3, 3, {1, 2, 3, 2, 4, 7, 9, 1, 5});
        t.path = "/data/BIRDS.TAB";
        OptionSettings settings = c.settings;
        settings.transformation = c.transformation;
        // The analysis also runs without a progress object.
        auto view = runClusterAnalysis(selectAll(t, c.settings.orientation), settings, nullptr);
        ASSERT_TRUE(view.has_value()) << view.error().message();
        EXPECT_EQ(view->title, c.title);
        EXPECT_EQ(view->selection.similarity, c.similarity);
        test::expectWellFormed(view->dendrogram, 3);
        // The labels follow the leaf order whatever the orientation.
        for (int k = 0; k < 3; ++k) {
            // The index leads back to the table: if leaf 1 is row 2, its label must be R2. Labels
            // left in table order would fail here as soon as the leaves are not 0, 1, 2.
            const int index = view->selection.objectIndex[k];
            EXPECT_EQ(view->selection.labels[k],
                      (c.settings.orientation == Orientation::Columns ? "C" : "R") + std::to_string(index));
        }
    }
}

TEST(ClusterPipeline, FailuresLeaveNoResult) {
    DataTable t = makeTable(4, 2, {1, 2, 3, 4, 5, 6, 7, 8});
    {
        SCOPED_TRACE("one object");
        // A single row leaves nothing to merge, and it must be refused with its own error code,
        // not with an empty dendrogram.
        DataTable one = makeTable(1, 2, {1, 2});
        OptionSettings settings = settingsFor(Strategy::Single, "Si", Coefficient::SquaredEuclidic);
        auto view = runClusterAnalysis(selectAll(one, Orientation::Rows), settings, nullptr);
        ASSERT_FALSE(view.has_value());
        EXPECT_EQ(view.error().code, ErrorCode::TooFewObjects);
    }
    {
        SCOPED_TRACE("cancelled in the resemblance");
        OptionSettings settings = settingsFor(Strategy::Single, "Si", Coefficient::SquaredEuclidic);
        RecordingProgress progress(1);
        auto view = runClusterAnalysis(selectAll(t, Orientation::Rows), settings, &progress);
        ASSERT_FALSE(view.has_value());
        EXPECT_EQ(view.error().code, ErrorCode::Cancelled);
        // One caption and no more: the resemblance reports first, so a cancelled run must end
        // there and never reach the agglomeration.
        EXPECT_EQ(progress.captions.size(), 1u);
    }
    {
        SCOPED_TRACE("no strategy chosen");
        // The same four rows are valid input in the case above, so the refusal here comes from the
        // strategy alone.
        OptionSettings settings = settingsFor(Strategy{}, "", Coefficient::SquaredEuclidic);
        auto view = runClusterAnalysis(selectAll(t, Orientation::Rows), settings, nullptr);
        ASSERT_FALSE(view.has_value());
        EXPECT_EQ(view.error().code, ErrorCode::Invalid);
    }
}

}  // namespace
}  // namespace tamix
