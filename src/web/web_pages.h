#pragma once

#include "web/web_tags.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace brezmor {

// The six standard pages, in the order they are made and uploaded. Both
// names are under the program's web folder.
struct StandardPage {
    const char* templateName;
    const char* pageName;
};
inline constexpr std::array<StandardPage, 6> kStandardPages{{
    {"indexT.htm", "index.htm"},
    {"todayT.htm", "today.htm"},
    {"yesterdayT.htm", "yesterday.htm"},
    {"recordT.htm", "record.htm"},
    {"trendsT.htm", "trends.htm"},
    {"gaugesT.htm", "gauges.htm"},
}};

// A template larger than this is no template of ours, and is refused.
inline constexpr qint64 kTemplateMaxBytes = 4 << 20;

// What a round of page making did. Pages are made in order and the round
// stops at the first page that cannot be made: the pages before it are new,
// that one and those after it keep their previous content. An upload sends
// `written` and nothing else.
struct PageGeneration {
    QStringList written;
    // "web/todayT.htm: No such file or directory"; empty when every page was made.
    QString error;

    [[nodiscard]] bool ok() const { return error.isEmpty(); }
};

// Makes the standard pages from their templates in `webFolder` (ending in
// "/"), each page replaced in one step, so that a reader or an upload never
// meets a half-written page.
[[nodiscard]] PageGeneration GenerateStandardPages(const QString& webFolder, const TagContext& context);

// Processes one template file into its page file, replaced in one step.
// Returns why it failed, or nothing.
[[nodiscard]] std::optional<QString> ProcessTemplateFile(const QString& templatePath, const QString& pagePath,
                                                         const TagContext& context);

// Puts the program's own template of each standard page into `webFolder`
// where that template is missing; a template already there, the user's or
// an earlier copy of ours, is never touched. Returns one line for each
// template that could not be written.
[[nodiscard]] QStringList InstallMissingTemplates(const QString& webFolder);

// The program's own template of a standard page, as installed.
[[nodiscard]] QByteArray OwnTemplate(const char* templateName);

}  // namespace brezmor
