#pragma once

// Base of every engine handle. A handle is a small local object: bind it to an id with
// Object(), call, drop it. Handles hold no engine state, so any thread may make one.

class VyraFunctionObj {
public:
    VyraFunctionObj() = default;
    virtual ~VyraFunctionObj() = default;

    // Binds the handle to a monitor id (VyraMonitor) or a connection id (the site handles).
    void Object(int id) { m_nObjectID = id; }
    int GetObjectID() const { return m_nObjectID; }

protected:
    int m_nObjectID = -1;
};
