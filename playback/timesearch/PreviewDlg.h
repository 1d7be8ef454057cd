#pragma once
// The small pop-up that shows one recorded picture under the time search's bar view: the
// picture, its time (the NVR's wall clock) and the camera's name. It hides itself as soon as
// the cursor moves onto it. UI thread only.

#include "platform/ui/WindowTimers.h"

#include <QDialog>
#include <QImage>

#include <cstdint>

class QLabel;

class CPreviewDlg : public QDialog, public vyra::WindowTimers {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 409;
    static constexpr int kHideTimer = 1;

    CPreviewDlg(int width, int height, QWidget* parent = nullptr);

    // Shows the picture with its time (seconds since 1970, shown as the fields of UTC) and
    // the site name; the picture is copied.
    void ShowFrame(const QString& siteName, int64_t time, const QImage& picture);
    QString TimeText() const;
    QString SiteText() const;
    // The self-hiding check of the timer (tests call it with a position).
    void HideIfCursorInside(const QPoint& clientPos);

protected:
    void OnTimer(int id) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_time = nullptr;
    QLabel* m_site = nullptr;
    QImage m_picture;
};
