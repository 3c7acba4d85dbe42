// The texts the display panel shows for the meter's numbers, and the numbers
// they stand for: written once for the read-back, the lists' handlers and the
// value dialogs.
#pragma once

#include <QString>
#include <optional>
#include <string>

class QComboBox;

namespace lcr {

inline constexpr char kMillivolts[] = "mV";
inline constexpr char kHertz[] = "Hz";
inline constexpr char kPercent[] = "%";

// A number as a list or caption shows it: "600" -> "600mV".
QString WithUnit(const QString& value, const char* unit);

// The number part of a list or caption text: the text less as many characters
// at its end as `unit` has, whatever they are ("600mV" -> "600"; a half-typed
// "6" -> "").
QString WithoutUnit(const QString& text, const char* unit);

// The frequency list's text for a number of hertz as the meter answers it and
// as it is typed: up to three characters as they are ("120" -> "120Hz"),
// longer ones as a whole number of kilohertz with the locale's decimal
// separator ("1500" -> "1.5kHz"). nullopt when a longer text is no whole number.
std::optional<QString> FrequencyListText(const QString& hertz);

// The frequency a list text stands for, as the number of hertz to send in its
// shortest form: "1kHz" -> "1000", "1.5kHz" (or with the locale's decimal
// separator) -> "1500", "120Hz" -> "120". nullopt for a text that is no frequency.
std::optional<std::string> HertzArgument(const QString& text);

// The program's own write of `text` into a list, an entry or not: not a choice
// of the operator, so the list's change handler never sends it to the meter.
void ShowListText(QComboBox* list, const QString& text);

}  // namespace lcr
