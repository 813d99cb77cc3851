/*
 * Paints the wind gauge, compass, wind rose, moon and lamp with QPainter, either into widgets or
 * into images through RenderInstrument. The gauge, compass and rose split their drawing in two: a
 * face, drawn from the state that faceOf leaves with its moving fields cleared, and a moving layer
 * drawn from the full state. Instrument<Drawing>::paintEvent caches the face in a pixmap and
 * paints it again only when the size, the pixel ratio or that cleared state changes; the moving
 * layer is painted on top on every paint. The DrawX functions paint both layers at once with no
 * cache. Bearings are degrees clockwise from north.
 */
#include "ui/instruments.h"

#include "core/text_format.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace brezmor {
namespace {

// Sixteen compass points, 22.5 degrees apart.
constexpr int kRoseAxes = 16;
// The gauge's dial: from 225 degrees (bottom left) clockwise through 270 degrees.
constexpr double kDialStartDegrees = 225.0;
// The dial ends at 225 + 270 = 495 degrees. The sine and cosine in Polar treat that as 135
// degrees, bottom right.
constexpr double kDialSweepDegrees = 270.0;

// A point at `radius` from the centre, `degrees` clockwise from north.
QPointF Polar(const QPointF& centre, double radius, double degrees)
{
    const double radians = degrees * std::numbers::pi / 180.0;
    // Sine gives x and minus cosine gives y, because screen y grows downwards. So 0 degrees points
    // straight up and 90 points right.
    return {centre.x() + radius * std::sin(radians), centre.y() - radius * std::cos(radians)};
}

QRectF Square(const QRectF& area)
{
    // The largest square centred in the area. For example, a 200x100 area gives a 100x100 square
    // starting at x 50.
    const double side = std::min(area.width(), area.height());
    return {area.center().x() - side / 2, area.center().y() - side / 2, side, side};
}

// The bearing on the gauge's dial of a speed, clockwise from north.
double DialDegrees(float value, int scale)
{
    // The share is clamped, so negative values sit at the dial's start and values above the scale
    // sit at its end. For example, 25 on a scale of 50 gives 225 + 0.5 × 270 = 360, straight up.
    const double share = std::clamp(static_cast<double>(value) / scale, 0.0, 1.0);
    return kDialStartDegrees + share * kDialSweepDegrees;
}

void DrawMark(QPainter& painter, const QPointF& centre, double radius, double degrees, const QColor& colour)
{
    // The tip lies on `radius` and the base lies 9 pixels further out, 4 degrees to either side,
    // so the mark points inward.
    const QPolygonF triangle{Polar(centre, radius, degrees), Polar(centre, radius + 9, degrees - 4),
                             Polar(centre, radius + 9, degrees + 4)};
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPolygon(triangle);
}

void DrawPointer(QPainter& painter, const QPointF& centre, double length, double width, double degrees,
                 const QColor& colour)
{
    // A kite shape: tip at `length`, sides at `width` on the perpendiculars, and tail at 1.5 ×
    // `width` behind the centre.
    const QPolygonF shape{Polar(centre, length, degrees), Polar(centre, width, degrees + 90),
                          Polar(centre, width * 1.5, degrees + 180), Polar(centre, width, degrees - 90)};
    painter.setPen(QPen(colour.darker(140), 1));
    painter.setBrush(colour);
    painter.drawPolygon(shape);
}

// The round face the gauge and the compass share, in the painter's state
// they draw in: antialiased, saved by the caller.
struct Dial {
    QRectF face;
    QPointF centre;
    double radius = 0.0;
};

Dial DialIn(const QRectF& area)
{
    Dial dial;
    // The 2-pixel inset leaves room for the face's 2-pixel outline. The moving layers call DialIn
    // too, so their geometry matches the cached face.
    dial.face = Square(area).adjusted(2, 2, -2, -2);
    dial.centre = dial.face.center();
    dial.radius = dial.face.width() / 2;
    return dial;
}

Dial DrawDialFace(QPainter& painter, const QRectF& area, const QColor& face)
{
    // Antialiasing is switched on in the caller's painter; the caller's save and restore undo it.
    painter.setRenderHint(QPainter::Antialiasing);
    const Dial dial = DialIn(area);
    painter.setPen(QPen(Qt::darkGray, 2));
    painter.setBrush(face);
    painter.drawEllipse(dial.face);
    return dial;
}

// The rose's plot inside its compass-point captions, which set the margin.
struct RosePlot {
    QFont font;
    double margin = 0.0;
    QPointF centre;
    double radius = 0.0;
};

RosePlot RosePlotIn(const QFont& base, const QRectF& area)
{
    RosePlot plot;
    plot.font = base;
    // The caption font is the shorter side divided by 28, with a floor of 6 points. For example, a
    // 280x280 area gives 10 points.
    plot.font.setPointSizeF(std::max(6.0, std::min(area.width(), area.height()) / 28));
    // The margin is the advance of "NNW" plus 4 pixels. The plot is inset by this margin on every
    // side, which leaves a ring for the captions.
    plot.margin = QFontMetricsF(plot.font).horizontalAdvance(QStringLiteral("NNW")) + 4;
    const QRectF square = Square(area).adjusted(plot.margin, plot.margin, -plot.margin, -plot.margin);
    plot.centre = square.center();
    plot.radius = square.width() / 2;
    return plot;
}

template <typename Drawing>
void DrawBothLayers(QPainter& painter, const QRectF& area, const typename Drawing::State& state)
{
    Drawing::drawFace(painter, area, state);
    Drawing::drawMoving(painter, area, state);
}

}  // namespace

int WindGaugeScale(float latest, float gust)
{
    // Either reading above 49 switches the gauge to 100. For example, latest 30 with gust 52 gives
    // 100.
    return latest > 49.0f || gust > 49.0f ? 100 : 50;
}

template <>
WindGaugeState WindGaugeDrawing::faceOf(WindGaugeState state)
{
    // The moving readings are cleared so that a new speed alone does not count as a change of face
    // in paintEvent's comparison.
    state.speed = 0.0f;
    state.gust = 0.0f;
    state.average = 0.0f;
    return state;
}

template <>
void WindGaugeDrawing::drawFace(QPainter& painter, const QRectF& area, const WindGaugeState& state)
{
    painter.save();
    const auto [dial, centre, radius] = DrawDialFace(painter, area, state.face);

    QFont font = painter.font();
    font.setPointSizeF(std::max(6.0, radius / 9));
    painter.setFont(font);
    // A scale of zero or less falls back to 50.
    const int scale = state.scale > 0 ? state.scale : 50;
    const int minorSteps = 50;
    for (int step = 0; step <= minorSteps; ++step) {
        // There are 51 ticks, 270 / 50 = 5.4 degrees apart, and every tenth one is major and
        // labelled.
        const double degrees = kDialStartDegrees + kDialSweepDegrees * step / minorSteps;
        const bool major = step % 10 == 0;
        painter.setPen(QPen(Qt::black, major ? 2 : 1));
        painter.drawLine(Polar(centre, radius * (major ? 0.78 : 0.84), degrees), Polar(centre, radius * 0.9, degrees));
        if (major) {
            // Integer division gives labels 0, 10 … 50 on a scale of 50, and 0, 20 … 100 on a
            // scale of 100.
            const QString label = QString::number(scale * step / minorSteps);
            const QPointF at = Polar(centre, radius * 0.64, degrees);
            painter.drawText(QRectF(at.x() - 20, at.y() - 10, 40, 20), Qt::AlignCenter, label);
        }
    }
    painter.setPen(Qt::black);
    painter.drawText(QRectF(dial.left(), centre.y() + radius * 0.45, dial.width(), radius * 0.3), Qt::AlignCenter,
                     state.caption);
    painter.restore();
}

template <>
void WindGaugeDrawing::drawMoving(QPainter& painter, const QRectF& area, const WindGaugeState& state)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const auto [dial, centre, radius] = DialIn(area);
    const int scale = state.scale > 0 ? state.scale : 50;
    // The gust and average marks use rounded values; the pointer uses the raw speed. The hub is
    // drawn last, over the pointer's base.
    DrawMark(painter, centre, radius * 0.9, DialDegrees(std::round(state.gust), scale), Qt::red);
    DrawMark(painter, centre, radius * 0.9, DialDegrees(std::round(state.average), scale), Qt::blue);
    DrawPointer(painter, centre, radius * 0.82, radius * 0.05, DialDegrees(state.speed, scale), QColor(40, 40, 40));
    painter.setBrush(Qt::black);
    painter.drawEllipse(centre, radius * 0.07, radius * 0.07);
    painter.restore();
}

void DrawWindGauge(QPainter& painter, const QRectF& area, const WindGaugeState& state)
{
    DrawBothLayers<WindGaugeDrawing>(painter, area, state);
}

template <>
CompassState CompassDrawing::faceOf(CompassState state)
{
    // Clearing both bearings keeps the cached face when only the wind direction changes.
    state.bearing = 0;
    state.averageBearing = 0;
    return state;
}

template <>
void CompassDrawing::drawFace(QPainter& painter, const QRectF& area, const CompassState& state)
{
    painter.save();
    // The background fills the whole area first, so the corners outside the white face take its
    // colour.
    painter.fillRect(area, state.background);
    const auto [dial, centre, radius] = DrawDialFace(painter, area, Qt::white);

    QFont font = painter.font();
    font.setBold(true);
    font.setPointSizeF(std::max(6.0, radius / 8));
    painter.setFont(font);
    for (int point = 0; point < kRoseAxes; ++point) {
        const double degrees = point * 22.5;
        const bool cardinal = point % 4 == 0;
        painter.setPen(QPen(Qt::black, cardinal ? 2 : 1));
        painter.drawLine(Polar(centre, radius * (cardinal ? 0.82 : 0.88), degrees), Polar(centre, radius * 0.95, degrees));
        if (cardinal) {
            const QPointF at = Polar(centre, radius * 0.68, degrees);
            // Only every fourth point, a cardinal, is labelled. North is asked for as 360 rather
            // than 0.
            painter.drawText(QRectF(at.x() - 15, at.y() - 10, 30, 20), Qt::AlignCenter, CompassPoint(point == 0 ? 360 : int(degrees)));
        }
    }
    painter.restore();
}

template <>
void CompassDrawing::drawMoving(QPainter& painter, const QRectF& area, const CompassState& state)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const auto [dial, centre, radius] = DialIn(area);
    // A bearing of exactly 0 draws no pointer; a bearing of 360 still points north. The average
    // pointer is drawn first, so the current one lies on top.
    if (state.averageBearing != 0)
        DrawPointer(painter, centre, radius * 0.55, radius * 0.1, state.averageBearing, QColor(60, 90, 200));
    if (state.bearing != 0)
        DrawPointer(painter, centre, radius * 0.85, radius * 0.05, state.bearing, QColor(210, 30, 30));
    painter.setBrush(Qt::black);
    painter.drawEllipse(centre, radius * 0.05, radius * 0.05);
    painter.restore();
}

void DrawCompass(QPainter& painter, const QRectF& area, const CompassState& state)
{
    DrawBothLayers<CompassDrawing>(painter, area, state);
}

template <>
WindRoseState WindRoseDrawing::faceOf(WindRoseState state)
{
    // Clearing the totals keeps the cached face when only the rose's data changes.
    state.totals = {};
    return state;
}

template <>
void WindRoseDrawing::drawFace(QPainter& painter, const QRectF& area, const WindRoseState& state)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(area, state.background);
    const auto [font, margin, centre, radius] = RosePlotIn(painter.font(), area);
    painter.setFont(font);
    const QFontMetricsF metrics(font);

    painter.setPen(QPen(QColor(90, 90, 90), 1));
    // Four rings, at a quarter, a half, three quarters and all of the radius.
    for (int ring = 1; ring <= 4; ++ring)
        painter.drawEllipse(centre, radius * ring / 4, radius * ring / 4);
    for (int axis = 0; axis < kRoseAxes; ++axis) {
        const double degrees = axis * 22.5;
        painter.setPen(QPen(QColor(90, 90, 90), 1));
        painter.drawLine(centre, Polar(centre, radius, degrees));
        const QPointF at = Polar(centre, radius + margin / 2, degrees);
        painter.setPen(Qt::black);
        // Each caption is centred in a box one margin wide, half a margin outside the plot. For
        // example, axis 1 asks for lround(22.6) = 23 and axis 3 for lround(67.6) = 68.
        painter.drawText(QRectF(at.x() - margin / 2, at.y() - metrics.height() / 2, margin, metrics.height()),
                         Qt::AlignCenter, CompassPoint(axis == 0 ? 360 : static_cast<int>(std::lround(degrees + 0.1))));
    }
    painter.restore();
}

template <>
void WindRoseDrawing::drawMoving(QPainter& painter, const QRectF& area, const WindRoseState& state)
{
    const float maximum = *std::max_element(state.totals.begin(), state.totals.end());
    // If every total is zero or less, nothing is drawn, which also avoids dividing by zero.
    if (maximum <= 0.0f)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const RosePlot plot = RosePlotIn(painter.font(), area);
    QPolygonF line;
    for (int axis = 0; axis < kRoseAxes; ++axis)
        line << Polar(plot.centre, plot.radius * state.totals[static_cast<std::size_t>(axis)] / maximum, axis * 22.5);
    painter.setPen(QPen(Qt::red, 2));
    painter.setBrush(QColor(255, 0, 0, 50));
    painter.drawPolygon(line);
    painter.restore();
}

void DrawWindRose(QPainter& painter, const QRectF& area, const WindRoseState& state)
{
    DrawBothLayers<WindRoseDrawing>(painter, area, state);
}

void DrawMoon(QPainter& painter, const QRectF& area, const MoonState& state)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc = Square(area).adjusted(1, 1, -1, -1);
    const QPointF centre = disc.center();
    const double radius = disc.width() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(45, 45, 60));
    painter.drawEllipse(disc);

    // Seen from the north, a waxing moon is lit on the right; the lit part is
    // a half disc with the terminator's half ellipse added or taken away.
    const double lit = std::clamp(std::abs(state.fraction), 0.0, 1.0);
    // The terminator's half-width shrinks to zero at half lit. For example, 0.25 lit gives half
    // the radius, taken from the right half to make a crescent. 0.75 lit gives the same width,
    // added to make a gibbous moon.
    const double terminator = radius * std::abs(1.0 - 2.0 * lit);
    QPainterPath half;
    half.moveTo(centre.x(), centre.y() - radius);
    // Starting at 90 degrees with a sweep of -180 traces the right half of the disc.
    half.arcTo(disc, 90, -180);
    half.closeSubpath();
    QPainterPath ellipse;
    ellipse.addEllipse(centre, terminator, radius);
    const QPainterPath litPart = lit > 0.5 ? half.united(ellipse) : half.subtracted(ellipse);

    painter.translate(centre);
    // A negative fraction, or the southern hemisphere, puts the light on the left. If both hold,
    // the two cancel. The lit shape is then turned 180 degrees about the centre.
    const bool litOnRight = (state.fraction >= 0.0) != state.southernHemisphere;
    if (!litOnRight)
        painter.rotate(180);
    painter.translate(-centre);
    painter.setBrush(QColor(250, 245, 215));
    painter.drawPath(litPart);
    painter.restore();
}

void DrawLamp(QPainter& painter, const QRectF& area, const LampState& state)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bulb = Square(area).adjusted(1, 1, -1, -1);
    const QColor base = state.lit ? state.colour : QColor(70, 70, 70);
    // The gradient's centre is moved up and to the left by a fifth of the bulb, which puts the
    // highlight there. An unlit lamp uses grey instead of its colour.
    QRadialGradient glow(bulb.center() - QPointF(bulb.width() / 5, bulb.height() / 5), bulb.width() / 1.5);
    glow.setColorAt(0.0, base.lighter(state.lit ? 180 : 150));
    glow.setColorAt(1.0, base.darker(130));
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(glow);
    painter.drawEllipse(bulb);
    painter.restore();
}

QImage RenderInstrument(QSize size, const std::function<void(QPainter&, const QRectF&)>& draw)
{
    // The image starts transparent, so anything outside the drawn shapes stays see-through.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    draw(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

template <typename Drawing>
void Instrument<Drawing>::paintEvent(QPaintEvent*)
{
    const State face = Drawing::faceOf(m_state);
    const qreal ratio = devicePixelRatioF();
    // The pixmap is sized in device pixels and tagged with the ratio, so the face is drawn in
    // widget coordinates at full resolution. For example, a 100x100 widget at ratio 2 gets a
    // 200x200 pixmap.
    const QSize pixels = size() * ratio;
    if (m_face.size() != pixels || m_face.devicePixelRatio() != ratio || !(face == m_faceDrawn)) {
        m_face = QPixmap(pixels);
        m_face.setDevicePixelRatio(ratio);
        m_face.fill(Qt::transparent);
        QPainter facePainter(&m_face);
        facePainter.setFont(font());
        Drawing::drawFace(facePainter, QRectF(rect()), face);
        m_faceDrawn = face;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_face);
    // The moving layer is painted on every call, over the cached face, from the full state.
    Drawing::drawMoving(painter, QRectF(rect()), m_state);
}

// Explicit instantiations make paintEvent, which is defined only in this file, available for these
// four drawings.
template class Instrument<WindGaugeDrawing>;
template class Instrument<CompassDrawing>;
template class Instrument<WindRoseDrawing>;
template class Instrument<MoonDrawing>;

Lamp::Lamp(QString caption, QColor litColour, QWidget* parent) : QWidget(parent), m_caption(std::move(caption))
{
    m_state.colour = std::move(litColour);
    setCursor(Qt::PointingHandCursor);
}

void Lamp::setLit(bool lit)
{
    // An unchanged state causes no repaint.
    if (m_state.lit == lit)
        return;
    m_state.lit = lit;
    update();
}

QSize Lamp::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The hint is a square bulb as tall as a line of text, a 6-pixel gap, and then the caption.
    return {metrics.height() + 6 + metrics.horizontalAdvance(m_caption), metrics.height() + 2};
}

void Lamp::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The bulb is as tall as the widget less 2 pixels and sits 1 pixel in from the corner. The
    // caption starts 6 pixels after it.
    const int side = height() - 2;
    DrawLamp(painter, QRectF(1, 1, side, side), m_state);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(side + 6, 0, width() - side - 6, height()), Qt::AlignVCenter | Qt::AlignLeft, m_caption);
}

void Lamp::mousePressEvent(QMouseEvent* event)
{
    // Only the left button emits clicked, and the base handler is not called.
    if (event->button() == Qt::LeftButton)
        Q_EMIT clicked();
}

}  // namespace brezmor
