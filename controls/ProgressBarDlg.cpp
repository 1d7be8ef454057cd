#include "controls/ProgressBarDlg.h"

#include "controls/TextProgressCtrl.h"
#include "platform/core/Waits.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/StringTable.h"

#include <QCloseEvent>
#include <QFont>
#include <QKeyEvent>
#include <QPushButton>

#include <thread>

using vyra::DialogUnits;

namespace {
constexpr int kCaptionId = 436;
constexpr int kCancelRepeatMs = 100;
}

void CProgressBarDlg::Handle::SetDone() const
{
    if (m_done)
        m_done->store(true);
}

bool CProgressBarDlg::Handle::IsDone() const
{
    return m_done && m_done->load();
}

CProgressBarDlg::CProgressBarDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QString::number(kTemplateId));
    setFixedSize(DialogUnits::Size(196, 56));
    m_bar = new CTextProgressCtrl(this);
    m_bar->setObjectName(QString::number(kBarId));
    m_bar->setGeometry(DialogUnits::Rect(23, 22, 145, 11));
    m_handle.m_done = std::make_shared<std::atomic<bool>>(false);
    m_handle.m_cancelled = std::make_shared<std::atomic<bool>>(false);
}

void CProgressBarDlg::MakeCancellable()
{
    if (m_cancel)
        return;
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_cancel->setGeometry(DialogUnits::Rect(73, 38, 50, 14));
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_handle.m_cancelled->store(true);
        m_cancel->setEnabled(false);
    });
}

CProgressBarDlg::~CProgressBarDlg()
{
    KillAllTimers();
}

CProgressBarDlg::Handle CProgressBarDlg::Start(QWidget* parent)
{
    auto* box = new CProgressBarDlg(parent);
    box->m_deleteWhenDone = true;
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    return box->ShowBox();
}

bool CProgressBarDlg::RunWithBusyBox(
    QWidget* parent, const std::function<void()>& work, const std::function<void()>& cancel)
{
    auto* box = new CProgressBarDlg(parent);
    box->m_deleteWhenDone = true;
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    if (cancel)
        box->MakeCancellable();
    const Handle handle = box->ShowBox();
    vyra::PumpMessages(100);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::thread worker([&work, finished] {
        if (work)
            work();
        finished->store(true);
    });
    bool cancelled = false;
    if (cancel) {
        // Ends early on Cancel and when the application quits.
        vyra::WaitPumping([&] { return finished->load() || handle.IsCancelled(); }, -1);
        // Told again until the work ends: the work may not have reached what cancel stops.
        while (!finished->load()) {
            cancelled = true;
            cancel();
            vyra::WaitPumping([&] { return finished->load(); }, kCancelRepeatMs);
        }
    }
    vyra::WaitForThread(worker);
    handle.SetDone();
    return !cancelled;
}

CProgressBarDlg::Handle CProgressBarDlg::ShowBox()
{
    m_closing = false;
    m_caption = vyra::StringTable::Load(kCaptionId);
    UpdateCaption();
    m_bar->SetMarquee(true, kMarqueeStepMs);
    m_bar->SetTextAlign(1);
    m_bar->SetRange32(0, 100);
    SetTimer(kCloseTimer, kCloseTickMs);
    setWindowModality(Qt::ApplicationModal);
    if (QWidget* p = parentWidget())
        move(p->mapToGlobal(p->rect().center()) - rect().center());
    show();
    raise();
    return m_handle;
}

void CProgressBarDlg::SetDone()
{
    m_handle.SetDone();
}

void CProgressBarDlg::UpdateCaption()
{
    m_bar->SetWindowText(m_caption);
}

void CProgressBarDlg::OnTimer(int id)
{
    if (id == kCloseTimer && m_handle.IsDone()) {
        KillTimer(kCloseTimer);
        accept();
    }
}

void CProgressBarDlg::accept()
{
    m_bar->SetMarquee(false, 0);
    m_bar->SetPos(0);
    m_closing = true;
    // The next showing gets its own flag; handles of this one stay done.
    m_handle.m_done = std::make_shared<std::atomic<bool>>(false);
    m_handle.m_cancelled = std::make_shared<std::atomic<bool>>(false);
    if (m_cancel)
        m_cancel->setEnabled(true);
    QDialog::accept(); // hides
    if (m_deleteWhenDone)
        deleteLater();
}

void CProgressBarDlg::reject()
{
}

void CProgressBarDlg::closeEvent(QCloseEvent* event)
{
    if (!m_closing)
        event->ignore();
}

void CProgressBarDlg::keyPressEvent(QKeyEvent* event)
{
    // Escape and Enter do not end the box; Escape presses Cancel where there is one.
    if (event->key() == Qt::Key_Escape && m_cancel && m_cancel->isEnabled())
        m_cancel->click();
    event->accept();
}
