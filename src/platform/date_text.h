#pragma once

#include "platform/datetime.h"
#include "platform/regional.h"

#include <QDate>
#include <QString>
#include <QStringView>
#include <QTime>

#include <optional>

namespace brezmor {

// Date and time texts in the regional formats, for every file and log that
// holds them. Texts built from format letters ("dd/mm/yy", "hh:nn") come
// from FormatDateTime in core/text_format.h.

[[nodiscard]] QString ShortDateText(QDate date, const RegionalSettings& regional);
[[nodiscard]] QString ShortTimeText(QTime time, const RegionalSettings& regional);
[[nodiscard]] QString LongTimeText(QTime time, const RegionalSettings& regional);

// Whether a moment at exactly midnight shows its time.
enum class MidnightTime {
    Shown,
    // The date alone, as the settings file and the today file have always
    // held a moment that has no time of day.
    LeftOut,
};

// The short date, a space and the long time: "15/06/2025 14:30:05".
[[nodiscard]] QString DateTimeText(TDateTime moment, const RegionalSettings& regional, MidnightTime midnight);
// Reads what DateTimeText writes, and a short time ("15/06/2025 14:30") too.
// The date and the time are read apart, not as one local date-time, so that
// a moment in the hour skipped when the clocks go forward is not shifted.
[[nodiscard]] std::optional<TDateTime> ParseDateTimeText(QStringView text, const RegionalSettings& regional);

// "yyyy-mm-dd hh:mm:ss", the same on every computer: the stamp of each
// program-log line. Built from the fields of the moment, so a replayed moment
// in the hour the clocks skip still has its text.
[[nodiscard]] QString SortableDateTimeText(TDateTime moment);

}  // namespace brezmor
