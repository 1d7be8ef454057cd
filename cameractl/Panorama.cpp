/*
 * Supplies default view positions and the repeating of PTZ words for the engines. PtzCommand
 * starts timer 1, and each tick calls PtzCommand again, which then takes one step because
 * m_bRepeat is set.
 */
#include "cameractl/Panorama.h"

#include <QApplication>
#include <QVariantList>
#include <QWidget>

void EnsureDefaultDisplayTypes(PanoramaDisplayTypes& list)
{
    if (!list.empty())
        return;
    // The order is fixed by view type - 1; QUAD has four panes.
    list.push_back({ QStringLiteral("PTZ"), std::vector<PANORAMA_POSITION>(1) });
    list.push_back({ QStringLiteral("QUAD"), std::vector<PANORAMA_POSITION>(4) });
    list.push_back({ QStringLiteral("PERIMETER"), std::vector<PANORAMA_POSITION>(1) });
}

void CTimerWnd::StartRepeat(const std::string& command)
{
    m_command = command;
    SetTimer(1, kRepeatMs);
}

void CTimerWnd::WatchAlignment(const QString& windowTitle)
{
    m_alignmentTitle = windowTitle;
    SetTimer(2, kAlignmentPollMs);
}

void CTimerWnd::OnTimer(int id)
{
    if (id == 1 && m_owner)
        m_owner->PtzCommand(m_command);
    if (id != 2)
        return;
    for (const QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowTitle() == m_alignmentTitle)
            return; // still open
    // Stopped before posting, so one closing is reported once.
    KillTimer(2);
    if (m_owner && m_target)
        vyra::PostCommand(m_target, kAlignmentClosed,
            QVariantList { QVariant::fromValue(quintptr(m_owner)), m_slot });
}

CPanorama::CPanorama()
    : m_timer(std::make_unique<CTimerWnd>())
{
}

CPanorama::~CPanorama() = default;

bool CPanorama::PtzCommand(const std::string& command)
{
    if (!m_bReady)
        return false;
    // During a repeat another word takes a single step and leaves the repeated word unchanged.
    if (m_bRepeat || command == "HOME") {
        if (command == "STOP") {
            m_timer->StopRepeat();
            m_bRepeat = false;
            return true;
        }
        PtzStep(command);
        return true;
    }
    // The first step comes with the first tick, not here.
    m_timer->SetOwner(this);
    m_timer->StartRepeat(command);
    m_bRepeat = true;
    return true;
}
