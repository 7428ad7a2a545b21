#pragma once
// What the option dialogs show and accept, as plain functions: the GUI puts the texts into its
// edit controls and, on OK, passes them back here; an Error keeps the dialog open with the
// message it carries.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/app/option_settings.h"
#include "core/base/result.h"

namespace tamix {

inline constexpr const char* kEnterNumber = "Please enter a number.";
inline constexpr const char* kEnterInteger = "Please enter an integer.";
inline constexpr const char* kEnterSeparator = "Please enter a separator character.";
inline constexpr const char* kEnterAsciiSeparator = "Please enter an ASCII separator character.";
// A number the value dialog cannot hold, and an integer the page dialog cannot hold: said as
// such rather than as "not a number", which the user can see it is.
inline constexpr const char* kBeyondSinglePrecision =
    "The number is beyond single precision. Please enter a number from -3.4e+38 to 3.4e+38.";
inline constexpr const char* kIntegerOutOfRange =
    "The number is out of range. Please enter an integer from -32768 to 32767.";
// The separator dialog shows a tab, which an edit control cannot show, as these two
// characters, and takes them back as a tab.
inline constexpr const char* kTabEscape = "\\t";
// Edit texts are read into 64-byte buffers: only their first 63 characters count.
inline constexpr std::size_t kEditTextLimit = 63;

// How a text reads as a number: one, a number too large to hold, or none at all.
enum class NumberText { Number, OutOfRange, NotANumber };

// A decimal number: optional blanks, an optional sign, digits with an optional point (or a
// point and digits), an optional exponent, optional blanks; nothing else (no "inf", "nan",
// hexadecimal or decimal comma, whatever the locale). A number beyond the double range is
// OutOfRange (and *kind says so when given); one too small for it reads as 0.
std::optional<double> parseDecimalNumber(std::string_view text, NumberText* kind = nullptr);
// A decimal integer within 16 bits: optional blanks, an optional sign, digits, optional blanks.
// Digits beyond 16 bits are OutOfRange.
std::optional<std::int16_t> parseDecimalInteger(std::string_view text, NumberText* kind = nullptr);
// A count typed or given on a command line (a number of groups): the same form, within the
// range of an int; digits beyond it are OutOfRange. Whether the count suits what it counts
// is the caller's to say.
std::optional<int> parseDecimalCount(std::string_view text, NumberText* kind = nullptr);

// Value dialog ("Transformation Value"): six significant digits, trailing zeros dropped but the
// point kept for whole numbers: 2 shows as "2.", 0.7 as "0.7".
std::string formatDialogValue(float value);
// The first 63 characters as a decimal number stored as a float; "Please enter a number."
// for a text that is not one, kBeyondSinglePrecision for a number beyond the float range.
Result<float> parseDialogValue(std::string_view text);
// What the value dialog gives when it is confirmed as it opened for `setting`: the setting as
// a float, shown with six digits and read back.
Result<float> confirmedDialogValue(double setting);

// Separator dialog: at most one character, and not none: "Please enter no more than 1
// characters." for a longer text, "Please enter a separator character." for an empty one.
// The table reader splits on bytes, so a single character beyond ASCII is refused too. The
// two characters of kTabEscape stand for a tab.
Result<std::string> parseSeparatorText(std::string_view text);
// The separator as the dialog shows it: a tab as kTabEscape, anything else as it is.
std::string formatSeparatorText(const std::string& separator);

// Page dialog ("Page Settings in 0.1 mm"): the edit controls and their members.
enum class PageField : int { Left = 103, Top = 104, Height = 105, Width = 106 };
struct PageFieldTexts {
    std::string height;  // edit 105 <-> pageRect.bottom
    std::string left;    // edit 103 <-> pageRect.left
    std::string top;     // edit 104 <-> pageRect.top
    std::string width;   // edit 106 <-> pageRect.right
};
PageFieldTexts pageFieldTexts(const PageRect& rect);
// Reads the fields in the exchange order 105, 103, 104, 106; the first that is not an integer
// gives "Please enter an integer." (kIntegerOutOfRange for digits beyond 16 bits) and is named
// in *badField (where the focus goes).
Result<PageRect> parsePageFields(const PageFieldTexts& texts, PageField* badField);

}  // namespace tamix
