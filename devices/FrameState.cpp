/*
 * Keeps process-wide copies of the main window's tab, view, monitor id and selected key for device
 * code on any thread. The integers are independent relaxed atomics that order no other data; the
 * key, a string, needs a mutex.
 */
#include "devices/FrameState.h"

#include "platform/ui/MainWindow.h"

#include <atomic>
#include <mutex>

namespace {
std::atomic<int> g_currentTab { CFrameState::TabNone };
std::atomic<int> g_currentView { 0 };
std::atomic<int> g_monitorId { -1 };
std::mutex g_keyLock;
QString g_selectedKey;
}

int CFrameState::CurrentTab()
{
    return g_currentTab.load(std::memory_order_relaxed);
}

void CFrameState::SetCurrentTab(int tab)
{
    g_currentTab.store(tab, std::memory_order_relaxed);
}

int CFrameState::CurrentView()
{
    return g_currentView.load(std::memory_order_relaxed);
}

void CFrameState::SetCurrentView(int view)
{
    g_currentView.store(view, std::memory_order_relaxed);
}

bool CFrameState::MainWindowHere()
{
    return vyra::MainWindow() != nullptr;
}

int CFrameState::TabSeenHere()
{
    return MainWindowHere() ? CurrentTab() : TabNone;
}

int CFrameState::MonitorID()
{
    return g_monitorId.load(std::memory_order_relaxed);
}

void CFrameState::SetMonitorID(int id)
{
    g_monitorId.store(id, std::memory_order_relaxed);
}

QString CFrameState::SelectedDeviceKey()
{
    std::lock_guard lock(g_keyLock);
    // The return value is copied before the lock is released, so a later SetSelectedDeviceKey
    // cannot change what the caller holds.
    return g_selectedKey;
}

void CFrameState::SetSelectedDeviceKey(const QString& key)
{
    std::lock_guard lock(g_keyLock);
    g_selectedKey = key;
}
