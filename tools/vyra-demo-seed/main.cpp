// vyra-demo-seed: fills a new data folder with the simulator's demo devices and a first live
// view of four channels, so that the first start shows moving pictures.
#include "tools/vyra-demo-seed/DemoSeed.h"

#include "app/VyraClientApp.h"

#include "platform/core/Paths.h"
#include "runtime/Globals.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vyra-Client"));
    vyra::LoadBrandAndLanguage();
    // --if-missing: an operator's existing data folder is never touched.
    if (QCoreApplication::arguments().contains(QStringLiteral("--if-missing"))
        && QDir(vyra::Paths::DocumentsFolder() + QLatin1Char('/') + vyra::g_szBrand
            + QLatin1Char('/') + vyra::g_szProduct)
               .exists())
        return 0;
    vyra::DemoSeedResult result;
    QString error;
    if (!vyra::SeedDemoData(result, &error)) {
        std::fprintf(stderr, "vyra-demo-seed: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("vyra-demo-seed: %s\n", qPrintable(result.dataFolder));
    for (const QString& key : result.shownChannels)
        std::printf("  %s\n", qPrintable(key));
    return 0;
}
