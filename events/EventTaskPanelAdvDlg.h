#pragma once
// The advanced event pane (pane 429): a task panel with the group "Event Filter", holding the
// tab host with the filter page, and the group "Event History" with the link that opens the
// people-counting window. UI thread only.

#include "events/AdvEventPane.h"

#include <QWidget>

#include <functional>

class CDeviceManager;

namespace vyra {

class CEventSettingAdvDlg;
class CEventSettingTabDlg;
class CVyraClientControl;
class TaskPanel;

class CEventTaskPanelAdvDlg : public QWidget, public IAdvEventPane {
    Q_OBJECT
public:
    static constexpr int kPeopleCountingLink = 715;

    explicit CEventTaskPanelAdvDlg(QWidget* parent = nullptr);

    void SetOwner(CVyraClientControl* owner);
    void SetDevices(std::function<CDeviceManager*()> devices);
    // What the "People Counting" link opens.
    void SetPeopleCountingOpener(std::function<void()> open) { m_openPeople = std::move(open); }

    // Each group enabled as asked when the current user has the advanced event right
    // (collapsed when disabled); without the right disabled and collapsed. Then the window.
    void EnablePanel(bool enable);
    void ApplyAccountRights();
    void OnLanguageChanged();

    // IAdvEventPane
    void FillDeviceTree() override;
    void SetRowsLimit(int rowLimit, int eventTypes) override;

    TaskPanel* Panel() const { return m_panel; }
    CEventSettingAdvDlg* TabHost() const { return m_tabs; }
    CEventSettingTabDlg* Page() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TaskPanel* m_panel = nullptr;
    CEventSettingAdvDlg* m_tabs = nullptr;
    std::function<void()> m_openPeople;
};

} // namespace vyra
