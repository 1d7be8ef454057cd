#pragma once

// The program's wrapper of the NVR playback control: each call forwards to the control's
// dispatch interface by its dispatch id. UI thread only.

#include "sdk/playctl/NvrPlaybackDispatch.h"

#include <QString>

class CNvrplaybackctrl1 {
public:
    explicit CNvrplaybackctrl1(INvrPlaybackDispatch* control = nullptr)
        : m_control(control)
    {
    }
    void Attach(INvrPlaybackDispatch* control) { m_control = control; }
    INvrPlaybackDispatch* Control() const { return m_control; }

    short SetLanguage(const QString& code);
    long IsBusy();
    void Disconnect();
    void Login(const QString& address, unsigned short port, const QString& account,
        const QString& password);
    void Refresh();
    void SetExportAllowed(bool allowed);

private:
    QVariant Call(int id, const QVariantList& args = {});

    INvrPlaybackDispatch* m_control = nullptr; // not owned
};
