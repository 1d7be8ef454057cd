// The maps' commands, the geographic view in the client area, the page's records, what the
// map store reports when maps go, and the E-map tab's pop-up combos.
#include "mainframe/maps/MapsController.h"

#include "accounts/Account.h"
#include "accounts/UACManager.h"
#include "app/VyraClientDoc.h"
#include "devices/DeviceManager.h"
#include "devices/SiteInfo.h"
#include "emap/EMapPictureFile.h"
#include "emap/EMapRecord.h"
#include "emap/EMapSections.h"
#include "emap/EMapView.h"
#include "emap/EmapTreeDlg.h"
#include "emap/GoogleMapViewFactory.h"
#include "mainframe/CommandIds.h"
#include "mainframe/CommandTable.h"
#include "mainframe/ControllerLinks.h"
#include "mainframe/FrameRights.h"
#include "mainframe/FrameServices.h"
#include "mainframe/live/ILiveGrid.h"
#include "mainframe/devicemsg/IDeviceWorkers.h"
#include "mainframe/maps/MapRecordEndpoint.h"
#include "mainframe/users/IUsers.h"
#include "platform/core/Text.h"
#include "platform/core/Trace.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <array>

namespace vyra {

MapsController::MapsController(IFrameServices& frame, ControllerLinks& links)
    : m_frame(frame)
    , m_links(links)
{
    links.Use(static_cast<IMaps&>(*this));
}

MapsController::~MapsController()
{
    // The canvases and the tree pane call back into this controller: those the frame has not
    // taken down yet go first.
    if (QWidget* window = m_frame.Window()) {
        QList<QPointer<QWidget>> views;
        for (CEmapTreeDlg* tree : window->findChildren<CEmapTreeDlg*>())
            views << tree;
        for (CEMapView* canvas : window->findChildren<CEMapView*>())
            views << canvas;
        for (const QPointer<QWidget>& view : views)
            delete view.data();
    }
}

void MapsController::RegisterCommands()
{
    // Other programs of this user place cameras and maps through the local endpoint.
    auto endpoint = std::make_unique<CMapRecordEndpoint>(
        [this](const QByteArray& record) { OnCopyData(record); });
    if (endpoint->Listen(CMapRecordEndpoint::RuntimeFolder()))
        m_mapRecordEndpoint = std::move(endpoint);
    m_links.LiveGrid().RegisterViewFactory(
        3, [this](QWidget* parent) { return ShowGoogleMapView(parent); });
    RegisterEMapUi(); // MapsUi.cpp
    static constexpr std::array<CommandRow<MapsController>, 9> kRows { {
        { cmd::kGoogleMap, cmd::kGoogleMap, &MapsController::OnGoogleMap, nullptr },
        { cmd::kRemoveMapSitesOfDevice, cmd::kRemoveMapSitesOfDevice,
            &MapsController::OnRemoveMapSitesOfDevice, nullptr },
        { cmd::kReconnectMapCameras, cmd::kReconnectMapCameras,
            &MapsController::OnReconnectMapCameras, nullptr },
        { cmd::kPopoutLimit, cmd::kPopoutLimit, &MapsController::OnPopoutCombo, nullptr },
        { cmd::kPopoutDuration, cmd::kPopoutDuration, &MapsController::OnPopoutCombo, nullptr },
        { cmd::kEmap, cmd::kEmap, &MapsController::OnEmap, nullptr },
        { cmd::kAddMap, cmd::kAddMap, &MapsController::OnAddMap, nullptr },
        // 156 deletes the map selected in the pane's tree; without the pane there is none.
        { cmd::kDeleteMap, cmd::kDeleteMap, &MapsController::OnDeleteMap, nullptr },
        { cmd::kMapPanel, cmd::kMapPanel, &MapsController::OnMapPanel,
            &MapsController::UpdateMapPanel },
    } };
    RegisterCommandRows<MapsController>(m_frame, *this, kRows);
    // After a change of user the geographic page on screen is made anew: its markers are then
    // those of the cameras the new user may use.
    m_links.Users().AddUserRightsStep([this] {
        // The map tree lists only the cameras the new user may use; the canvas's info box asks
        // at its next paint. Filling the tree waits: the pane may go meanwhile.
        if (CEmapTreeDlg* tree = EmapTreeDlg(); tree && tree->RefreshTree()) {
            if (CEmapTreeDlg* again = EmapTreeDlg())
                SelectActiveMapInTree(*again);
        }
        if (CEMapView* canvas = EMapCanvas())
            canvas->update();
        QWidget* client = m_frame.ClientArea();
        if (m_frame.CurrentTab() == kRibbonTabEmap && client
            && client->findChild<QWidget*>(QString::fromLatin1(kGoogleMapViewName)))
            m_links.LiveGrid().OnChooseView(3);
    });
}

void MapsController::OnGoogleMap(int, const QVariant&)
{
    if (!CFrameRights::OfCurrentUser().emap)
        return;
    if (CVyraClientDoc* doc = m_frame.Document())
        doc->ShowMapView();
    else
        m_links.LiveGrid().OnChooseView(3);
}

void MapsController::OnRemoveMapSitesOfDevice(int, const QVariant& arg)
{
    CVyraClientDoc* doc = m_frame.Document();
    if (doc && arg.canConvert<QString>() && !arg.toString().isEmpty())
        doc->GetEMapManager().RemoveSitesOfDevice(arg.toString());
}

void MapsController::OnReconnectMapCameras(int, const QVariant&)
{
    if (CVyraClientDoc* doc = m_frame.Document())
        doc->ReconnectMapCameras();
}

void MapsController::OnPopoutCombo(int id, const QVariant&)
{
    if (id == cmd::kPopoutLimit)
        OnPopoutWindowLimit();
    else
        OnPopoutWindowDuration();
}

QWidget* MapsController::ShowGoogleMapView(QWidget* parent)
{
    QWidget* view = CreateGoogleMapView(parent, this);
    view->setProperty("vyraDocumentView", true);
    if (CVyraClientDoc* doc = m_frame.Document())
        doc->UpdateGoogleMapPosition();
    return view;
}

// Hands the view's loaded pages to the document and its records to the decoder.
void MapsController::OnGoogleMapPageLoaded(
    const QString& url, std::shared_ptr<IMapPageDocument> page)
{
    CVyraClientDoc* doc = m_frame.Document();
    if (!doc)
        return;
    doc->OnGoogleMapPageLoaded(url, std::move(page));
    ShowSiteOnGoogleMap(QString()); // a camera asked for before the page was there
}

void MapsController::OnMapPageRecord(const QByteArray& record)
{
    OnCopyData(record);
}

bool MapsController::OnCopyData(const QByteArray& record)
{
    if (record.size() != kEMapRecordSize)
        return false;
    EMapRecordAnswer answer;
    if (!DecodeEMapRecord(record, answer)) {
        Trace(QStringLiteral("Map record refused: a field has no terminator"));
        return true;
    }
    // The page hands back a key it was given, but a key with more "/" fields reaches the same
    // channel: the camera it reaches is what is checked and stored.
    if (answer.kind == 1 || answer.kind == 2) {
        CVyraClientDoc* doc = m_frame.Document();
        if (const std::shared_ptr<CSiteInfo> camera
            = doc ? doc->GetDeviceManager().FindChannelShared(answer.key) : nullptr)
            answer.key = camera->GetFullID();
    }
    // A record changes the maps for the user at the window: the map right, and a camera that
    // user may use.
    CAccount account;
    g_UACManager.FindAccount(g_UACManager.GetCurrentUserName(), account);
    if (!account.HasAuthority_EMap()
        || ((answer.kind == 1 || answer.kind == 2) && !account.IsDeviceAllowed(answer.key))) {
        Trace(QStringLiteral("Map record refused: not allowed to the current user"));
        return true;
    }
    if (CVyraClientDoc* doc = m_frame.Document())
        doc->OnMapPageRecord(answer);
    return true;
}

void MapsController::OnDeviceTreeDrag(const QString& key)
{
    QWidget* client = m_frame.ClientArea();
    QWidget* view
        = client ? client->findChild<QWidget*>(QString::fromLatin1(kGoogleMapViewName)) : nullptr;
    CVyraClientDoc* doc = m_frame.Document();
    if (view && doc)
        doc->ShowCameraOnGoogleMap(key);
}

void MapsController::ShowSiteOnGoogleMap(const QString& siteKey)
{
    CVyraClientDoc* doc = m_frame.Document();
    if (!doc)
        return;
    if (siteKey.isEmpty()) {
        // The page has just loaded: show what was asked for while it loaded.
        const QString pending = std::exchange(m_pendingGoogleMapSite, QString());
        if (!pending.isEmpty())
            doc->ShowCameraOnGoogleMap(pending);
        return;
    }
    doc->ShowMapView();
    // Showing the page, and each question put to it, waits: when the operator left the E-map tab
    // meanwhile, or a tab change or the stops of the shown streams run, the camera is shown
    // nowhere (a live cell now would be another tab's).
    const auto stillOnTheMap = [this] {
        return m_frame.Document() && !m_frame.IsClosing() && !m_frame.IsTabChanging()
            && m_frame.CurrentTab() == kRibbonTabEmap
            && m_links.DeviceWorkers().StopsRunning() == 0;
    };
    if (!stillOnTheMap())
        return;
    if (!m_frame.Document()->ShowCameraOnGoogleMap(siteKey))
        m_pendingGoogleMapSite = siteKey;
    if (stillOnTheMap())
        m_frame.Document()->ShowSiteInLiveView(siteKey); // a live grid beside the map shows it too
}

void MapsController::DeleteEmapPicture(const QString& picturePath)
{
    if (!m_frame.Document())
        return;
    DeleteMapPictureInFolder(picturePath, CVyraClientDoc::GetEMapFilePath(QString()));
}

namespace {

// The text of a combo's chosen entry; empty when nothing is chosen.
QString ChosenPopoutText(const RibbonBar* ribbon, int id)
{
    if (!ribbon)
        return QString();
    const RibbonCommandState& state = ribbon->State(id);
    return state.currentIndex >= 0 && state.currentIndex < state.items.size()
        ? state.items[state.currentIndex]
        : QString();
}

} // namespace

void MapsController::FillPopoutLimitCombo()
{
    RibbonBar* ribbon = m_frame.Ribbon();
    if (!ribbon)
        return;
    QStringList items;
    for (int n = 1; n <= 10; ++n)
        items << QString::number(n);
    const bool chosen = ribbon->State(cmd::kPopoutLimit).currentIndex >= 0;
    ribbon->SetItems(cmd::kPopoutLimit, items);
    if (!chosen)
        ribbon->SetCurrentIndex(cmd::kPopoutLimit, g_emapPopupLimit - 1);
}

void MapsController::FillPopoutDurationCombo()
{
    RibbonBar* ribbon = m_frame.Ribbon();
    if (!ribbon)
        return;
    const QStringList items = { QStringLiteral("10"), QStringLiteral("15"), QStringLiteral("20"),
        QStringLiteral("25"), QStringLiteral("30"), QStringLiteral("40"), QStringLiteral("50"),
        QStringLiteral("60") };
    const bool chosen = ribbon->State(cmd::kPopoutDuration).currentIndex >= 0;
    ribbon->SetItems(cmd::kPopoutDuration, items);
    const int equal = items.indexOf(QString::number(g_emapPopupDuration));
    if (equal >= 0)
        ribbon->SetCurrentIndex(cmd::kPopoutDuration, equal);
    else if (!chosen)
        ribbon->SetCurrentIndex(cmd::kPopoutDuration, 0);
}

void MapsController::OnPopoutWindowLimit()
{
    if (!m_frame.Document())
        return;
    const QString text = ChosenPopoutText(m_frame.Ribbon(), cmd::kPopoutLimit);
    if (!text.isEmpty())
        g_emapPopupLimit = AtoI(text);
}

void MapsController::OnPopoutWindowDuration()
{
    if (!m_frame.Document())
        return;
    const QString text = ChosenPopoutText(m_frame.Ribbon(), cmd::kPopoutDuration);
    if (!text.isEmpty())
        g_emapPopupDuration = AtoI(text);
}

} // namespace vyra
