#pragma once

// Docking panes of a main window, by id, over QDockWidget. A pane is created empty; when it is
// first shown without a window the notify handler is asked for one (code PaneNeedsWindow), so
// pane dialogs are only built when the operator sees them. Panes can be tabbed together,
// closed (hidden) and shown again, enabled in the two parts the old kit knew (client area,
// pane actions), and the whole arrangement is saved and restored under a name.
//
// UI thread only.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>
#include <map>
#include <utility>
#include <vector>

class QDockWidget;
class QMainWindow;
class QWidget;

namespace vyra {

class DockingPaneManager : public QObject {
    Q_OBJECT
public:
    enum class Direction { Left, Right, Top, Bottom };

    // Notification codes handed to the notify handler.
    static constexpr int PaneNeedsWindow = 1;
    static constexpr int PaneClosing = 3;

    // Enabled-state bits of a pane; PaneEnabled is both.
    static constexpr int PaneClientEnabled = 1;
    static constexpr int PaneActionsEnabled = 2;
    static constexpr int PaneEnabled = 3;

    explicit DockingPaneManager(QMainWindow* frame);
    ~DockingPaneManager() override;

    // Creates a pane docked at a side of the frame; with a neighbour, the new pane is placed
    // beside it in that direction (Bottom: below it). The size is a hint for the dock area.
    // Creating an id twice returns the existing pane.
    QDockWidget* CreatePane(
        int id, const QString& caption, QSize size, Direction direction, int neighbourId = 0);
    QDockWidget* FindPane(int id) const;
    std::vector<int> PaneIds() const;
    // True when the pane took its place from a restored arrangement when it was created.
    bool HasStoredPlace(int id) const;
    bool HasPane(int id) const { return FindPane(id) != nullptr; }

    // Puts pane id into the tab container of pane toId.
    void AttachPane(int id, int toId);
    // Shows the pane (selecting its tab when it is tabbed). Asks for its window when it has none.
    void ShowPane(int id);
    // Hides the pane; the notify handler hears PaneClosing first.
    void ClosePane(int id);
    bool IsPaneClosed(int id) const;
    // Open and not behind another pane of its tabbed group: what the operator sees.
    bool IsPaneInFront(int id) const;
    void SetCaption(int id, const QString& caption);

    // Enabled state: PaneEnabled, PaneClientEnabled, PaneActionsEnabled or 0.
    void SetPaneEnabled(int id, int state);
    // Whether the operator may close panes by their own close button (every pane, those made
    // later too); the program's ClosePane is not affected.
    void SetPanesClosable(bool closable);
    bool PanesClosable() const { return m_closable; }
    int PaneEnabledState(int id) const;

    // The window hosted by a pane; the pane takes ownership. Null while it has none.
    void AttachWindow(int id, QWidget* window);
    QWidget* PaneWindow(int id) const;

    // Answers the notification codes above; the return value is the handler's own.
    using NotifyHandler = std::function<int(int code, int paneId)>;
    void SetNotifyHandler(NotifyHandler handler) { m_notify = std::move(handler); }

    // The arrangement of every pane (position, size, tabs, closed state).
    QByteArray SaveState() const;
    // A floating pane of the arrangement is raised above the frame once the frame is shown.
    bool RestoreState(const QByteArray& state);
    // Every shown floating pane above the frame, as a tool window owned by it.
    void RaiseFloatingPanes();
    // Stored arrangements by name (letters, digits, '_' and '-' only). The store is a folder
    // of files, by default "DockingLayouts" in the user's configuration folder of the program.
    // Both follow the rule of every stored file (StoredFile): an arrangement that cannot be
    // read is kept aside before the next save, a failed save is told to the operator once.
    // A stored arrangement holds the frame's placement too (position, size, maximized):
    // RestoreFrameGeometry applies that part, before the frame is first shown.
    // It also holds the sizes the open panes had when NoteShownSizes was last called (else
    // when it is saved), and ApplyShownSizes gives them back: panes that are closed before the
    // save and opened again after the load take their room from the others, and this puts
    // every pane back to the pixel (else each start and exit would shift the room between them).
    bool SaveLayout(const QString& name) const;
    // Asks for the window of every pane that has none yet. Until its window comes a pane holds
    // a stand-in of its own minimum size, which a stored arrangement records: asked before a
    // save, what is stored does not depend on which panes happened to be shown in the run.
    void RequestAllWindows();
    bool LoadLayout(const QString& name);
    void NoteShownSizes();
    // The noted sizes of the last loaded arrangement, in each dock area whose open panes are
    // those noted: height in the left and right areas, width at the top and bottom.
    void ApplyShownSizes();
    bool RestoreFrameGeometry(const QString& name);
    bool HasLayout(const QString& name) const;
    static void SetLayoutFolder(const QString& folder); // tests
    static QString LayoutFolder();

signals:
    void PaneVisibilityChanged(int id, bool visible);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Pane {
        QPointer<QDockWidget> dock;
        QPointer<QWidget> placeholder;
        int enabled = PaneEnabled;
        bool storedPlace = false;
    };
    void OnVisibilityChanged(int id, bool visible);
    void RequestWindow(int id);
    QString LayoutPath(const QString& name) const;
    // False when nothing is stored under the name; else why it cannot be used (empty: fine).
    bool ReadLayout(const QString& name, QByteArray& geometry, QByteArray& state,
        std::vector<std::pair<int, int>>& sizes, QString& why) const;
    int IdOf(QObject* dock) const;
    // Open, docked and in front: the panes whose sizes the operator sees, with their sizes.
    std::vector<std::pair<int, int>> ShownSizes() const;

    QPointer<QMainWindow> m_frame;
    std::map<int, Pane> m_panes;
    std::vector<int> m_order;
    NotifyHandler m_notify;
    bool m_restored = false;
    std::vector<std::pair<int, int>> m_notedSizes; // pane id, size (NoteShownSizes)
    std::vector<std::pair<int, int>> m_loadedSizes; // … as the loaded arrangement holds them
    bool m_closable = true;
};

} // namespace vyra
