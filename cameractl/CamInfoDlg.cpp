/*
 * Builds a page of six label/value rows and two load bars, and keeps the bars current by polling.
 * Controls are not held in members: the constructor names each one after its numeric id, and Label
 * and Bar find it again by that name. Callers fill the six rows through SetRow and SetValue, while
 * timer 0 looks up the NVR named by the stored key and passes its disk and CPU figures to
 * SetPercent. The timer re-arms itself after each tick, whether or not an NVR was found.
 */
#include "cameractl/CamInfoDlg.h"

#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "platform/ui/StringTable.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>

#include <cmath>

namespace {

// Control ids, not string ids: each becomes an objectName in the constructor and is the key for
// later lookups.
constexpr int kDiskTitle = 1273, kDiskBar = 1144, kDiskPercent = 1274;
constexpr int kCpuTitle = 1275, kCpuBar = 1276, kCpuPercent = 1277;
// Start-up label texts (the camera's rows but row 4 is the MAC address).
constexpr int kStartLabels[6] = { 141, 198, 220, 199, 243, 244 };

QLabel* PlainLabel(QWidget* parent, int id)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::number(id));
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

CCamInfoDlg::CCamInfoDlg(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("311"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    for (int r = 0; r < 6; ++r) {
        grid->addWidget(PlainLabel(this, kRows[r][0]), r, 0, Qt::AlignLeft | Qt::AlignTop);
        QLabel* value = PlainLabel(this, kRows[r][1]);
        // A long value (an NVR's name, a firmware version) goes on over a second line instead
        // of being cut at the pane's edge.
        value->setWordWrap(true);
        value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        value->setMinimumWidth(60);
        grid->addWidget(value, r, 1);
    }
    // Each load block takes two grid rows, title above bar and percentage: disk uses rows 6 and 7,
    // CPU 8 and 9, which leaves row 10 to take the spare height.
    int row = 6;
    for (auto [title, bar, percent] : { std::array { kDiskTitle, kDiskBar, kDiskPercent },
             std::array { kCpuTitle, kCpuBar, kCpuPercent } }) {
        grid->addWidget(PlainLabel(this, title), row, 0, 1, 2);
        auto* b = new QProgressBar(this);
        b->setObjectName(QString::number(bar));
        b->setRange(0, 100);
        b->setTextVisible(false);
        b->setFixedHeight(12);
        grid->addWidget(b, row + 1, 0);
        grid->addWidget(PlainLabel(this, percent), row + 1, 1);
        row += 2;
    }
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
    // Needs every control in place, because it looks them up by id and uses the results unchecked.
    ResetTexts();
    SetTimer(0, kRefreshMs);
}

QLabel* CCamInfoDlg::Label(int id) const
{
    // Gives null for an id that no direct child label carries; the callers here don't test for
    // that, so an id must be created in the constructor before it is used.
    return findChild<QLabel*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

QProgressBar* CCamInfoDlg::Bar(int id) const
{
    return findChild<QProgressBar*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

QString CCamInfoDlg::LabelText(int stringId)
{
    QString text = vyra::StringTable::Load(stringId);
    // A colon anywhere in the string counts, not just at its end: "MAC" becomes "MAC:", while
    // "MAC:" stays as it is.
    if (!text.contains(QLatin1Char(':')))
        text += QLatin1Char(':');
    return text;
}

// Puts back the start-up labels and hides and empties the load rows. The six value texts and the
// NVR key are left alone, so after ReloadString the caller has to set its own labels and show the
// load rows again.
void CCamInfoDlg::ResetTexts()
{
    for (int r = 0; r < 6; ++r) {
        QLabel* l = Label(kRows[r][0]);
        l->setText(LabelText(kStartLabels[r]));
        l->setToolTip(l->text());
    }
    for (int id : { kDiskTitle, kCpuTitle }) {
        QLabel* l = Label(id);
        l->setText(LabelText(id == kDiskTitle ? 709 : 710));
        l->setToolTip(l->text());
    }
    ShowLoadRows(false);
    for (int id : { kDiskBar, kCpuBar })
        Bar(id)->setValue(0);
    for (int id : { kDiskPercent, kCpuPercent })
        Label(id)->clear();
}

void CCamInfoDlg::ReloadString()
{
    ResetTexts();
    update();
}

// The row indexes kRows unchecked, so it must be 0 to 5; the load rows are not reached this way.
void CCamInfoDlg::SetRow(int row, int labelString, const QString& value)
{
    QLabel* l = Label(kRows[row][0]);
    l->setText(LabelText(labelString));
    l->setToolTip(l->text());
    SetValue(row, value);
}

void CCamInfoDlg::SetValue(int row, const QString& value)
{
    QLabel* v = Label(kRows[row][1]);
    v->setText(value);
    v->setToolTip(value);
}

void CCamInfoDlg::ShowLoadRows(bool show)
{
    for (int id : { kDiskTitle, kDiskPercent, kCpuTitle, kCpuPercent })
        Label(id)->setVisible(show);
    for (int id : { kDiskBar, kCpuBar })
        Bar(id)->setVisible(show);
}

void CCamInfoDlg::SetLoadBars(float disk, float cpu)
{
    // The cast drops the fraction: 42.7 sets the bar to 42 while its tooltip reads 42.70%.
    Bar(kDiskBar)->setValue(std::clamp(int(disk), 0, 100));
    Bar(kCpuBar)->setValue(std::clamp(int(cpu), 0, 100));
    Bar(kDiskBar)->setToolTip(QString::asprintf("%.2f%%", double(disk)));
    Bar(kCpuBar)->setToolTip(QString::asprintf("%.2f%%", double(cpu)));
}

void CCamInfoDlg::SetPercent(QLabel* label, QProgressBar* bar, const QString& text, int whole)
{
    // QProgressBar ignores a value outside its range, so without the clamp a reading of 101 would
    // leave the old bar standing instead of a full one.
    bar->setValue(std::clamp(whole, 0, 100));
    bar->setToolTip(text);
    if (label->text() != text)
        label->setText(text);
    // Loads of 60 % and more are shown in red.
    const bool high = int(std::strtod(text.toLatin1().constData(), nullptr)) >= 60;
    // The number is read back from the text and truncated, so "59.60%" counts as 59 and stays
    // uncoloured even though its bar, rounded up, stands at 60. The empty style sheet removes an
    // earlier red.
    label->setStyleSheet(
        high ? QStringLiteral("color: rgb(255, 0, 0); background: transparent;") : QString());
}

void CCamInfoDlg::OnTimer(int id)
{
    if (id != 0)
        return;
    // Stopped during the refresh and started again at the end, so the interval runs from the end
    // of one refresh to the next tick.
    KillTimer(0);
    CDeviceManager* devices = m_devices ? m_devices() : nullptr;
    CDevice* device = nullptr;
    // The type test is what makes the cast to CNVSInfo below valid. When the lookup fails, the
    // bars keep their last values.
    if (!m_strNvrKey.isEmpty() && devices && devices->FindNVR(m_strNvrKey, device)
        && device->GetType() == CDevice::TypeNVR) {
        auto* nvr = static_cast<CNVSInfo*>(device);
        QLabel* diskLabel = Label(kDiskPercent);
        QLabel* cpuLabel = Label(kCpuPercent);
        if (nvr->GetConnectionID() < 0 || nvr->IsConnectionLost()) {
            const QString zero = QStringLiteral("0%");
            SetPercent(diskLabel, Bar(kDiskBar), zero, 0);
            SetPercent(cpuLabel, Bar(kCpuBar), zero, 0);
        } else {
            // Copies: the engine's threads write the live values.
            const float disk = nvr->GetDiskInfo().usedRatio;
            const float cpu = nvr->GetSystemInfo().cpuLoading;
            // Rounding up lets a small load still show: 0.2 gives a bar of 1 beside the text
            // 0.20%.
            SetPercent(diskLabel, Bar(kDiskBar), QString::asprintf("%.2f%%", double(disk)),
                int(std::ceil(disk)));
            SetPercent(cpuLabel, Bar(kCpuBar), QString::asprintf("%.2f%%", double(cpu)),
                int(std::ceil(cpu)));
        }
    }
    SetTimer(0, kRefreshMs);
}
