/*
 * Connects the web and realtime timers to page making and realtime writing, building a fresh
 * TagContext from the clock and view for each run. Every outcome goes to the loss reports, as a
 * problem or as a file written. Failures of the cycle and of the realtime file also reach the
 * debug log, stamped with the clock's time.
 */
#include "web/web_publisher.h"

#include "core/diagnostics.h"
#include "core/hub.h"
#include "core/weather_view.h"
#include "platform/clock.h"
#include "platform/date_text.h"
#include "web/realtime_file.h"

namespace brezmor {

WebPublisher::WebPublisher(WebContext context) : m_context(std::move(context))
{
    reportInstallProblems(InstallMissingTemplates(webFolder()));
}

void WebPublisher::attach(QTimer& web, QTimer& realtime)
{
    connect(&web, &QTimer::timeout, this, [this] { DoHTMLFiles(); });
    // A timeout delivered after the timer was stopped is ignored, because isActive is checked when
    // it arrives.
    connect(&realtime, &QTimer::timeout, this, [this, &realtime] {
        if (realtime.isActive())
            writeRealtimeFile();
    });
}

TagContext WebPublisher::tagContext() const
{
    const TDateTime now = m_context.clock.now();
    // now is read once, so the time and its daylight flag in the context agree.
    return TagContext{m_context.view, now, m_context.clock.isDaylightTime(now), m_context.version, m_context.build,
                      [this](const QString& why) { debugLine(why); }};
}

void WebPublisher::debugLine(const QString& text) const
{
    const QTime time = TimeOf(m_context.clock.now());
    m_context.debug.writeLine(LongTimeText(time, m_context.view.units().regional()) + u' ' + text);
}

void WebPublisher::reportInstallProblems(const QStringList& problems)
{
    for (const QString& problem : problems)
        m_context.losses.report(webFolder(), problem, problem);
}

PageGeneration WebPublisher::DoHTMLFiles()
{
    Q_EMIT m_context.hub.statusPanelChanged(0, QStringLiteral("Creating web files"));
    m_context.program.LogMessage(QStringLiteral("Creating web pages"));
    // Templates are checked on every cycle, so one deleted since start-up is put back before pages
    // are made.
    reportInstallProblems(InstallMissingTemplates(webFolder()));
    const PageGeneration generation = GenerateStandardPages(webFolder(), tagContext());
    if (generation.ok()) {
        // Success is reported once for the web folder, not once per page.
        m_context.losses.fileWritten(webFolder());
    } else {
        debugLine(QStringLiteral("Error creating HTML pages: ") + generation.error);
        m_context.losses.report(webFolder(), generation.error,
                                QStringLiteral("Error creating HTML pages: ") + generation.error);
    }
    // The status panel text is cleared whether or not the pages were made.
    Q_EMIT m_context.hub.statusPanelChanged(0, QString());
    return generation;
}

bool WebPublisher::writeRealtimeFile()
{
    const QString path = realtimeFilePath();
    if (const std::optional<QString> problem = WriteRealtimeFile(path, tagContext())) {
        debugLine(QStringLiteral("Realtime FTP File Error: ") + *problem);
        m_context.losses.report(path, *problem, QStringLiteral("Could not write ") + path + QStringLiteral(": ") + *problem);
        return false;
    }
    m_context.losses.fileWritten(path);
    return true;
}

}  // namespace brezmor
