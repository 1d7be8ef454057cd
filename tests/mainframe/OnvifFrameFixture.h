#pragma once
// The real main window with the simulator's demo devices and a real ONVIF camera beside them:
// our ONVIF responder in front of GStreamer's RTSP server, both on 127.0.0.1 (tests/data/onvif).
#include "mainframe/MainFrame.h"
#include "platform/ui/MessageBox.h"
#include "tests/common/ClientFrameFixture.h"
#include "tests/sdk/OnvifPeers.h"

#include <gtest/gtest.h>

#include <QTest>

namespace vyra::test {

class OnvifFrameFixture : public ClientFrameFixture {
protected:
    explicit OnvifFrameFixture(QString name)
        : ClientFrameFixture(std::move(name))
    {
    }
    void SetUp() override
    {
        ClientFrameFixture::SetUp();
        QString why;
        bool missing = false;
        if (!m_peers.Start(&why, &missing)) {
            if (missing)
                GTEST_SKIP() << "GStreamer's RTSP server is not installed (scripts/deps.sh): "
                             << why.toStdString();
            FAIL() << why.toStdString();
        }
        MessageBox::SetAutoAnswer(IDOK);
        StartDemo(QSize(1280, 800));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
    }
    void TearDown() override
    {
        MessageBox::SetAutoAnswer(IDYES);
        ClientFrameFixture::TearDown();
    }

    onviftest::OnvifPeers m_peers;
};

} // namespace vyra::test
