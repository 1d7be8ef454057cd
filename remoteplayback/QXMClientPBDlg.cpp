#include "remoteplayback/QXMClientPBDlg.h"

#include "platform/core/Trace.h"
#include "platform/ui/MessageBox.h"
#include "remoteplayback/PlaybackStrings.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>

using vyra::playback::PlaybackString;

CQXMClientPBDlg::CQXMClientPBDlg(INvrPlaybackDispatch* control, QString listPath,
    QString languageCode, QString product, QRect screen, QWidget* parent)
    : QMainWindow(parent)
    , m_ctrl(control)
    , m_listPath(std::move(listPath))
    , m_languageCode(std::move(languageCode))
    , m_product(std::move(product))
    , m_screen(screen)
{
    setObjectName(QStringLiteral("102"));
    m_languageId = LanguageCodeToId(m_languageCode);
    if (control && control->Widget()) {
        control->Widget()->setObjectName(QStringLiteral("1003"));
        setCentralWidget(control->Widget()); // covers the client area as the window resizes
    }
    OnInitDialog();
}

CQXMClientPBDlg::~CQXMClientPBDlg()
{
    if (!m_destroyed) {
        m_destroyed = true;
        m_ctrl.Disconnect();
    }
    if (m_ctrl.Control() && m_ctrl.Control()->Widget() == centralWidget())
        takeCentralWidget(); // the control owns its window
}

void CQXMClientPBDlg::OnInitDialog()
{
    setWindowTitle(m_product);

    QRect screen = m_screen;
    if (screen.isEmpty() && QGuiApplication::primaryScreen())
        screen = QGuiApplication::primaryScreen()->geometry();
    const int width = static_cast<int>(screen.width() * 0.9);
    const int height = static_cast<int>(screen.height() * 0.85);
    setGeometry(screen.x() + (screen.width() - width) / 2,
        screen.y() + (screen.height() - height) / 2, width, height);

    LoadPlaybackNvrList(m_listPath, m_nvrs);
    m_ctrl.SetLanguage(m_languageCode);

    m_nvrMenu = menuBar()->addMenu(PlaybackString(102, m_languageId));
    m_nvrMenu->setObjectName(QStringLiteral("NvrMenu"));
    int id = kFirstNvrId;
    for (const auto& [name, info] : m_nvrs) {
        QAction* item = m_nvrMenu->addAction(name);
        item->setObjectName(QString::number(id));
        item->setData(id);
        // Past the last id an item cannot be chosen; a port out of range cannot be logged in to.
        item->setEnabled(id <= kLastNvrId && info.enabled);
        connect(item, &QAction::triggered, this, [this, id] { OnSelectNvr(id); });
        ++id;
    }
    const QString about = PlaybackString(101, m_languageId);
    if (!about.isEmpty()) {
        QMenu* help = menuBar()->addMenu(QStringLiteral("&?"));
        QAction* item = help->addAction(about.arg(m_product));
        item->setObjectName(QString::number(kAboutId));
        connect(item, &QAction::triggered, this, &CQXMClientPBDlg::OnAbout);
    }
}

bool CQXMClientPBDlg::RefuseWhenBusy()
{
    if (m_ctrl.IsBusy() == 0)
        return false;
    vyra::Trace(QStringLiteral("RemotePB Detect: %1\r\n").arg(1));
    vyra::MessageBox::Show(
        this, PlaybackString(103, m_languageId), vyra::MB_OK | vyra::MB_ICONWARNING, m_product);
    return true;
}

void CQXMClientPBDlg::OnSelectNvr(int id)
{
    if (id < kFirstNvrId || id > kLastNvrId || !m_nvrMenu)
        return;
    QString name;
    for (QAction* item : m_nvrMenu->actions()) {
        if (item->data().toInt() == id)
            name = item->text();
    }
    const auto it = m_nvrs.find(name);
    if (it == m_nvrs.end() || !it->second.enabled)
        return;
    if (RefuseWhenBusy())
        return;
    const PLAYBACK_NVR_INFO& nvr = it->second;
    m_ctrl.Disconnect();
    m_ctrl.Login(nvr.address, static_cast<unsigned short>(nvr.port), nvr.account, nvr.password);
    m_ctrl.Refresh();
}

void CQXMClientPBDlg::OnAbout()
{
    vyra::MessageBox::Show(
        this, QStringLiteral("QXM-Playback 1.1.3.3\n%1").arg(m_product), vyra::MB_OK, m_product);
}

void CQXMClientPBDlg::closeEvent(QCloseEvent* event)
{
    if (RefuseWhenBusy()) {
        event->ignore();
        return;
    }
    event->accept();
    if (!m_destroyed) {
        m_destroyed = true;
        m_ctrl.Disconnect();
    }
}

void CQXMClientPBDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return
        || event->key() == Qt::Key_Enter) {
        event->accept(); // the window closes only through a close request
        return;
    }
    QMainWindow::keyPressEvent(event);
}
