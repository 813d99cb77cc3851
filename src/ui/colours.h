#pragma once

#include <QColor>

namespace brezmor {

// A colour as the settings file keeps it: 0x00BBGGRR, or, with a top byte
// of 0xFF, a system colour by its index in the low byte (15 is the face of
// a button, 5 a window's background, 8 a window's text, ...). The file stays
// in that form; only the windows turn it into a QColor.
[[nodiscard]] QColor ColourFromSetting(int value);
// A chosen colour in the settings file's form, 0x00BBGGRR.
[[nodiscard]] int ColourSetting(const QColor& colour);

// The caption colours of an alarm: red while raised, blue once cleared,
// black when acknowledged or never raised.
inline const QColor kAlarmRaisedColour{255, 0, 0};
inline const QColor kAlarmClearedColour{0, 0, 255};
inline const QColor kAlarmIdleColour{0, 0, 0};

}  // namespace brezmor
