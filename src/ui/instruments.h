#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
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

    bool operator==(const WindGaugeState&) const = default;
};

// The dial runs to 100 once the latest speed or the gust is above 49, to 50
// otherwise.
[[nodiscard]] int WindGaugeScale(float latest, float gust);
void DrawWindGauge(QPainter& painter, const QRectF& area, const WindGaugeState& state);

struct CompassState {
    int bearing = 0;  // the latest bearing; 0 is calm, no pointer
    int averageBearing = 0;
    QColor background = Qt::lightGray;

    bool operator==(const CompassState&) const = default;
};
void DrawCompass(QPainter& painter, const QRectF& area, const CompassState& state);

// Sixteen axes, north first and clockwise, captioned with the compass points;
// every axis has the same maximum, the largest total.
struct WindRoseState {
    std::array<float, 16> totals{};
    QColor background = Qt::lightGray;

    bool operator==(const WindRoseState&) const = default;
};
void DrawWindRose(QPainter& painter, const QRectF& area, const WindRoseState& state);

struct MoonState {
    double fraction = 0.0;  // illuminated, positive while waxing
    bool southernHemisphere = false;  // the picture turned round

    bool operator==(const MoonState&) const = default;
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

// Each instrument drawn in two layers: a face that changes with the colours,
// the units or the scale, and what moves with every reading. `faceOf` keeps
// of a state only what the face shows. The Draw functions above paint both.
// The functions are defined, one state at a time, beside the Draw functions.
template <typename S>
struct LayeredDrawing {
    using State = S;
    static State faceOf(State state);
    static void drawFace(QPainter& painter, const QRectF& area, const State& state);
    static void drawMoving(QPainter& painter, const QRectF& area, const State& state);
};
using WindGaugeDrawing = LayeredDrawing<WindGaugeState>;
using CompassDrawing = LayeredDrawing<CompassState>;
using WindRoseDrawing = LayeredDrawing<WindRoseState>;
// The moon changes once an hour at most: all of it is face.
struct MoonDrawing {
    using State = MoonState;
    static State faceOf(State state) { return state; }
    static void drawFace(QPainter& painter, const QRectF& area, const State& state) { DrawMoon(painter, area, state); }
    static void drawMoving(QPainter&, const QRectF&, const State&) {}
};

// The widget of an instrument. A reading repaints it several times a
// second at most, so the face is kept as a picture and only the moving layer
// is drawn each time; an unchanged state does not repaint at all.
template <typename Drawing>
class Instrument : public QWidget {
public:
    using State = typename Drawing::State;

    explicit Instrument(QSize size, QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(size); }

    [[nodiscard]] const State& state() const { return m_state; }
    void setState(const State& state)
    {
        if (state == m_state)
            return;
        m_state = state;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    State m_state;
    QPixmap m_face;
    State m_faceDrawn;
};

extern template class Instrument<WindGaugeDrawing>;
extern template class Instrument<CompassDrawing>;
extern template class Instrument<WindRoseDrawing>;
extern template class Instrument<MoonDrawing>;
using WindGauge = Instrument<WindGaugeDrawing>;
using Compass = Instrument<CompassDrawing>;
using WindRose = Instrument<WindRoseDrawing>;
using MoonPicture = Instrument<MoonDrawing>;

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
