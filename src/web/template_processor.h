#pragma once

#include "web/web_tags.h"

#include <QByteArray>
#include <QByteArrayView>

namespace brezmor {

// Turns a template into its page. A template is 8-bit text; a tag runs from
// "<#" to the next ">", its name from there to the first blank or the ">".
// Everything outside tags is copied byte for byte, so a template's own
// code page (and its degree signs) reaches the page untouched; only the
// values put in are encoded, as Windows-1252. A name in any letter case
// finds its tag; an unknown name gives empty text, and a "<#" with no ">"
// after it is copied as it stands. Of the attributes after the name only
// rc=y means something: a number then takes a decimal point whatever the
// locale. Tags are replaced in their order, and a value is never scanned
// for tags again.
[[nodiscard]] QByteArray ProcessTemplate(QByteArrayView templateText, const TagContext& context);

}  // namespace brezmor
