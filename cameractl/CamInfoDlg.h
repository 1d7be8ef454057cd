#pragma once
// The "Device Info" page of the task pane: six rows of label and value for a camera or an NVR,
// and for an NVR two more rows with its disk use and system load as bars and percentages,
// refreshed by timer 0 (every 1000 ms; the first tick after an NVR is shown comes after
// 500 ms). Texts are plain text. Every control's objectName is its id. UI thread only.

#include "platform/ui/WindowTimers.h"

#include <QString>
#include <QWidget>

#include <functional>

class CDeviceManager;
class QLabel;
class QProgressBar;

class CCamInfoDlg : public QWidget, public vyra::WindowTimers {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 1000;
    static constexpr int kFirstRefreshMs = 500;

    explicit CCamInfoDlg(QWidget* parent = nullptr);

    // Where the timer looks the shown NVR up; without one the bars are not refreshed.
    void SetDeviceManager(std::function<CDeviceManager*()> devices)
    {
        m_devices = std::move(devices);
    }

    // Rows: label id, value id.
    static constexpr int kRows[6][2] = { { 1002, 1003 }, { 1004, 1005 }, { 1009, 1010 },
        { 1006, 1015 }, { 1011, 1012 }, { 1013, 1014 } };
    // A label's text: the string with ":" added unless it holds one.
    static QString LabelText(int stringId);

    void SetRow(int row, int labelString, const QString& value);
    void SetValue(int row, const QString& value);
    // The two load rows (7 disk, 8 system).
    void ShowLoadRows(bool show);
    void SetLoadBars(float disk, float cpu);
    void SetNvrKey(const QString& key) { m_strNvrKey = key; }
    QString NvrKey() const { return m_strNvrKey; }
    void ReloadString();

    QLabel* Label(int id) const;
    QProgressBar* Bar(int id) const;
    void OnTimer(int id) override;

private:
    void SetPercent(QLabel* label, QProgressBar* bar, const QString& text, int whole);
    void ResetTexts();

    QString m_strNvrKey;
    std::function<CDeviceManager*()> m_devices;
};
