// The device pane with its search dialog, searching stand-ins on 127.0.0.1 (LanResponder) for
// the admin account, over the simulated engine.
#pragma once

#include "accounts/Account.h"
#include "accounts/UACManager.h"
#include "controls/BasicListCtrl.h"
#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/SearchDevicesDlg.h"
#include "devices/DeviceManager.h"
#include "platform/core/Waits.h"
#include "sdk/vyrasite/SimControl.h"
#include "tests/common/RecordingDeviceTabHost.h"
#include "tests/devicemgmt/LanResponder.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>
#include <vector>

namespace vyra::test {

class SearchPageFixture : public ::testing::Test {
protected:
    explicit SearchPageFixture(std::vector<LanResponder::Device> standIns)
        : m_standIns(std::move(standIns))
    {
    }
    void SetUp() override
    {
        vyrasim::SimControl::Reset();
        g_AccountList.clear();
        g_AccountList.push_back(
            std::make_unique<CAccount>(QStringLiteral("admin"), QStringLiteral("pw"), 0));
        g_UACManager.SetCurrentUser(QStringLiteral("admin"));
        m_responder = std::make_unique<LanResponder>(m_standIns);
        m_control.SetSearchNet(LoopbackNet(m_responder->Port(), 500));
        m_host.control = &m_control;
        m_page = std::make_unique<CDeviceDlg>(&m_host, nullptr);
        m_page->BuildDeviceTree();
    }
    void TearDown() override
    {
        m_page.reset();
        m_host.devices.DisconnectAll();
        g_AccountList.clear();
        g_strCurrentUserID.clear();
        vyrasim::SimControl::Reset();
    }
    // Shows the dialog and waits for a round with every stand-in's row: on a loaded machine an
    // answer may come after its round ended (and is dropped), so it searches again until all
    // are there, a bounded number of times.
    CSearchDevicesDlg* Search()
    {
        m_page->ShowSearchDevicesDialog();
        CSearchDevicesDlg* dialog = m_page->SearchDialog();
        WaitForRows(dialog);
        return dialog;
    }
    void WaitForRows(CSearchDevicesDlg* dialog)
    {
        for (int round = 0; round < 20; ++round) {
            WaitPumping([&] { return m_control.IsSearchDone(); }, 30000);
            QApplication::processEvents();
            if (dialog->List()->RowCount() >= int(m_standIns.size()))
                return;
            dialog->StartSearchRound();
        }
    }

    const std::vector<LanResponder::Device> m_standIns;
    RecordingDeviceTabHost m_host;
    CVyraClientControl m_control;
    std::unique_ptr<LanResponder> m_responder;
    std::unique_ptr<CDeviceDlg> m_page;
};

} // namespace vyra::test
