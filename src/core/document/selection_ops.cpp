/*
 * Derives selections from a table or from one another, and turns settings and paths into short
 * strings. A selection holds only index lists and a pointer to its table, so the table must
 * outlive every selection made here. Labels and descriptor values are looked up through that
 * pointer, with the selection's orientation deciding which index is the row. Document, orientation
 * and objects must therefore be set before labels are filled or zero descriptors dropped. The two
 * functions returning a Result turn a failed allocation into an error; in the others it reaches
 * the caller as an exception.
 */
#include "core/document/selection_ops.h"

#include <algorithm>
#include <new>
#include <numeric>

namespace tamix {

Result<Selection> makeFullSelection(const DataTable& table, const OptionSettings& settings) {
    try {
        Selection s;
        s.document = &table;
        // Set before the counts, because columnAnalysis() reads it. A table of 5 rows and 3
        // columns gives 5 objects and 3 descriptors in row analysis, 3 and 5 in column analysis.
        s.orientation = settings.columnAnalysis() ? Orientation::Columns : Orientation::Rows;
        s.objectCount = s.columnAnalysis() ? table.columns : table.rows;
        s.descriptorCount = s.columnAnalysis() ? table.rows : table.columns;
        s.objectIndex.resize(static_cast<std::size_t>(s.objectCount));
        s.descriptorIndex.resize(static_cast<std::size_t>(s.descriptorCount));
        std::iota(s.objectIndex.begin(), s.objectIndex.end(), std::int16_t{0});
        std::iota(s.descriptorIndex.begin(), s.descriptorIndex.end(), std::int16_t{0});
        FillLabels(s);
        return s;
    } catch (const std::bad_alloc&) {
        return notEnoughMemory();
    }
}

Result<Selection> CopySelection(const Selection& source, const OptionSettings& settings) {
    try {
        Selection t;
        t.document = source.document;
        t.similarity = source.similarity;
        t.orientation = settings.columnAnalysis() ? Orientation::Columns : Orientation::Rows;
        t.level = 0.0;
        // Compares the source's own orientation with the one now in force. A row selection of 10
        // objects and 4 descriptors copied under column analysis becomes 4 objects and 10
        // descriptors, each index still naming the same table row or column.
        const bool exchange = source.columnAnalysis() != t.columnAnalysis();
        t.objectCount = exchange ? source.descriptorCount : source.objectCount;
        t.descriptorCount = exchange ? source.objectCount : source.descriptorCount;
        const auto& objects = exchange ? source.descriptorIndex : source.objectIndex;
        const auto& descriptors = exchange ? source.objectIndex : source.descriptorIndex;
        // Must precede the assigns below, which would otherwise step past the end of a short list.
        // A negative count turns into a huge number in the cast, so it is refused here as well.
        if (objects.size() < static_cast<std::size_t>(t.objectCount) ||
            descriptors.size() < static_cast<std::size_t>(t.descriptorCount))
            return Error{ErrorCode::Invalid, "The selection does not fit its table", 0};
        t.objectIndex.assign(objects.begin(), objects.begin() + t.objectCount);
        t.descriptorIndex.assign(descriptors.begin(), descriptors.begin() + t.descriptorCount);
        return t;
    } catch (const std::bad_alloc&) {
        return notEnoughMemory();
    }
}

void FillLabels(Selection& selection) {
    // Stays -1 without a table or objects; once one object is visited it is at least 0, even if
    // its label is empty.
    selection.maxLabelLength = -1;
    selection.labels.assign(static_cast<std::size_t>(std::max(selection.objectCount, 0)), std::string());
    const DataTable* table = selection.document;
    if (!table) return;
    const auto& source = selection.columnAnalysis() ? table->columnLabels : table->rowLabels;
    for (int i = 0; i < selection.objectCount && i < static_cast<int>(selection.objectIndex.size()); ++i) {
        const int index = selection.objectIndex[i];
        if (index >= 0 && index < static_cast<int>(source.size())) selection.labels[i] = source[index];
        selection.maxLabelLength = std::max(selection.maxLabelLength, static_cast<int>(selection.labels[i].size()));
    }
}

void DropZeroDescriptors(Selection& target, const Selection& source) {
    const std::size_t count = std::min(source.descriptorIndex.size(),
                                       static_cast<std::size_t>(std::max(source.descriptorCount, 0)));
    // A vector may not be assigned from a range of its own elements, so when both are the same
    // selection the list is only cut to length.
    if (&target == &source) target.descriptorIndex.resize(count);
    else target.descriptorIndex.assign(source.descriptorIndex.begin(), source.descriptorIndex.begin() + count);
    target.descriptorCount = static_cast<int>(count);
    const DataTable* table = target.document;
    // Without a table no value can be tested, so the source's descriptors all stay.
    if (!table) return;
    const bool columns = target.columnAnalysis();
    const int objectLimit = columns ? table->columns : table->rows;
    const int descriptorLimit = columns ? table->rows : table->columns;
    const int objects = std::min(target.objectCount, static_cast<int>(target.objectIndex.size()));
    // Compacts the list in place: kept never exceeds a, so a write cannot overwrite an index not
    // yet read. With descriptors 4, 7, 9 and only zeros under 7, the list becomes 4, 9. If there
    // are no objects, nothing is kept.
    int kept = 0;
    for (int a = 0; a < target.descriptorCount; ++a) {
        const int t = target.descriptorIndex[a];
        if (t < 0 || t >= descriptorLimit) continue;  // no value outside the table: dropped
        for (int o = 0; o < objects; ++o) {
            const int obj = target.objectIndex[o];
            if (obj < 0 || obj >= objectLimit) continue;
            const float v = columns ? table->values.At(t, obj) : table->values.At(obj, t);
            if (v != 0.0f) {
                target.descriptorIndex[kept++] = static_cast<std::int16_t>(t);
                // One non-zero value is enough, and stopping here also keeps the descriptor from
                // being written twice.
                break;
            }
        }
    }
    target.descriptorIndex.resize(static_cast<std::size_t>(kept));
    target.descriptorCount = kept;
}

std::string OrientationLetter(const OptionSettings& settings) { return settings.columnAnalysis() ? "c" : "r"; }

std::string BaseName(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Searched after the directory is cut off, so a dot in a folder name does not count:
    // "a.b/plot" gives "plot", "x.tar.gz" gives "x.tar" and ".txt" gives an empty name.
    const auto dot = name.find_last_of('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

std::string transformFlagCode(TransformFlag flag) {
    switch (flag) {
    case TransformFlag::Logarithm:
        return "Lg";
    case TransformFlag::NormalizeRows:
        return "Nr";
    case TransformFlag::NormalizeColumns:
        return "Nc";
    case TransformFlag::CenterRows:
        return "Cr";
    case TransformFlag::CenterColumns:
        return "Cc";
    case TransformFlag::Power:
        return "Po";
    case TransformFlag::PresenceAbsence:
        return "Pa";
    case TransformFlag::StandardizeRows:
        return "Sr";
    case TransformFlag::StandardizeColumns:
        return "Sc";
    }
    return {};
}

std::string TransformationCode(TransformFlags transformation) {
    if (transformation.empty()) return {};
    std::string code = "-";
    // The order of the codes comes from kAllTransformFlags, not from the order of setting:
    // Logarithm with CenterRows gives "-CrLg".
    for (const TransformFlag f : kAllTransformFlags)
        if (transformation.has(f)) code += transformFlagCode(f);
    return code;
}

// Counts stay 0 and the lists empty until the caller fills them. The longest length is the
// source's, not measured on the zoom's objects; a later FillLabels replaces it.
Selection zoomSelectionHeader(const Selection& source) {
    Selection t;
    t.document = source.document;
    t.similarity = source.similarity;
    t.orientation = source.orientation;
    t.maxLabelLength = source.maxLabelLength;
    t.level = 0.0;
    return t;
}

}  // namespace tamix
