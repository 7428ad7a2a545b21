/*
 * Runs the whole scatter analysis on a small soil table and checks the view it fills. A test
 * copies a selection into the view with CopySelection, then runScatterAnalysis computes the
 * ordination, sorts objects and descriptors along the first axis, and sets labels and caption. The
 * sorted view is compared with the table and with an unsorted principal components run through the
 * index vectors, which lead from a sorted position back to a table row or column. The last test
 * checks that a refused analysis changes nothing it looks at in the view.
 */
#include "core/ordination/scatter_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/document/selection_ops.h"
#include "core/document/transform.h"
#include "core/ordination/principal_components.h"
#include "table_fixture.h"

using namespace tamix;

namespace {

// Five rows by three columns with distinct first-axis scores.
DataTable soil() {
    DataTable t = test::makeTable(5, 3,
                                  {4, 1, 2,  //
                                   1, 3, 0,  //
                                   7, 2, 5,  //
                                   2, 8, 1,  //
                                   5, 5, 3},
                                  {"Sand", "Clay", "Loam", "Peat", "Silt"});
    // The caption takes its name from this path, without directory and extension: SOIL.
    t.path = "/data/SOIL.TAB";
    return t;
}

}  // namespace

TEST(ScatterPipeline, SortsBothOrdersFillsLabelsAndTitles) {
    const DataTable table = soil();
    OptionSettings settings;
    settings.transformation = TransformFlag::CenterColumns;  // centre the descriptors
    ScatterViewData view;
    view.selection = *CopySelection(test::selectAll(table, Orientation::Rows), settings);

    // The unsorted analysis, to check that the sort carried every companion along.
    Ordination plain;
    // This has to run before runScatterAnalysis reorders the view's selection. Here object k is
    // still table row k, so the plain scores can be looked up by row number.
    ASSERT_TRUE(computePrincipalComponents(view.selection, settings, plain, nullptr));

    ASSERT_TRUE(runScatterAnalysis(view, settings, nullptr));
    EXPECT_EQ(view.caption, "SOIL:rPC-Cc");
    const Selection& s = view.selection;
    const Ordination& o = view.ordination;
    ASSERT_EQ(o.objectCount(), 5);
    ASSERT_EQ(o.descriptorCount(), 3);
    EXPECT_TRUE(std::is_sorted(o.scores[0].begin(), o.scores[0].end()));
    // Both orders were really changed, so the comparisons below follow the sort.
    EXPECT_NE(s.objectIndex, (std::vector<std::int16_t>{0, 1, 2, 3, 4}));
    EXPECT_NE(s.descriptorIndex, (std::vector<std::int16_t>{0, 1, 2}));
    EXPECT_TRUE(std::is_sorted(o.loadings[0].begin(), o.loadings[0].end()));
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const int row = s.objectIndex[k];
        EXPECT_EQ(s.labels[k], table.rowLabels[row]);
        // Exact equality is right here, as sorting moves the scores without changing them. The
        // second axis must follow the order of the first, not an order of its own.
        EXPECT_EQ(o.scores[0][k], plain.scores[0][row]);
        EXPECT_EQ(o.scores[1][k], plain.scores[1][row]);
    }
    for (int k = 0; k < 3; ++k) {
        const int column = s.descriptorIndex[k];
        EXPECT_EQ(o.loadings[0][k], plain.loadings[0][column]);
        EXPECT_EQ(o.loadings[1][k], plain.loadings[1][column]);
    }
    EXPECT_EQ(s.maxLabelLength, 4);
    double sum = 0.0;
    for (float x : o.scores[0]) sum += x;
    // Each descriptor was centred over the objects, so the scores, being weighted sums of
    // descriptors, add up to zero apart from float rounding.
    EXPECT_NEAR(sum, 0.0, 1e-5);
}

TEST(ScatterPipeline, ColumnAnalysisWithoutTransformation) {
    const DataTable table = soil();
    OptionSettings settings;
    settings.orientation = Orientation::Columns;
    ScatterViewData view;
    // The selection is made by rows while the settings ask for columns; CopySelection swaps the
    // two, so the three columns become the objects and the labels come from the column labels.
    view.selection = *CopySelection(test::selectAll(table, Orientation::Rows), settings);  // exchanged
    ASSERT_TRUE(runScatterAnalysis(view, settings, nullptr));
    EXPECT_EQ(view.caption, "SOIL:cPC");
    EXPECT_EQ(view.selection.objectCount, 3);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(view.selection.labels[k], table.columnLabels[view.selection.objectIndex[k]]);
}

TEST(ScatterPipeline, FailureLeavesTheViewAsItWas) {
    const DataTable table = soil();
    OptionSettings settings;
    ScatterViewData view;
    view.selection = test::selectAll(table, Orientation::Rows);
    // Count, index and labels are cut down together so that they still describe one object, row 3,
    // Peat.
    view.selection.objectCount = 1;
    view.selection.objectIndex = {3};
    view.selection.labels = {"Peat"};
    auto r = runScatterAnalysis(view, settings, nullptr);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, ErrorCode::TooFewObjects);
    EXPECT_TRUE(view.caption.empty());
    EXPECT_EQ(view.ordination.objectCount(), 0);
    EXPECT_EQ(view.selection.objectIndex, (std::vector<std::int16_t>{3}));
}
