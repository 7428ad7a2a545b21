// The INI codec and the two sections the program reads (MenuSettings and Font) on any text.
//
// Checks, beyond "no crash, no leak, no undefined behaviour": the codec gives back every line
// as it was (only CR LF becomes LF); its text parses to itself; and settings written into the
// file, whatever it held before, read back as written.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/app/ini_file.h"
#include "core/app/settings_io.h"
#include "core/output/font_setting.h"

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// What the codec keeps of a text: every line, without the CR of a CR LF, followed by LF.
std::string normalised(std::string_view text) {
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.append(line);
        out += '\n';
        start = end + 1;
    }
    return out;
}

std::string_view trimEnd(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    tamix::IniFile ini = tamix::IniFile::parse(text);
    const std::string kept = ini.text();
    check(kept == normalised(text), "every line is kept");
    // A line that ends in CR CR LF keeps one CR, which the next read takes as part of a CR LF.
    check(tamix::IniFile::parse(kept).text() == normalised(kept), "the codec's text reads back");

    tamix::OptionSettings read;
    tamix::readMenuSettings(ini, read);
    const tamix::FontSetting font = tamix::readFontProfile(ini);
    check(font.faceName.size() <= static_cast<std::size_t>(tamix::kMaxFaceName), "face name fits");

    // New values derived from the input, so that both replacing and appending keys are tried.
    const std::uint32_t h = static_cast<std::uint32_t>(size) * 2654435761u ^ (size ? data[0] * 40503u : 7u);
    tamix::OptionSettings wanted = read;
    wanted.transformation = tamix::TransformFlags::fromBits(static_cast<std::uint16_t>(h));
    // Any 16-bit number, as a settings file may hold it.
    wanted.orientation = static_cast<tamix::Orientation>(static_cast<std::int16_t>(h >> 3));
    wanted.resemblance = static_cast<tamix::Coefficient>(static_cast<std::int16_t>(-static_cast<int>(h >> 17)));
    wanted.pageRect = {static_cast<std::int16_t>(h >> 5), static_cast<std::int16_t>(h >> 9),
                       static_cast<std::int16_t>(h >> 13), static_cast<std::int16_t>(h >> 2)};
    tamix::writeMenuSettings(ini, wanted);

    tamix::FontSetting font2 = font;
    font2.height = static_cast<std::int16_t>(font.height == -13 ? -12 : -13);
    font2.weight = static_cast<std::int16_t>(h >> 7);
    font2.italic = static_cast<std::uint8_t>(h >> 11);
    font2.pitchAndFamily = static_cast<std::uint8_t>(h >> 15);
    // A stored setting unlike the new one in every key, so that every key is written.
    tamix::FontSetting stored = font2;
    stored.height = static_cast<std::int16_t>(font2.height ^ 1);
    stored.weight = static_cast<std::int16_t>(font2.weight ^ 1);
    stored.italic ^= 1;
    stored.underline ^= 1;
    stored.pitchAndFamily ^= 1;
    stored.faceName += 'x';
    tamix::writeFontProfile(ini, font2, stored);
    check(stored == font2, "the stored font is the written one");

    const tamix::IniFile again = tamix::IniFile::parse(ini.text());
    tamix::OptionSettings back;
    const std::string dropped = tamix::readMenuSettings(again, back);
    // What no menu makes reads back as the default, and is named.
    const bool plotUsable = tamix::isKnown(wanted.orientation);
    const bool resemblanceUsable = tamix::isKnown(wanted.resemblance);
    const tamix::OptionSettings defaults;
    check(back.transformation == wanted.transformation, "Transformation reads back");
    check(back.orientation == (plotUsable ? wanted.orientation : defaults.orientation), "Plot reads back");
    check(back.resemblance == (resemblanceUsable ? wanted.resemblance : defaults.resemblance),
          "Resemblance reads back");
    check(plotUsable || dropped.rfind("Plot=", 0) == 0, "an unusable Plot is named");
    check(resemblanceUsable || dropped.find("Resemblance=") != std::string::npos, "an unusable Resemblance is named");
    check(std::isfinite(back.alpha) && std::isfinite(back.logConstant), "alpha and log_trans are numbers");
    check(back.pageRect == wanted.pageRect, "the page reads back");
    check(back.alpha == read.alpha, "alpha is kept");
    check(back.scrolling == read.scrolling, "Scrolling is kept");

    const tamix::FontSetting fontBack = tamix::readFontProfile(again);
    check(fontBack.height == font2.height && fontBack.weight == font2.weight && fontBack.italic == font2.italic &&
              fontBack.underline == font2.underline && fontBack.pitchAndFamily == font2.pitchAndFamily,
          "the font reads back");
    // A name cut to its 31 bytes may end in a blank or a CR, which the next read trims.
    check(trimEnd(fontBack.faceName) == trimEnd(font2.faceName), "the face name reads back");
    return 0;
}
