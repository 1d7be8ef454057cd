#pragma once
// The people-counting page: the NVRs and cameras of "people.db" as a tree with an In and an
// Out colour per camera (stored in the database on each change), a date picker and a report
// button whose menu and chart are prepared but not filled. UI thread only.

#include "events/PeopleCountDb.h"
#include "platform/core/CriticalSection.h"

#include <QWidget>

#include <functional>

class CDeviceManager;
class QDateTimeEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QToolButton;
class QTreeWidgetItem;

namespace vyra {

class CPeopleCountDevicePanel;

class CPeopleCountDlg : public QWidget {
    Q_OBJECT
public:
    enum Control {
        kGroup = 1279,
        kTree = 1084,
        kDateLabel = 1286,
        kDatePicker = 1285,
        kReportButton = 1287,
        kChart = 1289,
    };

    explicit CPeopleCountDlg(QWidget* parent = nullptr);

    // Whether the program has a document, and the path of "people.db".
    void SetDocumentQuery(std::function<bool()> hasDocument) { m_hasDoc = std::move(hasDocument); }
    void SetDatabasePath(std::function<QString()> path) { m_path = std::move(path); }
    // The document's devices, for the tree's tick rules.
    void SetDevices(std::function<CDeviceManager*()> devices);

    bool LoadPeopleDb();
    void BuildDeviceTree();
    // False with the reason in *error when the file was not written (empty: not tried).
    bool SaveColor(const QString& key, int kind, int color, QString* error = nullptr);
    void OnLanguageChanged();
    // The picker's close-up: a message box when it holds no valid date.
    void OnDateCloseUp();
    QMenu* BuildReportMenu();

    CPeopleCountDevicePanel* Tree() const { return m_tree; }
    QString DateText() const { return m_date; }
    int Hour() const { return m_hour; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void SetTexts();
    void UpdateDateButton();
    // `key` is the NVR's key path ("NVR", "NVR/child"), as the account's device list names it.
    void AddChildItems(CNVSInfo* nvr, const QString& key, QTreeWidgetItem* parent);
    // The tree's swatch took a chosen colour: stored, or back to the stored one and the
    // operator told why.
    void KeepChosenColor(QTreeWidgetItem* swatch);

    CPeopleCountDb m_db;
    QString m_date;
    int m_hour = 0;
    CriticalSection m_lock;
    QGroupBox* m_group = nullptr;
    CPeopleCountDevicePanel* m_tree = nullptr;
    QLabel* m_dateLabel = nullptr;
    QDateTimeEdit* m_picker = nullptr;
    QToolButton* m_button = nullptr;
    QFrame* m_chart = nullptr;
    QMenu* m_menu = nullptr;
    std::function<bool()> m_hasDoc;
    std::function<QString()> m_path;
};

} // namespace vyra
