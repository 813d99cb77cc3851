#pragma once

#include "platform/datetime.h"
#include "web/web_pages.h"
#include "web/web_tags.h"

#include <QObject>
#include <QString>
#include <QTimer>

namespace brezmor {

class Clock;
class DebugLog;
class EngineHub;
class LossReports;
class ProgramLog;
class WeatherView;

// What the web cycle and the realtime cycle use of the program.
struct WebContext {
    const WeatherView& view;
    EngineHub& hub;
    const Clock& clock;
    ProgramLog& program;
    DebugLog& debug;
    LossReports& losses;
    // Ends in "/"; the pages and templates are in its "web/" folder.
    QString programFolder;
    QString version;
    QString build;
};

// The web cycle's page making and the realtime cycle's file, each on its
// publishing timer. It reads the engine through the view only, so it works
// the same headless, with no window open and with no upload set up.
class WebPublisher final : public QObject {
    Q_OBJECT
public:
    // Installs the templates that are missing, so a user finds them to edit
    // before the first cycle.
    explicit WebPublisher(WebContext context);

    // The realtime timer runs only while [FTP site] EnableRealtime is on; a
    // tick of a stopped timer writes nothing.
    void attach(QTimer& web, QTimer& realtime);

    // The page making of a web cycle: the six pages from their templates
    // (ours put back where one is missing). An upload follows only what
    // this reports written.
    PageGeneration DoHTMLFiles();
    // The realtime file, replaced in one step; false when it could not be.
    bool writeRealtimeFile();

    [[nodiscard]] QString webFolder() const { return m_context.programFolder + QStringLiteral("web/"); }
    [[nodiscard]] QString realtimeFilePath() const { return m_context.programFolder + QStringLiteral("realtime.txt"); }

private:
    [[nodiscard]] TagContext tagContext() const;
    void debugLine(const QString& text) const;
    void reportInstallProblems(const QStringList& problems);

    WebContext m_context;
};

}  // namespace brezmor
