// The table reader on any bytes, with the separator taken from the first byte so that every
// kind of separator is tried: white space (loose layout), punctuation (strict layout), and the
// odd ones (digits, signs, '.', 'e', NUL, line ends) that can also stand inside a field.
//
// Beyond "no crash, no leak, no undefined behaviour" it checks what a caller relies on: a read
// table has the sizes it says and short labels; a refusal is a message with its line; the
// stream and the in-memory reader agree; and a table written back in the same format with the
// same separator reads back bit for bit.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>

#include "core/document/table_reader.h"

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

bool sameTable(const tamix::DataTable& a, const tamix::DataTable& b) {
    return a.rows == b.rows && a.columns == b.columns && a.rowLabels == b.rowLabels &&
           a.columnLabels == b.columnLabels && a.values.count() == b.values.count() &&
           std::memcmp(a.values.data(), b.values.data(), static_cast<std::size_t>(a.values.count()) * sizeof(float)) ==
               0;
}

// Separators that a written value or label cannot be mistaken for.
bool canWriteBack(char sep) { return sep != '\n' && std::strchr("0123456789+-.eE", sep) == nullptr; }

std::string writeBack(const tamix::DataTable& t, char sep) {
    std::string out = std::to_string(t.rows) + sep + std::to_string(t.columns) + "\n\n" + sep;
    for (const std::string& label : t.columnLabels) out += label + sep;
    out += '\n';
    char number[64];
    for (int i = 0; i < t.rows; ++i) {
        out += t.rowLabels[static_cast<std::size_t>(i)];
        for (int j = 0; j < t.columns; ++j) {
            // The shortest text that reads back as the same float.
            const auto r = std::to_chars(number, number + sizeof number, t.values.At(i, j));
            out += sep;
            out.append(number, r.ptr);
        }
        out += '\n';
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const char sep = static_cast<char>(data[0]);
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

    auto table = tamix::readTableText(text, sep);
    std::istringstream stream{std::string(text)};
    auto streamed = tamix::readTable(stream, sep);
    check(table.has_value() == streamed.has_value(), "stream and text readers agree");

    if (!table) {
        const tamix::Error& e = table.error();
        check(e.message() == streamed.error().message(), "same message from both readers");
        check(!e.message().empty(), "a refusal has a message");
        if (e.code == tamix::ErrorCode::BadFormat) {
            check(e.line >= 1, "a format error names its line");
            check(e.message().rfind("line " + std::to_string(e.line), 0) == 0, "the message starts with the line");
        } else {
            check(e.code == tamix::ErrorCode::NotEnoughMemory, "only format or memory errors");
        }
        return 0;
    }

    const tamix::DataTable& t = *table;
    check(sameTable(t, *streamed), "same table from both readers");
    check(t.rows >= 1 && t.rows <= tamix::kMaxTableCount, "row count in range");
    check(t.columns >= 1 && t.columns <= tamix::kMaxTableCount, "column count in range");
    check(t.rowLabels.size() == static_cast<std::size_t>(t.rows), "one label per row");
    check(t.columnLabels.size() == static_cast<std::size_t>(t.columns), "one label per column");
    check(t.values.count() == std::int64_t{t.rows} * t.columns, "rows x columns values");
    for (const auto* labels : {&t.rowLabels, &t.columnLabels})
        for (const std::string& label : *labels) {
            check(!label.empty() && label.size() <= static_cast<std::size_t>(tamix::kMaxLabelLength),
                  "labels of 1 to 40 bytes");
            check(label.find(sep) == std::string::npos, "no label holds the separator");
            check(label.find('\n') == std::string::npos, "no label holds a line end");
        }
    for (std::int64_t k = 0; k < t.values.count(); ++k) check(std::isfinite(t.values[k]), "values are finite");

    if (canWriteBack(sep)) {
        auto again = tamix::readTableText(writeBack(t, sep), sep);
        check(again.has_value(), "a written table reads back");
        check(sameTable(t, *again), "a written table reads back the same");
    }
    return 0;
}
