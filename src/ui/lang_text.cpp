/*
 * Chinese when gPara.lang is 0; English for any other value.
 */
#include "lang_text.h"

#include "shared_state.h"

namespace lcr {

QString LangText::shown() const {
    return QString::fromUtf8(gPara.lang == 0 ? chinese : english);
}

}  // namespace lcr
