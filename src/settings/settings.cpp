/*
 * Keeps one typed value per Setting in m_values, first filled with defaults and then, by load,
 * from the INI file row by row through the setting table. Each present key is parsed by its
 * declared type and number values are held to their limits. Keys that fail to parse keep their
 * defaults and are reported, and the location texts are rewritten last. save rereads the file as
 * it is on disk, edits only the writable keys into it and writes it atomically, refusing if the
 * file could not be read at load. The typed getters and setters check each call against the
 * table's type.
 */
#include "settings/settings.h"
#include "platform/windows1252.h"

#include "platform/atomic_file.h"
#include "platform/date_text.h"
#include "platform/file_access.h"
#include "platform/log_excerpt.h"
#include "platform/numbers.h"

#include "settings/ini_text.h"
#include "settings/setting_values.h"

#include <QDir>
#include <QFile>

#include <utility>

namespace brezmor {
namespace {

constexpr double kDaysPerYear = 365.0;

// The enumerator's value is used directly as the slot in m_values.
std::size_t indexOf(Setting setting)
{
    return static_cast<std::size_t>(setting);
}

// Names the expected kind of value for a key that fails to parse; String text never fails, so its
// name only completes the switch.
QString typeName(SettingType type)
{
    switch (type) {
    case SettingType::Int:
        return QStringLiteral("whole number");
    case SettingType::Bool:
        return QStringLiteral("0 or 1");
    case SettingType::Single:
    case SettingType::Double:
        return QStringLiteral("number");
    case SettingType::DateTime:
        return QStringLiteral("date and time");
    case SettingType::String:
        break;
    }
    return QStringLiteral("text");
}

// The whole file, or nullopt with the reason in `error`.
std::optional<QByteArray> readWholeFile(const QString& path, QString& error)
{
    QFile file(path);
    if (const std::optional<QString> problem = OpenRegularFile(file, QIODevice::ReadOnly, kSettingsFileMaxBytes)) {
        error = *problem;
        return std::nullopt;
    }
    // readAll returns whatever it got, so the device error is checked separately afterwards.
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString();
        return std::nullopt;
    }
    return bytes;
}

// A section header without its "]" puts the keys after it into a section
// no setting is looked up in; they are said to be lost rather than lost
// without a word.
QStringList UnclosedSections(const QByteArray& text)
{
    QStringList problems;
    int number = 0;
    for (const QByteArray& line : text.split('\n')) {
        ++number;
        // Trimming also strips the '\r' of CRLF lines, and any "]" on the line counts as closing
        // it.
        const QByteArray content = line.trimmed();
        if (content.startsWith('[') && !content.contains(']'))
            problems << QStringLiteral("Settings file: line %1 \"%2\" has no closing \"]\"; the keys after it are "
                                       "read as their defaults")
                            .arg(number)
                            .arg(LogExcerpt(fromWindows1252(content)));
    }
    return problems;
}

}  // namespace

Settings::Settings(QString filePath, RegionalSettings regional, QString programFolder)
    : m_filePath(std::move(filePath)), m_regional(std::move(regional)), m_programFolder(std::move(programFolder))
{
    // No moment is known yet, so Today defaults to empty text and YearAgo to 0 until load supplies
    // one.
    setDefaults(std::nullopt);
}

QStringList Settings::load(TDateTime now)
{
    // Resets every value first, so a reload does not keep values of keys since removed from the
    // file.
    setDefaults(now);
    m_fileUnreadable = false;
    QStringList problems;
    // A missing file is not a problem: the defaults stand, and a later save creates the file.
    if (!QFile::exists(m_filePath))
        return problems;

    QString readError;
    const std::optional<QByteArray> bytes = readWholeFile(m_filePath, readError);
    IniValues values;
    if (!bytes || !values.parse(*bytes)) {
        // This flag makes save refuse, so the defaults never overwrite a file that may still be
        // intact.
        m_fileUnreadable = true;
        problems << QStringLiteral("Settings file %1 could not be read (%2); the defaults are used and the file is "
                                   "not saved over")
                        .arg(m_filePath, bytes ? QStringLiteral("not enough memory") : readError);
        return problems;
    }

    for (const SettingDefinition& definition : settingTable()) {
        const std::optional<QByteArray> raw = values.value(definition.section, definition.key);
        // A key absent from the file keeps the default set above.
        if (!raw)
            continue;
        const QString text = fromWindows1252(*raw);
        // The parsed value is stored before holdToLimits, which reads it back through the typed
        // getters and may replace it.
        if (std::optional<Value> value = parseValue(definition, text)) {
            m_values[indexOf(definition.id)] = std::move(*value);
            holdToLimits(definition, text, problems);
        } else if (!text.trimmed().isEmpty()) {
            problems << QStringLiteral("Settings file: [%1] %2=%3 is not a %4; the default %5 is used")
                            .arg(QLatin1String(definition.section), QLatin1String(definition.key), LogExcerpt(text),
                                 typeName(definition.type), valueText(definition));
        }
    }
    // Unclosed headers are checked on the raw bytes and reported after the per-key messages.
    problems << UnclosedSections(*bytes);
    // Runs last, so the read rules see the final values after limits.
    applyReadRules();
    return problems;
}

void Settings::holdToLimits(const SettingDefinition& definition, const QString& text, QStringList& problems)
{
    const SettingLimits& limits = definition.limits;
    const Setting setting = definition.id;
    double value = 0.0;
    // Only Int, Single and Double are checked, each widened to double; for example, limits Between
    // 0 and 10 with TakeNearest turn a read 15 into 10, stored back in the setting's own type.
    switch (definition.type) {
    case SettingType::Int:
        value = integer(setting);
        break;
    case SettingType::Single:
        value = single(setting);
        break;
    case SettingType::Double:
        value = real(setting);
        break;
    case SettingType::Bool:
    case SettingType::DateTime:
    case SettingType::String:
        return;
    }
    if (limits.allows(value))
        return;
    // The limits are printed with QString::arg's default number format, not the regional one.
    const QString allowed = limits.kind == SettingLimits::Kind::EitherOf
                                ? QStringLiteral("%1 or %2").arg(limits.first).arg(limits.second)
                                : QStringLiteral("between %1 and %2").arg(limits.first).arg(limits.second);
    QString instead;
    if (limits.outside == SettingLimits::Outside::TakeNearest) {
        const double nearest = limits.nearest(value);
        switch (definition.type) {
        case SettingType::Int:
            setInteger(setting, static_cast<int>(nearest));
            break;
        case SettingType::Single:
            setSingle(setting, static_cast<float>(nearest));
            break;
        default:
            setReal(setting, nearest);
            break;
        }
        // valueText runs after the store, so the message shows the clamped value in the regional
        // format.
        instead = QStringLiteral("the nearest allowed value %1 is used").arg(valueText(definition));
    } else {
        // Stored straight into m_values, since defaultValue already yields the variant type that
        // matches the row.
        m_values[indexOf(setting)] = defaultValue(definition, std::nullopt);
        instead = QStringLiteral("the default %1 is used").arg(valueText(definition));
    }
    problems << QStringLiteral("Settings file: [%1] %2=%3 is not %4; %5")
                    .arg(QLatin1String(definition.section), QLatin1String(definition.key), LogExcerpt(text.trimmed()),
                         allowed, instead);
}

void Settings::applyReadRules()
{
    // The web pages show the location texts in HTML, where a plain space
    // could break the line between degrees and minutes.
    for (const Setting setting : {Setting::LatTxt, Setting::LonTxt}) {
        QString text = this->text(setting);
        // A space becomes "&nbsp;", which itself holds no space, so a saved and reloaded text is
        // left unchanged.
        setText(setting, text.replace(u' ', QStringLiteral("&nbsp;")));
    }
}

bool Settings::save(QString* error) const
{
    const auto fail = [&](const QString& reason) {
        // Fills error only when the caller passed one; the lambda always returns false.
        if (error != nullptr)
            *error = QStringLiteral("Unable to save settings to %1: %2").arg(m_filePath, reason);
        return false;
    };
    if (m_fileUnreadable)
        return fail(QStringLiteral("the file could not be read at start-up, and saving would replace the settings "
                                   "in it with the defaults"));

    // The file as it is now, not as it was at start-up, so that whatever
    // was added to it by hand in the meantime is kept too.
    QByteArray current;
    if (QFile::exists(m_filePath)) {
        QString readError;
        std::optional<QByteArray> bytes = readWholeFile(m_filePath, readError);
        // A file that exists but cannot be read stops the save rather than losing its current
        // contents.
        if (!bytes)
            return fail(QStringLiteral("the file could not be read (%1)").arg(readError));
        current = std::move(*bytes);
    }

    IniEditor editor(current);
    for (const SettingDefinition& definition : settingTable()) {
        if (!definition.readOnly)
            editor.setValue(definition.section, definition.key, toWindows1252(valueText(definition)));
    }
    const QByteArray text = editor.text();

    // A returned text is the reason for failure; nullopt means the file was written.
    if (const std::optional<QString> problem = WriteFileAtomically(m_filePath, text))
        return fail(*problem);
    return true;
}

void Settings::setDefaults(std::optional<TDateTime> now)
{
    for (const SettingDefinition& definition : settingTable())
        m_values[indexOf(definition.id)] = defaultValue(definition, now);
}

Settings::Value Settings::defaultValue(const SettingDefinition& definition, std::optional<TDateTime> now) const
{
    // A runtime default takes precedence over the table's typed default.
    switch (definition.runtimeDefault) {
    case RuntimeDefault::Today:
        return now ? ShortDateText(DateOf(*now), m_regional) : QString();
    case RuntimeDefault::YearAgo:
        // Subtracting 365 goes back 365 days, not a calendar year: from 1 March 2024 it lands on 2
        // March 2023.
        return now ? *now - kDaysPerYear : 0.0;
    case RuntimeDefault::AlertSound:
        // Yields a String, so the text getter finds it only if the row's type is String; otherwise
        // valueAs finds no matching variant and returns an empty value.
        return QDir(m_programFolder).filePath(QStringLiteral("alert.wav"));
    case RuntimeDefault::None:
        break;
    }
    switch (definition.type) {
    case SettingType::Int:
        return definition.intDefault;
    case SettingType::Bool:
        // Bool rows reuse intDefault, any non-zero meaning true.
        return definition.intDefault != 0;
    case SettingType::Single:
        // Narrowed to float, so the variant holds exactly the type that single() asks for.
        return static_cast<float>(definition.realDefault);
    case SettingType::Double:
    // DateTime shares double storage with Double; only the table's type tells them apart.
    case SettingType::DateTime:
        return definition.realDefault;
    case SettingType::String:
        break;
    }
    // textDefault is decoded as Latin-1.
    return QString::fromLatin1(definition.textDefault);
}

std::optional<Settings::Value> Settings::parseValue(const SettingDefinition& definition, const QString& text) const
{
    switch (definition.type) {
    case SettingType::Int:
        return parseIniInteger(text);
    case SettingType::Bool:
        // Bool accepts every integer form, so "-1" and "$FF" both read as true.
        if (const std::optional<int> value = parseIniInteger(text))
            return *value != 0;
        return std::nullopt;
    case SettingType::Single:
        // Both the regional decimal separator and a point are accepted.
        return ParseFloat(text, m_regional.decimalSeparator, DecimalMark::SeparatorOrPoint);
    case SettingType::Double:
        return ParseDouble(text, m_regional.decimalSeparator, DecimalMark::SeparatorOrPoint);
    case SettingType::DateTime:
        return ParseDateTimeText(text, m_regional);
    case SettingType::String:
        break;
    }
    // Any text is a valid String, so a String row never fails to parse.
    return text;
}

QString Settings::valueText(const SettingDefinition& definition) const
{
    const Setting setting = definition.id;
    switch (definition.type) {
    case SettingType::Int:
        return QString::number(integer(setting));
    case SettingType::Bool:
        return boolean(setting) ? QStringLiteral("1") : QStringLiteral("0");
    case SettingType::Single:
        // Written in the regional format, with an exponent only for tiny or huge magnitudes, a
        // form that parseValue reads back.
        return ShortestNumberText(single(setting), m_regional.decimalSeparator, Exponent::ForTinyAndHuge);
    case SettingType::Double:
        return ShortestNumberText(real(setting), m_regional.decimalSeparator, Exponent::ForTinyAndHuge);
    case SettingType::DateTime:
        // A value of exactly midnight is written without its time part.
        return DateTimeText(dateTime(setting), m_regional, MidnightTime::LeftOut);
    case SettingType::String:
        break;
    }
    return text(setting);
}

template <typename T>
T Settings::valueAs(Setting setting, SettingType type) const
{
    // The assert only fires in debug builds; in release builds a mismatch gets T{}, meaning 0,
    // false or empty text.
    Q_ASSERT_X(definitionOf(setting).type == type, "Settings", definitionOf(setting).key);
    const T* value = std::get_if<T>(&m_values[indexOf(setting)]);
    return value != nullptr ? *value : T{};
}

template <typename T>
void Settings::store(Setting setting, SettingType type, T value)
{
    Q_ASSERT_X(definitionOf(setting).type == type, "Settings", definitionOf(setting).key);
    // The assert only fires in debug builds; this check also makes a release build ignore a set of
    // the wrong type instead of changing the variant's type.
    if (definitionOf(setting).type == type)
        m_values[indexOf(setting)] = std::move(value);
}

int Settings::integer(Setting setting) const
{
    return valueAs<int>(setting, SettingType::Int);
}

bool Settings::boolean(Setting setting) const
{
    return valueAs<bool>(setting, SettingType::Bool);
}

float Settings::single(Setting setting) const
{
    return valueAs<float>(setting, SettingType::Single);
}

double Settings::real(Setting setting) const
{
    return valueAs<double>(setting, SettingType::Double);
}

QString Settings::text(Setting setting) const
{
    return valueAs<QString>(setting, SettingType::String);
}

TDateTime Settings::dateTime(Setting setting) const
{
    // A DateTime is held as a plain double, so the read asks for double while checking against the
    // DateTime type.
    return valueAs<double>(setting, SettingType::DateTime);
}

void Settings::setInteger(Setting setting, int value)
{
    store(setting, SettingType::Int, value);
}

void Settings::setBoolean(Setting setting, bool value)
{
    store(setting, SettingType::Bool, value);
}

void Settings::setSingle(Setting setting, float value)
{
    store(setting, SettingType::Single, value);
}

void Settings::setReal(Setting setting, double value)
{
    store(setting, SettingType::Double, value);
}

void Settings::setText(Setting setting, QString value)
{
    store(setting, SettingType::String, std::move(value));
}

void Settings::setDateTime(Setting setting, TDateTime value)
{
    store(setting, SettingType::DateTime, value);
}

}  // namespace brezmor
