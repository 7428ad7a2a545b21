#pragma once
// What the groups of a cut are made of: for every group and descriptor the mean and standard
// deviation of the values the analysis worked on (the selection after the transformations),
// beside those of all the window's objects, and the descriptors ranked by how much of their
// variation lies between the groups. The batch tool's `profiles` command and the cluster
// window's Group Profiles report write it.
//
// Every sum is a double over the objects in the order the agglomeration started from, one
// pass for the means and a second for the squared deviations, so the report has the same
// digits on every run. A value that is not finite (a logarithm or a power the transformation
// could not take, a normalised all-zero vector) is left out of every figure of its descriptor
// and counted.
#include <string>
#include <vector>

#include "core/app/option_settings.h"
#include "core/base/result.h"
#include "core/cluster/cluster_pipeline.h"
#include "core/document/huge_array.h"

namespace tamix {

// The values of one descriptor within one group (or within all objects).
struct ValueSummary {
    int count = 0;      // the finite values
    double mean = 0.0;  // not a number when count is 0
    // The sample standard deviation, sqrt(sum (x - mean)^2 / (count - 1)); not a number when
    // count is below 2, so that a group of one object shows no spread rather than a spread of 0.
    double deviation = 0.0;
    double squares = 0.0;  // sum (x - mean)^2
};

struct DescriptorSeparation {
    ValueSummary all;                  // over every object of the window
    std::vector<ValueSummary> groups;  // entry g - 1 for group g
    // The between-groups share of the sum of squares, SSB / (SSB + SSW) with
    // SSB = sum n_g (mean_g - mean)^2 and SSW = the groups' own sums of squares: the R^2 of
    // the groups as a one-way analysis of variance. Not a number when the descriptor does not
    // vary (SSB + SSW is 0) or has values in fewer than two groups.
    double share = 0.0;
    // F = (SSB / (k - 1)) / (SSW / (N - k)) over the k groups that have a value and the N
    // values: not a number when k < 2 or N = k, infinite when the groups do not vary within.
    double ratio = 0.0;
};

struct GroupProfiles {
    std::vector<int> sizes;  // entry g - 1: the objects of group g
    std::vector<DescriptorSeparation> descriptors;
    long long leftOut = 0;  // the values that are not finite
};

// The group number (1 .. k) of every object column of the working matrix when the dendrogram is
// cut at threshold: clusterNumbersAt's number of each leaf, put where the leaf order places it.
// Refused when the leaf order does not fit the leaves.
Result<std::vector<int>> objectGroupsAt(const Dendrogram& dendrogram, double threshold, bool similarity);

// The size of each group (entry g - 1: the objects of group g) of a group number (1 .. k) an
// object. Refused when a number is not from 1 up.
Result<std::vector<int>> groupSizesOf(const std::vector<int>& groupOfObject);

// The objects of a window's cut in the order the agglomeration started from (the transformations
// that run along the descriptors sum over the objects in that order, as the analysis did), with
// the group number of each as objectGroupsAt gives it. Refused when the window's objects or its
// dendrogram do not fit.
struct CutObjects {
    Selection start;
    std::vector<int> groupOfObject;
};
Result<CutObjects> cutObjectsAt(const ClusterViewData& view, double threshold);

// From a working matrix (descriptors by objects, as Transform makes it) and the group number
// (1 .. k) of every object column. Refused when the two do not fit or a number is not from 1 up.
Result<GroupProfiles> computeGroupProfiles(const HugeArray& working, const std::vector<int>& groupOfObject);

// The descriptors (their indices) by their between-groups share, largest first; equal shares
// keep the descriptors' order, and those without a share come last in theirs.
std::vector<int> separationRanking(const GroupProfiles& profiles);

// Which values a profile describes: those the analysis worked on (after the transformations),
// or the table's own, untransformed, in its own units.
enum class ProfileValues { Analysed, Original };

// The report of a cluster window cut at threshold, its values transformed with the settings the
// window was computed with (or, for ProfileValues::Original, not transformed at all):
//   the window's title, cut to 30 characters
//   cut\t%.6g
//   groups\t%d
//   objects\t%d
//   values\tas analysed, untransformed | as analysed, after the transformations -ScLg |
//     original, untransformed | original, before the transformations -ScLg
//   undefined\t%d   (values that are not finite, left out)
//   sd\tsample (n - 1), empty for fewer than two values
//   group\tsize\tdescriptor\tvalues\tmean\tsd\tall mean\tall sd
//   one line per group and descriptor, numbers "%.7g"
//   rank\tdescriptor\tR2\tF
//   one line per descriptor by separationRanking, R2 "%.6f" and F "%.7g" (empty when neither
//   is defined)
// Each line is ended by a line break. Refused when the leaf order does not fit the window's
// objects or the settings' transformations cannot be computed.
Result<std::string> groupProfilesReportText(const ClusterViewData& view, const OptionSettings& settings,
                                            double threshold, ProfileValues values = ProfileValues::Analysed);

// The name a report of the window titled `title` is offered under: the title with every run of
// characters other than letters (UTF-8 ones too), digits, '.', '_' and '-' made one '-', then
// "-profiles.txt", leading dots and dashes left out
// ("iris:rWaSq-Sc (Zoom)" gives "iris-rWaSq-Sc-Zoom-profiles.txt").
std::string groupProfilesFileName(const std::string& title);
// The same made name followed by `ending` ("-levels.txt"); "groups" stands for an empty one.
std::string reportFileName(const std::string& title, const std::string& ending);

// Writes the report through TextWriter (CR LF line ends, an existing file kept on failure).
Result<void> writeGroupProfilesReport(const std::string& path, const ClusterViewData& view,
                                      const OptionSettings& settings, double threshold,
                                      ProfileValues values = ProfileValues::Analysed);

}  // namespace tamix
