// The people-counting database from arbitrary bytes: the input is written as a database file,
// then loaded and built into the page's tree.
#include "events/PeopleCountDb.h"
#include "events/PeopleCountDlg.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <unistd.h>

// Each input overwrites one database file, named by process id, which a page kept for the whole
// run loads before SaveColor runs on the same path.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // QApplication keeps a reference to argc and needs argv for its whole life, so these are
    // static.
    static int argc = 1;
    static char name[] = "fuzz_people_db";
    static char* argv[] = { name, nullptr };
    static QApplication* app = [] {
        // The constructor picks the platform plugin, so this must come first; offscreen needs no
        // display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    (void)app;
    static const QString path
        = QDir::tempPath() + QStringLiteral("/fuzz_people_%1.db").arg(getpid());
    {
        // Leaving this scope closes the file, flushing buffered bytes before the load.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    static vyra::CPeopleCountDlg* page = new vyra::CPeopleCountDlg;
    page->SetDocumentQuery([] { return true; });
    page->SetDatabasePath([] { return path; });
    page->LoadPeopleDb();
    page->BuildDeviceTree();
    vyra::CPeopleCountDb::SaveColor(path, QStringLiteral("nvr-1/site-1"), 1, 7);
    return 0;
}
