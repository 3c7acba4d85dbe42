// What the simulated meter reads from its component: impedance, the
// equivalent-circuit quantities derived from it, and the reading reply text.
#pragma once

#include <optional>
#include <string>

#include "meter_sim.h"
#include "si_text.h"

namespace lcr::sim {

struct Impedance {
    double r = 0.0;  // ohms, real part
    double x = 0.0;  // ohms, reactance
};

// The component at `hertz`: R, ESR - j/(wC) or r + jwL.
Impedance ImpedanceOf(const Component& component, double hertz);

// Resistance to direct current; infinite for a capacitor.
double DcResistanceOf(const Component& component);

enum class Circuit { Auto, Series, Parallel };

enum class Quantity { None, Ohms, Farads, Henries, Ratio, Degrees };

struct Value {
    Quantity quantity = Quantity::None;
    std::optional<double> number;  // nullopt: over range, shown as "OL"
};

struct Reading {
    std::string primaryName;  // "R", "Rs", "Cp", "Ls", "Z", "DCR" or "OL"
    Value primary;
    std::optional<DisplayScale> primaryScale;  // set for a relative reading
    std::string secondaryName;                 // "THR", "ESR", "X", "D", "Q"; empty for DCR
    Value secondary;
};

struct MeasureSetup {
    std::string primary = "AUTO";  // AUTO, R, C, L, Z, ECAP
    std::string secondary = "D";   // THR, ESR, X, D, Q
    Circuit circuit = Circuit::Auto;
    double hertz = 1000.0;
    double limitOhms = 20e6;  // a larger |Z| reads OL
};

// One reading of impedance `z`. AUTO names R, C or L by the phase (R when
// |X| < 0.1 R); the AUTO circuit is series below 10 kOhm and parallel above.
Reading Measure(const Impedance& z, const MeasureSetup& setup);

// The DCR function: resistance to direct current, no secondary.
Reading MeasureDc(double ohms, const MeasureSetup& setup);

// "Cs,47.120nF,D,0.0051", "Z,1.5915k,THR,-89.98deg", "DCR,2.0000,,", "R,OL,Q,OL".
std::string ReadingText(const Reading& reading);

}  // namespace lcr::sim
