/*
 * Lets an operator pick a day on an NVR, shows which sites recorded when as rows of bars, and
 * holds the period and type chosen for a request. A change of date or a show ends in LoadDay,
 * which asks the engine for the month's and the day's records, has the shared CRecordStore parse
 * them, drops the sites refused to the current user and fills the name and bar lists. The period
 * lives in m_startWall and m_endWall, and the time edits and the bar selection are kept in step
 * with it. LoadDay does nothing until m_strPlaybackDeviceID names a listed NVR, and it skips a day
 * equal to m_storedDay unless ClearStoredDay() was called first.
 */
#include "playback/timesearch/TimeSearchDlg.h"

#include "controls/AFCYearSelectWnd.h"
#include "controls/ColorListCtrl.h"
#include "controls/MonthRecordCounts.h"
#include "controls/ProgressBarDlg.h"
#include "devices/DeviceManager.h"
#include "devices/EngineCalls.h"
#include "devices/NVSInfo.h"
#include "platform/core/Trace.h"
#include "platform/core/Waits.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "playback/timesearch/BarList.h"
#include "playback/timesearch/PreviewDlg.h"
#include "playback/timesearch/RecordStore.h"
#include "playback/timesearch/TimeSearchHost.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>

namespace {

QString Str(int id)
{
    return vyra::StringTable::Load(id);
}

constexpr int kLastSecondOfDay = 86399; // 23:59:59

// A click into a time field puts the caret into one part of the time (hours, minutes, seconds),
// and a part that is full takes no more digits: typing after a click looked ignored. The clicked
// part is selected instead, so the digits typed replace it.
class SelectClickedSection : public QObject {
public:
    using QObject::QObject;
    // Installed on the line edit inside a QDateTimeEdit, so the watched object's parent is the
    // edit whose section gets selected.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The press has already placed the caret when the release arrives, so currentSection() is
        // the part that was clicked.
        if (event->type() == QEvent::MouseButtonRelease)
            if (auto* edit = qobject_cast<QDateTimeEdit*>(watched->parent()))
                edit->setSelectedSection(edit->currentSection());
        return QObject::eventFilter(watched, event);
    }
};

// UTC has no daylight saving, so second 86399 of a day is 23:59:59 of that same day on every date.
QDateTime UtcAt(const QDate& day, int seconds)
{
    return QDateTime(day, QTime(0, 0), Qt::UTC).addSecs(seconds);
}

} // namespace

CTimeSearchDlg::CTimeSearchDlg(ITimeSearchHost* host, QWidget* parent)
    : QDialog(parent)
    , m_host(host)
{
    setObjectName(QString::number(kTemplateId));
    setWindowTitle(Str(kTemplateId));
    // Must come first: SetDate and SetPickers below work on the widgets made here. No playback
    // device is set yet, so a LoadDay started from here would return at once.
    BuildControls();
    // Today's day in the picker and the pickers over the whole of it: a span that can be played
    // as it stands.
    const QDate today = QDateTime::currentDateTimeUtc().date();
    m_picker->SetDate(today.year(), today.month(), today.day());
    SetPickers(
        UtcAt(today, 0).toSecsSinceEpoch(), UtcAt(today, kLastSecondOfDay).toSecsSinceEpoch());
    SetTimer(kPreviewTimer, 1000);
}

CTimeSearchDlg::~CTimeSearchDlg()
{
    KillTimer(kPreviewTimer);
    DropPlaybackDevice();
    if (!m_connectingDeviceID.isEmpty() && m_host && m_host->Devices())
        m_host->Devices()->RemoveDevice(m_connectingDeviceID);
}

// Creates the widgets, lays them out and connects the signals last, so that filling the type box
// and setting the zoom here does not run the handlers.
void CTimeSearchDlg::BuildControls()
{
    m_picker = new AFCYearSelectWnd(this);
    m_picker->setObjectName(QStringLiteral("2400"));
    m_picker->setFixedSize(270, 159);
    m_legend = new CColorListCtrl(this);
    m_legend->setObjectName(QStringLiteral("1258"));
    m_legend->InitLegend();
    // The legend has five rows, and LoadDay and OnTypeListCheck count on the same five.
    for (int row = 0; row < 5; ++row)
        m_legend->SetChecked(row, true);
    m_legend->setFixedHeight(130);

    auto label = [this](int id, const char* text) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        l->setObjectName(QString::number(id));
        return l;
    };
    m_start = new QDateTimeEdit(this);
    m_end = new QDateTimeEdit(this);
    for (auto [edit, id] : { std::pair { m_start, 1043 }, std::pair { m_end, 1044 } }) {
        edit->setObjectName(QString::number(id));
        edit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        // The filter is a child of the edit and is deleted with it.
        if (auto* text = edit->findChild<QLineEdit*>())
            text->installEventFilter(new SelectClickedSection(edit));
    }
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("1049"));
    // The order must match the codes in TypeCode(), which takes the index of the choice: the
    // fourth entry, string 466, is requested as "16".
    for (int id : { 191, 468, 496, 466, 467 })
        m_type->addItem(Str(id));
    m_type->setCurrentIndex(0);

    m_nameView = new CBarList(0, 24, 3, CBarList::NameView, this);
    m_nameView->setObjectName(QStringLiteral("11"));
    m_nameView->setFixedWidth(CBarList::kNameWidth + 2);
    m_barView = new CBarList(0, 24, 3, CBarList::BarView, this);
    m_barView->setObjectName(QStringLiteral("10"));
    m_barView->setMinimumSize(600, 200);

    m_zoom = new QSlider(Qt::Horizontal, this);
    m_zoom->setRange(1, CBarList::kMaxZoom);
    m_zoom->setValue(1);
    m_zoom->setFixedWidth(100);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("Status"));
    m_ok = new QPushButton(Str(204).isEmpty() ? QStringLiteral("OK") : Str(204), this);
    m_ok->setObjectName(QStringLiteral("1"));
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    m_export = new QPushButton(Str(570), this);
    m_export->setObjectName(QStringLiteral("3"));
    // Stays disabled until UpdateExportButton() finds that ExportAllowed() holds.
    m_export->setEnabled(false);

    auto* top = new QHBoxLayout;
    top->addWidget(m_picker);
    top->addWidget(m_legend, 1);
    auto* times = new QGridLayout;
    times->addWidget(label(1268, "Start Time"), 0, 0);
    times->addWidget(m_start, 0, 1);
    times->addWidget(label(1269, "End Time"), 1, 0);
    times->addWidget(m_end, 1, 1);
    times->addWidget(label(1270, "Type"), 2, 0);
    times->addWidget(m_type, 2, 1);
    top->addLayout(times);
    auto* lists = new QHBoxLayout;
    lists->setSpacing(0);
    lists->addWidget(m_nameView);
    lists->addWidget(m_barView, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_zoom);
    bottom->addWidget(m_status, 1);
    bottom->addWidget(m_export);
    bottom->addWidget(m_ok);
    bottom->addWidget(cancel);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(lists, 1);
    all->addLayout(bottom);
    resize(1000, 560);
    m_nameView->InitList();
    m_barView->InitList();

    // The lists get their day here because LoadDay does not set it and may return early, for
    // instance while there is no playback device.
    connect(m_picker, &AFCYearSelectWnd::DateChanged, this, [this] {
        QDate day;
        if (m_picker->GetSelDate(&day)) {
            m_barView->SetDay(day);
            m_nameView->SetDay(day);
        }
        OnCalendarSelChange();
    });
    connect(m_legend, &CColorListCtrl::ColorListCheck, this, &CTimeSearchDlg::OnTypeListCheck);
    connect(m_barView, &CBarList::RangeSelected, this, &CTimeSearchDlg::OnRangeSelected);
    // Goes through the slider's valueChanged, which calls ApplyZoom. A slider already at its
    // maximum emits nothing, so the zoom is then left as it is.
    connect(m_barView, &CBarList::Zoomed, this, [this] { m_zoom->setValue(CBarList::kMaxZoom); });
    // Scrolling in either list moves the bar view first. The name list then takes the row the bar
    // view reports, so that both show the same rows side by side.
    for (CBarList* list : { m_barView, m_nameView }) {
        connect(list, &CBarList::ScrollRows, this, [this](int, int delta) {
            const int top = m_barView->TopRow() + delta;
            m_barView->SetTopRow(top);
            m_nameView->SetTopRow(m_barView->TopRow());
        });
    }
    connect(m_barView->verticalScrollBar(), &QScrollBar::valueChanged, m_nameView,
        [this](int top) { m_nameView->SetTopRow(top); });
    connect(m_zoom, &QSlider::sliderReleased, this, [this] { ApplyZoom(m_zoom->value()); });
    // While the slider is dragged its changes are skipped and the zoom is applied once, on
    // release. Changes by key or by code apply at once.
    connect(m_zoom, &QSlider::valueChanged, this, [this](int z) {
        if (!m_zoom->isSliderDown())
            ApplyZoom(z);
    });
    // The edits show the time of day; the day and the value itself are kept here, so the
    // PC's time zone never enters (the edits count in local time).
    connect(m_start, &QDateTimeEdit::timeChanged, this, [this](const QTime& t) {
        // Replaces the seconds of the day and keeps the date: with 1700000000 (22:13:20), a change
        // to 08:00:00 gives 1700000000 - 80000 + 28800 = 1699948800.
        m_startWall = m_startWall - m_startWall % 86400 + t.msecsSinceStartOfDay() / 1000;
        m_barView->SetSelectionStart(m_startWall);
    });
    connect(m_end, &QDateTimeEdit::timeChanged, this, [this](const QTime& t) {
        m_endWall = m_endWall - m_endWall % 86400 + t.msecsSinceStartOfDay() / 1000;
        m_barView->SetSelectionEnd(m_endWall);
    });
    connect(m_type, &QComboBox::currentIndexChanged, this, [this] {
        m_barView->SetSelectionStart(PickerWallClock(false));
        m_barView->SetSelectionEnd(PickerWallClock(true));
    });
    connect(m_ok, &QPushButton::clicked, this, &CTimeSearchDlg::OnBnClickedOk);
    connect(cancel, &QPushButton::clicked, this, &CTimeSearchDlg::OnBnClickedCancel);
    connect(m_export, &QPushButton::clicked, this, &CTimeSearchDlg::OnExport);
}

// An index out of range, such as the -1 of a combo box without a choice, gives "0".
QString CTimeSearchDlg::TypeCode(int index)
{
    static const char* const codes[] = { "0", "1", "2", "16", "3" };
    return QString::fromLatin1(index >= 0 && index < 5 ? codes[index] : "0");
}

int64_t CTimeSearchDlg::PickerWallClock(bool end) const
{
    return end ? m_endWall : m_startWall;
}

// Both ends move by the same offset, so the length of the period is unchanged and OnExport can
// test its three-second minimum on the result.
std::pair<int64_t, int64_t> CTimeSearchDlg::RequestTimes() const
{
    const int64_t offset = CRecordStore::Shared().RequestOffset();
    return { PickerWallClock(false) + offset, PickerWallClock(true) + offset };
}

// Sets the period in the members, the edits and the bar view together. Negative values become 0,
// which keeps value % 86400 within 0 to 86399. The edits show the time of day alone: 1699948800 %
// 86400 is 28800, shown as 08:00:00, while the date stays in the member.
void CTimeSearchDlg::SetPickers(int64_t startWallClock, int64_t endWallClock)
{
    m_startWall = std::max<int64_t>(0, startWallClock);
    m_endWall = std::max<int64_t>(0, endWallClock);
    for (auto [edit, value] :
        { std::pair { m_start, m_startWall }, std::pair { m_end, m_endWall } }) {
        // Without the block, setTime would run the timeChanged handlers, which write the members
        // and the bar selection again.
        const QSignalBlocker block(edit);
        edit->setTime(QTime(0, 0).addSecs(int(value % 86400)));
    }
    m_barView->SetSelectionStart(m_startWall);
    m_barView->SetSelectionEnd(m_endWall);
}

void CTimeSearchDlg::Message(const QString& text)
{
    vyra::MessageBox::Show(this, text);
}

// The records go into the shared store and the day counts into month, which is null when the
// caller wants just the store's part, as OnExport does. LoadDay and OnExport do not look at the
// result and go on with what the store holds, so a refused answer shows in the trace and the
// status line.
bool CTimeSearchDlg::ReadAnswer(const QByteArray& answer, std::vector<std::pair<int, int>>* month)
{
    QString error;
    if (CRecordStore::Shared().ParseRecordXml(answer, month, &error))
        return true;
    vyra::Trace(QStringLiteral("Time search: record answer refused: ") + error);
    m_status->setText(QStringLiteral("The NVR's record list could not be read."));
    return false;
}

void CTimeSearchDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Showing the dialog again for the same day loads nothing, because LoadDay returns when the
    // day is the stored one; a reload needs ClearStoredDay() before the show.
    RefreshViewsOnShow();
}

void CTimeSearchDlg::ShowForSearch()
{
    if (!isVisible()) {
        show();
        // show() has already filled the views through showEvent, so going on would refresh them
        // twice.
        return;
    }
    RefreshViewsOnShow();
}

void CTimeSearchDlg::RefreshViewsOnShow()
{
    QDate day;
    if (m_picker->GetSelDate(&day)) {
        m_barView->SetDay(day);
        m_nameView->SetDay(day);
    }
    RefreshCalendarOnShow();
}

// No busy box, and the whole day ends up selected in the bar view, as in the pickers.
void CTimeSearchDlg::RefreshCalendarOnShow()
{
    LoadDay(false, true);
}

// Shows the busy box and leaves the bar view without a selection, though the pickers still span
// the whole day.
void CTimeSearchDlg::OnCalendarSelChange()
{
    LoadDay(true, false);
}

// Without a playback device, an NVR behind it or a picked date, this returns with m_storedDay
// untouched, so a later call for the same day still loads it.
void CTimeSearchDlg::LoadDay(bool busyBox, bool selectionFromPickers)
{
    CDevice* device = nullptr;
    if (m_strPlaybackDeviceID.isEmpty() || !m_host || !m_host->Devices()
        || !m_host->Devices()->FindDevice(m_strPlaybackDeviceID, device) || !device)
        return;
    auto* nvr = dynamic_cast<CNVSInfo*>(device);
    if (!nvr)
        return;
    const int id = nvr->GetConnectionID();
    QDate day;
    if (!m_picker->GetSelDate(&day))
        return;
    // Worked out before m_storedDay is overwritten. An invalid stored day counts as a new month,
    // so after ClearStoredDay() the month's counts are asked for again, as another NVR needs. The
    // year is compared too, since January 2024 and January 2025 share a month number.
    const bool monthChanged = !m_storedDay.isValid() || day.year() != m_storedDay.year()
        || day.month() != m_storedDay.month();
    if (day == m_storedDay)
        return;
    // Set before the pause below runs events, so a call for the same day that arrives during it
    // returns at once.
    m_storedDay = day;
    m_status->clear();
    CRecordStore& store = CRecordStore::Shared();
    MonthRecordCounts& counts = MonthRecordCounts::Shared();
    if (monthChanged) {
        counts.Clear();
        m_monthList.clear();
        QByteArray answer;
        if (engine::GetMonthRecordInfo(id, day.year(), day.month(), answer))
            ReadAnswer(answer, &m_monthList);
        // Entry 0 of the list is day 1. The loop ends at the shorter of the month and the list, so
        // after a failed request the list is empty and no counts are set.
        for (int d = 1; d <= day.daysInMonth() && d <= int(m_monthList.size()); ++d)
            counts.Set(d, m_monthList[size_t(d - 1)].first, m_monthList[size_t(d - 1)].second);
        m_picker->update();
    }
    // Every refresh, the one on show included, starts the pickers over the whole selected day:
    // a period chosen for an earlier NVR or day means nothing here.
    SetPickers(UtcAt(day, 0).toSecsSinceEpoch(), UtcAt(day, kLastSecondOfDay).toSecsSinceEpoch());
    // Emptied before the request, so that a failed one does not leave the previous day's records
    // to be listed under this day.
    store.ClearRecordLists();
    CProgressBarDlg::Handle box;
    if (busyBox) {
        box = CProgressBarDlg::Start(this);
        // The pause runs events, and the dialog may go in it (the box goes with it).
        const QPointer<CTimeSearchDlg> self(this);
        vyra::PumpMessages(100);
        if (!self)
            return;
    }
    QByteArray answer;
    if (engine::GetRecordInfo(id, day.year(), day.month(), day.day(), answer))
        ReadAnswer(answer, &m_monthList);
    // Nothing of a channel the user may not use is listed.
    const RefusedSiteSet refused = RefusedSites();
    // Taken out of the shared store itself, so the lists filled from it below do not get them
    // either.
    std::erase_if(store.TimeRecords,
        [&](const TIME_RECORD& r) { return refused.Refuses(r.SiteNumber(), r.siteName); });
    // The two site lists run in parallel: a site goes from both.
    std::vector<int> numbers;
    std::vector<QString> names;
    // The names may be fewer than the numbers, and a name is kept only where there was one. With
    // numbers 1, 2, 3 and names A, B, refusing site 1 leaves 2, 3 and B, so B still belongs to
    // site 2.
    for (size_t i = 0; i < store.SiteNumbers.size(); ++i) {
        const QString name = i < store.SiteNames.size() ? store.SiteNames[i] : QString();
        if (refused.Refuses(store.SiteNumbers[i], name))
            continue;
        numbers.push_back(store.SiteNumbers[i]);
        if (i < store.SiteNames.size())
            names.push_back(name);
    }
    store.SiteNumbers = std::move(numbers);
    store.SiteNames = std::move(names);
    // With this set, Refuses() is true for any site, so the lists are already empty and the status
    // line tells why.
    if (refused.all)
        m_status->setText(QStringLiteral("The NVR does not list its cameras now: its recordings "
                                         "are listed again once it does."));
    m_barView->SetOffset(store.BarOffset());
    m_barView->SetBarRecords(store.TimeRecords, store.SiteNumbers);
    m_nameView->SetNameRecords(store.TimeRecords, store.SiteNumbers);
    m_nameView->SetTopRow(0);
    m_barView->SetTopRow(0);
    ApplyZoom(1);
    // The legend's ticks outlast a change of day and are applied to the new bars here.
    for (int row = 0; row < 5; ++row)
        m_barView->SetTypeVisible(row, m_legend->IsChecked(row));
    if (selectionFromPickers) {
        m_barView->SetSelectionStart(PickerWallClock(false));
        m_barView->SetSelectionEnd(PickerWallClock(true));
    } else {
        // SetPickers above marked the whole day in the bar view; this takes the mark away again
        // and leaves the pickers as they are.
        m_barView->SetSelectionStart(0);
        m_barView->SetSelectionEnd(0);
    }
    if (busyBox) {
        box.SetDone();
        // Events run here too, and the dialog may go in them. Keep this the last step, or check a
        // QPointer afterwards as is done above.
        vyra::PumpMessages(100);
    }
}

// Changes the width of an hour and scrolls so that the hour at the centre of the view stays there.
// Say an hour fits in 40 pixels, hour 0 is at the left edge and the centre is at 480, which is
// hour 12. At zoom 2 an hour takes 80 pixels and the centre falls on hour 6, so the view scrolls
// by 80 * (12 - 6) = 480 pixels, back to hour 12.
void CTimeSearchDlg::ApplyZoom(int zoom)
{
    // LoadDay also calls this, so the slider has to be set to match; unblocked, its valueChanged
    // would call ApplyZoom again.
    const QSignalBlocker block(m_zoom);
    m_zoom->setValue(zoom);
    const QPoint centre = m_barView->viewport()->rect().center();
    const float before = m_barView->HourAtPoint(centre.x(), centre.y());
    m_barView->SetHourWidth(m_barView->GetFitHourWidth() * zoom);
    const float after = m_barView->HourAtPoint(centre.x(), centre.y());
    m_barView->ScrollHorizontally(int(float(m_barView->GetHourWidth()) * (before - after)));
}

// Both ends are read before SetPickers, which writes its own values, raised to at least 0, into
// the bar view. Setting them again afterwards leaves the selection as the bar view reported it.
void CTimeSearchDlg::OnRangeSelected()
{
    const int64_t start = m_barView->GetSelectionStartTime();
    const int64_t end = m_barView->GetSelectionEndTime();
    SetPickers(start, end);
    m_barView->SetSelectionStart(start);
    m_barView->SetSelectionEnd(end);
}

void CTimeSearchDlg::OnTypeListCheck(int row, bool ticked)
{
    bool any = false;
    for (int r = 0; r < 5; ++r)
        any = any || m_legend->IsChecked(r);
    // At least one type stays ticked. The row just cleared is ticked again, and returning before
    // SetTypeVisible keeps its bars on view.
    if (!any) {
        m_legend->SetChecked(row, true);
        Message(Str(590));
        return;
    }
    m_barView->SetTypeVisible(row, ticked);
}

// The result holds copies, in the order of the name list, so it stays usable if the rows are
// reloaded while a question or a download runs events. It is not cut to kMaxCameras.
std::vector<CTimeSearchDlg::Ticked> CTimeSearchDlg::TickedRows() const
{
    // Asked when the rows are used: they may have been listed for the previous user.
    const RefusedSiteSet refused = RefusedSites();
    std::vector<Ticked> out;
    for (const BAR_SEGMENT& r : m_nameView->Rows()) {
        if (r.flag && !refused.Refuses(r.site, r.siteName))
            out.push_back({ r.siteName, r.mac, r.site });
    }
    return out;
}

// QDialog calls this for Escape and for the window's close button, so both take the same path as
// Cancel. The base reject() is not called, which leaves the closing to OnBnClickedCancel.
void CTimeSearchDlg::reject()
{
    OnBnClickedCancel();
}
