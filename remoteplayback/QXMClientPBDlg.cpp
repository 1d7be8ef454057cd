#include "remoteplayback/QXMClientPBDlg.h"

#include "platform/core/Trace.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resources.h"
#include "remoteplayback/PlaybackStrings.h"

#include <QAction>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>

#include <iterator>

using vyra::playback::PlaybackString;

QIcon CQXMClientPBDlg::ProgramIcon()
{
    QIcon icon;
    icon.addPixmap(vyra::Resources::Bitmap(kIconId));
    icon.addPixmap(QPixmap(QStringLiteral(":/bitmaps/%1_16.png").arg(kIconId)));
    return icon;
}

CQXMClientPBDlg::CQXMClientPBDlg(INvrPlaybackDispatch* control, QString listPath,
    QString languageCode, QString product, QRect screen, QWidget* parent)
    : QMainWindow(parent)
    , m_ctrl(control)
    , m_listPath(std::move(listPath))
    , m_languageCode(std::move(languageCode))
    , m_product(std::move(product))
    , m_screen(screen)
    , m_icon(ProgramIcon())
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

namespace {

// The NVR an item of the "Select NVR" menu stands for: its place in the NVR map (names may
// repeat, and the item's text is only the shown form).
constexpr char kNvrIndexProperty[] = "nvrIndex";

} // namespace

void CQXMClientPBDlg::OnInitDialog()
{
    setWindowTitle(m_product);
    // Large and small icon in one: the window manager picks the size, and draws the minimised
    // window and the task switcher's entry from it.
    setWindowIcon(m_icon);

    QRect screen = m_screen;
    if (screen.isEmpty() && QGuiApplication::primaryScreen())
        screen = QGuiApplication::primaryScreen()->geometry();
    const int width = static_cast<int>(screen.width() * 0.9);
    const int height = static_cast<int>(screen.height() * 0.85);
    setGeometry(screen.x() + (screen.width() - width) / 2,
        screen.y() + (screen.height() - height) / 2, width, height);

    bool exportAllowed = false;
    m_nvrs.clear(); // the menu's items stand for places in this map
    LoadPlaybackNvrList(m_listPath, m_nvrs, &exportAllowed);
    // The client's list holds the NVRs' passwords: once read it goes (a later Playback click
    // writes it again). A list of another name, given by hand, stays.
    if (QFileInfo(m_listPath).fileName() == QLatin1String("playback_info.ini"))
        QFile::remove(m_listPath);
    m_ctrl.SetLanguage(m_languageCode);
    // The client hands over whether its account may export; the control exports only then.
    m_ctrl.SetExportAllowed(exportAllowed);

    m_nvrMenu = menuBar()->addMenu(PlaybackString(102, m_languageId));
    m_nvrMenu->setObjectName(QStringLiteral("NvrMenu"));
    int id = kFirstNvrId;
    int index = 0;
    for (const auto& [name, info] : m_nvrs) {
        // "&" would mark a shortcut: the NVR's name is shown as it is.
        QAction* item
            = m_nvrMenu->addAction(QString(name).replace(QLatin1Char('&'), QLatin1String("&&")));
        item->setObjectName(QString::number(id));
        item->setData(id);
        item->setProperty(kNvrIndexProperty, index++);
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
    int index = -1;
    for (QAction* item : m_nvrMenu->actions()) {
        if (item->data().toInt() == id)
            index = item->property(kNvrIndexProperty).toInt();
    }
    if (index < 0 || index >= int(m_nvrs.size()))
        return;
    const auto it = std::next(m_nvrs.begin(), index);
    if (!it->second.enabled)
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
    using vyra::DialogUnits;
    // On the heap: the window may go while the box waits, and takes its children with it.
    const QPointer<QDialog> about = new QDialog(this);
    about->setObjectName(QStringLiteral("100"));
    about->setWindowTitle(QStringLiteral("About QXM-ClientPB"));
    about->setFixedSize(DialogUnits::Size(170, 62));
    auto* text = new QLabel(QStringLiteral("QXM-ClientPB, Version 1.0"), about);
    text->setGeometry(DialogUnits::Rect(14, 14, 142, 8));
    auto* ok = vyra::PlaceControl<QPushButton>(about.data(), 1, DialogUnits::Rect(113, 41, 50, 14));
    ok->setText(QStringLiteral("OK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, about, &QDialog::accept);
    about->exec();
    delete about.data();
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
