/*
 * Owns the live view's tiles in one list and keeps copies of whole layouts under text keys. Tiles
 * enter from the grid or from profile XML, get a window and drawing surface by cell, and leave
 * through one release step that lets registered hooks drop what they hold for a tile. Layouts are
 * stored and restored by copying, so a stored layout and the tiles on show share no objects.
 * Lookups scan the list in order and take the first match, which matters because nothing forces
 * one tile per cell. Tiles read from a profile or restored from the store have no window yet, so a
 * bind by cell must follow before they can be painted.
 */
#include "liveview/ViewerManager.h"

#include "platform/core/Text.h"

#include "accounts/Account.h"
#include "accounts/UACManager.h"
#include "devices/DeviceManager.h"
#include "devices/NVRPlayback.h"
#include "xml/XmlDocument.h"

#include <algorithm>

using vyra::CXmlDocument;
using vyra::IEnXMLDOMElement;

namespace {

// A missing attribute reads as empty text.
QString Attr(const IEnXMLDOMElement& e, const char* name)
{
    QString value;
    e.GetAttribute(QString::fromLatin1(name), value);
    return value;
}

// Flags of the profile are off only when their text is exactly "0".
bool FlagOnUnlessZero(const IEnXMLDOMElement& e, const char* name)
{
    // A missing attribute reads as empty text, which is not "0", so a flag that was never written
    // counts as on.
    return Attr(e, name) != QLatin1String("0");
}

} // namespace

CViewerManager::CViewerManager() = default;

CViewerManager::~CViewerManager()
{
    // Whoever kept things for the tiles may be gone already; they go with it.
    m_release.clear();
    // With the hook list empty, the release step inside calls nothing and the tiles are simply
    // destroyed.
    RemoveAll();
}

// Keeps at most one hook per owner: the old one is erased before the new one is appended, so
// setting again also moves the owner to the end of the calling order. An empty hook only
// unregisters, which an owner needs to do before it goes away if the manager outlives it.
void CViewerManager::SetReleaseHook(const void* owner, ReleaseHook hook)
{
    auto it = std::find_if(
        m_release.begin(), m_release.end(), [&](const auto& h) { return h.first == owner; });
    if (it != m_release.end())
        m_release.erase(it);
    if (hook)
        m_release.emplace_back(owner, std::move(hook));
}

// Runs while the tile still exists, so a hook can read its viewer ID or engine pointer. It does
// not remove the tile itself; SetPanoramaSettings calls it for a tile that stays in the list.
void CViewerManager::Release(CViewerInfo& tile)
{
    // A copy: a hook may set or take away hooks.
    const auto hooks = m_release;
    for (const auto& h : hooks)
        h.second(tile);
}

// An installed m_liveAllowed callback decides alone and gets the device ID as it is. Only the
// account check translates the ID through SourceKeyOf first.
bool CViewerManager::LiveAllowed(const QString& deviceId) const
{
    if (m_liveAllowed)
        return m_liveAllowed(deviceId);
    // The current user's rights, asked through a temporary account as everywhere else.
    CAccount account;
    g_UACManager.FindAccount(g_UACManager.GetCurrentUserName(), account);
    return account.IsDeviceAllowed(SourceKeyOf(deviceId));
}

QString CViewerManager::SourceKeyOf(const QString& deviceId)
{
    // A playback channel answers as the camera whose recording it plays.
    const CDeviceManager* devices = CDeviceManager::Current();
    // Without a current device manager nothing can be translated, and the ID stands for itself.
    return devices ? RightsKeyOf(*devices, deviceId) : deviceId;
}

// Gives the first match in list order, or end(). The iterator goes stale as soon as a tile is
// added or removed.
std::vector<std::unique_ptr<CViewerInfo>>::iterator CViewerManager::FindIt(
    const std::function<bool(const CViewerInfo&)>& pred)
{
    return std::find_if(
        m_viewers.begin(), m_viewers.end(), [&](const auto& v) { return pred(*v); });
}

// Needs an iterator to a real tile, not end(). The hooks come first because erasing destroys the
// tile they are given.
void CViewerManager::Erase(std::vector<std::unique_ptr<CViewerInfo>>::iterator it)
{
    Release(**it);
    m_viewers.erase(it);
}

// Removes all matches in one pass and keeps the order of the rest. Survivors are moved to a new
// list during the loop, leaving null slots behind, so a hook called from here has to work with the
// tile it is given and not search the list.
void CViewerManager::EraseIf(const std::function<bool(const CViewerInfo&)>& pred)
{
    std::vector<std::unique_ptr<CViewerInfo>> kept;
    kept.reserve(m_viewers.size());
    for (auto& v : m_viewers) {
        if (!pred(*v)) {
            kept.push_back(std::move(v));
        } else {
            Release(*v);
        }
    }
    // The rejected tiles are still owned by the old list and are destroyed here, after the hooks
    // have run for each of them.
    m_viewers = std::move(kept);
}

// The index is a position in the list, not a cell index. On failure *viewer is left untouched.
bool CViewerManager::GetAt(int index, CViewerInfo** viewer) const
{
    if (index < 0 || index >= GetCount())
        return false;
    *viewer = m_viewers[static_cast<size_t>(index)].get();
    return true;
}

// Forms the whole rest of a lookup's body, including its return statements; the condition refers
// to the loop's v. On a miss *viewer is not written, so callers set their pointer to null
// beforehand.
#define VYRA_FIND_FIRST(cond)                                                                      \
    for (const auto& v : m_viewers)                                                                \
        if (cond) {                                                                                \
            *viewer = v.get();                                                                     \
            return true;                                                                           \
        }                                                                                          \
    return false

bool CViewerManager::FindByUUID(const QString& viewerId, CViewerInfo** viewer) const
{
    VYRA_FIND_FIRST(v->m_strViewerID == viewerId);
}

bool CViewerManager::FindByUUIDText(const QString& text, CViewerInfo** viewer) const
{
    // Every string contains the empty text, so without this check an empty search would return the
    // first tile.
    if (text.isEmpty())
        return false;
    VYRA_FIND_FIRST(v->m_strViewerID.contains(text));
}

bool CViewerManager::FindByDeviceText(const QString& text, CViewerInfo** viewer) const
{
    // A substring match: searching for "a/1" also finds a tile of "a/12" if that one comes first
    // in the list.
    VYRA_FIND_FIRST(v->m_strDeviceID.contains(text));
}

// Several tiles can have the same cell index, since AddViewerFromProfile appends without looking
// for one; the earliest added is found.
bool CViewerManager::FindByCellIndex(int cellIndex, CViewerInfo** viewer) const
{
    VYRA_FIND_FIRST(v->m_nCellIndex == cellIndex);
}

#undef VYRA_FIND_FIRST

// Appends to the list without clearing it, so a caller can collect several devices into one list.
// Tiles without a window or surface are left out because there is nothing to paint into.
bool CViewerManager::GetViewersOfDevice(const QString& deviceId, QList<CViewerInfo*>& out) const
{
    bool any = false;
    for (const auto& v : m_viewers)
        if (v->m_strDeviceID == deviceId && v->HasWindow() && v->HasSurface()) {
            out.append(v.get());
            any = true;
        }
    return any;
}

bool CViewerManager::HasDevice(const QString& deviceId) const
{
    return std::any_of(m_viewers.begin(), m_viewers.end(),
        [&](const auto& v) { return v->m_strDeviceID == deviceId; });
}

// The window is held by a QPointer, which turns null when the widget is destroyed, so a cell whose
// widget is gone stops counting as showing without any call here.
bool CViewerManager::IsCellShowing(int cellIndex) const
{
    return std::any_of(m_viewers.begin(), m_viewers.end(), [&](const auto& v) {
        return v->m_nCellIndex == cellIndex && !v->m_strDeviceID.isEmpty() && v->HasWindow();
    });
}

// Starts from 0, so an empty list, a list of unbound tiles (index -1) and a list with only cell 0
// all give 0.
int CViewerManager::GetMaxCellIndex() const
{
    int maxIndex = 0;
    for (const auto& v : m_viewers)
        maxIndex = std::max(maxIndex, v->m_nCellIndex);
    return maxIndex;
}

// A tile is identified here by cell and device together. The same pair is rebound and keeps its
// viewer ID, so IDs handed out earlier stay valid; another device in the same cell gets a second
// tile. The name is applied to a new tile only.
bool CViewerManager::AddViewer(int cellIndex, QWidget* window, const QString& deviceId, int width,
    int height, QString* viewerId, bool ratio, int rotation, const QString& name, bool connecting)
{
    auto it = FindIt([&](const CViewerInfo& v) {
        return v.m_nCellIndex == cellIndex && v.m_strDeviceID == deviceId;
    });
    if (it != m_viewers.end()) {
        CViewerInfo& v = **it;
        v.m_strDeviceID = deviceId;
        v.m_Display.Ratio = ratio;
        v.m_Display.Rotation = rotation;
        v.m_bConnecting = connecting;
        // Replaces the surface with a fresh black one of the new size; with a null window or a
        // zero size the tile is left without a surface.
        v.CreateMemoryDC(window, width, height);
        if (viewerId)
            *viewerId = v.m_strViewerID;
        return true;
    }
    auto v = std::make_unique<CViewerInfo>();
    v->Attach(cellIndex, window, deviceId, width, height, nullptr);
    v->m_Display.Ratio = ratio;
    v->m_Display.Rotation = rotation;
    v->m_Display.Name = name;
    v->m_bConnecting = connecting;
    if (viewerId)
        *viewerId = v->m_strViewerID;
    m_viewers.push_back(std::move(v));
    return true;
}

// Makes a tile without window or surface; BindWindow supplies them once the cell exists. It
// appends without checking for duplicates, and ReadViewers relies on the new tile being the last
// in the list.
bool CViewerManager::AddViewerFromProfile(int cellIndex, const QString& deviceId, bool ratio,
    int rotation, bool osdName, bool osdTime, bool recordState, const QString& name,
    bool connecting)
{
    auto v = std::make_unique<CViewerInfo>();
    v->m_nCellIndex = cellIndex;
    v->m_strDeviceID = deviceId;
    v->m_Display.Ratio = ratio;
    v->m_Display.Rotation = rotation;
    v->m_bEnableOSDName = osdName;
    v->m_bEnableOSDTime = osdTime;
    v->m_bEnableRecordState = recordState;
    v->m_Display.Name = name;
    v->m_bConnecting = connecting;
    v->m_bLiveAllowed = LiveAllowed(deviceId);
    m_viewers.push_back(std::move(v));
    return true;
}

// Completes tiles made from a profile or a stored layout. When the cell has no tile the ID is
// cleared, so the caller does not go on with an old one.
bool CViewerManager::BindWindow(
    int cellIndex, QWidget* window, int width, int height, QString* viewerId)
{
    CViewerInfo* v = nullptr;
    if (!FindByCellIndex(cellIndex, &v)) {
        if (viewerId)
            viewerId->clear();
        return false;
    }
    v->CreateMemoryDC(window, width, height);
    if (viewerId)
        *viewerId = v->m_strViewerID;
    return true;
}

// Keeps the viewer ID, device and settings and makes a new surface for the target window. A tile
// already at the target cell is not moved or removed.
bool CViewerManager::MoveViewer(
    const QString& viewerId, int cellIndex, QWidget* window, int width, int height)
{
    CViewerInfo* v = nullptr;
    if (!FindByUUID(viewerId, &v) || !v)
        return false;
    v->m_nCellIndex = cellIndex;
    v->CreateMemoryDC(window, width, height);
    return true;
}

// The two flags are set as opposites: reconnecting gives was-connected true and connecting false,
// a first connection the reverse.
bool CViewerManager::SetConnectState(int cellIndex, const QString& deviceId, bool reconnecting)
{
    auto it = FindIt([&](const CViewerInfo& v) {
        return v.m_nCellIndex == cellIndex && v.m_strDeviceID == deviceId;
    });
    if (it == m_viewers.end())
        return false;
    (*it)->m_bWasConnected = reconnecting;
    (*it)->m_bConnecting = !reconnecting;
    return true;
}

bool CViewerManager::SetOSDFlags(
    int cellIndex, const QString& deviceId, bool name, bool time, bool record)
{
    auto it = FindIt([&](const CViewerInfo& v) {
        return v.m_nCellIndex == cellIndex && v.m_strDeviceID == deviceId;
    });
    if (it == m_viewers.end())
        return false;
    (*it)->m_bEnableOSDName = name;
    (*it)->m_bEnableOSDTime = time;
    (*it)->m_bEnableRecordState = record;
    return true;
}

// Applies to the first tile of the cell and replaces its display types as a whole, so an empty
// list clears them.
bool CViewerManager::SetPanoramaSettings(int cellIndex, bool enabled, int sdkType, int camPos,
    int displayMode, int lensType, const std::vector<PanoDisplayType>& displayTypes,
    const QString texts[3])
{
    CViewerInfo* v = nullptr;
    if (!FindByCellIndex(cellIndex, &v))
        return false;
    CViewerDisplaySettings& d = v->m_Display;
    if (!enabled && d.Panorama)
        Release(*v); // dewarping off: its engine and buffers go now
    d.PanoEnabled = enabled;
    d.PanoSdkType = sdkType;
    d.PanoCamPos = camPos;
    d.PanoDisplayMode = displayMode;
    d.PanoLensType = lensType;
    d.DisplayTypes = displayTypes;
    // A null array clears all three texts.
    for (int i = 0; i < 3; ++i)
        d.PanoText[i] = texts ? texts[i] : QString();
    return true;
}

// Exchanges the contents of two tiles in place. Viewer IDs stay with their cells, so afterwards
// each ID refers to the device the other one showed.
bool CViewerManager::SwapViewers(const QString& viewerIdA, const QString& viewerIdB)
{
    CViewerInfo* a = nullptr;
    CViewerInfo* b = nullptr;
    // One tile can fill only one of the two pointers, so passing the same ID twice leaves b null
    // and the swap is refused.
    for (const auto& v : m_viewers) {
        if (!a && v->m_strViewerID == viewerIdA)
            a = v.get();
        else if (!b && v->m_strViewerID == viewerIdB)
            b = v.get();
        if (a && b)
            break;
    }
    if (!a || !b || a == b)
        return false;
    // What the tile shows moves; its cell, identity, geometry and drawing surface stay, so each
    // tile keeps painting into its own cell.
    std::swap(a->m_strDeviceID, b->m_strDeviceID);
    std::swap(a->m_bLiveAllowed, b->m_bLiveAllowed);
    std::swap(a->m_bEnableOSDName, b->m_bEnableOSDName);
    std::swap(a->m_bEnableOSDTime, b->m_bEnableOSDTime);
    std::swap(a->m_bEnableRecordState, b->m_bEnableRecordState);
    std::swap(a->m_nSpeakerVolume, b->m_nSpeakerVolume);
    std::swap(a->m_bEventShown, b->m_bEventShown);
    std::swap(a->m_EventTime, b->m_EventTime);
    std::swap(a->m_bRecording, b->m_bRecording);
    std::swap(a->m_bWasConnected, b->m_bWasConnected);
    std::swap(a->m_bConnecting, b->m_bConnecting);
    // The settings move as a whole, including the panorama engine pointer, so an engine stays with
    // the device whose picture it dewarps.
    std::swap(a->m_Display, b->m_Display);
    return true;
}

// Finds the first cell from firstCell on that no tile with a device and a live window occupies.
// With firstCell 16, cellCount 16 and cells 16 and 17 taken, the result is 18. With 16 to 31 all
// taken it is 32, outside the page, so the caller must compare the result with its range.
int CViewerManager::GetFreeCellIndex(int cellCount, int firstCell)
{
    int candidate = std::max(firstCell, 0);
    // Captures candidate by reference, so each round of the loop below tests the increased value.
    auto occupies = [&](const CViewerInfo& v) {
        return v.m_nCellIndex == candidate && !v.m_strDeviceID.isEmpty() && v.HasWindow();
    };
    while (std::any_of(
        m_viewers.begin(), m_viewers.end(), [&](const auto& v) { return occupies(*v); }))
        ++candidate;
    // A tile for the free cell that shows a device but has no window is left over from a grid
    // that no longer exists (a cell too small to draw in has its window, not a surface). A cell outside the cells shown now has no window either: its tile
    // waits for its page to be shown, or for the grid to grow again, and is kept.
    if (candidate - std::max(firstCell, 0) >= cellCount)
        return candidate;
    // If such a tile stayed, FindByCellIndex would find it ahead of the one the caller is about to
    // add for this cell.
    EraseIf([&](const CViewerInfo& v) {
        return v.m_nCellIndex == candidate && !v.m_strDeviceID.isEmpty() && !v.HasWindow();
    });
    return candidate;
}

bool CViewerManager::RemoveViewer(const QString& viewerId)
{
    auto it = FindIt([&](const CViewerInfo& v) { return v.m_strViewerID == viewerId; });
    if (it == m_viewers.end())
        return false;
    Erase(it);
    return true;
}

// Removes only the first live tile of the device. Without alsoStored the result is true even when
// no tile was found; with it, the result tells whether a stored copy was removed.
bool CViewerManager::RemoveDevice(const QString& deviceId, bool alsoStored)
{
    auto it = FindIt([&](const CViewerInfo& v) { return v.m_strDeviceID == deviceId; });
    if (it != m_viewers.end())
        Erase(it);
    if (!alsoStored)
        return true;
    if (m_store.empty())
        return false;
    // Only the first entry of the store is searched; RemoveDeviceEverywhere goes through all of
    // them.
    auto& stored = m_store.begin()->second;
    auto s = std::find_if(
        stored.begin(), stored.end(), [&](const auto& v) { return v->m_strDeviceID == deviceId; });
    if (s == stored.end())
        return false;
    // No release step here: MakeStoredCopy sets the engine pointer to null, so a stored copy
    // refers to no panorama engine.
    stored.erase(s);
    return true;
}

// Takes out every tile with exactly this ID, live and in each stored layout. The layouts
// themselves remain, possibly empty, so their keys are still found.
void CViewerManager::RemoveDeviceEverywhere(const QString& deviceId)
{
    EraseIf([&](const CViewerInfo& v) { return v.m_strDeviceID == deviceId; });
    for (auto& [key, stored] : m_store)
        std::erase_if(stored, [&](const auto& v) { return v->m_strDeviceID == deviceId; });
}

// Works like RemoveDeviceEverywhere, but leaves the match to IsKeyOfDevice instead of comparing
// IDs for equality.
void CViewerManager::RemoveDeviceTilesOf(const QString& deviceId)
{
    EraseIf([&](const CViewerInfo& v) { return IsKeyOfDevice(v.m_strDeviceID, deviceId); });
    for (auto& [key, stored] : m_store)
        std::erase_if(
            stored, [&](const auto& v) { return IsKeyOfDevice(v->m_strDeviceID, deviceId); });
}

// Tiles with cell index -1 are not bound to a cell and survive. Without a keep function every
// bound tile goes.
bool CViewerManager::RemoveBoundViewers(const std::function<bool(const QString&)>& keep)
{
    EraseIf([&](const CViewerInfo& v) {
        return v.m_nCellIndex != -1 && !(keep && keep(v.m_strDeviceID));
    });
    return true;
}

// For a shrinking grid: with 4, tiles in cells 0 and 3 stay and those in cells 4 and 9 go.
bool CViewerManager::RemoveViewersFrom(int firstCellIndex)
{
    EraseIf([&](const CViewerInfo& v) { return v.m_nCellIndex >= firstCellIndex; });
    return true;
}

// The tiles keep device, cell and settings but lose window, surface and last frame. Until they are
// bound again, GetFreeCellIndex counts their cells as free and may remove them.
bool CViewerManager::ReleaseBoundDrawing()
{
    for (const auto& v : m_viewers)
        if (v->m_nCellIndex != -1)
            v->ReleaseDrawing();
    return true;
}

// Clears the live list only; stored layouts are untouched, which RestoreLayout depends on.
void CViewerManager::RemoveAll()
{
    EraseIf([](const CViewerInfo&) { return true; });
}

bool CViewerManager::HasStoredLayout(const QString& key) const
{
    return m_store.count(key) != 0;
}

// Replaces whatever the key held. The copies carry new viewer IDs and default connection state,
// and the preview tile is left out. Storing an empty list still creates the entry, and restoring
// it later succeeds and leaves no tiles.
bool CViewerManager::StoreLayout(const QString& key)
{
    std::vector<std::unique_ptr<CViewerInfo>> copies;
    copies.reserve(m_viewers.size());
    for (const auto& v : m_viewers)
        if (v->m_nCellIndex != kPreviewCellIndex)
            copies.emplace_back(CViewerInfo::MakeStoredCopy(*v));
    m_store[key] = std::move(copies);
    return true;
}

// Copies the stored tiles again instead of moving them out, so the same layout can be restored
// repeatedly. The restored tiles have new viewer IDs and no window: IDs held from before no longer
// match, and BindWindow has to follow. An unknown key returns before RemoveAll, so the current
// tiles stay.
bool CViewerManager::RestoreLayout(const QString& key)
{
    auto entry = m_store.find(key);
    if (entry == m_store.end())
        return false;
    RemoveAll();
    // Every tile asks the same current account: it is copied once for all of them.
    std::unique_ptr<CAccount> account;
    // With a callback installed, or with nothing to restore, no account is needed; a null account
    // below sends the question to LiveAllowed.
    if (!m_liveAllowed && !entry->second.empty()) {
        account = std::make_unique<CAccount>();
        g_UACManager.FindAccount(g_UACManager.GetCurrentUserName(), *account);
    }
    m_viewers.reserve(entry->second.size());
    for (const auto& stored : entry->second) {
        std::unique_ptr<CViewerInfo> v(CViewerInfo::MakeStoredCopy(*stored));
        // A new copy starts with connecting true and was-connected false, so both must be set to
        // get the state SetConnectState gives for reconnecting.
        v->m_bConnecting = false;
        v->m_bWasConnected = true;
        // The copy does not carry this flag over and starts with it true, so the right is asked
        // again for the user logged in now.
        v->m_bLiveAllowed = account ? account->IsDeviceAllowed(SourceKeyOf(v->m_strDeviceID))
                                    : LiveAllowed(v->m_strDeviceID);
        m_viewers.push_back(std::move(v));
    }
    return true;
}

// The counterpart of RemoveBoundViewers for one stored layout, with the same meaning of -1 and of
// a missing keep function. It returns false only for an unknown key.
bool CViewerManager::RemoveStoredBoundViewers(
    const QString& key, const std::function<bool(const QString&)>& keep)
{
    auto entry = m_store.find(key);
    if (entry == m_store.end())
        return false;
    std::erase_if(entry->second,
        [&](const auto& v) { return v->m_nCellIndex != -1 && !(keep && keep(v->m_strDeviceID)); });
    return true;
}

// The pointers belong to the store and are valid only until that layout is stored again or the
// tiles are removed from it. An unknown key and an empty layout both give an empty result.
std::vector<const CViewerInfo*> CViewerManager::StoredViewers(const QString& key) const
{
    std::vector<const CViewerInfo*> out;
    auto entry = m_store.find(key);
    if (entry != m_store.end())
        for (const auto& v : entry->second)
            out.push_back(v.get());
    return out;
}

// Writes one Viewer element per tile, in the form ReadViewers takes back. The key matters only
// with fromStore. An unknown key writes nothing and counts as success, while an empty stored
// layout or an empty live list returns false.
bool CViewerManager::WriteViewers(
    CXmlDocument& doc, IEnXMLDOMElement& parent, const QString& key, bool fromStore) const
{
    auto text = [&](IEnXMLDOMElement& e, const char* name, const QString& v) {
        return e.SetAttribute(doc, QString::fromLatin1(name), v);
    };
    auto num = [&](IEnXMLDOMElement& e, const char* name, int v) {
        return e.SetAttributeInt(doc, QString::fromLatin1(name), v);
    };
    // A tile's dewarping, the same whichever list the tiles come from.
    auto pano = [&](IEnXMLDOMElement& e, const CViewerDisplaySettings& d) {
        // A bool goes out as 1 or 0, which fits both ways of reading: this one must equal 1 to be
        // on, the other flags are off only at "0".
        num(e, "panoEnable", d.PanoEnabled);
        num(e, "panoSDKType", d.PanoSdkType);
        num(e, "panoLensType", d.PanoLensType);
        num(e, "panoCamPos", d.PanoCamPos);
        bool ok = num(e, "panoDisplayMode", d.PanoDisplayMode);
        for (const PanoDisplayType& t : d.DisplayTypes) {
            IEnXMLDOMElement te = e.AppendChildElement(doc, QStringLiteral("panoDisplayType"));
            text(te, "Type", t.Type);
            for (const PanoPosition& p : t.Positions) {
                IEnXMLDOMElement pe = te.AppendChildElement(doc, QStringLiteral("Position"));
                pe.SetAttributeDouble(doc, QStringLiteral("Zoom"), p.Zoom);
                pe.SetAttributeDouble(doc, QStringLiteral("Tilt"), p.Tilt);
                ok = pe.SetAttributeDouble(doc, QStringLiteral("Pan"), p.Pan);
            }
        }
        return ok;
    };
    bool ok = true;
    if (fromStore) {
        auto entry = m_store.find(key);
        if (entry == m_store.end())
            return true;
        if (entry->second.empty())
            return false;
        for (const auto& v : entry->second) {
            IEnXMLDOMElement e = parent.AppendChildElement(doc, QStringLiteral("Viewer"));
            const CViewerDisplaySettings& d = v->m_Display;
            num(e, "Index", v->m_nCellIndex);
            text(e, "DeviceID", v->m_strDeviceID);
            num(e, "EnableOSDName", v->m_bEnableOSDName);
            num(e, "EnableOSDTime", v->m_bEnableOSDTime);
            num(e, "EnableRecordState", v->m_bEnableRecordState);
            num(e, "SpeakerVolume", v->m_nSpeakerVolume);
            num(e, "ImageRadio", d.Ratio);
            num(e, "ImageRotate", d.Rotation);
            text(e, "Name", d.Name);
            num(e, "EnableStreamFromRecord", v->m_bEnableStreamFromRecord);
            ok = pano(e, d);
        }
        return ok;
    }
    if (m_viewers.empty())
        return false;
    for (const auto& v : m_viewers) {
        // Needed only for the live list, since StoreLayout has already left the preview tile out
        // of stored layouts.
        if (v->m_nCellIndex == kPreviewCellIndex)
            continue;
        IEnXMLDOMElement e = parent.AppendChildElement(doc, QStringLiteral("Viewer"));
        num(e, "Index", v->m_nCellIndex);
        text(e, "DeviceID", v->m_strDeviceID);
        num(e, "ImageRadio", v->m_Display.Ratio);
        num(e, "ImageRotate", v->m_Display.Rotation);
        num(e, "EnableOSDName", v->m_bEnableOSDName);
        num(e, "EnableOSDTime", v->m_bEnableOSDTime);
        num(e, "EnableRecordState", v->m_bEnableRecordState);
        num(e, "SpeakerVolume", v->m_nSpeakerVolume);
        text(e, "Name", v->m_Display.Name);
        num(e, "EnableStreamFromRecord", v->m_bEnableStreamFromRecord);
        ok = pano(e, v->m_Display);
    }
    return ok;
}

// Adds to the tiles already present, so a caller that wants only the profile's tiles must clear
// the list first. Child elements other than Viewer are skipped.
void CViewerManager::ReadViewers(const IEnXMLDOMElement& liveviewInfo,
    const std::function<bool(const QString& deviceId, int volume)>& volumeOfDevice)
{
    for (const IEnXMLDOMElement& e : liveviewInfo.ChildElements()) {
        if (e.TagName() != QLatin1String("Viewer"))
            continue;
        const int index = vyra::AtoI(Attr(e, "Index"));
        const QString deviceId = Attr(e, "DeviceID");
        const bool osdName = FlagOnUnlessZero(e, "EnableOSDName");
        const bool osdTime = FlagOnUnlessZero(e, "EnableOSDTime");
        const bool recordState = FlagOnUnlessZero(e, "EnableRecordState");
        const bool ratio = FlagOnUnlessZero(e, "ImageRadio");
        const int rotation = vyra::AtoI(Attr(e, "ImageRotate"));
        const int volume = vyra::AtoI(Attr(e, "SpeakerVolume"));
        // The panorama values are the integers they are: kits 1 to 3, lens types 1 and 2.
        const bool panoEnable = vyra::AtoI(Attr(e, "panoEnable")) == 1;
        const int sdkType = vyra::AtoI(Attr(e, "panoSDKType"));
        const int lensType = vyra::AtoI(Attr(e, "panoLensType"));
        const int camPos = vyra::AtoI(Attr(e, "panoCamPos"));
        const int displayMode = vyra::AtoI(Attr(e, "panoDisplayMode"));
        std::vector<PanoDisplayType> types;
        for (const IEnXMLDOMElement& te : e.ChildElements()) {
            if (te.TagName() != QLatin1String("panoDisplayType"))
                continue;
            PanoDisplayType t;
            t.Type = Attr(te, "Type");
            // The braces fill PanoPosition in its declared order of Pan, Tilt, Zoom. The
            // attributes are found by name, so their order in the XML does not matter.
            for (const IEnXMLDOMElement& pe : te.ChildElements())
                if (pe.TagName() == QLatin1String("Position"))
                    t.Positions.push_back({ static_cast<float>(vyra::AtoF(Attr(pe, "Pan"))),
                        static_cast<float>(vyra::AtoF(Attr(pe, "Tilt"))),
                        static_cast<float>(vyra::AtoF(Attr(pe, "Zoom"))) });
            types.push_back(std::move(t));
        }
        // The callback gets the device and its volume before the tile exists and can refuse it:
        // false skips this element and reading goes on with the next.
        if (volumeOfDevice && !volumeOfDevice(deviceId, volume))
            continue;
        AddViewerFromProfile(
            index, deviceId, ratio, rotation, osdName, osdTime, recordState, Attr(e, "Name"), true);
        // The settings go to the tile just made, also when an earlier tile has the same cell.
        CViewerInfo& v = *m_viewers.back();
        v.m_nSpeakerVolume = volume;
        CViewerDisplaySettings& d = v.m_Display;
        d.PanoEnabled = panoEnable;
        d.PanoSdkType = sdkType;
        d.PanoCamPos = camPos;
        d.PanoDisplayMode = displayMode;
        d.PanoLensType = lensType;
        // The list is made anew for each element, so it can be moved into the tile.
        d.DisplayTypes = std::move(types);
    }
}
