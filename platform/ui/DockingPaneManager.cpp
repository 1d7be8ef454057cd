#include "platform/ui/DockingPaneManager.h"

#include "platform/ui/StoredFile.h"

#include <QCloseEvent>
#include <QDataStream>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QLayout>
#include <QMainWindow>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabBar>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace vyra {

namespace {

QString& LayoutFolderOverride()
{
    static QString folder;
    return folder;
}

// Version of the stored arrangement; a change of the pane set would bump it.
constexpr int kStateVersion = 1;
// First word of a stored file that holds the frame's placement beside the arrangement.
constexpr quint32 kFileMarker = 0x56594452; // "VYDR"

Qt::DockWidgetArea AreaOf(DockingPaneManager::Direction d)
{
    switch (d) {
    case DockingPaneManager::Direction::Left:
        return Qt::LeftDockWidgetArea;
    case DockingPaneManager::Direction::Right:
        return Qt::RightDockWidgetArea;
    case DockingPaneManager::Direction::Top:
        return Qt::TopDockWidgetArea;
    case DockingPaneManager::Direction::Bottom:
        return Qt::BottomDockWidgetArea;
    }
    return Qt::LeftDockWidgetArea;
}

// What the operator may do with a pane of that enabled state: move it, float it, and close it
// when closing is allowed.
QDockWidget::DockWidgetFeatures FeaturesOf(int state, bool closable)
{
    QDockWidget::DockWidgetFeatures features = QDockWidget::NoDockWidgetFeatures;
    if (state & DockingPaneManager::PaneActionsEnabled) {
        features = QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable;
        if (closable)
            features |= QDockWidget::DockWidgetClosable;
    }
    return features;
}

} // namespace

DockingPaneManager::DockingPaneManager(QMainWindow* frame)
    : QObject(frame)
    , m_frame(frame)
{
    frame->setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
}

DockingPaneManager::~DockingPaneManager() = default;

QDockWidget* DockingPaneManager::CreatePane(
    int id, const QString& caption, QSize size, Direction direction, int neighbourId)
{
    if (QDockWidget* existing = FindPane(id))
        return existing;
    if (!m_frame)
        return nullptr;
    auto* dock = new QDockWidget(caption, m_frame);
    // saveState() keys panes by object name; the numeric id keeps it stable across versions.
    dock->setObjectName(QString::number(id));
    auto* placeholder = new QWidget(dock);
    placeholder->setObjectName(QStringLiteral("placeholder"));
    placeholder->setMinimumSize(size.boundedTo(QSize(200, 120)) / 2);
    dock->setWidget(placeholder);
    dock->installEventFilter(this);
    dock->setFeatures(FeaturesOf(PaneEnabled, m_closable));
    // A pane created after a stored arrangement was applied takes its stored place.
    const bool placed = m_restored && m_frame->restoreDockWidget(dock);
    Pane pane;
    pane.dock = dock;
    pane.placeholder = placeholder;
    pane.storedPlace = placed;
    m_panes[id] = pane;
    m_order.push_back(id);
    QDockWidget* neighbour = neighbourId ? FindPane(neighbourId) : nullptr;
    if (!placed && neighbour) {
        m_frame->addDockWidget(m_frame->dockWidgetArea(neighbour), dock);
        const Qt::Orientation orientation
            = (direction == Direction::Top || direction == Direction::Bottom) ? Qt::Vertical
                                                                              : Qt::Horizontal;
        m_frame->splitDockWidget(neighbour, dock, orientation);
    } else if (!placed) {
        m_frame->addDockWidget(AreaOf(direction), dock);
    }
    const bool vertical = direction == Direction::Top || direction == Direction::Bottom;
    if (!placed && (!neighbour || vertical))
        m_frame->resizeDocks({ dock }, { vertical ? size.height() : size.width() },
            vertical ? Qt::Vertical : Qt::Horizontal);

    connect(dock, &QDockWidget::visibilityChanged, this,
        [this, id](bool visible) { OnVisibilityChanged(id, visible); });
    if (m_frame->isVisible() && !(placed && dock->isHidden())) {
        dock->show();
        RequestWindow(id);
    }
    return dock;
}

QDockWidget* DockingPaneManager::FindPane(int id) const
{
    auto it = m_panes.find(id);
    return it == m_panes.end() ? nullptr : it->second.dock.data();
}

std::vector<int> DockingPaneManager::PaneIds() const
{
    std::vector<int> ids;
    for (int id : m_order) {
        if (FindPane(id))
            ids.push_back(id);
    }
    return ids;
}

bool DockingPaneManager::HasStoredPlace(int id) const
{
    auto it = m_panes.find(id);
    return it != m_panes.end() && it->second.storedPlace;
}

int DockingPaneManager::IdOf(QObject* dock) const
{
    for (const auto& [id, pane] : m_panes) {
        if (pane.dock == dock)
            return id;
    }
    return 0;
}

void DockingPaneManager::AttachPane(int id, int toId)
{
    QDockWidget* dock = FindPane(id);
    QDockWidget* to = FindPane(toId);
    if (!dock || !to || !m_frame || dock == to)
        return;
    m_frame->tabifyDockWidget(to, dock);
}

void DockingPaneManager::ShowPane(int id)
{
    QDockWidget* dock = FindPane(id);
    if (!dock)
        return;
    dock->show();
    dock->raise();
    RequestWindow(id);
}

void DockingPaneManager::ClosePane(int id)
{
    QDockWidget* dock = FindPane(id);
    if (!dock || dock->isHidden())
        return;
    dock->close(); // the event filter tells the handler
}

bool DockingPaneManager::IsPaneClosed(int id) const
{
    QDockWidget* dock = FindPane(id);
    return !dock || dock->isHidden();
}

bool DockingPaneManager::IsPaneInFront(int id) const
{
    QDockWidget* dock = FindPane(id);
    if (!dock || dock->isHidden() || !m_frame)
        return false;
    // A tabbed group keeps the panes behind its current tab open (isVisible() stays true) but
    // moves them out of the frame; a floating pane is a window of its own.
    return dock->isWindow() || m_frame->rect().intersects(dock->geometry());
}

void DockingPaneManager::SetCaption(int id, const QString& caption)
{
    if (QDockWidget* dock = FindPane(id))
        dock->setWindowTitle(caption);
}

void DockingPaneManager::SetPaneEnabled(int id, int state)
{
    auto it = m_panes.find(id);
    if (it == m_panes.end() || !it->second.dock)
        return;
    it->second.enabled = state & PaneEnabled;
    QDockWidget* dock = it->second.dock;
    dock->setFeatures(FeaturesOf(state, m_closable));
    if (QWidget* w = dock->widget())
        w->setEnabled(state & PaneClientEnabled);
}

void DockingPaneManager::SetPanesClosable(bool closable)
{
    m_closable = closable;
    for (const auto& [id, pane] : m_panes) {
        if (pane.dock)
            pane.dock->setFeatures(FeaturesOf(pane.enabled, m_closable));
    }
}

int DockingPaneManager::PaneEnabledState(int id) const
{
    auto it = m_panes.find(id);
    return it == m_panes.end() ? 0 : it->second.enabled;
}

void DockingPaneManager::AttachWindow(int id, QWidget* window)
{
    auto it = m_panes.find(id);
    if (it == m_panes.end() || !it->second.dock || !window)
        return;
    QDockWidget* dock = it->second.dock;
    if (dock->widget() == window)
        return;
    dock->setWidget(window);
    window->show();
    if (it->second.placeholder) {
        it->second.placeholder->deleteLater();
        it->second.placeholder = nullptr;
    }
}

QWidget* DockingPaneManager::PaneWindow(int id) const
{
    auto it = m_panes.find(id);
    if (it == m_panes.end() || !it->second.dock)
        return nullptr;
    QWidget* w = it->second.dock->widget();
    return w == it->second.placeholder ? nullptr : w;
}

void DockingPaneManager::RequestWindow(int id)
{
    if (PaneWindow(id) || !m_notify)
        return;
    m_notify(PaneNeedsWindow, id);
}

void DockingPaneManager::RequestAllWindows()
{
    for (int id : PaneIds())
        RequestWindow(id);
}

void DockingPaneManager::OnVisibilityChanged(int id, bool visible)
{
    if (visible)
        RequestWindow(id);
    emit PaneVisibilityChanged(id, visible);
}

bool DockingPaneManager::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close) {
        const int id = IdOf(watched);
        if (id && m_notify)
            m_notify(PaneClosing, id);
    }
    return QObject::eventFilter(watched, event);
}

QByteArray DockingPaneManager::SaveState() const
{
    return m_frame ? m_frame->saveState(kStateVersion) : QByteArray();
}

bool DockingPaneManager::RestoreState(const QByteArray& state)
{
    if (!m_frame || state.isEmpty())
        return false;
    if (!m_frame->restoreState(state, kStateVersion))
        return false;
    m_restored = true;
    // Panes that the arrangement shows get their windows now.
    for (int id : PaneIds()) {
        if (!IsPaneClosed(id))
            RequestWindow(id);
    }
    // A floating pane comes back while the frame is being shown: the frame is mapped (and
    // raised) after it and would cover it. Once the frame is up, the floating panes go above it.
    QTimer::singleShot(0, this, [this] { RaiseFloatingPanes(); });
    return true;
}

void DockingPaneManager::RaiseFloatingPanes()
{
    if (!m_frame)
        return;
    for (int id : PaneIds()) {
        QDockWidget* dock = FindPane(id);
        if (!dock || !dock->isFloating() || dock->isHidden())
            continue;
        // A tool window owned by the frame: the window manager keeps it above the frame.
        if (QWindow* window = dock->windowHandle(); window && m_frame->windowHandle())
            window->setTransientParent(m_frame->windowHandle());
        dock->raise();
    }
}

void DockingPaneManager::SetLayoutFolder(const QString& folder)
{
    LayoutFolderOverride() = folder;
}

QString DockingPaneManager::LayoutFolder()
{
    if (!LayoutFolderOverride().isEmpty())
        return LayoutFolderOverride();
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
        + QStringLiteral("/DockingLayouts");
}

QString DockingPaneManager::LayoutPath(const QString& name) const
{
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    if (!valid.match(name).hasMatch())
        return {};
    return LayoutFolder() + QLatin1Char('/') + name + QStringLiteral(".layout");
}

bool DockingPaneManager::SaveLayout(const QString& name) const
{
    const QString path = LayoutPath(name);
    if (path.isEmpty() || !m_frame)
        return false;
    QDir().mkpath(LayoutFolder());
    // The frame's placement (position, size, maximized) travels with its panes.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    // Version 2 adds the sizes of the panes the operator saw.
    const auto shown = m_notedSizes.empty() ? ShownSizes() : m_notedSizes;
    out << kFileMarker << quint32(2) << m_frame->saveGeometry() << SaveState()
        << quint32(shown.size());
    for (const auto& [id, size] : shown)
        out << qint32(id) << qint32(size);
    // A stored arrangement the start could not read is kept aside before this replaces it.
    return StoredFile::WriteBytes(path, bytes);
}

bool DockingPaneManager::HasLayout(const QString& name) const
{
    const QString path = LayoutPath(name);
    return !path.isEmpty() && QFile::exists(path);
}

bool DockingPaneManager::ReadLayout(const QString& name, QByteArray& geometry, QByteArray& state,
    std::vector<std::pair<int, int>>& sizes, QString& why) const
{
    const QString path = LayoutPath(name);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        why = file.errorString();
        return true;
    }
    if (file.size() > 1024 * 1024) { // an arrangement is a few kilobytes
        why = QStringLiteral("too large");
        return true;
    }
    const QByteArray bytes = file.readAll();
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 marker = 0;
    quint32 version = 0;
    in >> marker >> version;
    if (marker == kFileMarker && (version == 1 || version == 2)) {
        in >> geometry >> state;
        quint32 count = 0;
        if (version == 2)
            in >> count;
        for (quint32 i = 0; i < count && in.status() == QDataStream::Ok && i < 1024; ++i) {
            qint32 id = 0;
            qint32 size = 0;
            in >> id >> size;
            sizes.emplace_back(id, size);
        }
        if (in.status() != QDataStream::Ok || !in.atEnd()) {
            geometry.clear();
            state.clear();
            sizes.clear();
            why = QStringLiteral("cut short");
        }
    } else {
        state = bytes; // the panes alone, as earlier versions stored them
    }
    return true;
}

bool DockingPaneManager::LoadLayout(const QString& name)
{
    QByteArray geometry;
    QByteArray state;
    std::vector<std::pair<int, int>> sizes;
    QString why;
    if (!ReadLayout(name, geometry, state, sizes, why))
        return false;
    if (why.isEmpty() && !RestoreState(state))
        why = QStringLiteral("not an arrangement of these panes");
    if (why.isEmpty()) {
        m_loadedSizes = std::move(sizes);
        return true;
    }
    StoredFile::NoteUnreadable(LayoutPath(name), why);
    StoredFile::ReportReadFailureLater(
        LayoutPath(name), QStringLiteral("The panes start in their default arrangement."));
    return false;
}

bool DockingPaneManager::RestoreFrameGeometry(const QString& name)
{
    QByteArray geometry;
    QByteArray state;
    std::vector<std::pair<int, int>> sizes;
    QString why;
    // A file that cannot be read is told about once, by LoadLayout.
    if (!m_frame || !ReadLayout(name, geometry, state, sizes, why) || !why.isEmpty()
        || geometry.isEmpty())
        return false;
    // Qt keeps a restored rectangle on a screen that is there now and inside its free area.
    return m_frame->restoreGeometry(geometry);
}

namespace {

bool StacksVertically(Qt::DockWidgetArea area)
{
    return area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
}

} // namespace

std::vector<std::pair<int, int>> DockingPaneManager::ShownSizes() const
{
    std::vector<std::pair<int, int>> sizes;
    if (!m_frame)
        return sizes;
    for (int id : PaneIds()) {
        QDockWidget* dock = FindPane(id);
        if (!IsPaneInFront(id) || dock->isFloating())
            continue;
        const Qt::DockWidgetArea area = m_frame->dockWidgetArea(dock);
        if (area == Qt::NoDockWidgetArea)
            continue;
        sizes.emplace_back(id, StacksVertically(area) ? dock->height() : dock->width());
    }
    return sizes;
}

void DockingPaneManager::NoteShownSizes()
{
    // Laid out as the operator sees the frame, not as the last event pass left it.
    if (m_frame && m_frame->layout())
        m_frame->layout()->activate();
    m_notedSizes = ShownSizes();
}

void DockingPaneManager::ApplyShownSizes()
{
    if (!m_frame || m_loadedSizes.empty())
        return;
    if (m_frame->layout())
        m_frame->layout()->activate();
    const auto now = ShownSizes();
    for (Qt::DockWidgetArea area : { Qt::LeftDockWidgetArea, Qt::RightDockWidgetArea,
             Qt::TopDockWidgetArea, Qt::BottomDockWidgetArea }) {
        QList<QDockWidget*> docks;
        QList<int> sizes;
        std::vector<int> ids;
        for (const auto& [id, size] : now)
            if (m_frame->dockWidgetArea(FindPane(id)) == area)
                ids.push_back(id);
        for (const auto& [id, size] : m_loadedSizes) {
            QDockWidget* dock = FindPane(id);
            if (!dock || std::find(ids.begin(), ids.end(), id) == ids.end())
                continue;
            docks.append(dock);
            sizes.append(size);
        }
        // Only an area that shows the panes it showed then: other panes leave no sizes to
        // give back.
        if (docks.isEmpty() || size_t(docks.size()) != ids.size())
            continue;
        m_frame->resizeDocks(docks, sizes, StacksVertically(area) ? Qt::Vertical : Qt::Horizontal);
    }
    m_loadedSizes.clear();
}

} // namespace vyra
