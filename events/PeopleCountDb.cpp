/*
 * Reads NVRs, their cameras and two colours per camera from an SQLite file into memory, and writes
 * single colours back. Load gathers everything in local containers and moves them into the members
 * at the end. SaveColor changes only the file, so KeepColor has to follow a successful save before
 * InColor and OutColor return the new value. The colour maps use the NVR ID, a slash and the site
 * ID as key, and SaveColor splits the same text to find its row.
 */
#include "events/PeopleCountDb.h"

#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "events/SQLiteDB.h"
#include "platform/core/Trace.h"

namespace vyra {

namespace {

void Report(const CSQLiteException& e)
{
    Trace(QStringLiteral("%1 : %2").arg(e.Code()).arg(e.Message()));
}

} // namespace

bool CPeopleCountDb::Load(const QString& path)
{
    CSQLiteDB db;
    if (!db.Open(path) || !db.TableExists(QStringLiteral("nvr")))
        return false;
    std::vector<std::shared_ptr<CNVSInfo>> nvrs;
    std::map<QString, int> in;
    std::map<QString, int> out;
    try {
        // The columns are read by position, 0 for the ID, 1 for the name and 2 for the plugin
        // name, so the column order of the table matters.
        CSQLiteStatement rows(db, "SELECT * FROM nvr ORDER BY 1");
        while (rows.Step()) {
            const QString plugin = rows.ColumnText(2);
            auto nvr = CNVSInfo::CreateByPlugin(plugin, nullptr);
            if (!nvr)
                continue;
            nvr->SetPluginName(plugin);
            nvr->SetID(rows.ColumnText(0));
            nvr->SetName(rows.ColumnText(1));
            nvrs.push_back(std::move(nvr));
        }
        for (const auto& nvr : nvrs) {
            CSQLiteStatement cams(
                db, "SELECT SiteID, SiteName, InColor, OutColor FROM camera WHERE NVRID = ?");
            // Parameters are bound from 1, while the result columns below count from 0.
            cams.Bind(1, nvr->GetID());
            CNVSInfo::ChannelList channels;
            while (cams.Step()) {
                const QString site = cams.ColumnText(0);
                auto channel = std::make_shared<CSiteInfo>(nvr.get());
                channel->SetID(site);
                channel->SetName(cams.ColumnText(1));
                channel->SetNVRMode();
                channels.push_back(channel);
                // Site IDs repeat across NVRs: each row's colours go under its full key.
                const QString key = nvr->GetID() + QLatin1Char('/') + site;
                in[key] = int(cams.ColumnInt(2));
                out[key] = int(cams.ColumnInt(3));
            }
            nvr->ReplaceChannels(std::move(channels));
        }
    } catch (const CSQLiteException& e) {
        Report(e);
        return false;
    }
    // Reached only when every row was read, so an error halfway leaves the earlier NVRs and
    // colours in step with each other.
    m_nvrs = std::move(nvrs);
    m_in = std::move(in);
    m_out = std::move(out);
    return true;
}

bool CPeopleCountDb::SaveColor(
    const QString& path, const QString& key, int kind, int color, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // The split is at the first slash: "5/2" gives NVR "5" and site "2". A key without a slash
    // leaves the site empty and is refused before the file is opened.
    const int slash = key.indexOf(QLatin1Char('/'));
    const QString nvrId = slash < 0 ? key : key.left(slash);
    const QString siteId = slash < 0 ? QString() : key.mid(slash + 1);
    if (nvrId.isEmpty() || siteId.isEmpty())
        return fail(QStringLiteral("The camera is not named by its NVR and site."));
    CSQLiteDB db;
    if (!db.Open(path))
        return fail(QStringLiteral("The database could not be opened."));
    if (!db.TableExists(QStringLiteral("nvr")))
        return fail(QStringLiteral("The database has no NVR table."));
    try {
        db.Exec("BEGIN");
        // The column comes from the fixed pair, never from outside text.
        CSQLiteStatement st(db,
            kind == 1 ? "UPDATE camera SET InColor = ? WHERE SiteID = ? AND NVRID = ?"
                      : "UPDATE camera SET OutColor = ? WHERE SiteID = ? AND NVRID = ?");
        st.Bind(1, int64_t(color));
        st.Bind(2, siteId);
        st.Bind(3, nvrId);
        st.Step();
        // An update that matches no row is not an SQL error, so this count is what tells an
        // unknown camera from a stored colour.
        const int changed = db.Changes();
        db.Exec("COMMIT");
        if (changed == 0) {
            Trace(QStringLiteral("People counting: no camera row for %1").arg(key));
            return fail(QStringLiteral("The database has no row for this camera."));
        }
        return true;
    } catch (const CSQLiteException& e) {
        Report(e);
        // The rollback can throw as well, for example when BEGIN itself failed. That second error
        // is dropped so that the caller gets the first one.
        try {
            db.Exec("ROLLBACK");
        } catch (const CSQLiteException&) {
        }
        return fail(e.Message());
    }
}

void CPeopleCountDb::KeepColor(const QString& key, int kind, int color)
{
    (kind == 1 ? m_in : m_out)[key] = color;
}

int CPeopleCountDb::ColorOf(const std::map<QString, int>& colors, const QString& key, int fallback)
{
    if (const auto it = colors.find(key); it != colors.end())
        return it->second;
    if (key.contains(QLatin1Char('/')))
        return fallback;
    // A bare site ID: the row of that site under the lowest NVR ID.
    const QString suffix = QLatin1Char('/') + key;
    // The map is sorted as text, so with "10/3" and "9/3" stored a bare "3" gets the colour of
    // "10/3". The slash in the suffix keeps "3" from matching "9/13".
    for (const auto& [stored, color] : colors) {
        if (stored.endsWith(suffix))
            return color;
    }
    return fallback;
}

int CPeopleCountDb::InColor(const QString& key) const
{
    return ColorOf(m_in, key, kDefaultInColor);
}

int CPeopleCountDb::OutColor(const QString& key) const
{
    return ColorOf(m_out, key, kDefaultOutColor);
}

QColor CPeopleCountDb::ToQColor(int colorRef)
{
    // Red sits in the lowest byte: 0xFF0000 gives red 0, green 0 and blue 255.
    return QColor(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
}

int CPeopleCountDb::FromQColor(const QColor& color)
{
    // The reverse packing: red 255, green 128 and blue 0 become 255 + 128 * 256 = 33023. Alpha is
    // dropped.
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

} // namespace vyra
