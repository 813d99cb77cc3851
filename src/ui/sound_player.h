#pragma once

#include <QString>

#include <memory>

struct ca_context;

namespace brezmor {

// Plays an alarm's sound file once. It returns at once: the sound plays on
// while readings go on being handled.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void play(const QString& file) = 0;
};

// The desktop's event-sound service (libcanberra). A missing or unplayable
// file, or a computer without sound, plays nothing and says nothing, as an
// alarm's colours tell the news all the same.
class CanberraSoundPlayer final : public SoundPlayer {
public:
    CanberraSoundPlayer();
    ~CanberraSoundPlayer() override;
    CanberraSoundPlayer(const CanberraSoundPlayer&) = delete;
    CanberraSoundPlayer& operator=(const CanberraSoundPlayer&) = delete;

    void play(const QString& file) override;

private:
    ca_context* m_context = nullptr;
};

}  // namespace brezmor
