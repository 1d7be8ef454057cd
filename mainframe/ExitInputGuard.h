// Once the exit is under way its steps wait with events running while the window stays shown:
// the operator's clicks, keys, wheel turns, menus and drops must reach nothing then (each would
// call the engine on connections the exit is releasing). Only the active modal window (the
// exit's own message boxes) still takes input; painting, timers and the network go on.
#pragma once

#include <QObject>

namespace vyra {

class ExitInputGuard : public QObject {
public:
    // Installs itself on the application (UI thread); removed when destroyed.
    explicit ExitInputGuard(QObject* parent = nullptr);
    ~ExitInputGuard() override;

    // Whether the event is one the operator makes (press, key, wheel, menu, drag or drop).
    static bool IsOperatorInput(const QEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace vyra
