/*
 * Lets a concern register commands, timers, pane dialogs and shutdown steps against a real window,
 * then leaves it to the test to trigger them. Commands go into one registry, which serves direct
 * execution, posted commands and the ribbon's update requests alike. Timer work and armed
 * intervals are kept in separate tables, and shutdown steps are merely collected. The remaining
 * calls answer from public fields or leave a line in the call log.
 */
#pragma once
// The window of the tests for a concern built on its own: a real main window with the ribbon
// the frame builds (all rights), a docking pane manager, a command registry and a timer
// table. It answers from its fields and records the calls that change something ("SetTimer 2
// 500", "ShowMessage text 0", "EnablePane 127 1", ...). Nothing runs a timer by itself: a test
// calls RunTimer.

#include "devicemgmt/VyraClientControl.h"
#include "mainframe/FrameRights.h"
#include "mainframe/FrameServices.h"
#include "mainframe/IIDialog.h"
#include "mainframe/RibbonLayout.h"
#include "platform/ui/Command.h"
#include "platform/ui/CommandHandlers.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/RibbonBar.h"
#include "tests/common/CallLog.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <map>
#include <memory>
#include <vector>

namespace vyra::test {

class RecordingFrameServices : public IFrameServices, public CommandTarget, public CallLog {
public:
    explicit RecordingFrameServices(const CFrameRights& initial = CFrameRights::All())
        : rights(initial)
    {
        // The window comes first because the ribbon, the pane manager and the central widget are
        // created with it as parent. They are released with it, which is why the class keeps plain
        // pointers to them.
        m_window = std::make_unique<QMainWindow>();
        m_ribbon = new RibbonBar(QStringLiteral("The Ribbon"), m_window.get());
        m_window->setMenuWidget(m_ribbon);
        BuildRibbonBar(*m_ribbon, rights, m_window.get());
        // The handler looks in m_commands at the time of the update, so commands registered after
        // construction are found too. It captures this object, which must therefore stay at its
        // address.
        m_ribbon->SetUpdateHandler([this](RibbonCommandUpdate& u) { return m_commands.Update(u); });
        m_panes = new DockingPaneManager(m_window.get());
        m_window->setCentralWidget(new QWidget(m_window.get()));
    }
    // Detaching happens in the destructor body, while the command registry and the other members
    // still exist.
    ~RecordingFrameServices() override { DetachCommands(); }

    // Answers.
    CVyraClientDoc* document = nullptr;
    // These model pointers are null until a test sets them and are not owned; the models must
    // outlive their use through this object.
    CDeviceManager* devices = nullptr;
    CViewerManager* viewers = nullptr;
    CViewPageInfo* pages = nullptr;
    int currentTab = -1;
    bool tabChanging = false;
    bool fullScreen = false;
    bool frameActive = true;
    bool closing = false;
    bool userInterfaceOn = true;
    QWidget* currentView = nullptr;
    int messageAnswer = 1; // IDOK
    // The rights the ribbon was built with; RefreshRights leaves them (a test sets the new
    // user's).
    CFrameRights rights;
    // Indexed 0 to 6 through PaneFlag and SetPaneFlag; initially 0, 1, 2 and 6 are shown.
    std::array<bool, 7> paneFlags { true, true, true, false, false, false, true };

    // Runs the work of a timer the way its timer would; false without work.
    bool RunTimer(int id)
    {
        // Only the work table is consulted: work runs even if the timer was never set or has been
        // killed, and running it does not disarm the timer. A test that cares checks IsTimerSet or
        // ArmedTimers first.
        const auto it = m_timerWork.find(id);
        if (it == m_timerWork.end())
            return false;
        // A copy is run because the work may register or remove work for its own id, which would
        // destroy the stored function in the middle of its call.
        const std::function<void()> work = it->second;
        work();
        return true;
    }
    const std::map<int, int>& ArmedTimers() const { return m_armed; }
    const CommandHandlers& Commands() const { return m_commands; }
    // The shutdown steps in the order they were added.
    struct Step {
        int order;
        QString name;
        std::function<void()> run;
    };
    // In order of registration, not sorted by the order value: steps added with 20 and then 10 are
    // listed as 20, 10. Nothing here runs them; a test calls run itself.
    const std::vector<Step>& ShutdownSteps() const { return m_steps; }

    // ---- CommandTarget: posted commands run here.
    bool OnCommand(int id, const QVariant& arg) override { return m_commands.Execute(id, arg); }

    // ---- IFrameServices
    QWidget* Window() override { return m_window.get(); }
    CommandTarget* Target() override { return this; }
    CVyraClientDoc* Document() const override { return document; }
    CDeviceManager* Devices() override { return devices; }
    CViewerManager* Viewers() override { return viewers; }
    CViewPageInfo* Pages() override { return pages; }
    void SaveSettings() override { Record("SaveSettings"); }
    void SaveLastProfile(bool fromStore) override { Record("SaveLastProfile", fromStore); }
    void RefreshLiveviewLayouts() override { Record("RefreshLiveviewLayouts"); }

    int CurrentTab() const override { return currentTab; }
    bool IsTabChanging() const override { return tabChanging; }
    bool IsFullScreen() const override { return fullScreen; }
    bool IsFrameActive() const override { return frameActive; }
    bool IsClosing() const override { return closing; }
    QWidget* ClientArea() const override { return m_window->centralWidget(); }
    QWidget* CurrentView() const override { return currentView; }

    RibbonBar* Ribbon() const override { return m_ribbon; }
    const CFrameRights& Rights() const override { return rights; }
    void RefreshRights() override { Record("RefreshRights"); }
    void EnableDisplayModeGroup(bool on) override { Record("EnableDisplayModeGroup", on); }
    void UpdateCurrentUserLabel() override { Record("UpdateCurrentUserLabel"); }
    void UpdatePaneToggles() override { Record("UpdatePaneToggles"); }
    // Always false, and the two out parameters are not written, so a caller must not read them
    // after this answer.
    bool PaneToggleState(int, bool&, bool&) const override { return false; }

    DockingPaneManager* Panes() const override { return m_panes; }
    void SetPaneDialog(int paneId, QWidget* dialog) override { m_paneDialogs[paneId] = dialog; }
    QWidget* GetPaneDialog(int paneId) const override
    {
        const auto it = m_paneDialogs.find(paneId);
        // The entry is a QPointer, so a dialog that has since been deleted gives null, the same as
        // a pane that never had one.
        return it == m_paneDialogs.end() ? nullptr : it->second.data();
    }
    void EnablePane(int paneId, int on) override { Record("EnablePane", paneId, on); }
    void EnableUserInterface(bool on) override
    {
        userInterfaceOn = on;
        Record("EnableUserInterface", on);
    }
    bool IsUserInterfaceOn() const override { return userInterfaceOn; }
    bool PaneFlag(int index) const override
    {
        // The sign is tested before the cast, since -1 as size_t would be a huge number. Indexes
        // outside 0 to 6 read as false, and SetPaneFlag ignores them.
        return index >= 0 && size_t(index) < paneFlags.size() && paneFlags[size_t(index)];
    }
    void SetPaneFlag(int index, bool shown) override
    {
        if (index >= 0 && size_t(index) < paneFlags.size())
            paneFlags[size_t(index)] = shown;
    }
    void SplitLeftColumn() override { Record("SplitLeftColumn"); }

    bool RegisterCommand(
        int id, CommandHandlers::Handler run, CommandHandlers::UpdateHandler update) override
    {
        return m_commands.Register(id, std::move(run), std::move(update));
    }
    bool RegisterCommandRange(int first, int last, CommandHandlers::Handler run,
        CommandHandlers::UpdateHandler update) override
    {
        return m_commands.RegisterRange(first, last, std::move(run), std::move(update));
    }
    bool ExecuteCommand(int id, const QVariant& arg) override { return OnCommand(id, arg); }
    // Unlike ExecuteCommand, which runs the handler before returning, this goes through the
    // command posting with this object as target and arrives at OnCommand.
    void PostFrameCommand(int id, const QVariant& arg) override { PostCommand(this, id, arg); }
    void SetTimer(int id, int ms) override
    {
        Record("SetTimer", id, ms);
        // Setting an armed timer again replaces its interval: 500 and then 200 leaves one entry
        // with 200.
        m_armed[id] = ms;
    }
    void KillTimer(int id) override
    {
        Record("KillTimer", id);
        // Only the interval goes; the registered work stays, so the timer can be set again without
        // registering anew.
        m_armed.erase(id);
    }
    bool IsTimerSet(int id) const override { return m_armed.count(id) != 0; }
    void RegisterTimerWork(int id, std::function<void()> work) override
    {
        // An empty function removes the work. Storing it instead would make RunTimer call an empty
        // std::function, which throws.
        if (work)
            m_timerWork[id] = std::move(work);
        else
            m_timerWork.erase(id);
    }

    int ShowMessage(const QString& text, int type) override
    {
        Record("ShowMessage", text, type);
        // No dialog opens and nothing blocks; the caller gets the prepared answer at once.
        // ShowMessageId shares the same answer.
        return messageAnswer;
    }
    int ShowMessageId(int stringId, int type) override
    {
        Record("ShowMessageId", stringId, type);
        return messageAnswer;
    }
    void ShowSnapshotStatus(const QStringList& files, const QString& folder) const override
    {
        Record("ShowSnapshotStatus", files.join(QLatin1Char(',')), folder);
    }

    void AddShutdownStep(int order, const QString& name, std::function<void()> step) override
    {
        m_steps.push_back({ order, name, std::move(step) });
    }
    CIIDialog& DialogRegistry() override { return m_dialogRegistry; }
    IDialog& FrameTexts() override { return m_frameTexts; }
    void RegisterPaneAndEventSections(CSettingsFiles&) override
    {
        Record("RegisterPaneAndEventSections");
    }
    CVyraClientControl& ClientControl() override { return m_clientControl; }

private:
    std::unique_ptr<QMainWindow> m_window;
    RibbonBar* m_ribbon = nullptr; // child of the window
    DockingPaneManager* m_panes = nullptr; // child of the window
    std::map<int, QPointer<QWidget>> m_paneDialogs;
    CommandHandlers m_commands;
    std::map<int, std::function<void()>> m_timerWork;
    std::map<int, int> m_armed;
    std::vector<Step> m_steps;
    CIIDialog m_dialogRegistry;
    // Writes to the log of the enclosing object, so a reload of the frame's texts appears in
    // sequence with the other calls. The reference is to the CallLog base, which is already built
    // when this member is initialized.
    struct Texts final : IDialog {
        explicit Texts(const CallLog& log)
            : log(log)
        {
        }
        void ReloadString() override { log.calls << QStringLiteral("ReloadString"); }
        const CallLog& log;
    } m_frameTexts { *this };
    CVyraClientControl m_clientControl;
};

} // namespace vyra::test
