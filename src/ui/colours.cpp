#include "ui/colours.h"

#include <QGuiApplication>
#include <QPalette>

#include <cstdint>

namespace brezmor {
namespace {

// The system colours a settings file names, as the desktop's palette has them.
QPalette::ColorRole SystemRole(int index)
{
    switch (index) {
    case 5:  // window background
        return QPalette::Base;
    case 7:  // menu text
    case 8:  // window text
        return QPalette::WindowText;
    case 9:  // caption text
    case 14:  // highlighted text
        return QPalette::HighlightedText;
    case 13:  // highlight
        return QPalette::Highlight;
    case 16:  // button shadow
        return QPalette::Mid;
    case 17:  // grey text
        return QPalette::PlaceholderText;
    case 18:  // button text
        return QPalette::ButtonText;
    case 20:  // button highlight
        return QPalette::Light;
    case 21:  // dark shadow
        return QPalette::Shadow;
    case 23:  // tool-tip text
        return QPalette::ToolTipText;
    case 24:  // tool-tip background
        return QPalette::ToolTipBase;
    default:  // 15, the face of a button, and anything unknown
        return QPalette::Button;
    }
}

}  // namespace

QColor ColourFromSetting(int value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    if ((bits >> 24) == 0xFF)
        return QGuiApplication::palette().color(QPalette::Active, SystemRole(static_cast<int>(bits & 0xFF)));
    return QColor(static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                  static_cast<int>((bits >> 16) & 0xFF));
}

int ColourSetting(const QColor& colour)
{
    return colour.red() | colour.green() << 8 | colour.blue() << 16;
}

}  // namespace brezmor
