/*
 * Implements the hub's checks on whether anyone follows a signal, and its post functions. Each
 * post function raises its signal at once when called on the hub's own thread, or queues it to
 * that thread from any other.
 */
#include "core/hub.h"

#include <QThread>

namespace brezmor {

// The two signal descriptions are looked up once here, so the frequent followed checks need no
// lookup; debugWindowFollowed looks its signal up on each call.
EngineHub::EngineHub(QObject* parent)
    : QObject(parent),
      m_displayChanged(QMetaMethod::fromSignal(&EngineHub::displayChanged)),
      m_windRoseChanged(QMetaMethod::fromSignal(&EngineHub::windRoseChanged))
{
}

bool EngineHub::displayFollowed() const
{
    return isSignalConnected(m_displayChanged);
}

bool EngineHub::windRoseFollowed() const
{
    return isSignalConnected(m_windRoseChanged);
}

template <typename Emit>
void EngineHub::onHubThread(Emit emitSignal)
{
    // A queued functor runs later in the hub thread's event loop. The lambdas capture strings and
    // numbers by value, so they outlive the caller's arguments.
    if (QThread::currentThread() == thread())
        emitSignal();
    else
        QMetaObject::invokeMethod(this, std::move(emitSignal), Qt::QueuedConnection);
}

void EngineHub::postErrorLine(const QString& line)
{
    onHubThread([this, line] {
        Q_EMIT errorLine(line);
        Q_EMIT errorLampChanged(true);
    });
}

void EngineHub::postCatchUpStarted()
{
    onHubThread([this] { Q_EMIT catchUpStarted(); });
}

void EngineHub::postCatchUpProgress(int percent)
{
    onHubThread([this, percent] { Q_EMIT catchUpProgress(percent); });
}

void EngineHub::postStationMessage(const QString& text)
{
    onHubThread([this, text] { Q_EMIT stationMessage(text); });
}

void EngineHub::postDebugWindowLine(const QString& line)
{
    onHubThread([this, line] { Q_EMIT debugWindowLine(line); });
}

bool EngineHub::debugWindowFollowed() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&EngineHub::debugWindowLine));
}

}  // namespace brezmor
