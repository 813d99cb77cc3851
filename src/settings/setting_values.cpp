/*
 * Turns the integer texts of the settings file into an int. Plain decimal goes to ParseInt
 * unchanged, sign included. Text with a "$" or "0x" prefix after an optional sign is read as a
 * hexadecimal magnitude of at most 32 bits, and that bit pattern becomes the int.
 */
#include "settings/setting_values.h"

#include "platform/numbers.h"

#include <charconv>
#include <cstdint>

namespace brezmor {
namespace {

constexpr std::uint64_t kMaxHexMagnitude = 0xFFFFFFFFu;

// Whole-text parse into an unsigned magnitude; from_chars itself accepts no
// sign, prefix or blank, so "$-5" and "0x0x1" are refused.
std::optional<std::uint64_t> parseHexMagnitude(QStringView digits)
{
    if (digits.isEmpty())
        return std::nullopt;
    const QByteArray latin = digits.toLatin1();
    std::uint64_t magnitude = 0;
    const char* const end = latin.constData() + latin.size();
    const auto [stop, error] = std::from_chars(latin.constData(), end, magnitude, 16);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return magnitude;
}

}  // namespace

std::optional<int> parseIniInteger(QStringView text)
{
    QStringView rest = text.trimmed();
    bool negative = false;
    if (!rest.isEmpty() && (rest.front() == u'-' || rest.front() == u'+')) {
        negative = rest.front() == u'-';
        rest = rest.mid(1);
    }
    if (!rest.startsWith(u'$') && !rest.startsWith(u"0x", Qt::CaseInsensitive))
        return ParseInt(text);
    const auto magnitude = parseHexMagnitude(rest.mid(rest.front() == u'$' ? 1 : 2));
    if (!magnitude || *magnitude > kMaxHexMagnitude)
        return std::nullopt;
    std::uint32_t bits = static_cast<std::uint32_t>(*magnitude);
    // Unsigned negation wraps instead of overflowing, so "-$1" yields bits 0xFFFFFFFF and the cast
    // gives -1, the same int that "$FFFFFFFF" gives.
    if (negative)
        bits = 0u - bits;
    return static_cast<int>(bits);
}

}  // namespace brezmor
