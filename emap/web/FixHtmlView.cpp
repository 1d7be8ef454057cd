#include "emap/web/FixHtmlView.h"

#include "emap/GoogleMapViewFactory.h"
#include "emap/web/MapPageBridge.h"
#include "emap/web/MapRequestInterceptor.h"
#include "emap/web/MapTileSchemeHandler.h"
#include "emap/web/MapWebPage.h"

#include <QFile>
#include <QLabel>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <unistd.h>

namespace vyra {

namespace {

// Qt's own web channel client, run in the page before its scripts.
QWebEngineScript WebChannelScript()
{
    QWebEngineScript script;
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (file.open(QIODevice::ReadOnly))
        script.setSourceCode(QString::fromUtf8(file.readAll()));
    script.setName(QStringLiteral("qwebchannel.js"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    return script;
}

} // namespace

bool CFixHtmlView::EngineAllowed(QString* why)
{
    // The engine aborts the process when it runs as root with its sandbox on; the program
    // never turns the sandbox off on its own.
    if (geteuid() != 0)
        return true;
    if (qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")
        || qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS")
               .contains(QLatin1String("--no-sandbox")))
        return true;
    if (why) {
        *why = QStringLiteral("The map page does not run as the administrator (root) with the "
                              "browser sandbox on. Start the program as an ordinary user.");
    }
    return false;
}

CFixHtmlView::CFixHtmlView(const QString& pageFolder, QWidget* parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    if (!EngineAllowed(&m_notice)) {
        m_layout->addWidget(CreateMapNoticeLabel(this, m_notice), 1);
        return;
    }

    m_profile = new QWebEngineProfile(this); // off the record: nothing is stored
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_profile->setUrlRequestInterceptor(new CMapRequestInterceptor(pageFolder, m_profile));
    m_profile->installUrlSchemeHandler(
        QByteArray(CMapTileSchemeHandler::kScheme), new CMapTileSchemeHandler(m_profile));

    m_view = new QWebEngineView(this);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    m_view->setAcceptDrops(false);
    m_page = new CMapWebPage(m_profile, m_view);
    QWebEngineSettings* s = m_page->settings();
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    // The engine needs this for the page's own script and style files; what a script may read
    // is held by the page's policy (no fetch or XHR at all) and the interceptor (nothing
    // outside the page folder loads).
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);

    m_bridge = new CMapPageBridge(this);
    m_channel = new QWebChannel(m_page);
    m_channel->registerObject(QStringLiteral("host"), m_bridge);
    m_page->setWebChannel(m_channel, QWebEngineScript::MainWorld);
    m_page->scripts().insert(WebChannelScript());
    m_view->setPage(m_page);
    m_layout->addWidget(m_view, 1);
}

CFixHtmlView::~CFixHtmlView()
{
    // The page must go before its profile.
    delete m_view;
    m_view = nullptr;
    m_page = nullptr;
}

void CFixHtmlView::NavigateUrl(const QUrl& url, int flags)
{
    Q_UNUSED(flags);
    if (!m_page)
        return;
    m_page->SetPageUrl(url.adjusted(QUrl::RemoveFragment));
    m_page->load(url);
}

void CFixHtmlView::Reload()
{
    if (m_page)
        m_page->triggerAction(QWebEnginePage::Reload);
}

} // namespace vyra
