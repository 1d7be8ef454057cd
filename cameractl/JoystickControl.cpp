/*
 * Turns readings of the selected controller into camera commands and button actions, and keeps the
 * button rows for the settings. InitJoystickInput lists the controllers, OpenJoystickDevice opens
 * the one named in the settings and builds its live rows, and repeated DriveCamera calls compare
 * each reading with what was last sent. Models with "VS" in their name get pan, tilt and zoom
 * values; others get direction words. Stored rows come from the XML; live rows belong to the
 * device opened last and take their actions from them by position.
 */
#include "cameractl/JoystickControl.h"

#include "devices/SiteInfo.h"
#include "platform/core/Text.h"
#include "sdk/vyrasite/VyraSite_Client.h"
#include "xml/EnXMLDOMElement.h"

#include <algorithm>
#include <cstdlib>

namespace {

int IntAttr(const vyra::IEnXMLDOMElement& e, const char* name)
{
    QString v;
    e.GetAttribute(QString::fromLatin1(name), v);
    return vyra::AtoI(v);
}

constexpr int kDeadZone = 10; // readings strictly inside +-10 are 0
constexpr int kSmallChange = 5; // a change above this is sent
constexpr int kLargeChange = 15; // a change above this picks a new direction word
constexpr int kZoomWord = 35;

bool Continuous(CSiteInfo* camera)
{
    return camera->GetModelName().contains(QLatin1String("VS"));
}

// 9 becomes 0, 10 stays 10.
int Dead(int v)
{
    return (v > -kDeadZone && v < kDeadZone) ? 0 : v;
}

// The word for a direction of the last large change; empty in the gaps between the rows.
const char* DirectionWord(int p, int t)
{
    // Positive t is up. The order of the tests matters where the middle bands overlap: (12, 20) is
    // RIGHT because that test comes before UP. (30, 30) is in no row, being outside the middle
    // bands but not above 40.
    const bool tMid = t > -25 && t < 25;
    const bool pMid = p > -25 && p < 25;
    if (p > 40 && t > 40)
        return "UP&RIGHT";
    if (p > 40 && t < -40)
        return "DOWN&RIGHT";
    if (p > 10 && tMid)
        return "RIGHT";
    if (pMid && t < -10)
        return "DOWN";
    if (pMid && t > 10)
        return "UP";
    if (p < -40 && t > 40)
        return "UP&LEFT";
    if (p < -40 && t < -40)
        return "DOWN&LEFT";
    if (p < -10 && tMid)
        return "LEFT";
    return nullptr;
}

} // namespace

int CJoyButtonSet::CommandOfParameter(int parameter)
{
    // Parameters count from 1, so 7 gives 160. 0 stands for no command, and Run then calls
    // nothing.
    static constexpr int kCommands[] = { 130, 131, 132, 133, 134, 135, 160, 161, 162, 163 };
    return (parameter >= 1 && parameter <= 10) ? kCommands[parameter - 1] : 0;
}

void CJoyButtonSet::Run(const std::function<void(int command)>& runner) const
{
    if (Action != kDisplayMode)
        return;
    const int command = CommandOfParameter(Parameter);
    if (command && runner)
        runner(command);
}

CJoystickControl::CJoystickControl()
    : m_sender(
        [](int connectionId, const std::string& command, unsigned channel, int x, int y, int z) {
            VyraSite_Client site;
            site.Object(connectionId);
            site.DOME_CONTROL(command.c_str(), channel, 100, 50, x, y, z);
        })
{
}

CJoystickControl::~CJoystickControl()
{
    ShutdownJoystickInput();
}

void CJoystickControl::SetBackend(std::unique_ptr<IJoystickBackend> backend)
{
    // The old backend's device is closed before the backend is replaced. The list of attached
    // controllers is still the old one until InitJoystickInput runs again.
    ShutdownJoystickInput();
    m_backend = std::move(backend);
}

void CJoystickControl::InitJoystickInput()
{
    // OpenJoystickDevice searches only this list, so a controller plugged in later needs another
    // call here first.
    m_attached = m_backend ? m_backend->Enumerate() : std::vector<JoystickDeviceInfo> {};
}

bool CJoystickControl::OpenJoystickDevice()
{
    // Choices made for the rows of a device open before carry over to its re-plug; stored rows
    // for buttons that device lacks stay for one that has them.
    if (!m_live.empty()) {
        // Copied by position: with 12 live and 16 stored rows, 0 to 11 are overwritten and 12 to
        // 15 stay.
        for (size_t i = 0; i < m_live.size(); ++i) {
            const CJoyButtonSet row { int(i), m_live[i].Action, m_live[i].Parameter, false };
            if (i < m_stored.size())
                m_stored[i] = row;
            else
                m_stored.push_back(row);
        }
    }
    // Cleared before anything can fail, so a failed open leaves no rows, and the next call does
    // not copy them again.
    m_live.clear();
    if (!m_backend)
        return false;
    m_backend->Close();
    const JoystickDeviceInfo* found = nullptr;
    // The search goes on after a match: of two controllers with the same name, the last one listed
    // is opened.
    for (const JoystickDeviceInfo& d : m_attached)
        if (d.name == m_deviceName)
            found = &d;
    if (!found || !m_backend->Open(*found))
        return false;
    const int buttons = std::min(m_backend->ButtonCount(), JoystickState::kMaxButtons);
    for (int i = 0; i < buttons; ++i)
        m_live.push_back({ i, -1, -1, false });
    ApplyStoredButtonRows();
    return true;
}

void CJoystickControl::ReleaseDevice()
{
    // The live rows are kept, so that the next OpenJoystickDevice can carry their choices over.
    if (m_backend)
        m_backend->Close();
}

void CJoystickControl::ShutdownJoystickInput()
{
    ReleaseDevice();
}

void CJoystickControl::AddStoredButtonRow(int index, int action, int parameter)
{
    m_stored.push_back({ index, action, parameter, false });
}

void CJoystickControl::ApplyStoredButtonRows()
{
    // Matched by position, not by the stored Index. Surplus rows on either side are left alone.
    for (size_t i = 0; i < m_stored.size() && i < m_live.size(); ++i) {
        m_live[i].Action = m_stored[i].Action;
        m_live[i].Parameter = m_stored[i].Parameter;
    }
}

void CJoystickControl::SetButtonAction(int position, int action)
{
    if (position >= 0 && size_t(position) < m_live.size())
        m_live[size_t(position)].Action = action;
}

void CJoystickControl::SetButtonParameter(int position, int parameter)
{
    if (position >= 0 && size_t(position) < m_live.size())
        m_live[size_t(position)].Parameter = parameter;
}

int CJoystickControl::ReadState(JoystickState& state)
{
    // A failed Poll leaves state as given, so the caller's initial values stand.
    if (!IsDeviceOpen() || !m_backend->Poll(state))
        return 1;
    // The dead zone comes before the twist test: a twist of 9 becomes 0 and leaves z in charge,
    // while 20 replaces it.
    state.x = Dead(state.x);
    state.y = Dead(state.y);
    state.z = Dead(state.z);
    state.rz = Dead(state.rz);
    // A twist axis drives the zoom when it is off centre.
    if (state.rz != 0)
        state.z = state.rz;
    return 0;
}

// With onChannel false the channel is 0 whatever the camera. The CON_ commands are sent that way,
// the direction and zoom words on the camera's channel.
void CJoystickControl::Send(
    CSiteInfo* camera, const std::string& command, bool onChannel, int x, int y, int z)
{
    // A camera on a connection of its own is channel 0 of it, an NVR's channel among others
    // included (the PTZ panel's choice).
    const bool ownConnection = camera->IsDirectMode();
    if (m_sender)
        m_sender(camera->GetConnectionID(), command,
            onChannel && !ownConnection ? unsigned(camera->GetChannelIndex()) : 0u, x, y, z);
}

int CJoystickControl::DriveCamera(CSiteInfo* camera)
{
    if (!camera)
        return 0;
    JoystickState state;
    ReadState(state); // a failed read counts as a centred stick and no button down

    const int x = state.x;
    const int y = state.y;
    // A stick held still sends nothing; only a changed reading gets further.
    if (x != m_lastX || y != m_lastY) {
        m_lastX = x;
        m_lastY = y;
        if (x == 0 && y == 0) {
            m_sentPan = m_sentTilt = m_dirPan = m_dirTilt = 0;
            // Every model is told the stick is back: a continuous move ends only when it hears
            // so (an ONVIF camera would turn on to its end stop).
            Send(camera, "CON_PAN", false, 0, 0, 0);
        } else {
            // The device's y grows downwards, the commands' tilt upwards.
            const int t = -y;
            const int dp = m_sentPan - x;
            const int dt = m_sentTilt - t;
            // Measured against the last values sent, not the last reading, so slow drift adds up:
            // after 50, a pan of 55 is held back and 56 is sent.
            if (std::abs(dp) > kSmallChange || std::abs(dt) > kSmallChange) {
                // A smaller step repeats the earlier word: after a jump from 0 to 50 gives RIGHT,
                // a move to 60 sends the word for 50 again.
                if (std::abs(dp) > kLargeChange || std::abs(dt) > kLargeChange) {
                    m_dirPan = x;
                    m_dirTilt = t;
                }
                m_sentPan = x;
                m_sentTilt = t;
                SendPanTilt(camera);
            }
        }
    }

    for (size_t i = 0; i < m_live.size() && i < size_t(JoystickState::kMaxButtons); ++i) {
        // The action runs on the press only; a held button does not repeat. A failed read counts
        // as a release, so a button still held afterwards runs again.
        const bool down = state.buttons[i];
        if (down && !m_live[i].Pressed)
            m_live[i].Run(m_runner);
        m_live[i].Pressed = down;
    }

    const int z = state.z;
    if (z != m_sentZoom) {
        // Centre is sent whatever the size of the change, and to every model, as with pan and
        // tilt.
        if (z == 0) {
            m_sentZoom = 0;
            Send(camera, "CON_ZOOMMOVE", false, 0, 0, 0);
        } else if (std::abs(m_sentZoom - z) > kSmallChange) {
            m_sentZoom = z;
            SendZoom(camera);
        }
    }
    return 0;
}

// Stops the camera and forgets what was sent. A null camera only resets the memory. If the stick
// is still off centre, the next DriveCamera sees a change from 0 and starts the move again.
// Pressed flags stay, so a held button does not run twice.
void CJoystickControl::LetGo(CSiteInfo* camera)
{
    if (camera) {
        Send(camera, "CON_PAN", false, 0, 0, 0);
        Send(camera, "CON_ZOOMMOVE", false, 0, 0, 0);
    }
    m_lastX = m_lastY = 0;
    m_sentPan = m_sentTilt = m_dirPan = m_dirTilt = 0;
    m_sentZoom = 0;
}

void CJoystickControl::SendPanTilt(CSiteInfo* camera)
{
    // Continuous models get the last sent values, the others the word for the last large change;
    // DriveCamera must have updated both before the call.
    if (Continuous(camera)) {
        Send(camera, "CON_PAN", false, m_sentPan, m_sentTilt, 0);
        return;
    }
    if (const char* word = DirectionWord(m_dirPan, m_dirTilt))
        Send(camera, word, true, 0, 0, 0);
}

void CJoystickControl::SendZoom(CSiteInfo* camera)
{
    if (Continuous(camera)) {
        Send(camera, "CON_ZOOMMOVE", false, 0, 0, m_sentZoom);
        return;
    }
    // Within -35..35 no word is sent; 36 gives ZOOM_IN.
    if (m_sentZoom > kZoomWord)
        Send(camera, "ZOOM_IN", true, 0, 0, 0);
    else if (m_sentZoom < -kZoomWord)
        Send(camera, "ZOOM_OUT", true, 0, 0, 0);
}

void CJoystickControl::ReadXml(const vyra::IEnXMLDOMElement& section)
{
    for (const auto& e : section.ChildElements()) {
        if (e.TagName() == QLatin1String("CurrentSet")) {
            QString id;
            e.GetAttribute(QStringLiteral("ID"), id);
            m_deviceName = id;
        } else if (e.TagName() == QLatin1String("JoyBtnSet")) {
            // Appends to the stored rows; they reach the live rows through ApplyStoredButtonRows,
            // which OpenJoystickDevice calls.
            AddStoredButtonRow(
                IntAttr(e, "JoyBtnIndex"), IntAttr(e, "JoyAction"), IntAttr(e, "JoyParameter"));
        }
    }
}

void CJoystickControl::WriteXml(vyra::CXmlDocument& doc, vyra::IEnXMLDOMElement& section) const
{
    vyra::IEnXMLDOMElement current = section.AppendChildElement(doc, QStringLiteral("CurrentSet"));
    current.SetAttribute(doc, QStringLiteral("ID"), m_deviceName);
    // The open device's rows, then the stored rows for buttons it lacks (another joystick's), as
    // read.
    for (size_t i = 0; i < std::max(m_live.size(), m_stored.size()); ++i) {
        // With 12 live and 16 stored rows, the first 12 elements are the live ones numbered by
        // position, and the last 4 are stored rows with their own Index.
        const bool live = i < m_live.size();
        const CJoyButtonSet& row = live ? m_live[i] : m_stored[i];
        vyra::IEnXMLDOMElement e = section.AppendChildElement(doc, QStringLiteral("JoyBtnSet"));
        e.SetAttributeInt(doc, QStringLiteral("JoyBtnIndex"), live ? int(i) : row.Index);
        e.SetAttributeInt(doc, QStringLiteral("JoyAction"), row.Action);
        e.SetAttributeInt(doc, QStringLiteral("JoyParameter"), row.Parameter);
    }
}
