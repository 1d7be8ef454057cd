#include "liveview/CellRights.h"

#include "accounts/UACManager.h"
#include "devices/DeviceManager.h"
#include "devices/NVRPlayback.h"

CCellRights::CCellRights()
    : m_account(std::make_unique<CAccount>())
    , m_loggedOut(g_bLoggedOut != 0)
{
    // Logged out, the cameras are those of the account the logout made current (the built
    // guest refuses every one, an account stored under the guest's name has its own lists),
    // as in the device tree and the tiles' rights.
    if (!m_loggedOut)
        g_UACManager.FindAccount(g_UACManager.GetCurrentUserName(), *m_account);
    else if (!g_UACManager.GetCurrentAccount(*m_account))
        m_account->SetRefuseEveryKey(true);
}

CCellRights::~CCellRights() = default;

bool CCellRights::ImageRatio() const
{
    return !m_loggedOut && m_account->HasAuthority_Liveview_ImageRatio();
}

bool CCellRights::DisableLiveview() const
{
    return !m_loggedOut && m_account->HasAuthority_Liveview_DisableLiveview();
}

bool CCellRights::ImageEffect() const
{
    return !m_loggedOut && m_account->HasAuthority_Liveview_ImageEffect();
}

bool CCellRights::Snapshot() const
{
    return !m_loggedOut && m_account->HasAuthority_Liveview_Snapshot();
}

bool CCellRights::StreamType() const
{
    return !m_loggedOut && m_account->HasAuthority_Liveview_StreamType();
}

bool CCellRights::MayUse(const QString& deviceKey) const
{
    // A playback cell is asked about as the channel whose recording it shows.
    const CDeviceManager* devices = CDeviceManager::Current();
    return m_account->IsDeviceAllowed(devices ? RightsKeyOf(*devices, deviceKey) : deviceKey);
}
