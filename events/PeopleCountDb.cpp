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
            cams.Bind(1, nvr->GetID());
            CNVSInfo::ChannelList channels;
            while (cams.Step()) {
                const QString site = cams.ColumnText(0);
                auto channel = std::make_shared<CSiteInfo>(nvr.get());
                channel->SetID(site);
                channel->SetName(cams.ColumnText(1));
                channel->SetNVRMode();
                channels.push_back(channel);
                in[site] = int(cams.ColumnInt(2));
                out[site] = int(cams.ColumnInt(3));
            }
            nvr->ReplaceChannels(std::move(channels));
        }
    } catch (const CSQLiteException& e) {
        Report(e);
        return false;
    }
    m_nvrs = std::move(nvrs);
    m_in = std::move(in);
    m_out = std::move(out);
    return true;
}

bool CPeopleCountDb::SaveColor(const QString& path, const QString& key, int kind, int color)
{
    const int slash = key.indexOf(QLatin1Char('/'));
    const QString nvrId = slash < 0 ? key : key.left(slash);
    const QString siteId = slash < 0 ? QString() : key.mid(slash + 1);
    if (nvrId.isEmpty() || siteId.isEmpty())
        return false;
    CSQLiteDB db;
    if (!db.Open(path) || !db.TableExists(QStringLiteral("nvr")))
        return false;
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
        const int changed = db.Changes();
        db.Exec("COMMIT");
        if (changed == 0) {
            Trace(QStringLiteral("People counting: no camera row for %1").arg(key));
            return false;
        }
        return true;
    } catch (const CSQLiteException& e) {
        Report(e);
        try {
            db.Exec("ROLLBACK");
        } catch (const CSQLiteException&) {
        }
        return false;
    }
}

int CPeopleCountDb::InColor(const QString& siteId) const
{
    const auto it = m_in.find(siteId);
    return it == m_in.end() ? kDefaultInColor : it->second;
}

int CPeopleCountDb::OutColor(const QString& siteId) const
{
    const auto it = m_out.find(siteId);
    return it == m_out.end() ? kDefaultOutColor : it->second;
}

QColor CPeopleCountDb::ToQColor(int colorRef)
{
    return QColor(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
}

int CPeopleCountDb::FromQColor(const QColor& color)
{
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

} // namespace vyra
