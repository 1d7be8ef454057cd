/*
 * Test double for the map store's report interface: each report becomes a text line in one shared
 * list, so a test can check content and order together, while the main-window query answers from a
 * settable flag and records nothing.
 */
#pragma once

#include "emap/EMapReports.h"

#include <QStringList>

namespace vyra::test {

// Records what the map store reports, one line per call.
class FakeEMapReports : public IEMapReports {
public:
    bool mainWindow = true;
    // Grows until the test clears it; nothing here resets it between steps.
    QStringList calls;

    bool HasMainWindow() const override { return mainWindow; }
    void RemoveEmapCamera(const QString& siteID) override
    {
        calls << QStringLiteral("camera ") + siteID;
    }
    void SetDeviceOnMapState(const QString& siteKey, bool placed) override
    {
        // The flag is written as a digit: placing nvr/ch1 gives "mark nvr/ch1 1", taking it off
        // gives "mark nvr/ch1 0".
        calls << QStringLiteral("mark %1 %2").arg(siteKey).arg(placed ? 1 : 0);
    }
    void DeleteEmapPicture(const QString& picturePath) override
    {
        calls << QStringLiteral("picture ") + picturePath;
    }
};

} // namespace vyra::test
