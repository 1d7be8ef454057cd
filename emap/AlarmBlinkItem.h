#pragma once
// One entry of a tree's blink list: the item that blinks and when its blinking ends (ten
// seconds after the alarm, on the wall clock). The e-map tree and the device tree share it.

#include <QString>

#include <cstdint>

class QTreeWidgetItem;

namespace vyra {

class CAlarmBlinkItem {
public:
    static constexpr int64_t kBlinkMs = 10000;
    CAlarmBlinkItem(QTreeWidgetItem* item, int64_t nowMs)
        : m_item(item)
        , m_end(nowMs + kBlinkMs)
    {
    }
    QTreeWidgetItem* m_item;
    QString m_strID; // the e-map tree leaves it empty
    int64_t m_end; // wall-clock ms
};

} // namespace vyra
