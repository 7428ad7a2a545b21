/*
 * Drives the option commands without a window: a CommandId is applied to an OptionSettings, and
 * the settings are compared with what should have changed and what should have stayed. Commands
 * take one of three routes: applyOptionCommand for flags, orientation and coefficients,
 * applyStrategyCommand for cluster strategies, and valueCommandClears with applyValueCommand where
 * a number is needed. From the same settings, commandState gives a menu item's check, radio and
 * enabled state. The tests share constant id tables but no settings, while inside a test later
 * expectations often build on what earlier commands left behind.
 */
#include "core/app/option_commands.h"
#include "core/document/resemblance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <vector>

using namespace tamix;
using C = CommandId;
using F = TransformFlag;

namespace {

// Every id of the option, resemblance and graph tables.
const std::vector<CommandId> kMenuIds = {
    C::Sneath,
    C::Rogers,
    C::Pirktl,
    C::Jaccard,
    C::Sokal,
    C::Soerensen,
    C::Euclidic,
    C::SquaredEuclidic,
    C::Covariance,
    C::Correlation,
    C::Chord,
    C::Crossproduct,
    C::PercentageSimilarity,
    C::RowAnalysis,
    C::ColumnAnalysis,
    C::PowerTransformation,
    C::CenterColumns,
    C::StandardizeRows,
    C::StandardizeColumns,
    C::CenterRows,
    C::PresenceAbsence,
    C::NormalizeRows,
    C::NormalizeColumns,
    C::Logaritmisize,
    C::DataSeparator,
    C::PageSettings,
    C::AppAbout,
    C::SingleLinkage,
    C::CompleteLinkage,
    C::AverageLinkage,
    C::WeightedAverage,
    C::Centroid,
    C::Median,
    C::Ward,
    C::FlexibleStrategy,
    C::PrincipalComponents,
    C::TableGraphic,
};

const std::vector<CommandId> kGraphIds = {
    C::SingleLinkage, C::CompleteLinkage,  C::AverageLinkage,      C::WeightedAverage, C::Centroid, C::Median,
    C::Ward,          C::FlexibleStrategy, C::PrincipalComponents, C::TableGraphic,
};

// Runs the commands in order on one settings object, so a later command sees the flags the earlier
// ones left. A refused command is reported and the loop goes on; ASSERT_TRUE would not compile
// here, since the function returns a value.
TransformFlags flagsAfter(TransformFlags start, std::initializer_list<CommandId> commands) {
    OptionSettings s;
    s.transformation = start;
    for (const CommandId id : commands) EXPECT_TRUE(applyOptionCommand(s, id));
    return s.transformation;
}

}  // namespace

// Switching a flag on clears its rival, but switching it off does not bring the rival back: from
// NormalizeRows, CenterRows gives CenterRows alone, and a second CenterRows gives no flags at all.
TEST(OptionCommands, TransformationFlags) {
    struct Case {
        const char* name;
        TransformFlags start;
        // Aggregate initialisation of the array below keeps the list's hidden backing array alive
        // as long as the cases. A function that built the list and returned a Case would leave it
        // dangling.
        std::initializer_list<CommandId> commands;
        TransformFlags want;
    };
    // Bits that stand for no flag can only be written as numbers; the commands must keep them.
    const Case cases[] = {
        {"centre rows switches normalise rows off", F::NormalizeRows, {C::CenterRows}, F::CenterRows},
        {"centre rows twice leaves both off", F::NormalizeRows, {C::CenterRows, C::CenterRows}, {}},
        {"normalise rows switches centre rows off", F::CenterRows, {C::NormalizeRows}, F::NormalizeRows},
        {"centre columns switches normalise columns off", F::NormalizeColumns, {C::CenterColumns}, F::CenterColumns},
        {"normalise columns switches centre columns off", F::CenterColumns, {C::NormalizeColumns}, F::NormalizeColumns},
        {"rows and columns are independent", F::NormalizeRows, {C::CenterColumns}, F::NormalizeRows | F::CenterColumns},
        {"centre and standardise rows together",
         {},
         {C::CenterRows, C::StandardizeRows},
         F::CenterRows | F::StandardizeRows},
        {"standardise columns flips", F::StandardizeColumns, {C::StandardizeColumns}, {}},
        {"presence/absence flips alone", F::CenterRows, {C::PresenceAbsence}, F::CenterRows | F::PresenceAbsence},
        {"meaningless bits survive",
         TransformFlags::fromBits(0x0440),
         {C::CenterRows},
         TransformFlags::fromBits(0x0440) | F::CenterRows},
        {"sign bit survives",
         TransformFlags::fromBits(0x8000),
         {C::StandardizeRows},
         TransformFlags::fromBits(0x8000) | F::StandardizeRows},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares the whole flag set, bits without a name included, so a command that touches an
        // unrelated bit fails too.
        EXPECT_EQ(flagsAfter(c.start, c.commands), c.want);
    }
}

TEST(OptionCommands, OrientationAndCoefficientChangeNothingElse) {
    OptionSettings s;
    s.transformation = TransformFlags::fromBits(0x0040) | F::Logarithm;  // with a bit of no meaning
    ASSERT_TRUE(applyOptionCommand(s, C::ColumnAnalysis));
    ASSERT_TRUE(applyOptionCommand(s, C::Jaccard));  // allowed even while greyed
    EXPECT_EQ(s.orientation, Orientation::Columns);
    EXPECT_EQ(s.resemblance, Coefficient::Jaccard);
    // Choosing Jaccard must not switch PresenceAbsence on, although its menu item is grey without
    // that flag.
    EXPECT_EQ(s.transformation, TransformFlags::fromBits(0x0040) | F::Logarithm);

    // These ids are not handled by applyOptionCommand: some need a value, some choose a graph,
    // some belong to other menus. The answer must be false, and false must mean that the settings
    // are untouched.
    for (const CommandId id : {C::Logaritmisize, C::PowerTransformation, C::SingleLinkage, C::DataSeparator,
                               C::PageSettings, C::AppAbout, C::FileOpen}) {
        SCOPED_TRACE(static_cast<int>(id));
        // A new copy for each id keeps s as the reference, so a change made by one id cannot carry
        // over into the comparison for the next.
        OptionSettings t = s;
        EXPECT_FALSE(applyOptionCommand(t, id));
        EXPECT_EQ(t.transformation, s.transformation);
        EXPECT_EQ(t.orientation, s.orientation);
        EXPECT_EQ(t.resemblance, s.resemblance);
    }
}

// MenuStates expects these to be grey in its first half and enabled in its second, once the
// PresenceAbsence flag is set.
const CommandId kPresenceAbsenceIds[] = {C::Sneath, C::Rogers, C::Pirktl, C::Jaccard, C::Sokal, C::Soerensen};

TEST(OptionCommands, MenuStates) {
    OptionSettings s;
    s.transformation = TransformFlags::fromBits(0x0040) | F::Logarithm;  // only Logaritmisize shows checked
    s.resemblance = Coefficient::Jaccard;  // a presence/absence coefficient from the INI file
    for (const CommandId id : kMenuIds) {
        SCOPED_TRACE(static_cast<int>(id));
        const CommandState st = commandState(s, id);
        // Bit 0x0040 is set as well, so an item that showed a check because of it would fail here.
        EXPECT_EQ(st.checked, id == C::Logaritmisize);
        // Orientation is not set in this test, so the mark on RowAnalysis also pins rows as the
        // default. Jaccard carries its radio mark while disabled: the current choice stays visible
        // even when it cannot be picked.
        EXPECT_EQ(st.radio, id == C::RowAnalysis || id == C::Jaccard);
        // Without the presence/absence transformation its coefficients are grey; Jaccard is a
        // distance, so no strategy is.
        const bool greyedPresenceAbsence = std::find(std::begin(kPresenceAbsenceIds), std::end(kPresenceAbsenceIds),
                                                     id) != std::end(kPresenceAbsenceIds);
        EXPECT_EQ(st.enabled, !greyedPresenceAbsence);
        // Marks appear only on items that can carry them.
        if (st.checked) {
            // The implication runs one way: a checked item must be of the Check kind, but an item
            // of that kind, such as PowerTransformation here, may be unchecked.
            EXPECT_EQ(commandMark(id), CommandMark::Check);
        }
        if (st.radio) {
            EXPECT_EQ(commandMark(id), CommandMark::Radio);
        }
    }

    // Replaces the whole flag set, dropping Logarithm and the unnamed bit, while the resemblance
    // stays Jaccard for the radio check below.
    s.transformation = F::PresenceAbsence;
    for (const CommandId id : kPresenceAbsenceIds) EXPECT_TRUE(commandState(s, id).enabled) << static_cast<int>(id);
    EXPECT_TRUE(commandState(s, C::PresenceAbsence).checked);
    EXPECT_TRUE(commandState(s, C::Jaccard).radio);

    EXPECT_EQ(commandMark(C::DataSeparator), CommandMark::None);
    EXPECT_EQ(commandMark(C::Ward), CommandMark::None);
    // commandMark takes the id alone, so it tells which kind of mark an item can carry, not
    // whether it shows one now: ColumnAnalysis is Radio although s is set to rows.
    EXPECT_EQ(commandMark(C::ColumnAnalysis), CommandMark::Radio);
    EXPECT_EQ(commandMark(C::PowerTransformation), CommandMark::Check);
    for (const CommandId id : {C::FileNew, C::EditCut, C::EditPaste})
        EXPECT_FALSE(commandState(s, id).enabled) << static_cast<int>(id);
    for (const CommandId id : {C::FileOpen, C::FileSaveAs, C::EditCopy, C::FilePrint, C::ContextHelp})
        EXPECT_TRUE(commandState(s, id).enabled) << static_cast<int>(id);
}

TEST(OptionCommands, GraphItemsFollowTheCoefficient) {
    // Centroid, median, Ward and flexible need the distances Sneath to Squared Euclidic.
    const Coefficient distances[] = {Coefficient::Sneath,   Coefficient::Rogers,         Coefficient::Pirktl,
                                     Coefficient::Jaccard,  Coefficient::Sokal,          Coefficient::Soerensen,
                                     Coefficient::Euclidic, Coefficient::SquaredEuclidic};
    // Runs over the full coefficient list, so a new coefficient that is not added to distances is
    // expected to grey the four strategies below.
    for (const Coefficient coefficient : kAllCoefficients) {
        SCOPED_TRACE(coefficientCode(coefficient));
        const bool distance = std::find(std::begin(distances), std::end(distances), coefficient) != std::end(distances);
        OptionSettings s;
        s.resemblance = coefficient;
        s.clusterMethod = Strategy::Centroid;  // the last choice shows nowhere
        for (const CommandId id : kGraphIds) {
            const CommandState st = commandState(s, id);
            const int v = static_cast<int>(id);
            const bool needsDistances = id == C::Centroid || id == C::Median || id == C::Ward ||
                                        id == C::FlexibleStrategy;
            // Needing distances must imply having them. With Euclidic all the graph items are
            // enabled; with a coefficient outside the list Ward is disabled, while SingleLinkage
            // and TableGraphic stay enabled.
            EXPECT_EQ(st.enabled, !needsDistances || distance) << v;
            EXPECT_FALSE(st.checked) << v;
            EXPECT_FALSE(st.radio) << v;
        }
    }
}

TEST(OptionCommands, ValueCommands) {
    // A checked item is unchecked without the dialog; the value stays.
    OptionSettings s;
    s.transformation = F::Power | F::Logarithm;
    s.logConstant = 5.0;
    // A true answer means the flag has been cleared and no dialog is wanted. Starting from Power
    // and Logarithm, this call leaves Power, and the one for PowerTransformation leaves nothing.
    EXPECT_TRUE(valueCommandClears(s, C::Logaritmisize));
    EXPECT_EQ(s.transformation, F::Power);
    EXPECT_EQ(s.logConstant, 5.0);
    EXPECT_TRUE(valueCommandClears(s, C::PowerTransformation));
    EXPECT_EQ(s.transformation, TransformFlags{});
    // Unchecked: the dialog opens (and a Cancel then changes nothing).
    EXPECT_FALSE(valueCommandClears(s, C::Logaritmisize));
    EXPECT_EQ(s.transformation, TransformFlags{});
    // The flexible strategy has no transformation flag that could be cleared, so the answer is
    // false.
    EXPECT_FALSE(valueCommandClears(s, C::FlexibleStrategy));
    // CenterRows is a toggle without a number, so this function must neither claim it nor flip its
    // flag.
    EXPECT_FALSE(valueCommandClears(s, C::CenterRows));
    EXPECT_EQ(s.transformation, TransformFlags{});

    // The dialog opens on the float of the setting and OK stores the float widened.
    OptionSettings d;
    EXPECT_EQ(valueDialogStart(d, C::PowerTransformation), 2.0f);
    EXPECT_EQ(valueDialogStart(d, C::Logaritmisize), 1.0f);
    // The comparison is between floats: 0.7f matches exactly, whereas the double 0.7 would not.
    EXPECT_EQ(valueDialogStart(d, C::FlexibleStrategy), 0.7f);
    applyValueCommand(d, C::PowerTransformation, valueDialogStart(d, C::PowerTransformation));
    EXPECT_EQ(d.powerExponent, 2.0);
    EXPECT_EQ(d.transformation, F::Power);
    applyValueCommand(d, C::Logaritmisize, 0.7f);
    // 0.7f is not exactly 0.7; widened to double it becomes 0.699999988079071. Code that rounded
    // it back to 0.7 would fail here.
    EXPECT_EQ(d.logConstant, 0.699999988079071);
    EXPECT_EQ(d.transformation, F::Power | F::Logarithm);
    // Two value commands have run by now, and neither may choose a strategy.
    EXPECT_EQ(d.clusterMethod, Strategy{});

    // Flexible strategy: alpha, then the strategy; no transformation flag.
    applyValueCommand(d, C::FlexibleStrategy, 0.3f);
    EXPECT_EQ(d.alpha, 0.30000001192092896);
    EXPECT_EQ(d.clusterMethod, Strategy::Flexible);
    EXPECT_EQ(d.clusterCode, "Fl");
    EXPECT_EQ(d.transformation, F::Power | F::Logarithm);

    OptionSettings big;
    big.logConstant = 1e300;  // from the INI file
    // 1e300 lies beyond the largest float, about 3.4e38, so the narrowed value is infinity; the
    // next line checks that a negative value keeps its sign.
    EXPECT_EQ(valueDialogStart(big, C::Logaritmisize), std::numeric_limits<float>::infinity());
    EXPECT_EQ(toFloat(-1e300), -std::numeric_limits<float>::infinity());
}

TEST(OptionCommands, StrategyCommands) {
    // Position ties a code to its strategy, so this array must follow the order of kAllStrategies
    // and have at least as many entries, or the loops index past its end.
    const char* codes[] = {"Si", "Co", "Av", "Aw", "Ce", "Me", "Wa", "Fl"};
    for (std::size_t i = 0; i < std::size(kAllStrategies); ++i) EXPECT_EQ(strategyCode(kAllStrategies[i]), codes[i]);
    EXPECT_EQ(strategyCode(Strategy{}), "");

    // Every strategy but the flexible one, which goes through its value dialog.
    for (std::size_t i = 0; i + 1 < std::size(kAllStrategies); ++i) {
        const Strategy strategy = kAllStrategies[i];
        SCOPED_TRACE(codes[i]);
        OptionSettings s;
        // Differs from the 0.7 that the value dialog starts with, so a strategy command that reset
        // alpha would show.
        s.alpha = 0.5;
        ASSERT_TRUE(applyStrategyCommand(s, commandOf(strategy)));
        EXPECT_EQ(s.clusterMethod, strategy);
        EXPECT_EQ(s.clusterCode, codes[i]);
        EXPECT_EQ(s.alpha, 0.5);
    }
    OptionSettings s;
    chooseStrategy(s, Strategy::Ward);
    // The ids run on the same settings one after another, which works because a refusal must leave
    // Ward in place. FlexibleStrategy is refused here although it is a strategy, since it also
    // needs an alpha.
    for (const CommandId id : {C::FlexibleStrategy, C::PrincipalComponents, C::TableGraphic, C::CenterRows}) {
        EXPECT_FALSE(applyStrategyCommand(s, id)) << static_cast<int>(id);
        EXPECT_EQ(s.clusterMethod, Strategy::Ward);
        EXPECT_EQ(s.clusterCode, "Wa");
    }
}

TEST(OptionCommands, RecentFileCommandsAndTheirPlaces) {
    const CommandId kInOrder[] = {CommandId::FileMru1, CommandId::FileMru2, CommandId::FileMru3, CommandId::FileMru4};
    // kRecentFileCommands must not exceed the four entries of kInOrder. The two functions are
    // checked as inverses: place 0 gives FileMru1, and FileMru1 gives place 0.
    for (int i = 0; i < kRecentFileCommands; ++i) {
        EXPECT_EQ(recentFileCommand(i), kInOrder[i]);
        EXPECT_EQ(recentFileIndex(kInOrder[i]), i);
    }
    // Ids outside the recent file list answer -1, so a caller has to test for it before using the
    // result as an index.
    for (const CommandId other : {CommandId::FileOpen, CommandId::FilePrintPreview, CommandId::EditCopy})
        EXPECT_EQ(recentFileIndex(other), -1);
}
