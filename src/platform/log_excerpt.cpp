/*
 * Texts of up to 200 characters are quoted whole; a longer text is cut at 200 and followed by its
 * full length.
 */
#include "platform/log_excerpt.h"

namespace brezmor {

QString LogExcerpt(QStringView text)
{
    constexpr qsizetype kMostQuoted = 200;
    if (text.size() <= kMostQuoted)
        return text.toString();
    return text.first(kMostQuoted).toString() + QStringLiteral("... (%1 characters)").arg(text.size());
}

}  // namespace brezmor
