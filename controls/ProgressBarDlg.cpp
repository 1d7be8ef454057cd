#include "controls/ProgressBarDlg.h"

#include "controls/TextProgressCtrl.h"
#include "platform/core/Waits.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/StringTable.h"

#include <QCloseEvent>
#include <QFont>
#include <QKeyEvent>

#include <thread>

using vyra::DialogUnits;

namespace {
constexpr int kCaptionId = 436;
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

void CProgressBarDlg::RunWithBusyBox(QWidget* parent, const std::function<void()>& work)
{
    const Handle handle = Start(parent);
    vyra::PumpMessages(100);
    std::thread worker([&work] {
        if (work)
            work();
    });
    vyra::WaitForThread(worker);
    handle.SetDone();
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
    // Escape and Enter do not end the box.
    event->accept();
}
