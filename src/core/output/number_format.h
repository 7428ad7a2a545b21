#pragma once
// Numbers as the reports have always spelled them, so that the programs and scripts that read
// existing reports read new ones alike: an exponent always has its sign and at least three
// digits (12345678 with "%.7g" is 1.234568e+007). Values without a number are spelled
// "nan", "inf" and "-inf" everywhere the program writes them; the table reader refuses them.
#include <string>

namespace tamix {

std::string formatInt(long long value);                               // "%d"
std::string formatG(double value, int precision);                     // "%.<p>g"
std::string formatFixed(double value, int precision, int width = 0);  // "%<w>.<p>f"
// "%.<p>e"-free fallback for callers that need plain exponent notation.
std::string formatE(double value, int precision);  // "%.<p>e"

}  // namespace tamix
