#pragma once
// Dialog units of the program's dialog font (8 pt at 96 dpi): one horizontal unit is a quarter
// of the average character width (6 px), one vertical unit an eighth of its height (13 px).
// Dialogs built in code place their controls with these, so layouts keep their designed
// proportions. Rounding as the dialog manager does (to the nearest pixel).

#include <QRect>
#include <QSize>
#include <QString>

namespace vyra {

class DialogUnits {
public:
    static constexpr int X(int units) { return (units * 6 + 2) / 4; }
    static constexpr int Y(int units) { return (units * 13 + 4) / 8; }
    static QRect Rect(int x, int y, int w, int h) { return QRect(X(x), Y(y), X(w), Y(h)); }
    static QSize Size(int w, int h) { return QSize(X(w), Y(h)); }
};

// A control of type W made in parent at rect (dialog-unit rectangles from DialogUnits::Rect),
// named by its control id so tests and the string tables find it.
template <typename W, typename Parent> W* PlaceControl(Parent* parent, int id, const QRect& rect)
{
    auto* widget = new W(parent);
    widget->setObjectName(QString::number(id));
    widget->setGeometry(rect);
    return widget;
}

} // namespace vyra
