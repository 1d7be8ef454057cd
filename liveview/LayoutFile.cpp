// The custom layouts' file: read into the layout list at start-up, written from it at shutdown
// and by the editor (an unreadable file is kept aside and replaced by a new database).
#include "liveview/LayoutDB.h"

#include "platform/core/Trace.h"
#include "platform/ui/StoredFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <map>

namespace {

// Keys removed by a save that failed, by file: the next save of that file removes them too, so a
// deleted layout does not come back from the file. Under g_csCustomLayouts.
std::map<QString, std::vector<QString>>& PendingRemovals()
{
    static std::map<QString, std::vector<QString>> pending;
    return pending;
}

bool MissingOrEmpty(const QString& path)
{
    const QFileInfo info(path);
    return !info.exists() || (info.isFile() && info.size() == 0);
}

// Makes a new database where there is none (an empty file counts as none).
bool CreateIfMissing(const QString& path, QString* error)
{
    if (!MissingOrEmpty(path))
        return true;
    CLayoutDB db;
    if (db.Create(path))
        return true;
    if (error) {
        *error = db.LastError().isEmpty() ? QStringLiteral("cannot create the database")
                                          : db.LastError();
    }
    return false;
}

// The write of SaveCustomLayouts, run after an unreadable file has been kept aside: such a file
// is replaced by a new database holding the layouts of this run.
bool WriteLayouts(const QString& path, bool replaceUnreadable,
    const std::vector<QString>& removedKeys, const QString* currentKey, QString* error)
{
    if (replaceUnreadable && QFileInfo(path).isFile() && !QFile::remove(path)) {
        if (error)
            *error = QStringLiteral("cannot replace the unreadable file");
        return false;
    }
    if (!CreateIfMissing(path, error))
        return false;
    CLayoutDB db;
    if (!db.Open(path)) {
        if (error) {
            *error = db.LastError().isEmpty() ? QStringLiteral("cannot open the file")
                                              : db.LastError();
        }
        return false;
    }
    CustomLayoutList reloaded;
    {
        vyra::CsLock lock(g_csCustomLayouts);
        if (!db.SaveAll(removedKeys, g_CustomLayouts, currentKey, error))
            return false;
    }
    const bool read = db.LoadLayouts(reloaded);
    db.Close();
    // The list read back replaces the one just written only when it was read whole; else the
    // written list stays the program's (the file holds it).
    if (!read) {
        vyra::Trace(QStringLiteral("Layout.db: the saved layouts could not be read back; the "
                                   "list written stays"));
        return true;
    }
    SortCustomLayouts(reloaded);
    vyra::CsLock lock(g_csCustomLayouts);
    g_CustomLayouts = std::move(reloaded);
    return true;
}

} // namespace

void LoadCustomLayoutsAtStartup(const QString& path)
{
    if (MissingOrEmpty(path)) {
        vyra::StoredFile::Write(path, [&](QString* error) { return CreateIfMissing(path, error); });
        return;
    }
    CLayoutDB db;
    CustomLayoutList loaded;
    // A file that is there but is no layout database (or whose rows cannot be read) is kept
    // aside before the next save replaces it.
    if (!db.Open(path) || !db.LoadLayouts(loaded)) {
        vyra::StoredFile::NoteUnreadable(path, db.LastError());
        vyra::StoredFile::ReportReadFailureLater(
            path, QStringLiteral("The program starts without its user-defined layouts."));
        loaded.clear();
    }
    db.Close();
    SortCustomLayouts(loaded);
    vyra::CsLock lock(g_csCustomLayouts);
    g_CustomLayouts = std::move(loaded);
}

bool SaveCustomLayouts(const QString& path, const std::vector<QString>& removedKeys,
    const QString* currentKey, QString* error, vyra::StoredFile::Tell tell)
{
    std::vector<QString> removed;
    {
        vyra::CsLock lock(g_csCustomLayouts);
        removed = PendingRemovals()[path];
    }
    for (const QString& key : removedKeys)
        if (std::find(removed.begin(), removed.end(), key) == removed.end())
            removed.push_back(key);
    const bool replaceUnreadable = vyra::StoredFile::IsNotedUnreadable(path);
    QString why;
    const bool saved = vyra::StoredFile::Write(
        path,
        [&](QString* e) { return WriteLayouts(path, replaceUnreadable, removed, currentKey, e); },
        &why, tell);
    {
        vyra::CsLock lock(g_csCustomLayouts);
        if (saved)
            PendingRemovals().erase(path);
        else
            PendingRemovals()[path] = removed;
    }
    if (saved)
        return true;
    // The list keeps what it holds.
    if (error)
        *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), why);
    return false;
}
