#pragma once
// The device IDs of tests/data/app: setting_devices.xml over devices_world.xml (the maker's NVR
// on port 1095, the second family's NVR on port 21000, a direct camera).

#include <QString>

namespace vyra::test::appworld {

inline const QString kMoll = QStringLiteral("0d6b1c8e-5a43-4f0e-9d3a-2c1b00000001");
inline const QString kMollLobby = QStringLiteral("4f0c6a52-1d2e-4b7a-9c11-0a0000000001");
inline const QString kMollStairs = QStringLiteral("4f0c6a52-1d2e-4b7a-9c11-0a0000000002");
inline const QString kKest = QStringLiteral("0d6b1c8e-5a43-4f0e-9d3a-2c1b00000002");
// The second family numbers its channels from 1.
inline const QString kKestGate = QStringLiteral("1");
inline const QString kEntrance = QStringLiteral("0d6b1c8e-5a43-4f0e-9d3a-2c1b00000003");
inline constexpr const char* kMollHost = "127.0.0.1:1095";
inline constexpr const char* kKestHost = "127.0.0.1:21000";

} // namespace vyra::test::appworld
