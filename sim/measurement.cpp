/*
 * Turns a simulated component into what the meter shows. ImpedanceOf and DcResistanceOf model the
 * part, Measure converts an impedance and a setup into a Reading with a primary and a secondary
 * Value, and ReadingText formats that reading as a reply. Measure resolves AUTO by phase, chooses
 * the series or parallel equivalent and computes the secondary. Every value passes through Shown,
 * so an over-range, non-finite or too-large number becomes an empty Value that prints as OL.
 */
#include "measurement.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace lcr::sim {

namespace {

// At or above this |Z| the AUTO circuit reads the parallel equivalent; below it, the series one.
constexpr double kParallelAboveOhms = 10e3;
constexpr double kResistiveBelowRatio = 0.1;  // |X| / R under which AUTO reads R
constexpr double kRatioLimit = 9999.0;        // D and Q beyond this read OL

double AngularFrequency(double hertz) {
    return 2.0 * std::numbers::pi * hertz;
}

// The largest magnitude the display shows for each quantity.
double DisplayLimit(Quantity quantity) {
    switch (quantity) {
        case Quantity::Farads:
            return 1.0;
        case Quantity::Henries:
            return 10e3;
        case Quantity::Ratio:
            return kRatioLimit;
        case Quantity::Ohms:
            return 1e9;
        // Degrees and None fall here, so only the over-range flag or a non-finite number makes
        // them OL.
        default:
            return std::numeric_limits<double>::infinity();
    }
}

Value Shown(Quantity quantity, double number, bool overRange) {
    // The over-range flag from |Z| wins over the number, so a reading beyond limitOhms shows OL
    // even when the derived value is small. Q with r = 0 or D with x = 0 gives a non-finite number
    // and also reads OL.
    if (overRange || !std::isfinite(number) || std::fabs(number) > DisplayLimit(quantity)) {
        return {quantity, std::nullopt};
    }
    return {quantity, number};
}

Quantity SecondaryQuantity(const std::string& name) {
    // Any other name, D and Q included, is a unitless ratio.
    if (name == "THR") {
        return Quantity::Degrees;
    }
    if (name == "ESR" || name == "X") {
        return Quantity::Ohms;
    }
    return Quantity::Ratio;
}

Value SecondaryValue(const Impedance& z, const std::string& name, bool overRange) {
    const Quantity quantity = SecondaryQuantity(name);
    double number = 0.0;
    if (name == "THR") {
        // Phase in degrees from atan2, so its sign follows the reactance; a pure capacitor gives
        // about -90.
        number = std::atan2(z.x, z.r) * 180.0 / std::numbers::pi;
    } else if (name == "ESR") {
        number = z.r;
    } else if (name == "X") {
        number = z.x;
    } else if (name == "Q") {
        number = std::fabs(z.x / z.r);
    } else {
        number = std::fabs(z.r / z.x);  // D
    }
    return Shown(quantity, number, overRange);
}

// The kind a meter on AUTO reads: R when the phase is small, else C or L by its sign.
std::string AutoKind(const Impedance& z) {
    // Example: r = 100, x = 5 gives 5 < 10, so R; x = -20 gives 20 >= 10 with a negative sign, so
    // C.
    if (std::fabs(z.x) < kResistiveBelowRatio * std::fabs(z.r)) {
        return "R";
    }
    return z.x < 0 ? "C" : "L";
}

}  // namespace

Impedance ImpedanceOf(const Component& component, double hertz) {
    const double w = AngularFrequency(hertz);
    switch (component.kind) {
        case ComponentKind::Capacitor:
            // Negative reactance; at 1 kHz, w = 6283.2, and a 100 nF part gives x ≈ -1591.5 ohms.
            return {component.seriesR, -1.0 / (w * component.value)};
        case ComponentKind::Inductor:
            return {component.seriesR, w * component.value};
        case ComponentKind::Resistor:
            break;
    }
    // A resistor adds its value to seriesR and has no reactance.
    return {component.value + component.seriesR, 0.0};
}

double DcResistanceOf(const Component& component) {
    switch (component.kind) {
        case ComponentKind::Capacitor:
            // Infinite, so the DC reading of a capacitor is always over range.
            return std::numeric_limits<double>::infinity();
        case ComponentKind::Inductor:
            return component.seriesR;
        case ComponentKind::Resistor:
            break;
    }
    return component.value + component.seriesR;
}

Reading Measure(const Impedance& z, const MeasureSetup& setup) {
    const double magnitude = std::hypot(z.r, z.x);
    // Written as a negated <= so that a NaN magnitude also counts as over range.
    const bool overRange = !(magnitude <= setup.limitOhms);
    const Value secondary = SecondaryValue(z, setup.secondary, overRange);

    std::string kind = setup.primary;
    const bool electrolytic = kind == "ECAP";  // a series capacitance, as electrolytics are rated
    if (electrolytic) {
        // ECAP then reads like C but is kept out of the parallel equivalent below, so its name is
        // always Cs.
        kind = "C";
    }
    if (kind == "AUTO") {
        // An over-range AUTO reading cannot be classified by phase, so it is named OL and has an
        // empty ohms primary.
        if (overRange) {
            return {"OL", {Quantity::Ohms, std::nullopt}, std::nullopt, setup.secondary, secondary};
        }
        kind = AutoKind(z);
    }
    // The parallel equivalent applies on a Parallel circuit, or on Auto when |Z| >= 10 kOhm; ECAP
    // always stays series.
    const bool parallel =
        !electrolytic && (setup.circuit == Circuit::Parallel ||
                          (setup.circuit == Circuit::Auto && magnitude >= kParallelAboveOhms));
    const std::string suffix = parallel ? "p" : "s";
    const double w = AngularFrequency(setup.hertz);
    // G and B are the real and imaginary parts of the admittance 1/Z; for a pure capacitor, B =
    // -1/x = wC.
    const double g = z.r / (magnitude * magnitude);   // parallel conductance
    const double b = -z.x / (magnitude * magnitude);  // parallel susceptance

    Reading reading;
    reading.secondaryName = setup.secondary;
    reading.secondary = secondary;
    if (kind == "R") {
        // On the AUTO circuit a resistance reads plain "R": both equivalents agree for a resistor.
        reading.primaryName = setup.circuit == Circuit::Auto ? "R" : "R" + suffix;
        // Parallel R is 1/G = |Z|²/r, which equals r only when x is 0.
        reading.primary = Shown(Quantity::Ohms, parallel ? 1.0 / g : z.r, overRange);
    } else if (kind == "C") {
        reading.primaryName = "C" + suffix;
        // Series C comes from x = -1/(wC). Example: x = -1591.5 at 1 kHz gives C = 1/(6283.2 ×
        // 1591.5) ≈ 100 nF. Parallel C is B/w.
        reading.primary = Shown(Quantity::Farads, parallel ? b / w : -1.0 / (w * z.x), overRange);
    } else if (kind == "L") {
        reading.primaryName = "L" + suffix;
        // Series L is x/w. Parallel L inverts the susceptance, so for a pure inductor, where B =
        // -1/x, it also gives x/w.
        reading.primary = Shown(Quantity::Henries, parallel ? -1.0 / (w * b) : z.x / w, overRange);
    } else {
        // Z, and any primary name not handled above, reads the magnitude |Z|.
        reading.primaryName = "Z";
        reading.primary = Shown(Quantity::Ohms, magnitude, overRange);
    }
    return reading;
}

Reading MeasureDc(double ohms, const MeasureSetup& setup) {
    const bool overRange = !(ohms <= setup.limitOhms);
    // There is no secondary: its name is empty and its Value has quantity None, which prints as an
    // empty field.
    return {"DCR", Shown(Quantity::Ohms, ohms, overRange), std::nullopt, "", {}};
}

namespace {

std::string ValueText(const Value& value, const std::optional<DisplayScale>& scale) {
    // A None quantity prints nothing, and this check comes before the OL check.
    if (value.quantity == Quantity::None) {
        return "";
    }
    if (!value.number) {
        return "OL";
    }
    const double number = *value.number;
    const auto prefixed = [&](std::string_view unit) {
        // A relative reading keeps the prefix scale carried in the Reading; otherwise ScaleFor
        // picks the scale from the number itself.
        return FormatAt(number, scale.value_or(ScaleFor(number)), unit);
    };
    switch (value.quantity) {
        case Quantity::Farads:
            return prefixed("F");
        case Quantity::Henries:
            return prefixed("H");
        case Quantity::Ratio:
            return FormatRatio(number);
        case Quantity::Degrees:
            return FormatDegrees(number);
        default:
            return prefixed("");  // resistance-type: the program adds the ohm sign itself
    }
}

}  // namespace

std::string ReadingText(const Reading& reading) {
    // Four comma-separated fields: primary name, primary value, secondary name and secondary
    // value. The secondary never takes a carried scale.
    return reading.primaryName + "," + ValueText(reading.primary, reading.primaryScale) + "," +
           reading.secondaryName + "," + ValueText(reading.secondary, std::nullopt);
}

}  // namespace lcr::sim
