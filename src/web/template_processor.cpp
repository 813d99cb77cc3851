/*
 * Expands tags in a byte template in one left-to-right pass. Text between tags is appended
 * untouched, each tag's name is looked up with FindWebTag, and its value is encoded to
 * Windows-1252 and appended. A small scanner reads the attributes for rc=y, accepting quoted or
 * bare values in any case.
 */
#include "web/template_processor.h"

#include "core/text_format.h"
#include "platform/windows1252.h"

namespace brezmor {
namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool EqualsIgnoringCase(QByteArrayView text, QByteArrayView lowerAscii)
{
    if (text.size() != lowerAscii.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Only ASCII A to Z are folded, so the second argument must already be lower case.
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != lowerAscii[i])
            return false;
    }
    return true;
}

// Whether the attributes of a tag hold rc=y (the value may be quoted).
bool AsksForDecimalPoint(QByteArrayView attributes)
{
    qsizetype i = 0;
    while (i < attributes.size()) {
        while (i < attributes.size() && IsBlank(attributes[i]))
            ++i;
        const qsizetype nameStart = i;
        while (i < attributes.size() && !IsBlank(attributes[i]) && attributes[i] != '=')
            ++i;
        const QByteArrayView name = attributes.sliced(nameStart, i - nameStart);
        QByteArrayView value;
        if (i < attributes.size() && attributes[i] == '=') {
            ++i;
            // A value that starts with a double or single quote runs to the matching quote;
            // otherwise it runs to the next blank.
            const char quote = i < attributes.size() && (attributes[i] == '"' || attributes[i] == '\'') ? attributes[i] : 0;
            if (quote)
                ++i;
            const qsizetype valueStart = i;
            while (i < attributes.size() && (quote ? attributes[i] != quote : !IsBlank(attributes[i])))
                ++i;
            value = attributes.sliced(valueStart, i - valueStart);
            if (quote && i < attributes.size())
                ++i;
        }
        // For example, `rc='Y'` gives name rc and value Y, which matches.
        if (EqualsIgnoringCase(name, "rc") && EqualsIgnoringCase(value, "y"))
            return true;
        // Keeps the loop moving by at least one byte each round.
        if (i == nameStart)
            ++i;
    }
    return false;
}

}  // namespace

QByteArray ProcessTemplate(QByteArrayView templateText, const TagContext& context)
{
    QByteArray page;
    page.reserve(templateText.size() + templateText.size() / 4);
    qsizetype from = 0;
    while (from < templateText.size()) {
        const qsizetype open = templateText.indexOf(QByteArrayView("<#"), from);
        // The search for '>' starts after the "<#", so "<#>" is a tag with an empty name.
        const qsizetype close = open < 0 ? -1 : templateText.indexOf('>', open + 2);
        // When there is no "<#", or no '>' after one, the rest is copied as it stands and the pass
        // ends.
        if (close < 0) {
            page.append(templateText.sliced(from));
            break;
        }
        page.append(templateText.sliced(from, open - from));
        const QByteArrayView inside = templateText.sliced(open + 2, close - open - 2);
        qsizetype nameEnd = 0;
        // The name ends at the first blank. Everything after it, that blank included, is the
        // attribute text.
        while (nameEnd < inside.size() && !IsBlank(inside[nameEnd]))
            ++nameEnd;
        if (const WebTag* tag = FindWebTag(inside.first(nameEnd))) {
            QString value = tag->value(context);
            if (tag->kind == TagKind::Number && AsksForDecimalPoint(inside.sliced(nameEnd)))
                value = DecimalPoint(std::move(value));
            page.append(toWindows1252(value));
        }
        // Scanning resumes after the '>', so an inserted value is never searched for tags.
        from = close + 1;
    }
    return page;
}

}  // namespace brezmor
