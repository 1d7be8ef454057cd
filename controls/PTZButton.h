#pragma once
// A push button that steers a PTZ camera while held: pressing sends its command word to the
// engine for one channel of one site, releasing sends the matching stop word ("ZOOM_STOP"
// after "ZOOM_IN"/"ZOOM_OUT", nothing after "HOME", "STOP" after anything else) 50 ms later.
// The stop is sent even when the button or its panel is gone by then, and also when the held
// button loses its release: disabled, hidden, its focus or its window taken by a box. The stop
// goes to the site the press went to, also when the owner changed the site meanwhile. The button
// reports no clicked(). UI thread only.

#include <QPointer>
#include <QPushButton>

#include <string>

class CPTZButton : public QPushButton {
    Q_OBJECT
public:
    static constexpr int kStopDelayMs = 50;

    explicit CPTZButton(QWidget* parent = nullptr);

    void SetCommand(const std::string& command) { m_command = command; }
    const std::string& Command() const { return m_command; }
    // The owner calls this whenever the selected camera changes; site id -1: not connected.
    void SetSite(int channel, int siteId);

    // The stop word of a command; empty for "HOME".
    static std::string StopWordOf(const std::string& command);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The release will not come (or not here): stops as a release would, once.
    void LoseHold();

    static void Send(int siteId, const std::string& command, int channel);
    // The stop word of the command, kStopDelayMs from now.
    void SendStopLater();

    std::string m_command;
    int m_siteId = -1;
    int m_channel = 0;
    bool m_pressed = false;
    // Where the held press went.
    int m_heldSiteId = -1;
    int m_heldChannel = 0;
    // The window watched while held: a modal box opened over it takes the release.
    QPointer<QWidget> m_window;
};
