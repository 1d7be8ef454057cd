#pragma once
// The people-counting window: one tab, "People Counting", holding the people-counting page.
// Closing it gives the rest of the program back (the opener disabled it). UI thread only.

#include <QDialog>

#include <functional>

class CDeviceManager;
class QTabWidget;

namespace vyra {

class CPeopleCountDlg;

class CIVADialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTabId = 1278;

    explicit CIVADialog(QWidget* parent = nullptr);

    void SetDocumentQuery(std::function<bool()> hasDocument);
    // The document's devices: the tree's tick rules act only on items of known devices.
    void SetDevices(std::function<CDeviceManager*()> devices);
    // The path of "people.db".
    void SetDatabasePath(std::function<QString()> path);
    // Run when the window is closed (the opener enables the program again).
    void SetOnCancel(std::function<void()> onCancel) { m_onCancel = std::move(onCancel); }
    void OnLanguageChanged();
    CPeopleCountDlg* Page() const { return m_page; }

    void reject() override;

private:
    QTabWidget* m_tabs = nullptr;
    QStringList m_tabKeys;
    CPeopleCountDlg* m_page = nullptr;
    std::function<void()> m_onCancel;
};

} // namespace vyra
