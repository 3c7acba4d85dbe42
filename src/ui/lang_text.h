// Every user-visible text comes in the two languages of gPara.lang.
#pragma once

#include <QString>

namespace lcr {

// A user-visible text in the two languages; gPara.lang picks one.
struct LangText {
    const char* chinese;
    const char* english;

    QString shown() const;  // in the language of gPara.lang
    bool either(const QString& text) const { return text == chinese || text == english; }
};

}  // namespace lcr
