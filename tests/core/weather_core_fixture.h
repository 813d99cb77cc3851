#pragma once

#include "core/diagnostics.h"
#include "core/display.h"
#include "core/hub.h"
#include "core/weather_core.h"
#include "platform/clock.h"
#include "platform/regional.h"
#include "settings/settings.h"

#include <QLocale>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>

namespace brezmor {

// Follows the hub as a window would: keeps the latest text of every display
// field, read from the view when the field changes, and counts wind-rose
// updates. Following ends with the recorder.
class RecordingObserver final : public QObject {
public:
    void follow(const WeatherCore& core, EngineHub& hub)
    {
        m_hub = &hub;
        const WeatherView& view = core.view();
        connect(&hub, &EngineHub::displayChanged, this,
                [this, &view](Display field) { texts[field] = view.displayText(field); });
        connect(&hub, &EngineHub::windRoseChanged, this, [this, &view] {
            rose = view.windRoseTotals();
            ++roseUpdates;
        });
    }
    void stop()
    {
        if (m_hub)
            m_hub->disconnect(this);
    }

    [[nodiscard]] QString text(Display field) const
    {
        const auto found = texts.find(field);
        return found == texts.end() ? QString() : found->second;
    }

    std::map<Display, QString> texts;
    std::array<float, 16> rose{};
    int roseUpdates = 0;

private:
    EngineHub* m_hub = nullptr;
};

// A weather core on default settings in a fresh folder, the clock at noon
// on a winter day in London, regional settings of the C locale.
class WeatherCoreTest : public ::testing::Test {
protected:
    static constexpr TDateTime kNoon = 46037.5;  // 2026-01-15 12:00

    WeatherCoreTest()
        : m_clock(kNoon),
          m_regional(RegionalSettings::fromLocale(QLocale::c())),
          m_settings(m_folder.filePath(QStringLiteral("Brezmor.ini")), m_regional, m_folder.path()),
          m_diagnostics(m_folder.path(), m_clock, &m_hub),
          m_core(std::make_unique<WeatherCore>(m_settings, m_clock, m_regional, m_diagnostics, m_hub,
                                               m_folder.filePath(QStringLiteral("data"))))
    {
    }

    void watch() { m_observer.follow(*m_core, m_hub); }

    // Records, alarms and the named today's-extreme fields as they happen, in
    // one list, so a test can check the order of a handler's steps. The
    // alarm names and field labels are the test's own. Following ends with
    // the recorder.
    struct StepRecorder final : QObject {
        QStringList events;
        std::map<Display, QString> fields;
    };
    void recordSteps(StepRecorder& recorder, std::map<Display, QString> fields,
                     std::map<AlarmId, QString> alarmNames)
    {
        recorder.fields = std::move(fields);
        const WeatherView& view = m_core->view();
        QObject::connect(&m_hub, &EngineHub::displayChanged, &recorder, [&recorder, &view](Display field) {
            if (const auto found = recorder.fields.find(field); found != recorder.fields.end())
                recorder.events.append(found->second + u' ' + view.displayText(field));
        });
        QObject::connect(&m_hub, &EngineHub::recordSet, &recorder, [&recorder](const RecordEvent& event) {
            recorder.events.append(QStringLiteral("record %1").arg(event.index));
        });
        QObject::connect(&m_hub, &EngineHub::alarmChanged, &recorder, [&recorder, alarmNames](const AlarmEvent& event) {
            recorder.events.append(QStringLiteral("alarm ") + alarmNames.at(event.alarm));
        });
    }

    // Moments relative to noon.
    [[nodiscard]] static TDateTime at(double seconds) { return kNoon + seconds / kSecondsPerDay; }

    QTemporaryDir m_folder;
    SimulatedClock m_clock;
    RegionalSettings m_regional;
    Settings m_settings;
    EngineHub m_hub;
    Diagnostics m_diagnostics;
    std::unique_ptr<WeatherCore> m_core;
    RecordingObserver m_observer;
};

}  // namespace brezmor
