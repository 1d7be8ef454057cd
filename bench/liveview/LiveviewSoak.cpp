// liveview_soak: runs the real main window (offscreen) on a simulated NVR whose channels fill an
// n x n live view, and follows the program's resident memory. A fresh data folder gets the NVR
// and a live view of every channel, written with the program's own writers; Vyra-Client then
// runs for the given minutes while its VmRSS is read every 10 s. Passes when the memory grew by
// less than 5 % after the first minute.
//
//   liveview_soak [--client PATH] [--minutes 10] [--channels 64] [--width 1280] [--height 720]

#include "app/VyraClientApp.h"
#include "app/VyraClientDoc.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/LastProfile.h"
#include "settings/LoginDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using vyra::CVyraClientDoc;

namespace {

int IntArg(const QStringList& args, const QString& name, int fallback)
{
    // An absent name gives index -1, and a name that is the last argument has no value after it;
    // both give the fallback. Text that is not a number gives 0 from toInt, not the fallback.
    const int i = int(args.indexOf(name));
    return i >= 0 && i + 1 < args.size() ? args[i + 1].toInt() : fallback;
}

// Returns -1 when the status file can't be opened or holds no VmRSS line.
double ResidentMiB(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // Read whole, because files under /proc report size 0 and a loop that tests for the end of the
    // file could stop at once. The label's six characters are cut off, the padding trimmed and the
    // first word taken as kB: "VmRSS:   204800 kB" gives 204800 / 1024 = 200.0 MiB.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// The operator's data: the NVR and a live view of its channels in an n x n grid.
bool Seed(int channels, int mode, QString& error)
{
    CVyraClientDoc::CreateDataFolders();
    CVyraClientDoc doc;
    QString id;
    auto* nvr = static_cast<CNVSInfo*>(doc.GetDeviceManager().CreateDevice(
        2, QStringLiteral("MollNVRLV"), QStringLiteral("Soak NVR"), id));
    if (!nvr) {
        error = QStringLiteral("no NVR");
        return false;
    }
    nvr->SetName(QStringLiteral("Soak NVR"));
    nvr->SetIP(QStringLiteral("127.0.0.1"));
    nvr->SetPort(QStringLiteral("1095"), 0);
    nvr->SetUsername(QStringLiteral("admin"));
    nvr->SetPassword(QStringLiteral("admin"));
    nvr->Connect(-1);
    CViewerManager& viewers = doc.GetViewerManager();
    viewers.SetLiveAllowedQuery([](const QString&) { return true; });
    const auto list = nvr->Channels();
    int cell = 0;
    // Null entries are skipped without using up a cell, so the grid fills without gaps and cell
    // ends as the number of channels placed.
    for (const auto& c : *list)
        if (c && cell < channels)
            viewers.AddViewerFromProfile(cell++, c->GetFullID(), true, 0, true, true, true,
                QStringLiteral("Soak NVR/%1").arg(c->GetName()), true);
    // With too few channels placed the && chain stops before anything is saved. The profile is
    // written from the viewers, so this has to come before RemoveAll.
    const bool ok = cell == channels && doc.SaveSettings()
        && WriteLastProfileFile(
            CVyraClientDoc::GetDataFilePath(QStringLiteral("LastProfileInfo.xml")), mode, QString(),
            viewers);
    viewers.RemoveAll();
    doc.GetDeviceManager().DisconnectAll();
    if (!ok)
        error = QStringLiteral("%1 of %2 channels shown, or the files were not written")
                    .arg(cell)
                    .arg(channels);
    return ok;
}

} // namespace

// Exit status: 0 when the goal is met, 1 when the client ended early or grew too much, 2 when the
// run could not be set up.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vyra-Client"));
    const QStringList args = QCoreApplication::arguments();
    // The baseline is the sample at 60 s, so at least two minutes are needed to have later samples
    // to compare with it. The upper limit of 81 channels makes the largest grid 9 x 9.
    const int minutes = std::max(IntArg(args, QStringLiteral("--minutes"), 10), 2);
    const int channels = std::clamp(IntArg(args, QStringLiteral("--channels"), 64), 1, 81);
    const int width = IntArg(args, QStringLiteral("--width"), 1280);
    const int height = IntArg(args, QStringLiteral("--height"), 720);
    QString client = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/Vyra-Client");
    if (const int i = int(args.indexOf(QStringLiteral("--client"))); i >= 0 && i + 1 < args.size())
        client = args[i + 1];
    if (!QFileInfo(client).isExecutable()) {
        std::fprintf(
            stderr, "liveview_soak: no program at %s (--client PATH)\n", qPrintable(client));
        return 2;
    }
    // Smallest square grid that holds all channels: 64 gives 8, 65 gives 9, 10 gives 4. Seed
    // stores the same n as the profile's mode.
    int n = 1;
    while (n * n < channels)
        ++n;

    // Deleted with its contents when main returns. It is declared before the QProcess and so
    // destroyed after it, which keeps the folder in place as long as the client can run.
    QTemporaryDir root;
    const QString r = root.path();
    std::string world = "<VyraSimWorld producers='1'><NVR family='moll' host='127.0.0.1' "
                        "port='1095' name='Soak NVR' user='admin' password='admin' "
                        "maxConnections='8'>";
    for (int i = 0; i < channels; ++i)
        world += "<Channel name='Ch" + std::to_string(i + 1) + "'><Stream width='"
            + std::to_string(width) + "' height='" + std::to_string(height)
            + "' codec='JPEG' fps='25'/></Channel>";
    world += "</NVR></VyraSimWorld>";
    QFile worldFile(r + QStringLiteral("/world.xml"));
    if (!worldFile.open(QIODevice::WriteOnly) || worldFile.write(world.c_str()) < 0)
        return 2;
    // Closing flushes the buffered text, so the world is complete on disk before its path is
    // handed on through VYRA_SIM_WORLD.
    worldFile.close();
    QDir().mkpath(r + QStringLiteral("/program"));
    const std::pair<const char*, QString> env[] = {
        { "VYRA_SIM_WORLD", worldFile.fileName() },
        { "VYRA_DOCUMENTS_DIR", r + QStringLiteral("/Documents") },
        { "VYRA_COMMON_APPDATA_DIR", r + QStringLiteral("/common") },
        { "VYRA_PROGRAM_DIR", r + QStringLiteral("/program/") },
        { "VYRA_REGISTRY_HKCU", r + QStringLiteral("/hkcu.ini") },
        { "VYRA_REGISTRY_HKLM", r + QStringLiteral("/hklm.ini") },
        { "HOME", r },
        { "XDG_CONFIG_HOME", r + QStringLiteral("/config") },
        { "XDG_DATA_HOME", r + QStringLiteral("/data") },
    };
    // Set in this process first, so that Seed writes into the temporary folder; the client's
    // environment is copied from this one below and therefore names the same places.
    for (const auto& [name, value] : env)
        qputenv(name, value.toUtf8());
    vyra::LoadBrandAndLanguage();
    QString error;
    if (!Seed(channels, n, error)) {
        std::fprintf(stderr, "liveview_soak: %s\n", qPrintable(error));
        return 2;
    }

    QProcessEnvironment penv = QProcessEnvironment::systemEnvironment();
    penv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The built-in account logs in (and, on this new installation, becomes the Administrator).
    penv.insert(QStringLiteral("VYRA_LOGIN_AUTOANSWER"), QStringLiteral("1"));
    penv.insert(QStringLiteral("VYRA_LOGIN_USER"), vyra::DefaultAccountName());
    penv.insert(QStringLiteral("VYRA_LOGIN_PASSWORD"), vyra::DefaultAccountPassword());
    QProcess program;
    program.setProcessEnvironment(penv);
    // The client's error output stays visible while its standard output is dropped, which keeps
    // the table printed here unmixed.
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.start(client, {});
    if (!program.waitForStarted(10000)) {
        std::fprintf(stderr, "liveview_soak: %s did not start\n", qPrintable(client));
        return 2;
    }
    std::printf("liveview_soak: %d channels of %dx%d JPEG at 25 fps in %dx%d, %d minutes\n",
        channels, width, height, n, n, minutes);
    std::printf("%8s %10s\n", "t_s", "rss_MiB");
    std::vector<std::pair<int, double>> samples;
    QElapsedTimer clock;
    clock.start();
    // Samples fall at 10, 20, ... s up to the full time, so one is always taken at t == 60, the
    // value the baseline test below looks for.
    for (int t = 10; t <= minutes * 60; t += 10) {
        // Waits for a due time counted from the start, so the time spent on a sample does not add
        // up over the run. waitForFinished doubles as the 200 ms sleep and as the check that the
        // client still runs; an exit here fails the soak whatever its code.
        while (clock.elapsed() < qint64(t) * 1000) {
            if (program.waitForFinished(200)) {
                std::fprintf(stderr, "liveview_soak: the program ended after %lld s (exit %d)\n",
                    clock.elapsed() / 1000, program.exitCode());
                return 1;
            }
        }
        const double rss = ResidentMiB(program.processId());
        samples.emplace_back(t, rss);
        std::printf("%8d %10.1f\n", t, rss);
        std::fflush(stdout);
    }
    // All samples are taken by now, so neither a slow exit nor the kill after 30 s changes the
    // result.
    program.terminate();
    if (!program.waitForFinished(30000))
        program.kill();

    double atMinute = 0, peak = 0;
    for (const auto& [t, rss] : samples) {
        if (t == 60)
            atMinute = rss;
        // The baseline sample counts too, so the peak is never below it.
        if (t >= 60)
            peak = std::max(peak, rss);
    }
    // Never empty here: two minutes, the shortest run, give 12 samples.
    const double last = samples.back().second;
    const double growth = atMinute > 0 ? 100.0 * (last - atMinute) / atMinute : 0;
    // The verdict rests on the peak, not on the last sample. With 200 MiB at one minute, a peak of
    // 212 and 206 at the end, growth is +3 % but peakGrowth is +6 %, so the goal is not met and
    // the exit status is 1.
    const double peakGrowth = atMinute > 0 ? 100.0 * (peak - atMinute) / atMinute : 0;
    std::printf("after 1 min %.1f MiB, at the end %.1f MiB (%+.2f %%), peak after 1 min %.1f MiB "
                "(%+.2f %%); goal below +5 %%: %s\n",
        atMinute, last, growth, peak, peakGrowth, peakGrowth < 5.0 ? "met" : "NOT met");
    return peakGrowth < 5.0 ? 0 : 1;
}
