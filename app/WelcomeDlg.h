#pragma once
// The splash window shown while the main window is created and the document loads: a
// borderless picture with the product name, the version, a rights notice and a "Loading Now"
// text whose dots grow and shrink every half second. It lives on the UI thread and animates
// whenever the UI thread runs events (the start-up's waits pump them); CloseSplash ends it on
// its next 100 ms tick. UI thread only.

#include "platform/ui/WindowTimers.h"

#include <QDialog>
#include <QPixmap>

class QLabel;

namespace vyra {

class CWelcomeDlg : public QDialog, public WindowTimers {
public:
    enum {
        IDD = 415,
        IDB_BACKGROUND = 416,
        IDC_TITLE = 1136,
        IDC_VERSION = 1137,
        IDC_PROGRESS = 1138,
        IDC_NOTICE = 1126
    };
    enum { TIMER_PROGRESS = 1 };

    explicit CWelcomeDlg(QWidget* parent = nullptr);
    ~CWelcomeDlg() override;

    // Asks the splash to end; it does so on its next timer tick.
    void CloseSplash();
    void SetProgressText(const QString& text);
    void OnTimer(int id) override;

    QString ProgressText() const;
    QString VersionText() const;
    QString NoticeText() const;
    QString TitleText() const;
    QSize BitmapSize() const { return m_bitmap.size(); }

    // The background file, relative to the current folder; the built-in picture otherwise.
    static QString BackgroundFile();
    // The version line: "ver. C" in front of the product version unless it holds it already,
    // then a blank and the special-build text.
    static QString FormatVersionLine(const QString& productVersion, const QString& specialBuild);
    // The notice with every "%s" replaced by the brand ("SUPPLIER" for the brand "NVR").
    static QString FormatNotice(const QString& notice, const QString& brand);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* AddLabel(int id, const QRect& rect, const QString& text, const QFont* font);

    QString m_strProgressBase;
    QLabel* m_title = nullptr;
    QLabel* m_progress = nullptr;
    QLabel* m_version = nullptr;
    QLabel* m_notice = nullptr;
    QPixmap m_bitmap;
    bool m_bClose = false;
    unsigned m_nCounter = 0;
};

// Shows the splash without blocking; it deletes itself when it has closed.
void ShowWelcomeDialog(CWelcomeDlg* dlg);

} // namespace vyra
