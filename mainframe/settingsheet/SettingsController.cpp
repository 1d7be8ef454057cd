// The frame's Settings sheet (ribbon 129) with its page registry, the about box (ribbon
// 57664), the exit question of a close, and the frame's sections of setting.xml.
#include "mainframe/settingsheet/SettingsController.h"

#include "app/VyraClientDoc.h"
#include "liveview/ViewerManager.h"
#include "mainframe/AboutDlg.h"
#include "mainframe/BasicSettingControl.h"
#include "mainframe/BasicSettingDlg.h"
#include "mainframe/CommandIds.h"
#include "mainframe/ControllerLinks.h"
#include "mainframe/FrameRights.h"
#include "mainframe/FrameSelection.h"
#include "mainframe/FrameServices.h"
#include "mainframe/IIDialog.h"
#include "mainframe/devicetab/IDeviceTab.h"
#include "mainframe/hotkeys/IHotKeys.h"
#include "mainframe/layouts/ISequences.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PropertySheet.h"
#include "platform/ui/Resources.h"
#include "platform/ui/StringTable.h"
#include "runtime/Globals.h"
#include "settings/BasicSettingsSection.h"
#include "settings/SettingsFiles.h"

#include <QApplication>
#include <QStyle>

#include <algorithm>

namespace vyra {

namespace {

constexpr int kBasicSettingPage = 231; // "Basic Setting"
constexpr int kBasicSettingIcon = 611;
constexpr int kSheetCaption = 241; // "Settings"

QIcon PageIcon(int id)
{
    const QPixmap picture = Resources::Bitmap(id);
    if (!picture.isNull())
        return QIcon(picture);
    return QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView);
}

} // namespace

SettingsController::SettingsController(IFrameServices& frame, ControllerLinks& links)
    : m_frame(frame)
    , m_links(links)
    , m_basicSettings(std::make_unique<CBasicSettingControl>())
{
    links.Use(static_cast<ISettingsSheet&>(*this));
    m_basicSettings->SetLanguage(g_nLanguageID);
}

SettingsController::~SettingsController() = default;

void SettingsController::RegisterCommands()
{
    m_frame.RegisterCommand(cmd::kSettings, [this](int, const QVariant&) { OnSettings(); }, {});
    m_frame.RegisterCommand(cmd::kAbout, [this](int, const QVariant&) { ShowAbout(); }, {});
    AddSettingsPage(0, kBasicSettingPage, kBasicSettingIcon, [this]() -> PropertyPage* {
        return new CBasicSettingDlg(*m_basicSettings, &m_frame.DialogRegistry());
    });
}

void SettingsController::AddSettingsPage(
    int order, int titleId, int iconId, std::function<PropertyPage*()> make)
{
    SettingsPageEntry entry { order, titleId, iconId, std::move(make) };
    const auto at = std::upper_bound(m_settingsPages.begin(), m_settingsPages.end(), entry,
        [](const SettingsPageEntry& a, const SettingsPageEntry& b) { return a.order < b.order; });
    m_settingsPages.insert(at, std::move(entry));
}

void SettingsController::OnSettings()
{
    // Once the exit is under way the document is closed: what the sheet would change would be
    // neither saved nor kept (a manual connection would connect beside the exit's disconnects).
    if (!CFrameRights::OfCurrentUser().setting || m_frame.IsClosing())
        return;
    // A language chosen on a page reaches the frame through the registry (kept once).
    m_frame.DialogRegistry().Register(&m_frame.FrameTexts());

    PropertySheet sheet(StringTable::Load(kSheetCaption), cmd::kSettings,
        StringTable::Load(cmd::kSettings), StringTable::Load(204), StringTable::Load(205),
        m_frame.Window());
    sheet.setObjectName(QStringLiteral("SettingsSheet"));
    for (const SettingsPageEntry& page : m_settingsPages) {
        if (PropertyPage* made = page.make ? page.make() : nullptr)
            sheet.AddPage(made, StringTable::Load(page.titleId), PageIcon(page.iconId));
    }

    // No hot key is registered or dropped while the sheet is open; afterwards they are
    // registered afresh.
    m_links.HotKeys().StopFrontWatch();

    if (sheet.exec() == QDialog::Accepted)
        m_frame.SaveSettings();
    m_links.HotKeys().StartFrontWatch();
}

void SettingsController::ShowAbout()
{
    CAboutDlg about(&m_frame.DialogRegistry(), m_frame.Window());
    about.exec();
}

bool SettingsController::OnClose()
{
    const QString question = StringTable::Load(298).arg(g_szProduct);
    if (m_frame.ShowMessage(question, MB_YESNO) != IDYES)
        return false;
    // The profile is the operator's own live view: the tiles on Liveview are kept first when
    // they are the operator's (not a tour's step nor a group layout); then the tiles kept for
    // Liveview are written at once, whatever is in front (a change made on them, such as a
    // rotation, saves nothing by itself).
    if (CVyraClientDoc* doc = m_frame.Document()) {
        m_frame.RefreshLiveviewLayouts();
        if (doc->GetViewerManager().HasStoredLayout(QStringLiteral("Liveview")))
            doc->SaveLastProfile(true);
    }
    DockingPaneManager* panes = m_frame.Panes();
    for (int pane : { kPaneMap, kPaneVideoWall }) {
        if (panes && panes->HasPane(pane) && !panes->IsPaneClosed(pane))
            panes->ClosePane(pane);
    }
    return true;
}

void SettingsController::RegisterSettingsSections(CSettingsFiles& files)
{
    files.SetSectionReader(
        CBasicSettingsSection::kSectionName, [this](CXmlDocument&, const IEnXMLDOMElement& e) {
            BasicSettingValues values = m_basicSettings->Values();
            CBasicSettingsSection::Read(e, values);
            m_basicSettings->SetValues(values);
        });
    files.SetSectionWriter(
        CBasicSettingsSection::kSectionName, [this](CXmlDocument& doc, IEnXMLDOMElement& e) {
            CBasicSettingsSection::Write(doc, e, m_basicSettings->Values());
        });
    m_links.HotKeys().RegisterSettingsSections(files);
    m_frame.RegisterPaneAndEventSections(files);
}

} // namespace vyra
