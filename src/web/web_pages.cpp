/*
 * Installs the program's own templates where they are missing, and turns each template in the web
 * folder into its page. Both go through WriteFileAtomically. Page making walks kStandardPages in
 * order, stops at the first failure, and records the paths written before it.
 */
#include "web/web_pages.h"

#include "platform/atomic_file.h"
#include "platform/file_access.h"
#include "web/template_processor.h"

#include <QFile>
#include <QFileInfo>

namespace brezmor {
namespace {

QByteArray ResourceBytes(const QString& path)
{
    QFile file(path);
    // A resource that cannot be opened gives empty bytes, so a missing style sheet or template
    // yields an empty or unstyled result rather than an error.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The pages share one style sheet, kept once among the resources and put
// into each template as it is installed, so that every page stands alone.
constexpr QByteArrayView kStyleMarker = "<!--brezmor-style-->";

}  // namespace

QByteArray OwnTemplate(const char* templateName)
{
    QByteArray page = ResourceBytes(QStringLiteral(":/web/") + QLatin1String(templateName));
    const QByteArray style = "<style>\r\n" + ResourceBytes(QStringLiteral(":/web/style.css")) + "</style>";
    page.replace(kStyleMarker, style);
    // The program's text files end their lines with CR LF, whatever the
    // resources were saved with.
    page.replace("\r\n", "\n");
    page.replace("\n", "\r\n");
    return page;
}

QStringList InstallMissingTemplates(const QString& webFolder)
{
    QStringList problems;
    for (const StandardPage& page : kStandardPages) {
        const QString path = webFolder + QLatin1String(page.templateName);
        // A dangling symbolic link counts as present: exists follows the link and is false, so
        // isSymLink keeps the user's link from being replaced.
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            continue;
        // Each template is written on its own, so one failure does not stop the others from being
        // installed.
        if (const std::optional<QString> problem = WriteFileAtomically(path, OwnTemplate(page.templateName)))
            problems.append(QStringLiteral("Could not install the web template ") + path + QStringLiteral(": ") + *problem);
    }
    return problems;
}

std::optional<QString> ProcessTemplateFile(const QString& templatePath, const QString& pagePath,
                                           const TagContext& context)
{
    QFile file(templatePath);
    // Each failure is prefixed with the path of the file involved, template or page.
    if (const std::optional<QString> problem = OpenRegularFile(file, QIODevice::ReadOnly, kTemplateMaxBytes))
        return templatePath + QStringLiteral(": ") + *problem;
    const QByteArray text = file.readAll();
    // readAll reports failure only through error(), so that is checked before the text is used.
    if (file.error() != QFileDevice::NoError)
        return templatePath + QStringLiteral(": ") + file.errorString();
    if (const std::optional<QString> problem = WriteFileAtomically(pagePath, ProcessTemplate(text, context), Durability::RenamedOnly))
        return pagePath + QStringLiteral(": ") + *problem;
    return std::nullopt;
}

PageGeneration GenerateStandardPages(const QString& webFolder, const TagContext& context)
{
    PageGeneration generation;
    for (const StandardPage& page : kStandardPages) {
        const QString pagePath = webFolder + QLatin1String(page.pageName);
        if (const std::optional<QString> problem
            = ProcessTemplateFile(webFolder + QLatin1String(page.templateName), pagePath, context)) {
            generation.error = *problem;
            // Stopping here leaves this page and the ones after it unwritten and out of `written`.
            break;
        }
        generation.written.append(pagePath);
    }
    return generation;
}

}  // namespace brezmor
