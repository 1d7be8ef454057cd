#pragma once
// The people-counting database "people.db" (folder "IVA" of the data folder): the tables "nvr"
// (id, name, plugin name by position) and "camera" (NVRID, SiteID, SiteName, InColor,
// OutColor). The program never makes the file, the tables or rows; it reads both tables and
// updates the two colour columns. Colours are 0x00BBGGRR values. Any thread, one at a time.

#include <QColor>
#include <QString>

#include <map>
#include <memory>
#include <vector>

class CNVSInfo;

namespace vyra {

class CPeopleCountDb {
public:
    // Default colours of a camera without a stored value: red In, blue Out.
    static constexpr int kDefaultInColor = 255;
    static constexpr int kDefaultOutColor = 0xFF0000;

    // Reads both tables. False (and nothing changed) when the file does not open, has no
    // "nvr" table or a database error occurs. Rows of an unknown plugin name are skipped.
    bool Load(const QString& path);
    // Stores one colour: kind 1 InColor, otherwise OutColor, of the camera row whose NVRID and
    // SiteID are the two parts of key ("NVRID/SiteID"). False when nothing was changed, with
    // the reason in *error.
    static bool SaveColor(
        const QString& path, const QString& key, int kind, int color, QString* error = nullptr);
    // The loaded colours follow a colour the file now holds (kind as for SaveColor).
    void KeepColor(const QString& key, int kind, int color);

    const std::vector<std::shared_ptr<CNVSInfo>>& Nvrs() const { return m_nvrs; }
    // The colours of the camera row of key "NVRID/SiteID" (a site ID repeats across NVRs), the
    // default without one. A bare site ID answers for a row of that site of any NVR.
    int InColor(const QString& key) const;
    int OutColor(const QString& key) const;

    static QColor ToQColor(int colorRef);
    static int FromQColor(const QColor& color);

private:
    static int ColorOf(const std::map<QString, int>& colors, const QString& key, int fallback);

    std::vector<std::shared_ptr<CNVSInfo>> m_nvrs;
    std::map<QString, int> m_in;
    std::map<QString, int> m_out;
};

} // namespace vyra
