#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>

class QPainter;

namespace brezmor {

// The main window's instruments. Each is a state and a drawing function that
// paints into any rectangle, so that the window and the web images draw the
// same picture.

struct WindGaugeState {
    float speed = 0.0f;  // the needle: the latest speed
    float gust = 0.0f;  // the maximum mark: the ten-minute gust
    float average = 0.0f;  // the minimum mark: the average speed
    int scale = 50;
    QColor face = Qt::lightGray;
    QString caption;  // "Wind " + the wind unit
};

// The dial runs to 100 once the latest speed or the gust is above 49, to 50
// otherwise.
[[nodiscard]] int WindGaugeScale(float latest, float gust);
void DrawWindGauge(QPainter& painter, const QRectF& area, const WindGaugeState& state);

struct CompassState {
    int bearing = 0;  // the latest bearing; 0 is calm, no pointer
    int averageBearing = 0;
    QColor background = Qt::lightGray;
};
void DrawCompass(QPainter& painter, const QRectF& area, const CompassState& state);

// Sixteen axes, north first and clockwise, captioned with the compass points;
// every axis has the same maximum, the largest total.
struct WindRoseState {
    std::array<float, 16> totals{};
    QColor background = Qt::lightGray;
};
void DrawWindRose(QPainter& painter, const QRectF& area, const WindRoseState& state);

struct MoonState {
    double fraction = 0.0;  // illuminated, positive while waxing
    bool southernHemisphere = false;  // the picture turned round
};
void DrawMoon(QPainter& painter, const QRectF& area, const MoonState& state);

struct LampState {
    bool lit = false;
    QColor colour = Qt::red;
};
void DrawLamp(QPainter& painter, const QRectF& area, const LampState& state);

// A picture of `size` drawn by one of the functions above, on a transparent
// ground.
[[nodiscard]] QImage RenderInstrument(QSize size, const std::function<void(QPainter&, const QRectF&)>& draw);

// The widget of an instrument: holds its state and paints it whole.
template <typename State, void (*Draw)(QPainter&, const QRectF&, const State&)>
class Instrument : public QWidget {
public:
    explicit Instrument(QSize size, QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(size); }

    [[nodiscard]] const State& state() const { return m_state; }
    void setState(const State& state)
    {
        m_state = state;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    State m_state;
};

extern template class Instrument<WindGaugeState, DrawWindGauge>;
extern template class Instrument<CompassState, DrawCompass>;
extern template class Instrument<WindRoseState, DrawWindRose>;
extern template class Instrument<MoonState, DrawMoon>;
using WindGauge = Instrument<WindGaugeState, DrawWindGauge>;
using Compass = Instrument<CompassState, DrawCompass>;
using WindRose = Instrument<WindRoseState, DrawWindRose>;
using MoonPicture = Instrument<MoonState, DrawMoon>;

// A lamp with its caption beside it; a click on it is a signal.
class Lamp final : public QWidget {
    Q_OBJECT
public:
    Lamp(QString caption, QColor litColour, QWidget* parent = nullptr);

    [[nodiscard]] bool lit() const { return m_state.lit; }
    void setLit(bool lit);

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    [[nodiscard]] QSize sizeHint() const override;

private:
    QString m_caption;
    LampState m_state;
};

}  // namespace brezmor
