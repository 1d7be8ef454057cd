#pragma once
// The busy box: a small frameless window with one sliding progress bar under "Processing ...",
// shown while a long operation runs. It lives on the UI thread and keeps moving while the UI
// thread waits for workers (its timers run inside WaitForThreads, WaitPumping and
// PumpMessages); the blocking work itself belongs on worker threads. While shown it is
// application-modal: other windows get no input, so no second command starts during a pumped
// wait. Escape and the close command do nothing; only SetDone ends it, at its next 30 ms tick.
// A box whose work can be cancelled shows a Cancel button (Escape presses it).
//
// One-shot use: Handle h = CProgressBarDlg::Start(); ... h.SetDone(); the box deletes itself.
// Persistent use (the device tab's box): ShowBox() ... SetDone() hides it, ShowBox() again.

#include "platform/ui/WindowTimers.h"

#include <QDialog>

#include <atomic>
#include <functional>
#include <memory>

class CTextProgressCtrl;
class QPushButton;

class CProgressBarDlg : public QDialog, public vyra::WindowTimers {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 422;
    static constexpr int kBarId = 1144;
    static constexpr int kCloseTimer = 1;
    static constexpr int kCloseTickMs = 30;
    static constexpr int kMarqueeStepMs = 5;

    // Ends one showing of a box. Copyable; SetDone may be called from any thread, any number
    // of times, also after the box has gone (then it does nothing).
    class Handle {
    public:
        Handle() = default;
        void SetDone() const;
        bool IsDone() const;
        bool IsValid() const { return bool(m_done); }
        // The operator pressed Cancel on this showing.
        bool IsCancelled() const { return m_cancelled && m_cancelled->load(); }

    private:
        friend class CProgressBarDlg;
        std::shared_ptr<std::atomic<bool>> m_done;
        std::shared_ptr<std::atomic<bool>> m_cancelled;
    };

    explicit CProgressBarDlg(QWidget* parent = nullptr);
    ~CProgressBarDlg() override;

    // UI thread. Makes a box that deletes itself when done, shows it and returns its handle.
    static Handle Start(QWidget* parent = nullptr);

    // UI thread. The usual pattern in one call: shows a one-shot box, lets it paint for 100 ms,
    // runs work on a worker thread while the UI thread waits pumping, then ends the box.
    // With cancel, the box has a Cancel button: when the operator presses it, or the
    // application quits, before the work is done, cancel runs (on the UI thread; it must make
    // the work end soon) and the box waits for the worker. False when cancelled so.
    static bool RunWithBusyBox(QWidget* parent, const std::function<void()>& work,
        const std::function<void()>& cancel = {});

    // UI thread. Shows the box (again) with a fresh done flag: caption, marquee, close timer.
    Handle ShowBox();
    // UI thread (workers hold a Handle). Ends the current showing, or the next one when the
    // box is not shown yet, at the next tick.
    void SetDone();
    // Reloads the caption into the bar.
    void UpdateCaption();
    CTextProgressCtrl* Bar() const { return m_bar; }

    void accept() override;
    void reject() override; // Escape: nothing

protected:
    void OnTimer(int id) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void MakeCancellable();

    CTextProgressCtrl* m_bar = nullptr; // child
    QPushButton* m_cancel = nullptr; // child; only in a box that can be cancelled
    QString m_caption;
    Handle m_handle;
    bool m_deleteWhenDone = false;
    bool m_closing = false;
};
