// The frame's part of the maps: the geographic view in the client area, the page's records,
// and what the map store reports when maps go.
#include "mainframe/MainFrame.h"

#include "app/VyraClientDoc.h"
#include "emap/EMapPictureFile.h"
#include "emap/EMapRecord.h"
#include "emap/EMapSections.h"
#include "emap/GoogleMapViewFactory.h"
#include "emap/GoogleMapViewHost.h"
#include "mainframe/CommandIds.h"
#include "mainframe/maps/MapRecordEndpoint.h"
#include "platform/core/Text.h"
#include "platform/core/Trace.h"
#include "platform/core/Waits.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/RibbonBar.h"

#include <QLayout>
#include <QVariant>

namespace vyra {

namespace {

// Hands the view's loaded pages to the document and its records to the frame.
class FrameGoogleMapViewHost : public IGoogleMapViewHost {
public:
    void OnGoogleMapPageLoaded(const QString& url, std::shared_ptr<IMapPageDocument> page) override
    {
        CMainFrame* frame = GetMainFrame();
        CVyraClientDoc* doc = frame ? frame->Document() : nullptr;
        if (!doc)
            return;
        doc->OnGoogleMapPageLoaded(url, std::move(page));
        frame->ShowSiteOnGoogleMap(QString()); // a camera asked for before the page was there
    }
    void OnMapPageRecord(const QByteArray& record) override
    {
        if (CMainFrame* frame = GetMainFrame())
            frame->OnCopyData(record);
    }
};

FrameGoogleMapViewHost& ViewHost()
{
    static FrameGoogleMapViewHost host;
    return host;
}

} // namespace

void CMainFrame::RegisterEMapCommands()
{
    // Other programs of this user place cameras and maps through the local endpoint.
    auto* endpoint
        = new CMapRecordEndpoint([this](const QByteArray& record) { OnCopyData(record); }, this);
    if (endpoint->Listen(CMapRecordEndpoint::RuntimeFolder()))
        m_mapRecordEndpoint = endpoint;
    else
        delete endpoint;
    RegisterViewFactory(3, [this](QWidget* parent) { return ShowGoogleMapView(parent); });
    RegisterCommand(cmd::kGoogleMap, [this](int, const QVariant&) {
        if (CVyraClientDoc* doc = Document())
            doc->ShowMapView();
        else
            OnChooseView(3);
    });
    RegisterCommand(cmd::kRemoveMapSitesOfDevice, [this](int, const QVariant& arg) {
        CVyraClientDoc* doc = Document();
        if (doc && arg.canConvert<QString>() && !arg.toString().isEmpty())
            doc->GetEMapManager().RemoveSitesOfDevice(arg.toString());
    });
    RegisterCommand(cmd::kReconnectMapCameras, [this](int, const QVariant&) {
        if (CVyraClientDoc* doc = Document())
            doc->ReconnectMapCameras();
    });
    RegisterCommand(cmd::kPopoutLimit, [this](int, const QVariant&) { OnPopoutWindowLimit(); });
    RegisterCommand(
        cmd::kPopoutDuration, [this](int, const QVariant&) { OnPopoutWindowDuration(); });
    RegisterEMapUi(); // MainFrameEMapUi.cpp
}

QWidget* CMainFrame::ShowGoogleMapView(QWidget* parent)
{
    QWidget* view = CreateGoogleMapView(parent, &ViewHost());
    view->setProperty("vyraDocumentView", true);
    if (CVyraClientDoc* doc = Document())
        doc->UpdateGoogleMapPosition();
    return view;
}

bool CMainFrame::OnCopyData(const QByteArray& record)
{
    if (record.size() != kEMapRecordSize)
        return false;
    EMapRecordAnswer answer;
    if (!DecodeEMapRecord(record, answer)) {
        Trace(QStringLiteral("Map record refused: a field has no terminator"));
        return true;
    }
    if (CVyraClientDoc* doc = Document())
        doc->OnMapPageRecord(answer);
    return true;
}

void CMainFrame::OnDeviceTreeDrag(const QString& key)
{
    QWidget* view = centralWidget()
        ? centralWidget()->findChild<QWidget*>(QString::fromLatin1(kGoogleMapViewName))
        : nullptr;
    CVyraClientDoc* doc = Document();
    if (view && doc)
        doc->ShowCameraOnGoogleMap(key);
}

void CMainFrame::ShowSiteOnGoogleMap(const QString& siteKey)
{
    CVyraClientDoc* doc = Document();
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
    if (!doc->ShowCameraOnGoogleMap(siteKey))
        m_pendingGoogleMapSite = siteKey;
    doc->ShowSiteInLiveView(siteKey); // a live grid beside the map shows the camera too
}

void CMainFrame::DeleteEmapPicture(const QString& picturePath)
{
    if (!Document())
        return;
    DeleteMapPictureInFolder(picturePath, CVyraClientDoc::GetEMapFilePath(QString()));
}

namespace {

// The text of a combo's chosen entry; empty when nothing is chosen.
QString ChosenText(const RibbonBar* ribbon, int id)
{
    if (!ribbon)
        return QString();
    const RibbonCommandState& state = ribbon->State(id);
    return state.currentIndex >= 0 && state.currentIndex < state.items.size()
        ? state.items[state.currentIndex]
        : QString();
}

} // namespace

void CMainFrame::FillPopoutLimitCombo()
{
    if (!m_ribbon)
        return;
    QStringList items;
    for (int n = 1; n <= 10; ++n)
        items << QString::number(n);
    const bool chosen = m_ribbon->State(cmd::kPopoutLimit).currentIndex >= 0;
    m_ribbon->SetItems(cmd::kPopoutLimit, items);
    if (!chosen)
        m_ribbon->SetCurrentIndex(cmd::kPopoutLimit, g_emapPopupLimit - 1);
}

void CMainFrame::FillPopoutDurationCombo()
{
    if (!m_ribbon)
        return;
    const QStringList items = { QStringLiteral("10"), QStringLiteral("15"), QStringLiteral("20"),
        QStringLiteral("25"), QStringLiteral("30"), QStringLiteral("40"), QStringLiteral("50"),
        QStringLiteral("60") };
    const bool chosen = m_ribbon->State(cmd::kPopoutDuration).currentIndex >= 0;
    m_ribbon->SetItems(cmd::kPopoutDuration, items);
    const int equal = items.indexOf(QString::number(g_emapPopupDuration));
    if (equal >= 0)
        m_ribbon->SetCurrentIndex(cmd::kPopoutDuration, equal);
    else if (!chosen)
        m_ribbon->SetCurrentIndex(cmd::kPopoutDuration, 0);
}

void CMainFrame::OnPopoutWindowLimit()
{
    if (!Document())
        return;
    const QString text = ChosenText(m_ribbon, cmd::kPopoutLimit);
    if (!text.isEmpty())
        g_emapPopupLimit = AtoI(text);
}

void CMainFrame::OnPopoutWindowDuration()
{
    if (!Document())
        return;
    const QString text = ChosenText(m_ribbon, cmd::kPopoutDuration);
    if (!text.isEmpty())
        g_emapPopupDuration = AtoI(text);
}

} // namespace vyra
