#pragma once
// The built-in administrator at work on the demo devices, on manual clocks with every message
// box answered OK: the ribbon and the device tab at hand once started, and the drops and
// favourite groups the operator makes. Header only, as ClientFrameFixture.

#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DevicePanel.h"
#include "devices/SiteInfo.h"
#include "liveview/LiveviewView.h"
#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"
#include "mainframe/CommandIds.h"
#include "platform/ui/DragFormats.h"
#include "platform/ui/RibbonBar.h"
#include "tests/common/ClientFrameFixture.h"
#include "tests/common/TilePicture.h"

#include <gtest/gtest.h>

#include <QSize>
#include <QTreeWidgetItem>

namespace vyra::test {

class DemoOperatorFixture : public ClientFrameFixture {
protected:
    using ClientFrameFixture::ClientFrameFixture;

    void SetUp() override
    {
        ClientFrameFixture::SetUp();
        UseManualClocksAsAdministrator();
    }

    // The demo devices started at `size` (StartDemo), with the ribbon and the device tab, whose
    // tree has its group root.
    void StartOperating(QSize size)
    {
        StartDemo(size);
        m_ribbon = m_frame->GetRibbonBar();
        m_tab = m_frame->Links().DeviceTab().DeviceTab();
        ASSERT_TRUE(m_tab && m_tab->FindGroupRootItem());
    }

    // The tile a cell holds, or null.
    CViewerInfo* TileAt(CLiveviewView* cell) const
    {
        CViewerInfo* tile = nullptr;
        return m_doc->GetViewerManager().FindByUUID(cell->GetViewerID(), &tile) ? tile : nullptr;
    }
    // Up to ten seconds of pictures (250 passes of 40 ms) until the cell's tile shows one of
    // its own.
    bool ShowsPicture(CLiveviewView* cell)
    {
        for (int pass = 0; pass < 250; ++pass) {
            Passes(1);
            if (TileShowsOwnPicture(TileAt(cell)))
                return true;
        }
        return false;
    }
    // The operator drags the camera from the device tree into the cell; true once it shows its
    // own picture there.
    bool DropAndPlay(CLiveviewView* cell, CSiteInfo* camera)
    {
        if (!cell || !cell->DropDeviceKey(DragFormats::EncodeDeviceKey(camera->GetFullID())))
            return false;
        return ShowsPicture(cell);
    }
    // Group Management > Add Favorite Group > Add Layout on the tree's first group; with a
    // camera, the layout shows it in one cell. The tree is left on its first item (the
    // operator's tiles back). Needs StartOperating.
    void AddGroupLayout(CSiteInfo* camera)
    {
        m_tab->Tree()->SelectItem(m_tab->FindGroupRootItem());
        ASSERT_TRUE(m_frame->OnCommand(cmd::kAddSequenceGroup, {}));
        m_tab->Tree()->SelectItem(m_tab->FindGroupRootItem()->child(0));
        ASSERT_TRUE(m_frame->OnCommand(cmd::kAddSequenceLayout, {}));
        if (camera) {
            m_tab->Tree()->SelectItem(m_tab->FindGroupRootItem()->child(0)->child(0));
            ASSERT_TRUE(m_ribbon->Execute(cmd::kLayout1x1));
            m_tab->Tree()->SelectItem(m_tab->FindDeviceItem(camera->GetFullID()));
            m_tab->OnTreeDoubleClick();
        }
        m_tab->Tree()->SelectItem(m_tab->Tree()->topLevelItem(0));
    }

    RibbonBar* m_ribbon = nullptr; // set by StartOperating
    CDeviceDlg* m_tab = nullptr;
};

} // namespace vyra::test
