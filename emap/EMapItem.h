#pragma once
// One camera icon of the picture-map canvas, and the rule that picks the image an icon is drawn
// with (its alarm blinking, its style images, the unacknowledged alarm picture).

#include <QString>

#include <cstdint>

namespace vyra {

struct CEMapItem {
    QString ID; // the camera's device key
    int X = 0; // centre in zoomed pixels
    int Y = 0;
    bool Selected = false;
    bool MouseOver = false;
    int Rotate = 0; // 0..7: turned clockwise by 45 degrees times the code
    int IPCamStyle = 1; // 1..6
    int64_t AlarmStart = 0; // wall-clock ms at which the alarm started
    bool Alarm = false;
};

// Styles 3 (Cute) and 4 (Speed Dome) never turn.
bool EMapStyleRotates(int style);
// Degrees the icon of the style is turned by for the rotation code.
double EMapIconAngle(int style, int rotate);

enum class EMapIconImage {
    None, // nothing drawn this pass
    Alert,
    Alert2,
    AlertSel,
    Alert2Sel,
    StyleNormal,
    StyleActive,
    StyleMouseOver,
};

struct EMapIconChoice {
    EMapIconImage image = EMapIconImage::None;
    bool alarmHalfSize = false; // the alert pictures' half size instead of the style's
    int setIconBlink = -1; // the camera's icon-blink flag afterwards: -1 unchanged, 0 or 1
    bool endAlarm = false; // the icon's alarm is over
};

// What one draw of an icon shows. found: the icon names a known camera; iconBlink: that
// camera's icon-blink flag (true when its alarm was acknowledged); highlighted: selected or
// under the mouse. An alarm lasts while its elapsed time, to the nearest second, is at most
// 10 s; while it lasts the picture follows the parity of the clock's seconds.
EMapIconChoice ChooseIconImage(const CEMapItem& item, bool autoClear, bool found, bool iconBlink,
    bool highlighted, int64_t nowMs);

} // namespace vyra
