// The delimited-text reader on any bytes. The first byte chooses the options: its low bits the
// delimiter (detected, or one of the four), the next the decimal mark, the label column and
// the missing-value policy, so that detection and every given choice are tried.
//
// Beyond "no crash, no leak, no undefined behaviour" it checks what a caller relies on: a read
// table is within the limits with short labels and finite values; a refusal of the text names
// its line; the preview agrees with the read; and the table written as CSV reads back with the
// same labels and sizes.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "core/document/delimited_reader.h"
#include "core/document/selection_ops.h"
#include "core/document/table_writer.h"
#include "core/document/transform.h"
#include "core/output/text_writer.h"

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

tamix::DelimitedOptions optionsFrom(std::uint8_t b) {
    static constexpr char kDelimiters[] = {0, ',', ';', '\t', '|', ' ', 0, 0};
    static constexpr char kDecimals[] = {0, '.', ',', 0};
    tamix::DelimitedOptions o;
    o.delimiter = kDelimiters[b & 7];
    o.decimal = kDecimals[(b >> 3) & 3];
    o.labelColumn = static_cast<tamix::LabelColumn>(((b >> 5) & 1) ? 1 + ((b >> 7) & 1) : 0);
    o.missing = static_cast<tamix::MissingPolicy>(((b >> 6) & 1) + ((b >> 7) & 1));
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const tamix::DelimitedOptions options = optionsFrom(data[0]);
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto read = tamix::readDelimitedText(text, options);
    const auto preview = tamix::previewDelimitedText(text, options, 5);
    check(read.has_value() == !preview.error.has_value(), "the preview refuses what the read refuses");
    if (!read) {
        const tamix::Error& e = read.error();
        if (e.code == tamix::ErrorCode::BadFormat)
            check(e.line >= 1 && e.detail.rfind("line " + std::to_string(e.line), 0) == 0, "a refusal names its line");
        return 0;
    }
    const tamix::DataTable& t = read->table;
    check(t.rows >= 1 && t.rows <= tamix::kMaxTableCount && t.columns >= 1 && t.columns <= tamix::kMaxTableCount,
          "the sizes are within the limits");
    check(t.rowLabels.size() == static_cast<std::size_t>(t.rows) &&
              t.columnLabels.size() == static_cast<std::size_t>(t.columns),
          "a label for every row and column");
    for (const auto& l : t.rowLabels) check(l.size() <= tamix::kMaxLabelLength, "short row labels");
    for (const auto& l : t.columnLabels) check(l.size() <= tamix::kMaxLabelLength, "short column labels");
    for (std::int64_t k = 0; k < t.values.count(); ++k) check(std::isfinite(t.values.data()[k]), "finite values");
    check(preview.choices.delimiter == read->choices.delimiter && preview.notices == read->notices,
          "the preview shows the read's choices and notices");

    // Written as CSV, read back with a label column: the same labels and sizes.
    tamix::OptionSettings settings;
    auto selection = tamix::makeFullSelection(t, settings);
    check(selection.has_value(), "a read table can be selected");
    auto working = tamix::Transform(*selection, settings);
    if (!working) return 0;
    std::ostringstream csv;
    auto out = tamix::TextWriter::forStream(csv);
    check(tamix::writeCsv(*out, *selection, *working).has_value() && out->commit().has_value(), "the CSV is written");
    const auto back = tamix::readDelimitedText(csv.str(),
                                               {',', '.', tamix::LabelColumn::First, tamix::MissingPolicy::Refuse});
    check(back.has_value(), "the written CSV reads back");
    check(back->table.rows == t.rows && back->table.columns == t.columns, "the same sizes come back");
    check(back->table.rowLabels == t.rowLabels && back->table.columnLabels == t.columnLabels,
          "the same labels come back");
    return 0;
}
