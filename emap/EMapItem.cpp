/*
 * Decides how one camera icon is drawn: how far it is turned and which picture it shows. Choosing
 * a picture changes nothing by itself. Flag changes and the end of an alarm go back in the choice
 * for the caller to apply, and the next draw depends on them.
 */
#include "emap/EMapItem.h"

namespace vyra {

bool EMapStyleRotates(int style)
{
    return style != 3 && style != 4;
}

double EMapIconAngle(int style, int rotate)
{
    return EMapStyleRotates(style) ? 45.0 * rotate : 0.0;
}

EMapIconChoice ChooseIconImage(const CEMapItem& item, bool autoClear, bool found, bool iconBlink,
    bool highlighted, int64_t nowMs)
{
    EMapIconChoice choice;
    // An icon without a known camera counts as normal, so outside an alarm it shows its style
    // image.
    const bool normal = !found || iconBlink;
    choice.alarmHalfSize = item.Alarm || !(autoClear || normal);
    if (item.Alarm) {
        if (found)
            choice.setIconBlink = 0;
        // The true elapsed time: an icon left off-screen for an hour does not blink again.
        const int64_t elapsedMs = nowMs - item.AlarmStart;
        // Rounds to the nearest second: 10499 ms gives 10 and still blinks, 10500 ms gives 11 and
        // ends. A negative value, from a clock set back, keeps the alarm running.
        const int64_t elapsed = (elapsedMs + 500) / 1000;
        if (elapsedMs < 0 || elapsed <= 10) {
            const bool even = ((nowMs / 1000) % 2) == 0;
            choice.image = highlighted ? (even ? EMapIconImage::AlertSel : EMapIconImage::Alert2Sel)
                                       : (even ? EMapIconImage::Alert : EMapIconImage::Alert2);
        } else {
            choice.endAlarm = true;
        }
        return choice;
    }
    if (autoClear || normal) {
        if (autoClear && found)
            choice.setIconBlink = 1;
        choice.image = item.MouseOver ? EMapIconImage::StyleMouseOver
            : highlighted             ? EMapIconImage::StyleActive
                                      : EMapIconImage::StyleNormal;
        return choice;
    }
    choice.image = highlighted ? EMapIconImage::AlertSel : EMapIconImage::Alert;
    return choice;
}

} // namespace vyra
