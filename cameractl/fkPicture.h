#pragma once
// A picture button of the PTZ pad: four pictures by state (normal, hover, disabled, pressed),
// one engine word it sends while held. A press starts timer 1 (10 ms); each tick sends the
// word and re-arms, except for "HOME", which is sent once per press. Release or leaving the
// button stops the repeat and starts timer 2 (10 ms), whose tick sends one "STOP" — also after
// "HOME" and after the pointer merely passed over the button. Without a target (connection id
// below 0) nothing is sent. A press keeps the target it was made on: its repeats and its "STOP"
// go there even when the pad turns to another camera meanwhile. A disabled button (its own state
// or its panel's) sends nothing; disabled while held, it ends the repeat with one "STOP". UI
// thread only.

#include "platform/ui/WindowTimers.h"

#include <QAbstractButton>
#include <QPixmap>

#include <array>
#include <string>

// What a picture button is made with; the caller zero-fills it and sets what it needs.
struct PICTURE_PARAM {
    QWidget* parent = nullptr;
    int normalId = 0;
    int hoverId = 0;
    int disabledId = 0;
    int pressedId = 0;
    int transparent = 0; // the colour of each picture's top-left pixel shows through
    int style = 0; // low 12 bits: mode (0 picture button); bit 20: tooltip
    int state = 0;
    int x = 0, y = 0, width = 0, height = 0; // all 0: the size of the normal picture
    int cursorId = 0;
    QString tooltip;
};

class CfkPicture : public QAbstractButton, public vyra::WindowTimers {
    Q_OBJECT
public:
    enum State { Normal = 0, Hover = 1, Disabled = 2, Pressed = 3 };
    static constexpr int kRepeatMs = 10;
    static constexpr int kStopMs = 10;

    explicit CfkPicture(QWidget* parent = nullptr);

    virtual void SetState(int state);
    virtual void Setup(const PICTURE_PARAM& param);
    int GetState() const { return m_nState; }

    void EnableButton(bool enable);
    void SetCommand(const std::string& command) { m_command = command; }
    const std::string& Command() const { return m_command; }
    void SetSite(int channel, int connectionId);
    int Channel() const { return m_nChannel; }
    int ConnectionID() const { return m_nConnectionID; }
    void SendCommand(const std::string& command);

    // The pressed-and-inside flag that gates the repeat.
    bool MouseInside() const { return m_MouseInside; }
    // Timer ticks (public so that tests drive the repeat without waiting).
    void OnTimer(int id) override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void OnMouseLeave();
    void SendTo(int connectionId, int channel, const std::string& command);
    // Timer 2's "STOP" goes to this target; a STOP still pending for another one is sent now.
    void StopLater(int connectionId, int channel);

    PICTURE_PARAM m_param;
    std::array<QPixmap, 4> m_pictures;
    int m_nState = Normal;
    bool m_bInside = false;
    bool m_bLButtonDown = false;
    bool m_MouseInside = false;
    std::string m_command;
    int m_nConnectionID = -1;
    int m_nChannel = 0;
    // The target of the last press; its release and the pointer's leave after it stop there.
    int m_nHeldConnectionID = -1;
    int m_nHeldChannel = 0;
    bool m_bPressedSinceEnter = false;
    // The target of the pending "STOP" (timer 2).
    int m_nStopConnectionID = -1;
    int m_nStopChannel = 0;
};
