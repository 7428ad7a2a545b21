#pragma once
// The option settings that steer every analysis. The program owns one OptionSettings for the
// whole run; core functions take what they need as parameters. The orientation, coefficient
// and strategy enumerators carry the numbers the settings file and the menus' command ids use
// for them, and the transformation flags their bits of the settings file's mask, so that a
// settings file written by earlier versions reads unchanged; only the settings-file codec
// (settings_io) and the command-id codec (option_commands) convert them.
#include <cstdint>
#include <string>

#include "core/base/coord.h"

namespace tamix {

// Command ids of the coefficients (Resemblance menu).
enum class Coefficient : std::int16_t {
    Sneath = 30,
    Rogers = 31,
    Pirktl = 32,
    Jaccard = 33,
    Sokal = 34,
    Soerensen = 35,
    Euclidic = 36,
    SquaredEuclidic = 37,
    Covariance = 38,
    Correlation = 39,
    Chord = 40,
    Crossproduct = 41,
    PercentageSimilarity = 42,
};

// Command ids of the clustering strategies (Graph menu).
enum class Strategy : std::int16_t {
    Single = 60,
    Complete = 61,
    Average = 62,
    WeightedAverage = 63,
    Centroid = 64,
    Median = 65,
    Ward = 66,
    Flexible = 67,
};

// Command ids of the orientation.
enum class Orientation : std::int16_t { Rows = 43, Columns = 44 };

inline constexpr Coefficient kAllCoefficients[] = {
    Coefficient::Sneath,
    Coefficient::Rogers,
    Coefficient::Pirktl,
    Coefficient::Jaccard,
    Coefficient::Sokal,
    Coefficient::Soerensen,
    Coefficient::Euclidic,
    Coefficient::SquaredEuclidic,
    Coefficient::Covariance,
    Coefficient::Correlation,
    Coefficient::Chord,
    Coefficient::Crossproduct,
    Coefficient::PercentageSimilarity,
};
inline constexpr Strategy kAllStrategies[] = {
    Strategy::Single,   Strategy::Complete, Strategy::Average, Strategy::WeightedAverage,
    Strategy::Centroid, Strategy::Median,   Strategy::Ward,    Strategy::Flexible,
};

// Whether a value converted from a number (a settings file, a command id) is one of the
// enumerators.
constexpr bool isKnown(Coefficient c) {
    for (const Coefficient k : kAllCoefficients)
        if (k == c) return true;
    return false;
}
constexpr bool isKnown(Strategy s) {
    for (const Strategy k : kAllStrategies)
        if (k == s) return true;
    return false;
}
constexpr bool isKnown(Orientation o) { return o == Orientation::Rows || o == Orientation::Columns; }

// Sneath to Soerensen compare presence and absence: the Resemblance menu offers them only
// while the presence/absence transformation is on.
constexpr bool isPresenceAbsence(Coefficient c) {
    switch (c) {
    case Coefficient::Sneath:
    case Coefficient::Rogers:
    case Coefficient::Pirktl:
    case Coefficient::Jaccard:
    case Coefficient::Sokal:
    case Coefficient::Soerensen:
        return true;
    default:
        return false;
    }
}

// Sneath to Squared Euclidic give distances; the others similarities.
constexpr bool isDistance(Coefficient c) {
    return isPresenceAbsence(c) || c == Coefficient::Euclidic || c == Coefficient::SquaredEuclidic;
}

// Centroid, median, Ward and flexible update the resemblances as distances, so the Graph menu
// offers them only with a distance coefficient.
constexpr bool needsDistances(Strategy s) {
    return s == Strategy::Centroid || s == Strategy::Median || s == Strategy::Ward || s == Strategy::Flexible;
}

// The transformations of the Options menu, each with the bit it has in the settings file's
// Transformation mask (the values must stay, or existing files would read differently).
enum class TransformFlag : std::uint16_t {
    Logarithm = 0x0001,           // "Lg": base-10 logarithm after adding logConstant
    NormalizeRows = 0x0002,       // "Nr"
    NormalizeColumns = 0x0004,    // "Nc"
    CenterRows = 0x0008,          // "Cr"
    CenterColumns = 0x0010,       // "Cc"
    Power = 0x0020,               // "Po": raised to powerExponent
    PresenceAbsence = 0x0080,     // "Pa"
    StandardizeRows = 0x0100,     // "Sr"
    StandardizeColumns = 0x0200,  // "Sc"
};

// The flags in the order their codes appear in titles.
inline constexpr TransformFlag kAllTransformFlags[] = {
    TransformFlag::CenterRows,       TransformFlag::CenterColumns,   TransformFlag::NormalizeRows,
    TransformFlag::NormalizeColumns, TransformFlag::StandardizeRows, TransformFlag::StandardizeColumns,
    TransformFlag::Logarithm,        TransformFlag::PresenceAbsence, TransformFlag::Power,
};

// A set of transformation flags. It also keeps the bits that stand for no flag (0x0040 and
// those above 0x0200): a settings file may hold them, and they are written back unchanged.
// Only the settings-file codec turns a set into its mask and back (fromBits, bits).
class TransformFlags {
public:
    constexpr TransformFlags() = default;
    constexpr TransformFlags(TransformFlag flag) : m_bits(static_cast<std::uint16_t>(flag)) {}
    static constexpr TransformFlags fromBits(std::uint16_t bits) {
        TransformFlags f;
        f.m_bits = bits;
        return f;
    }
    constexpr std::uint16_t bits() const { return m_bits; }

    constexpr bool empty() const { return m_bits == 0; }
    constexpr bool has(TransformFlag flag) const { return (m_bits & static_cast<std::uint16_t>(flag)) != 0; }
    constexpr TransformFlags& set(TransformFlag flag) {
        m_bits = static_cast<std::uint16_t>(m_bits | static_cast<std::uint16_t>(flag));
        return *this;
    }
    constexpr TransformFlags& clear(TransformFlag flag) {
        m_bits = static_cast<std::uint16_t>(m_bits & ~static_cast<std::uint16_t>(flag));
        return *this;
    }
    constexpr TransformFlags& flip(TransformFlag flag) {
        m_bits = static_cast<std::uint16_t>(m_bits ^ static_cast<std::uint16_t>(flag));
        return *this;
    }
    constexpr TransformFlags& operator|=(TransformFlags other) {
        m_bits = static_cast<std::uint16_t>(m_bits | other.m_bits);
        return *this;
    }
    friend constexpr TransformFlags operator|(TransformFlags a, TransformFlags b) { return a |= b; }
    friend constexpr bool operator==(TransformFlags, TransformFlags) = default;

private:
    std::uint16_t m_bits = 0;
};

constexpr TransformFlags operator|(TransformFlag a, TransformFlag b) { return TransformFlags(a) | b; }

struct OptionSettings {
    std::int16_t scrolling = 0;                              // INI Scrolling: initial display mode of table views
    PageRect pageRect;                                       // INI PageX, PageY, PageRight, PageBottom
    Strategy clusterMethod{};                                // no strategy until a Graph command chose one
    Coefficient resemblance = Coefficient::SquaredEuclidic;  // INI Resemblance
    TransformFlags transformation;                           // INI Transformation
    Orientation orientation = Orientation::Rows;             // INI Plot
    double logConstant = 1.0;                                // INI log_trans (read, never written)
    double powerExponent = 2.0;
    double alpha = 0.7;                // INI alpha (read, never written)
    std::string clusterCode;           // "Si".."Fl" of the last strategy chosen
    std::string separator = "\t";      // data separator of the table reader: one character
    std::int16_t classicLayout = 0;    // INI [Display] ClassicLayout: 1 draws the classic layout
    std::int16_t showDescriptors = 0;  // INI [Display] ShowDescriptors: 1 draws the biplot arrows

    bool has(TransformFlag flag) const { return transformation.has(flag); }
    bool columnAnalysis() const { return orientation == Orientation::Columns; }
};

}  // namespace tamix
