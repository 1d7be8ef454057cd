#pragma once
// Dialog units of the program's dialog font (8 pt at 96 dpi): one horizontal unit is a quarter
// of the average character width (6 px), one vertical unit an eighth of its height (13 px).
// Dialogs built in code place their controls with these, so layouts keep their designed
// proportions. Rounding as the dialog manager does (to the nearest pixel).

#include <QRect>
#include <QSize>

namespace vyra {

class DialogUnits {
public:
    static constexpr int X(int units) { return (units * 6 + 2) / 4; }
    static constexpr int Y(int units) { return (units * 13 + 4) / 8; }
    static QRect Rect(int x, int y, int w, int h) { return QRect(X(x), Y(y), X(w), Y(h)); }
    static QSize Size(int w, int h) { return QSize(X(w), Y(h)); }
};

} // namespace vyra
