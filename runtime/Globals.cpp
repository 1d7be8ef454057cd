/*
 * Defines the process-wide state that the panes and threads share: brand and product texts,
 * language id, layout key, live-view cells and the device lock. The key builders read the brand
 * and product at each call, so a key built before those are set lacks its names. Several objects
 * are only references to globals defined elsewhere, so a write through either name changes both.
 */
#include "runtime/Globals.h"

#include "devices/DeviceManager.h"
#include "liveview/CustomLayout.h"

namespace vyra {

QString g_szBrand;
QString g_szProduct;
QString g_szPlaybackProduct;
QString g_strAppFolder;
int g_nLanguageID = 0;

void CopyString512(QString& dst, const QString& src)
{
    // A shorter text passes unchanged; one of 600 characters loses its last 89.
    dst = src.left(511);
}


QString UserProductKey()
{
    return QStringLiteral("Software\\%1\\%2").arg(g_szBrand, g_szProduct);
}

QString MachineBrandKey()
{
    return QStringLiteral("Software\\%1").arg(g_szBrand);
}

QString& g_strCurrentLayout = ::g_strLayoutKey;
std::vector<QPointer<QWidget>> g_liveviewCells;
QString g_selectedViewerID;
CriticalSection& g_csDevices = ::g_csDevices;
// Taking this while holding g_csDevices re-enters the same lock; it adds no second level of
// locking.
CriticalSection& g_csDeviceConnect = g_csDevices;
CriticalSection& g_csDevice = g_csDevices;
QString g_strRegistryKeyName;

const std::array<QString, 23> g_LanguageNames {
    QStringLiteral("English"),
    QStringLiteral("繁體中文"),
    QStringLiteral("简体中文"),
    QStringLiteral("日本語"),
    QStringLiteral("Türkçe"),
    QStringLiteral("Español"),
    QStringLiteral("Русский"),
    QStringLiteral("Polski"),
    QStringLiteral("Deutsch"),
    QStringLiteral("Français"),
    QStringLiteral("Português"),
    QStringLiteral("Nederlands"),
    QStringLiteral("Việt"),
    QStringLiteral("ελληνικά"),
    QStringLiteral("Italiano"),
    QStringLiteral("한국의"),
    QStringLiteral("العربية"),
    QStringLiteral("Český"),
    QStringLiteral("Na Filipino"),
    QStringLiteral("हिंदी"),
    QStringLiteral("คนไทย"),
    QStringLiteral("Dansk"),
    QStringLiteral("български"),
};

const std::array<QRect, 7> g_YearMonthPickerRows = [] {
    std::array<QRect, 7> rows;
    // QRect's corners are inclusive, hence the -1: row 1 runs from (0, 20) to (109, 39), and row 2
    // starts at 40 without overlap.
    for (int i = 0; i < 7; ++i)
        rows[static_cast<size_t>(i)] = QRect(QPoint(0, 20 * i), QPoint(110 - 1, 20 * i + 20 - 1));
    return rows;
}();

} // namespace vyra
