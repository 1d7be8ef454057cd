/*
 * Gathers small text, version and look-up helpers, most of them stateless. The playback look-up
 * needs the application folder, brand and product globals filled first, and leaves its results in
 * two globals. The channel count comes from a callback that its owner registers and later clears.
 */
#include "runtime/SystemHelpers.h"

#include "Version.h"
#include "runtime/Globals.h"
#include "platform/core/IniFile.h"
#include "platform/core/Registry.h"
#include "platform/core/Text.h"
#include "platform/core/Uuid.h"

#include <QFileInfo>

namespace vyra {

QString g_szPlaybackExePath;

QString NewGuidString()
{
    return NewGuid32();
}

int GetWindowsVersionClass()
{
    return 10;
}

void WideToOemString(const QString& text, std::string& out)
{
    out = ToUtf8(text);
}

QString AddTextIfMissing(const QString& text, const QString& part, bool atEnd)
{
    // The part counts wherever it stands, so WithColon leaves "a:b" without a colon at its end.
    if (text.contains(part, Qt::CaseSensitive))
        return text;
    return atEnd ? text + part : part + text;
}

QString WithColon(const QString& text)
{
    return AddTextIfMissing(text, QStringLiteral(":"), true);
}

bool GetVersionStrings(QString& productVersion, QString& specialBuild)
{
    productVersion = QStringLiteral(VYRA_VERSION_STRING);
    specialBuild = QStringLiteral(VYRA_SPECIAL_BUILD);
    if (productVersion.isEmpty())
        productVersion = QStringLiteral("1.0.0.1");
    return true;
}

bool FindPlaybackProgram()
{
    const IniFile brandIni(g_strAppFolder + QStringLiteral("Brand.ini"));
    // The current name is passed as the default, so a value set earlier can outlast a missing
    // entry.
    const QString configured = brandIni.GetString(
        QStringLiteral("Brand"), QStringLiteral("Product_Playback"), g_szPlaybackProduct, 260);
    if (!configured.isEmpty()) {
        CopyString512(g_szPlaybackProduct, configured);
    } else {
        // "QXM-Client" gives the stem "QXM" and so "QXM-Playback"; an empty product, or one
        // starting with '-', has no stem.
        const QString stem = g_szProduct.section(QLatin1Char('-'), 0, 0);
        CopyString512(g_szPlaybackProduct,
            stem.isEmpty() ? QStringLiteral("KEST-Playback") : stem + QStringLiteral("-Playback"));
    }

    const QString key = UserProductKey();
    QString folder
        = Registry::Setting(key, QStringLiteral("DefaultPath"), g_strAppFolder).left(255);
    // Trailing slashes go before "/Playback" is added: "/opt/app//" becomes "/opt/app/Playback".
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    const QString playbackFolder
        = folder.isEmpty() ? QString() : folder + QStringLiteral("/Playback");
    const QString exe
        = Registry::Setting(key, QStringLiteral("PB_ExeFile"), QStringLiteral("QXM-Playback"))
              .left(255);
    const QString path = playbackFolder + QLatin1Char('/') + exe;
    CopyString512(g_szPlaybackExePath, path);
    // The path global is already written here even when the file is missing, so only the result
    // tells whether it can be started.
    return !exe.isEmpty() && QFileInfo(path).isFile();
}

namespace {
// The function-local static is built on first use, so registration does not depend on the
// initialisation order of globals.
std::function<int()>& ChannelCountSource()
{
    static std::function<int()> source;
    return source;
}
} // namespace

void SetTotalChannelCountSource(std::function<int()> source)
{
    ChannelCountSource() = std::move(source);
}

int GetTotalChannelCount()
{
    const auto& source = ChannelCountSource();
    // An empty function tests false, so unregistering brings back the default of 36.
    return source ? source() : 36;
}

} // namespace vyra
