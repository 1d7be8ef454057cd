#include "devicemgmt/AddNVRDlg.h"

#include "controls/ProgressBarDlg.h"
#include "devicemgmt/CameraInfoProbe.h"
#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DeviceTabHost.h"
#include "devicemgmt/HttpGet.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "platform/core/Waits.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "runtime/SystemHelpers.h"
#include "sdk/vyrasite/VyraMonitor.h"
#include "sdk/vyrasite/VyraOnvif.h"
#include "sdk/vyrasite/VyraTypes.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>

#include <atomic>
#include <chrono>
#include <thread>

using vyra::StringTable;
using vyra::WithColon;

namespace {

constexpr int kLabelIds[] = { 1017, 1019, 1025, 1021, 1023, 1115 };
constexpr int kEditIds[] = { 1018, 1020, 1026, 1022, 1024 };
// String ids of the labels (name, address, port, user name, password, brand).
constexpr int kLabelTexts[] = { 107, 108, 109, 208, 209, 111 };
// String ids naming the empty fields: the user name is the "Account", the name "NVR Name" in
// both modes.
constexpr int kBlankTexts[] = { 107, 108, 109, 110, 209 };
constexpr int kMaxLength[] = { 64, 64, 5, 64, 64 };
constexpr int kMinPort = 1;
constexpr int kMaxPort = 65535;
// Brands of the camera mode: the maker's cameras, or any camera that speaks ONVIF.
const QString kMakerBrand = QStringLiteral("Mollavex");
const QString kOnvifBrand = QStringLiteral("ONVIF");
constexpr const char* kOnvifPort = "80";
constexpr int kAlreadyInSiteList = 9627;
constexpr int kNotAnNvr = 9637;
constexpr int kNotThisCamera = 9638;
constexpr int kNotConnected = 9639;
constexpr int kHostNotFound = 9663;
constexpr int kRefused = 9664;
constexpr int kNoAnswer = 9665;

// Digits only, and never more than the highest port: QIntValidator lets a too large number stand
// as "intermediate".
class PortValidator : public QIntValidator {
public:
    using QIntValidator::QIntValidator;
    State validate(QString& text, int& pos) const override
    {
        const State state = QIntValidator::validate(text, pos);
        bool ok = false;
        const int value = text.toInt(&ok);
        return state == Intermediate && ok && value > top() ? Invalid : state;
    }
};

} // namespace

CAddNVRDlg::CAddNVRDlg(CDeviceDlg* owner, QWidget* parent)
    : QDialog(parent)
    , m_owner(owner)
{
    setObjectName(QString::number(kTemplateId));
    setModal(false);
    auto* grid = new QGridLayout(this);
    for (int i = 0; i <= FieldCount; ++i) {
        m_labels[i] = new QLabel(this);
        m_labels[i]->setObjectName(QString::number(kLabelIds[i]));
        grid->addWidget(m_labels[i], i, 0);
    }
    for (int i = 0; i < FieldCount; ++i) {
        m_edits[i] = new QLineEdit(this);
        m_edits[i]->setObjectName(QString::number(kEditIds[i]));
        m_edits[i]->setMinimumWidth(240);
        grid->addWidget(m_edits[i], i, 1);
    }
    m_edits[Password]->setEchoMode(QLineEdit::Password);
    // A port is a number from 1 to 65535; letters and larger numbers cannot be typed.
    m_edits[Port]->setValidator(new PortValidator(kMinPort, kMaxPort, m_edits[Port]));
    m_brand = new QComboBox(this);
    m_brand->setObjectName(QStringLiteral("1050"));
    grid->addWidget(m_brand, FieldCount, 1);
    connect(m_brand, &QComboBox::currentTextChanged, this, [this](const QString& brand) {
        // ONVIF cameras answer on the web port; the maker's on their own.
        if (brand == kOnvifBrand && m_edits[Port]->text().isEmpty())
            m_edits[Port]->setText(QString::fromLatin1(kOnvifPort));
    });
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CAddNVRDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CAddNVRDlg::reject);
    grid->addWidget(buttons, FieldCount + 1, 0, 1, 2);
    setWindowTitle(StringTable::Load(124));
    LoadTexts();
}

void CAddNVRDlg::LoadTexts()
{
    for (int i = 0; i <= FieldCount; ++i)
        m_labels[i]->setText(WithColon(StringTable::Load(kLabelTexts[i])));
    for (int i = 0; i < FieldCount; ++i)
        m_edits[i]->setMaxLength(kMaxLength[i]);
    m_brand->clear();
    m_brand->addItems({ kMakerBrand, kOnvifBrand });
    m_brand->setCurrentIndex(0);
    ShowBrand();
    if (auto* box = findChild<QDialogButtonBox*>()) {
        box->button(QDialogButtonBox::Ok)->setText(StringTable::Load(204));
        box->button(QDialogButtonBox::Cancel)->setText(StringTable::Load(205));
    }
}

void CAddNVRDlg::SetMode(int mode)
{
    m_nMode = mode;
    ShowBrand();
}

void CAddNVRDlg::ShowBrand()
{
    // Only a camera has a brand to choose: an NVR is always of the second family.
    m_brand->setVisible(m_nMode == 1);
    m_labels[FieldCount]->setVisible(m_nMode == 1);
}

QString CAddNVRDlg::Brand() const
{
    return m_nMode == 1 ? m_brand->currentText() : QString();
}

void CAddNVRDlg::ReloadString()
{
    LoadTexts();
    update();
}

void CAddNVRDlg::SetNameLabel(const QString& text)
{
    m_labels[Name]->setText(text);
}

void CAddNVRDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    for (QLineEdit* edit : m_edits)
        edit->clear();
    if (Brand() == kOnvifBrand)
        m_edits[Port]->setText(QString::fromLatin1(kOnvifPort));
    m_edits[Name]->setFocus();
}

QString CAddNVRDlg::GetBlankFields() const
{
    QString blanks;
    for (int i = 0; i < FieldCount; ++i) {
        if (m_edits[i]->text().isEmpty())
            blanks += QStringLiteral("[%1] ").arg(StringTable::Load(kBlankTexts[i]));
    }
    return blanks;
}

QString CAddNVRDlg::RefusalText(int code, const QString& name)
{
    if (code == VYRA_INVALIDURL)
        return QStringLiteral("Invalid url");
    if (code == VYRA_AUTHENTICATIONERR)
        return QStringLiteral("Invalid Username and Password!");
    // Where the engine tells why nothing was reached, the operator learns which field to check.
    if (code == VYRA_HOSTNOTFOUND)
        return StringTable::Load(kHostNotFound);
    if (code == VYRA_CONNECTREFUSED)
        return StringTable::Load(kRefused);
    if (code == VYRA_NOANSWER)
        return StringTable::Load(kNoAnswer);
    if (code == VYRA_CONNECT_MAX) {
        QString text = StringTable::Load(384);
        text.replace(QStringLiteral("%1"), QStringLiteral("[%1] ").arg(name));
        return text;
    }
    return {};
}

QString CAddNVRDlg::AddFailureText(int code, const QString& name) const
{
    const QString text = RefusalText(code, name);
    if (!text.isEmpty())
        return text;
    if (code == VYRA_INVALIDPLUGIN)
        return StringTable::Load(m_nMode == 0 ? kNotAnNvr : kNotThisCamera);
    return StringTable::Load(kNotConnected).arg(code);
}

bool CAddNVRDlg::IsAlreadyListed(const QString& address, const QString& port) const
{
    IDeviceTabHost* host = m_owner ? m_owner->Host() : nullptr;
    return IsListed(host ? host->Devices() : nullptr, address, port);
}

bool CAddNVRDlg::IsListed(const CDeviceManager* devices, const QString& address,
    const QString& port, const QString& except)
{
    if (!devices)
        return false;
    // Addresses are host names or numbers: compared without case; ports as numbers.
    const QString wanted = address.trimmed();
    const int wantedPort = port.trimmed().toInt();
    for (int i = 0; i < devices->GetDeviceCount(true); ++i) {
        QString id;
        CDevice* device = nullptr;
        if (devices->GetDeviceID(i, id, true) && id != except && devices->FindDevice(id, device)
            && device && device->GetIP().trimmed().compare(wanted, Qt::CaseInsensitive) == 0
            && device->GetPort(0).trimmed().toInt() == wantedPort)
            return true;
    }
    return false;
}

void CAddNVRDlg::accept()
{
    if (m_nMode != 0 && m_nMode != 1)
        return;
    // The dialog may have been left open for the previous user (or across a logout).
    if (!CDeviceDlg::MayAdd()) {
        hide();
        return;
    }
    const QString blanks = GetBlankFields();
    if (!blanks.isEmpty()) {
        QString text = StringTable::Load(305);
        text.replace(QStringLiteral("%s"), blanks);
        vyra::MessageBox::Show(this, text, vyra::MB_OK);
        return;
    }
    if (!m_edits[Port]->hasAcceptableInput()) {
        // "0" can still be typed: a port the engine could never reach is not asked for.
        vyra::MessageBox::Show(this,
            QStringLiteral("%1 must be a number from %2 to %3.")
                .arg(StringTable::Load(kLabelTexts[Port]))
                .arg(kMinPort)
                .arg(kMaxPort),
            vyra::MB_OK);
        m_edits[Port]->setFocus();
        return;
    }
    IDeviceTabHost* host = m_owner ? m_owner->Host() : nullptr;
    CDeviceManager* devices = host ? host->Devices() : nullptr;
    // Nothing is added once the exit is under way: the settings are saved already.
    if (!devices || m_owner->IsBusy() || host->IsClosing())
        return;
    QString texts[FieldCount];
    for (int i = 0; i < FieldCount; ++i)
        texts[i] = m_edits[i]->text();
    // One device per address and port: a second entry would connect it twice.
    if (IsAlreadyListed(texts[Address], texts[Port])) {
        vyra::MessageBox::ShowId(this, kAlreadyInSiteList, vyra::MB_OK | vyra::MB_ICONWARNING);
        return;
    }

    const bool onvif = Brand() == kOnvifBrand;
    QString id;
    CDevice* created = m_nMode == 0
        ? devices->CreateDevice(2, QStringLiteral("KestNVRLV"), texts[Name], id)
        : devices->CreateDevice(1, onvif ? kOnvifBrand : kMakerBrand, texts[Name], id);
    std::shared_ptr<CDevice> device = created ? devices->FindDeviceShared(id) : nullptr;
    if (!device)
        return;
    if (m_nMode == 0) {
        device->SetModelName(QStringLiteral("S-NVR"));
    } else {
        device->SetModelName(onvif ? kOnvifBrand : kMakerBrand);
        device->SetNVRFamily(1);
    }
    device->SetIP(texts[Address]);
    device->SetPort(texts[Port], 0);
    device->SetUsername(texts[Username]);
    device->SetPassword(texts[Password]);

    // The connect and the camera probe block: they run on a worker under the busy box.
    const bool probe = m_nMode == 1 && device->GetPluginName() == QLatin1String("Mollavex");
    bool connected = false;
    vyra::CameraProbeInfo info;
    // Cancel ends this add's own connects and camera requests only: another camera's connect
    // or reconnect runs on.
    std::atomic<std::thread::id> worker {};
    std::atomic<bool> cancelled { false };
    // The busy box's wait runs events: a close or a rebuilt pane may take this dialog along.
    const QPointer<CAddNVRDlg> self(this);
    const QPointer<CDeviceDlg> owner(m_owner);
    const bool finished = CProgressBarDlg::RunWithBusyBox(
        this,
        [&] {
            worker.store(std::this_thread::get_id());
            // A stop of the shown streams in progress holds the device lock: the engine hears of
            // the new device once it has ended. The connect itself runs outside the lock: a tour
            // step or a cell command then never waits for a device that does not answer.
            bool stopsOver = false;
            while (!cancelled.load() && !(stopsOver = g_csDevices.try_lock()))
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (stopsOver)
                g_csDevices.unlock();
            if (cancelled.load())
                return;
            connected = device->Connect(-1);
            if (connected && probe) {
                const vyra::HttpAbortScope abortable(&cancelled);
                vyra::ProbeCameraInfo(
                    texts[Address], texts[Port].toInt(), texts[Username], texts[Password], &info);
            }
        },
        [&worker, &cancelled] {
            cancelled.store(true);
            // Not started yet: the busy box tells again until the work ends.
            if (const std::thread::id on = worker.load(); on != std::thread::id())
                VyraMonitor_AbortConnectsOn(on);
        });
    // A device that is not kept: a connection that came up before the Cancel is closed, under
    // the device lock as every disconnect, taken by a worker as the device pane's Delete does:
    // a stop started while this thread runs events waits for that worker, not for this thread.
    // False when that wait took the dialog or its pane along.
    const auto drop = [&] {
        if (connected) {
            std::thread worker([device] {
                vyra::CsLock lock(g_csDevices);
                device->Disconnect(true);
            });
            vyra::WaitForThread(worker);
        }
        if (!self || !owner)
            return false;
        devices->RemoveDevice(id);
        return true;
    };
    if (!finished) {
        // The operator cancelled (or the program is quitting): nothing is added, no message.
        drop();
        return;
    }
    // Nothing is added once the dialog, its pane or the program is going.
    const auto going = [&] {
        return !self || !owner || !owner->Host() || owner->Host()->IsClosing();
    };
    // The busy box's wait ran events: the user who would keep the device is asked again.
    if (going() || !CDeviceDlg::MayAdd() || going()) {
        if (drop())
            hide();
        return;
    }

    if (!connected) {
        const int code = device->GetType() == CDevice::TypeNVR
            ? static_cast<CNVSInfo*>(device.get())->GetConnectionID()
            : static_cast<CSiteInfo*>(device.get())->GetConnectionID();
        devices->RemoveDevice(id);
        vyra::MessageBox::Show(this, AddFailureText(code, texts[Name]), vyra::MB_OK);
        return;
    }
    if (onvif) {
        auto* camera = static_cast<CSiteInfo*>(device.get());
        const std::string model = VyraOnvif_GetModelName(camera->GetConnectionID());
        if (!model.empty())
            camera->SetModelName(QString::fromStdString(model));
        // An ONVIF camera tells its streams through the engine, as read when it connected.
        vyra::ReadOnvifStreamProfiles(camera->GetConnectionID(), info);
    }
    if (probe || onvif)
        vyra::ApplyCameraProbeInfo(*static_cast<CSiteInfo*>(device.get()), info);
    // The new device's event set-up runs events: a close then took the pane and this dialog.
    owner->AddDeviceItem(id);
    if (!self || !owner)
        return;
    owner->BuildDeviceTree();
    owner->Host()->UpdateDeviceTreeState(device.get(), false);
    QDialog::accept();
}
