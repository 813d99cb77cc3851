#pragma once

#include "platform/datetime.h"

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <span>

namespace brezmor {

class WeatherView;

// What a tag's value is worked out from: the engine's state through the
// view, and the moment the page is made.
struct TagContext {
    const WeatherView& view;
    // When the page is made, local time, and whether summer time is in force then.
    TDateTime now = 0.0;
    bool daylightTime = false;
    QString version;
    QString build;
    // A shown text that should read back as a number did not; the tag gives
    // empty text and this hears why (the debug log).
    std::function<void(const QString&)> conversionFailed;
};

// Whether `rc=y` on a tag turns its decimal commas into points: numbers do;
// texts and lists (whose commas separate the entries) stay as they are.
enum class TagKind { Text, Number };

using TagValue = QString (*)(const TagContext&);

// One tag of the vocabulary. Names are matched without regard to case.
struct WebTag {
    const char* name;
    TagValue value;
    TagKind kind;
};

// The whole vocabulary, one row per tag: the contract with every template a
// user writes, so a name is never changed.
[[nodiscard]] std::span<const WebTag> WebTags();

// The tag of a name in any letter case, or nothing for a name not in the
// vocabulary.
[[nodiscard]] const WebTag* FindWebTag(QByteArrayView name);

}  // namespace brezmor
