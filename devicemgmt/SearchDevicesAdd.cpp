// The search dialog adding its found devices: each made from its record, connected, and its
// row told how that went.
#include "devicemgmt/SearchDevicesDlg.h"

#include "controls/BasicListCtrl.h"
#include "controls/ProgressBarDlg.h"
#include "devicemgmt/AddNVRDlg.h"
#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DeviceTabHost.h"
#include "devicemgmt/SearchLoginDlg.h"
#include "devicemgmt/search/WebPortQuery.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "platform/core/Text.h"
#include "platform/core/Trace.h"
#include "platform/core/Waits.h"
#include "platform/ui/MessageBox.h"

#include <QLineEdit>
#include <QPointer>

#include <map>
#include <thread>
#include <vector>

bool CSearchDevicesDlg::QueryFoundDevice(const QString& mac)
{
    SEARCH_DEVICE_INFO record;
    if (!m_control || !m_control->CopyFoundDevice(mac, record) || !record.IsUsable()
        || record.protocol != SEARCH_DEVICE_INFO::ProtocolMulticast
        || record.kind != SEARCH_DEVICE_INFO::KindCamera)
        return true;
    // The query blocks up to its time-out: on a worker, written back under the map lock.
    const SearchNet net = m_control->GetSearchNet();
    std::thread query([&record, net] { QueryWebPort(record, net); });
    // The wait runs events: a close confirmed meanwhile deletes this dialog with the pane.
    const QPointer<CSearchDevicesDlg> self(this);
    vyra::WaitForThread(query);
    if (!self)
        return false;
    m_control->UpdateFoundDevice(mac, [&](SEARCH_DEVICE_INFO& stored) {
        stored.header = record.header;
        stored.httpPort = record.httpPort;
        stored.httpsPort = record.httpsPort;
        stored.result = record.result;
    });
    return true;
}

std::shared_ptr<CDevice> CSearchDevicesDlg::CreateFoundDevice(
    const QString& mac, QString* id, bool* alreadyListed)
{
    IDeviceTabHost* host = m_owner ? m_owner->Host() : nullptr;
    CDeviceManager* devices = host ? host->Devices() : nullptr;
    SEARCH_DEVICE_INFO record;
    if (!devices || !m_control || !m_control->CopyFoundDevice(mac, record))
        return nullptr;
    if (!record.IsUsable()) {
        SetRowStatus(RowOf(mac), ResultTextId(-5));
        return nullptr;
    }
    QString scheme, address;
    int port = 0;
    record.GetWebAccess(scheme, address, port);
    QString portText = QString::number(port);
    // One device per address and port, as the add dialog has it: a row of a device the site
    // list holds (its row says so) would connect it a second time.
    if (CAddNVRDlg::IsListed(devices, address,
            record.kind == SEARCH_DEVICE_INFO::KindNVR ? QStringLiteral("1095") : portText)) {
        const int row = RowOf(mac);
        SetRowStatus(row, kAlreadyInSiteList);
        m_list->SetCellText(row, CellCheck, QStringLiteral("0"));
        if (alreadyListed)
            *alreadyListed = true;
        return nullptr;
    }
    QString user, password;
    record.GetLogin(user, password);
    if (user.isEmpty())
        user = DefaultCredential();
    if (password.isEmpty())
        password = DefaultCredential();
    CDevice* created = nullptr;
    switch (record.kind) {
    case SEARCH_DEVICE_INFO::KindCamera: {
        created = devices->CreateDevice(1, QStringLiteral("Mollavex"), record.GetDeviceName(), *id);
        const QStringList brands = m_control->GetBrandList();
        if (created)
            created->SetModelName(brands.isEmpty() ? QStringLiteral("Kestrava") : brands.first());
        break;
    }
    case SEARCH_DEVICE_INFO::KindNVR:
        created
            = devices->CreateDevice(2, QStringLiteral("MollNVRLV"), record.GetDeviceName(), *id);
        if (created)
            created->SetModelName(QStringLiteral("VU-RAD"));
        portText = QStringLiteral("1095");
        break;
    default:
        created
            = devices->CreateDevice(2, QStringLiteral("KestNVRLV"), record.GetDeviceName(), *id);
        if (created)
            created->SetModelName(QStringLiteral("S-NVR"));
        break;
    }
    std::shared_ptr<CDevice> device = created ? devices->FindDeviceShared(*id) : nullptr;
    if (!device)
        return nullptr;
    m_control->UpdateFoundDevice(mac, [&](SEARCH_DEVICE_INFO& stored) {
        stored.SetLoginUser(user);
        stored.SetLoginPassword(password);
    });
    device->SetMAC(mac);
    device->SetIP(address);
    device->SetPort(portText, 0);
    device->SetUsername(user);
    device->SetPassword(password);
    device->SetNVRFamily(record.kind);
    return device;
}

void CSearchDevicesDlg::SayAlreadyListed()
{
    vyra::MessageBox::ShowId(this, kAlreadyInSiteList, vyra::MB_OK | vyra::MB_ICONWARNING);
}

int CSearchDevicesDlg::ConnectionResult(CDevice* device) const
{
    return device->GetType() == CDevice::TypeNVR
        ? static_cast<CNVSInfo*>(device)->GetConnectionID()
        : static_cast<CSiteInfo*>(device)->GetConnectionID();
}

bool CSearchDevicesDlg::ReportConnected(
    const QString& mac, const std::shared_ptr<CDevice>& device, const QString& id)
{
    // The stream query and the new device's event set-up keep the event loop turning: the
    // dialog may go meanwhile.
    const QPointer<CSearchDevicesDlg> self(this);
    if (device->GetType() == CDevice::TypeCamera
        && device->GetPluginName() == QLatin1String("Mollavex")) {
        SEARCH_DEVICE_INFO record;
        const bool found = m_control->CopyFoundDevice(mac, record);
        QString scheme, address;
        int port = 0;
        record.GetWebAccess(scheme, address, port);
        auto* camera = static_cast<CSiteInfo*>(device.get());
        const int stream = camera->GetStreamIndex() == 1 ? 1 : 0;
        const QString streamName
            = stream == 1 ? QStringLiteral("Stream2") : QStringLiteral("Stream1");
        QString video, width, height, audio;
        // Cancel (the dialog hidden) or its close ends the query at once; the camera, connected
        // already, is added with the stream as it was.
        const int result = camera->QueryStreamInfo(streamName, video, width, height, audio, 2000,
            !found || scheme != QLatin1String("https"),
            [self] { return !self || !self->isVisible(); });
        if (!self)
            return false;
        IDeviceTabHost* host = m_owner ? m_owner->Host() : nullptr;
        CDeviceManager* devices = host ? host->Devices() : nullptr;
        if (!devices || devices->FindDeviceShared(id) != device)
            return true;
        camera->SetStreamName(0, QStringLiteral("Stream1"));
        if (found) {
            camera->SetCameraName(record.GetDeviceName());
            camera->SetProductName(record.GetShortModel());
        }
        camera->SetStreamName(stream, streamName);
        // A failed answer leaves the stream as it was rather than without codec and size.
        if (result == 0) {
            camera->SetResolution(
                stream, vyra::AtoI(width.trimmed()), vyra::AtoI(height.trimmed()));
            camera->SetVideoCodec(stream, video.trimmed());
            camera->SetAudioCodec(stream, audio.trimmed());
        }
    }
    m_owner->AddDeviceItem(id);
    if (!self)
        return false;
    QString user, password;
    const int row = RowOf(mac);
    if (FindSiteDeviceByIP(device->GetIP(), user, password)) {
        m_control->UpdateFoundDevice(mac, [&](SEARCH_DEVICE_INFO& stored) {
            stored.SetLoginUser(user);
            stored.SetLoginPassword(password);
        });
        m_userEdit->setText(user);
        m_passwordEdit->setText(password);
        SetRowStatus(row, kAlreadyInSiteList);
        m_list->SetCellText(row, CellCheck, QStringLiteral("0"));
    }
    UpdateAddButton();
    return true;
}

void CSearchDevicesDlg::OnAdd()
{
    IDeviceTabHost* host = m_owner ? m_owner->Host() : nullptr;
    CDeviceManager* devices = host ? host->Devices() : nullptr;
    // Nothing is added once the exit is under way: the settings are saved already.
    if (!devices || !m_control || m_owner->IsBusy() || host->IsClosing())
        return;
    // The dialog may have been left open for the previous user (or across a logout).
    if (!CDeviceDlg::MaySearch()) {
        hide();
        return;
    }
    const QPointer<CSearchDevicesDlg> self(this);
    std::vector<QString> ticked;
    for (int row = 0; row < m_list->RowCount(); ++row) {
        const QString mac = m_list->GetCellText(row, CellMAC);
        if (m_list->GetCellText(row, CellCheck) != QLatin1String("1"))
            continue;
        m_control->SetCurrentKey(mac);
        const QString user = m_userEdit->text(), password = m_passwordEdit->text();
        if (m_control->UpdateFoundDevice(mac, [&](SEARCH_DEVICE_INFO& stored) {
                if (!user.isEmpty())
                    stored.SetLoginUser(user);
                if (!password.isEmpty())
                    stored.SetLoginPassword(password);
            }))
            ticked.push_back(mac);
    }
    // Every row's query first: its wait runs events, and a save or an exit meanwhile would
    // store a device whose add never finished.
    for (const QString& mac : ticked) {
        if (!QueryFoundDevice(mac))
            return;
    }
    // The waits ran events: the exit may be under way, or another user logged on.
    if (m_owner->IsBusy() || host->IsClosing())
        return;
    if (!CDeviceDlg::MaySearch()) {
        hide();
        return;
    }
    std::map<QString, Pending> pending;
    bool refused = false;
    for (const QString& mac : ticked) {
        QString id;
        if (std::shared_ptr<CDevice> device = CreateFoundDevice(mac, &id, &refused))
            pending[id] = { mac, device };
    }
    UpdateAddButton();
    host->EnableUserInterface(false);
    std::map<QString, bool> connected;
    for (const auto& [id, entry] : pending)
        connected[id] = false;
    CProgressBarDlg::RunWithBusyBox(this, [&] {
        vyra::Trace(QStringLiteral("==========Start Connect Device==========\r\n"));
        std::vector<std::thread> workers;
        for (const auto& [id, entry] : pending) {
            bool* ok = &connected[id];
            // As the start-up connects its devices: all at once, each on its own thread.
            workers.emplace_back(
                [device = entry.device, ok] { *ok = device->ConnectVia(device.get()); });
        }
        for (std::thread& worker : workers)
            worker.join();
        vyra::Trace(QStringLiteral("==========All Device Connect done!!=========="));
    });
    // A close confirmed in the wait took the dialog and its pane along.
    if (!self)
        return;
    // The connects' wait ran events: only a user who may still search keeps what was found.
    if (!CDeviceDlg::MaySearch()) {
        for (const auto& [id, entry] : pending) {
            if (const std::shared_ptr<CDevice> device = devices->FindDeviceShared(id)) {
                if (connected[id])
                    device->Disconnect(true);
                devices->RemoveDevice(id);
            }
        }
        host->EnableUserInterface(true);
        hide();
        return;
    }
    host->RefreshAdvEventDeviceTree();
    for (const auto& [id, entry] : pending) {
        const std::shared_ptr<CDevice> device = devices->FindDeviceShared(id);
        if (!device)
            continue;
        if (!connected[id]) {
            const int code = ConnectionResult(device.get());
            devices->RemoveDevice(id);
            SetRowStatus(RowOf(entry.mac), ResultTextId(code < 0 ? code : -1));
            continue;
        }
        if (!ReportConnected(entry.mac, device, id))
            return;
    }
    update();
    host->EnableUserInterface(true);
    // Said once, after the others were added: nothing of the operation waits on the answer.
    if (refused)
        SayAlreadyListed();
}

void CSearchDevicesDlg::ConnectOne(int row)
{
    IDeviceTabHost* host = m_owner ? m_owner->Host() : nullptr;
    CDeviceManager* devices = host ? host->Devices() : nullptr;
    const QString mac = m_list->GetCellText(row, CellMAC);
    SEARCH_DEVICE_INFO record;
    if (!devices || !m_control || m_owner->IsBusy() || host->IsClosing()
        || !m_control->CopyFoundDevice(mac, record))
        return;
    if (!CDeviceDlg::MaySearch()) {
        hide();
        return;
    }
    m_control->SetCurrentKey(mac);
    host->EnableUserInterface(false);
    QString id;
    bool listed = false;
    const QPointer<CSearchDevicesDlg> self(this); // the query may wait
    if (!QueryFoundDevice(mac) || !self)
        return;
    // The query's wait ran events: as after those of "Add", nothing is made once the exit is
    // under way, while the device pane is busy, or for a user who may not search.
    // (A pane operation begun meanwhile gives the interface back at its end.)
    if (host->IsClosing() || m_owner->IsBusy())
        return;
    if (!CDeviceDlg::MaySearch()) {
        host->EnableUserInterface(true);
        hide();
        return;
    }
    std::shared_ptr<CDevice> device = CreateFoundDevice(mac, &id, &listed);
    if (!device) {
        host->EnableUserInterface(true);
        if (listed) {
            UpdateAddButton();
            SayAlreadyListed();
        }
        return;
    }
    for (;;) {
        bool ok = false;
        // No device lock: the device is this dialog's own until it joins the tree.
        CProgressBarDlg::RunWithBusyBox(this, [&] { ok = device->Connect(-1); });
        if (!self)
            return;
        if (ok)
            break;
        const int code = ConnectionResult(device.get());
        if (code != -6) {
            devices->RemoveDevice(id);
            SetRowStatus(RowOf(mac), ResultTextId(code < 0 ? code : -1));
            host->EnableUserInterface(true);
            return;
        }
        host->EnableUserInterface(true);
        QString user, password;
        bool accepted = false;
        if (m_loginPrompt) {
            accepted = m_loginPrompt(record.kind, user, password);
        } else {
            // Not on the stack: a close meanwhile deletes it with this dialog.
            const QPointer<CSearchLoginDlg> prompt = new CSearchLoginDlg(this);
            prompt->SetKind(record.kind);
            m_prompt = prompt; // a language change meanwhile reaches it
            accepted = prompt->exec() == QDialog::Accepted;
            if (prompt) {
                user = prompt->User();
                password = prompt->Password();
                delete prompt.data();
            }
        }
        if (!self)
            return;
        m_prompt = nullptr;
        // The prompt waited: the user who answered it is asked again.
        if (!accepted || !CDeviceDlg::MaySearch()) {
            devices->RemoveDevice(id);
            if (accepted)
                hide();
            return;
        }
        device->SetUsername(user);
        device->SetPassword(password);
        m_control->UpdateFoundDevice(mac, [&](SEARCH_DEVICE_INFO& stored) {
            stored.SetLoginUser(user);
            stored.SetLoginPassword(password);
        });
        host->EnableUserInterface(false);
    }
    // As after the connects of "Add": the connect's wait ran events.
    if (!CDeviceDlg::MaySearch()) {
        device->Disconnect(true);
        devices->RemoveDevice(id);
        host->EnableUserInterface(true);
        hide();
        return;
    }
    host->RefreshAdvEventDeviceTree();
    if (!ReportConnected(mac, device, id))
        return;
    host->EnableUserInterface(true);
}

void CSearchDevicesDlg::SyncDevice(const QString& address, CDevice* device, bool released)
{
    if (!m_control)
        return;
    for (int row = 0; row < m_list->RowCount(); ++row) {
        const QString mac = m_list->GetCellText(row, CellMAC);
        SEARCH_DEVICE_INFO record;
        if (!m_control->CopyFoundDevice(mac, record) || record.GetIP() != address)
            continue;
        if (released) {
            SetRowStatus(row, 0);
            m_list->SetCellText(row, CellCheck, QStringLiteral("1"));
        } else {
            if (device)
                device->SetMAC(mac);
            SetRowStatus(row, kAlreadyInSiteList);
            m_list->SetCellText(row, CellCheck, QStringLiteral("0"));
        }
    }
    UpdateAddButton();
}
