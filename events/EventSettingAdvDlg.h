#pragma once
// The tab host of the advanced event pane: one tab, "Current Event", whose page is the filter
// page. UI thread only.

#include <QTabWidget>

namespace vyra {

class CEventSettingTabDlg;
class CVyraClientControl;

class CEventSettingAdvDlg : public QTabWidget {
    Q_OBJECT
public:
    static constexpr int kTabId = 1175;

    explicit CEventSettingAdvDlg(QWidget* parent = nullptr);

    void SetOwner(CVyraClientControl* owner);
    void ApplyAccountRights();
    void OnLanguageChanged();
    CEventSettingTabDlg* Page() const { return m_page; }
    QStringList TabKeys() const { return m_tabKeys; }

private:
    QStringList m_tabKeys;
    CEventSettingTabDlg* m_page = nullptr;
};

} // namespace vyra
