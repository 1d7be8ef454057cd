/*
 * Builds the start-up splash and drives it with a 100 ms timer. The constructor loads the picture,
 * fits and centres the window, lays four text labels over it and starts the timer. From then on
 * OnTimer does the work: it redraws the dots, or, once CloseSplash has set m_bClose, stops the
 * timer and accepts the dialog. ShowWelcomeDialog sets the attribute that makes this closing
 * delete the object.
 */
#include "app/WelcomeDlg.h"

#include "runtime/SystemHelpers.h"
#include "app/VyraClientApp.h"
#include "platform/ui/Resources.h"
#include "platform/ui/StringTable.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace vyra {

namespace {

// Sizes are in pixels, like the fixed label rectangles the text has to fit.
QFont SplashFont(int pixelSize, QFont::Weight weight)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::ForceOutline));
    return font;
}

} // namespace

QString CWelcomeDlg::BackgroundFile()
{
    return QStringLiteral("../SkinChange/WelcomeBG.bmp");
}

// For example "5.1" and "b7" give "ver. C5.1 b7". The blank is added even when the special-build
// text is empty.
QString CWelcomeDlg::FormatVersionLine(const QString& productVersion, const QString& specialBuild)
{
    const QString version = AddTextIfMissing(productVersion, QStringLiteral("ver. C"), false);
    return version + QLatin1Char(' ') + specialBuild;
}

// A plain text replacement, not printf formatting, so other percent signs in the notice stay as
// they are.
QString CWelcomeDlg::FormatNotice(const QString& notice, const QString& brand)
{
    if (!notice.contains(QLatin1String("%s")))
        return notice;
    QString result = notice;
    result.replace(
        QLatin1String("%s"), brand == QLatin1String("NVR") ? QStringLiteral("SUPPLIER") : brand);
    return result;
}

CWelcomeDlg::CWelcomeDlg(QWidget* parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QString::number(IDD));
    m_bClose = false;

    QString productVersion;
    QString specialBuild;
    GetVersionStrings(productVersion, specialBuild);

    // A file on disk takes precedence over the built-in picture.
    if (!m_bitmap.load(BackgroundFile()))
        m_bitmap = Resources::Bitmap(IDB_BACKGROUND);
    if (m_bitmap.isNull()) { // no picture at all: keep the fixed size on a plain background
        m_bitmap = QPixmap(600, 351);
        m_bitmap.fill(QColor(20, 40, 90));
    }

    const QSize size = m_bitmap.size();
    setFixedSize(size);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        // The screen's own origin is added because the primary screen need not start at 0,0. On a
        // 1920 x 1080 screen at the origin, a 600 x 351 picture lands at 660,364.
        move(s.left() + (s.width() - size.width()) / 2, s.top() + (s.height() - size.height()) / 2);
    }
    // A fixed rounded window shape, whatever the picture's size.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, 600, 351), 2, 2);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));

    const QFont titleFont = SplashFont(24, QFont::Bold);
    const QFont textFont = SplashFont(14, QFont::Normal);
    m_title = AddLabel(IDC_TITLE, QRect(52, 152, 300, 60), g_szProduct, &titleFont);
    m_progress = AddLabel(IDC_PROGRESS, QRect(52, 290, 300, 35), StringTable::Load(291), &textFont);
    m_version = AddLabel(IDC_VERSION, QRect(52, 310, 140, 35),
        FormatVersionLine(productVersion, specialBuild), nullptr);
    m_notice = AddLabel(IDC_NOTICE, QRect(265, 310, 300, 16),
        FormatNotice(StringTable::Load(261), g_szBrand), &textFont);

    // Kept without dots, since each tick appends its own to it; it must be set before the first
    // tick.
    m_strProgressBase = StringTable::Load(291);
    SetTimer(TIMER_PROGRESS, 100);
}

CWelcomeDlg::~CWelcomeDlg() = default;

QLabel* CWelcomeDlg::AddLabel(int id, const QRect& rect, const QString& text, const QFont* font)
{
    auto* label = new QLabel(this);
    label->setObjectName(QString::number(id));
    // Plain text keeps Qt from reading markup into the loaded strings.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(rect);
    // The progress label (y 290 to 325) and the version label (from y 310) overlap, so an opaque
    // background could cover the other's text.
    label->setAttribute(Qt::WA_TranslucentBackground);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    if (font)
        label->setFont(*font);
    label->setText(text);
    return label;
}

void CWelcomeDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_bitmap);
}

void CWelcomeDlg::CloseSplash()
{
    m_bClose = true;
}

void CWelcomeDlg::SetProgressText(const QString& text)
{
    m_progress->setText(text);
    // Same rectangle as the progress label, so the picture beneath the text is repainted too.
    update(QRect(52, 290, 300, 35));
}

void CWelcomeDlg::OnTimer(int id)
{
    if (id != TIMER_PROGRESS)
        return;
    if (m_bClose) {
        SetProgressText(m_strProgressBase + QStringLiteral("..."));
        // Stopped before accept, so that no further tick arrives while the dialog is closing.
        KillTimer(TIMER_PROGRESS);
        accept();
        return;
    }
    ++m_nCounter;
    // Five ticks per step: counts 5 to 9 show one dot, 10 to 14 two, 15 to 19 three, and 20 wraps
    // to none.
    const unsigned dots = (m_nCounter / 5) % 4;
    SetProgressText(m_strProgressBase + QString(static_cast<int>(dots), QLatin1Char('.')));
    if (m_nCounter > 20)
        m_nCounter = 0;
}

QString CWelcomeDlg::ProgressText() const
{
    return m_progress->text();
}

QString CWelcomeDlg::VersionText() const
{
    return m_version->text();
}

QString CWelcomeDlg::NoticeText() const
{
    return m_notice->text();
}

QString CWelcomeDlg::TitleText() const
{
    return m_title->text();
}

void ShowWelcomeDialog(CWelcomeDlg* dlg)
{
    if (!dlg)
        return;
    // The dialog must therefore be created with new, and the caller's pointer must not be used
    // after it has closed.
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->show();
    dlg->raise();
}

} // namespace vyra
