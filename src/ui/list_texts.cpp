/*
 * Converts between the meter's numbers and the texts the display lists show: adding and trimming
 * units, frequency texts in both directions through the value-rule and reading helpers, and writes
 * into a list that no change handler hears.
 */
#include "list_texts.h"

#include <QComboBox>
#include <QLocale>
#include <QSignalBlocker>

#include "reading.h"
#include "value_rules.h"

namespace lcr {

namespace {

// Replies and typed texts of up to this many characters are shown as hertz.
constexpr qsizetype kPlainHertzChars = 3;

QString LocaleDecimals(const std::string& text) {
    return QString::fromStdString(text).replace(QLatin1Char('.'), QLocale().decimalPoint());
}

}  // namespace

QString WithUnit(const QString& value, const char* unit) {
    return value + QString::fromUtf8(unit);
}

QString WithoutUnit(const QString& text, const char* unit) {
    // Clamped at zero, so a text shorter than the unit gives an empty string rather than a
    // negative count.
    return text.left(std::max<qsizetype>(0, text.size() - QString::fromUtf8(unit).size()));
}

std::optional<QString> FrequencyListText(const QString& hertz) {
    // Three characters or fewer pass unchecked, so "12a" becomes "12aHz"; longer texts must parse
    // as a whole number first.
    if (hertz.size() <= kPlainHertzChars) {
        return WithUnit(hertz, kHertz);
    }
    const std::optional<int> whole = ParseWholeNumber(hertz.toStdString());
    if (!whole) {
        return std::nullopt;
    }
    return WithUnit(LocaleDecimals(HertzText(*whole)), kHertz);
}

std::optional<std::string> HertzArgument(const QString& text) {
    // The locale's separator is understood, and so is the point.
    const QString decimals = QString(text).replace(QLocale().decimalPoint(), QLatin1String("."));
    const std::optional<double> hertz = HertzFromText(decimals.toStdString());
    if (!hertz) {
        return std::nullopt;
    }
    return FormatFloat(*hertz);
}

void ShowListText(QComboBox* list, const QString& text) {
    const QSignalBlocker quiet(list);
    // findText gives -1 when no entry matches, which clears the selection; setEditText still shows
    // the text, and the blocker keeps both steps from reaching the handlers.
    list->setCurrentIndex(list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    list->setEditText(text);
}

}  // namespace lcr
