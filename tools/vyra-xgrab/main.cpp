// vyra-xgrab: saves the whole screen of the X display as PNG.
//   vyra-xgrab OUT.png [--again MS OUT2.png [--cells X,Y,W,H,N]]
// With --again a second grab follows MS milliseconds later; with --cells the rectangle is cut
// into N x N cells and each cell's count of changed pixels is printed, so that a run can tell
// whether every cell moved between the grabs. Exit code 3 when a cell did not change.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace {

QImage Grab()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32)
                  : QImage();
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(
            stderr, "usage: vyra-xgrab OUT.png [--again MS OUT2.png [--cells X,Y,W,H,N]]\n");
        return 2;
    }
    const QImage first = Grab();
    if (first.isNull() || !first.save(args[1])) {
        std::fprintf(
            stderr, "vyra-xgrab: no screen to grab or %s not written\n", qPrintable(args[1]));
        return 1;
    }
    const int again = args.indexOf(QStringLiteral("--again"));
    if (again < 0 || again + 2 >= args.size())
        return 0;
    QThread::msleep(args[again + 1].toULong());
    const QImage second = Grab();
    second.save(args[again + 2]);
    const int cellsAt = args.indexOf(QStringLiteral("--cells"));
    if (cellsAt < 0 || cellsAt + 1 >= args.size())
        return 0;
    const QStringList r = args[cellsAt + 1].split(QLatin1Char(','));
    if (r.size() != 5)
        return 2;
    const int x0 = r[0].toInt(), y0 = r[1].toInt(), w = r[2].toInt(), h = r[3].toInt();
    const int n = std::max(1, r[4].toInt());
    int still = 0;
    for (int cy = 0; cy < n; ++cy)
        for (int cx = 0; cx < n; ++cx) {
            long changed = 0;
            for (int y = y0 + cy * h / n; y < y0 + (cy + 1) * h / n; ++y)
                for (int x = x0 + cx * w / n; x < x0 + (cx + 1) * w / n; ++x)
                    if (x < first.width() && y < first.height()
                        && first.pixel(x, y) != second.pixel(x, y))
                        ++changed;
            std::printf("cell %d: %ld changed pixels\n", cy * n + cx, changed);
            still += changed == 0 ? 1 : 0;
        }
    return still ? 3 : 0;
}
