/*
 * Holds one libcanberra context for the player's life. When creating it fails, the context stays
 * null and every play does nothing.
 */
#include "ui/sound_player.h"

#include <canberra.h>

namespace brezmor {

CanberraSoundPlayer::CanberraSoundPlayer()
{
    if (ca_context_create(&m_context) != CA_SUCCESS) {
        // Null tells both play and the destructor that no context exists.
        m_context = nullptr;
        return;
    }
    ca_context_change_props(m_context, CA_PROP_APPLICATION_NAME, "Brezmor", CA_PROP_APPLICATION_ID,
                            "org.brezmor.Brezmor", nullptr);
}

CanberraSoundPlayer::~CanberraSoundPlayer()
{
    if (m_context)
        ca_context_destroy(m_context);
}

void CanberraSoundPlayer::play(const QString& file)
{
    // An empty name plays nothing rather than asking the sound service for it.
    if (!m_context || file.isEmpty())
        return;
    const QByteArray path = file.toLocal8Bit();
    // ca_context_play queues the sound and returns; it never waits for the end.
    ca_context_play(m_context, 0, CA_PROP_MEDIA_FILENAME, path.constData(), CA_PROP_EVENT_DESCRIPTION,
                    "Weather alarm", nullptr);
}

}  // namespace brezmor
