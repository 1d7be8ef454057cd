#pragma once
// The tab control of the "PTZ Sequence" page. Command 106 closes the current tab together
// with its page, unless it is the only tab. UI thread only.

#include "platform/ui/Command.h"

#include <QTabWidget>

class CTabCtrlEx : public QTabWidget, public vyra::CommandTarget {
    Q_OBJECT
public:
    static constexpr int kCloseTab = 106;

    explicit CTabCtrlEx(QWidget* parent = nullptr);

    bool OnCommand(int id, const QVariant& arg) override;
};
