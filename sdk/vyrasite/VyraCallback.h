#pragma once

// Callback interfaces that NVR drivers register on their engine connection
// (VyraSite::RegisterCallback). The engine calls them on its own threads, never while it
// holds a lock of its own, so a handler may call the engine again. Texts are NUL-terminated
// UTF-8 owned by the engine and valid only during the call.

class CBaseCallback {
public:
    enum Kind { KindBase = 0, KindCamera = 1, KindPNVR = 2, KindSNVR = 3 };

    CBaseCallback() = default;
    virtual ~CBaseCallback() = default;

    virtual void OnEvent(const char* text) = 0; // event XML
    virtual void OnCameraConnectionChanged(const char* text) = 0; // "CONN" report XML
    virtual void OnSystemInfo(const char* text) = 0; // key=value lines
    virtual void OnDiskInfo(const char* text) = 0; // key=value lines
    virtual void OnDiagnose(const char* text) = 0; // diagnose XML

    int GetCallbackKind() const { return m_nCallbackKind; }

protected:
    int m_nCallbackKind = KindBase;
};

// Second base of cameras; never registered with the engine.
class CCameraCallback : public CBaseCallback {
public:
    CCameraCallback() { m_nCallbackKind = KindCamera; }
    virtual void OnStreamStart() { }
    virtual void OnStreamInfo(int, int) { }
    virtual void OnStreamFormat(int, int, int) { }
    virtual void OnStreamGeometry(int, int, int, int) { }
    virtual unsigned char GetStatusMark() { return 0; }
};

// The maker's NVR family.
class CPNVRCallback : public CBaseCallback {
public:
    CPNVRCallback() { m_nCallbackKind = KindPNVR; }
    virtual void OnSessionStart() { }
    virtual void OnSessionInfo(int, int) { }
    virtual void OnSessionEnd() { }
    virtual void OnNVSDisconnected() = 0; // the NVR connection was lost
};

// The second NVR family.
class CSNVRCallback : public CBaseCallback {
public:
    CSNVRCallback() { m_nCallbackKind = KindSNVR; }
    virtual void OnSessionInfo(int, int) { }
};
