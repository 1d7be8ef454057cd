#pragma once
// A progress bar that paints itself: a sunken flat border, the filled part (or a block sliding
// back and forth in marquee style), the empty part, and a text whose colour changes exactly
// where the filled part passes under it. Horizontal, or vertical with the text turned by 90
// degrees. The operations keep the results of the standard progress-bar calls. UI thread only.

#include "controls/TextProgressModel.h"
#include "platform/ui/WindowTimers.h"

#include <QColor>
#include <QWidget>

class CTextProgressCtrl : public QWidget, public vyra::WindowTimers {
    Q_OBJECT
public:
    explicit CTextProgressCtrl(QWidget* parent = nullptr);

    // Range given as two unsigned 16-bit values (low word lower, high word upper).
    int SetRange(unsigned packed) { return Changed(m_model.SetRange16(packed), false); }
    int SetRange32(int lower, int upper) { return m_model.SetRange32(lower, upper); }
    // Lower bound when low is true, else the upper bound; fills the pair when given.
    int GetRange(bool low, int* lower = nullptr, int* upper = nullptr) const;
    int SetPos(int pos) { return Changed(m_model.SetPos(pos)); }
    int DeltaPos(int increment) { return Changed(m_model.DeltaPos(increment)); }
    int SetStep(int step) { return m_model.SetStep(step); }
    int StepIt() { return Changed(m_model.StepIt()); }
    int GetPos() const { return m_model.Pos(); }
    // Marquee on starts a step timer of ms milliseconds; off stops it. Returns on.
    bool SetMarquee(bool on, int ms);

    // Colours: an invalid colour means the system default.
    QColor SetBarColor(const QColor& colour);
    QColor GetBarColor() const;
    QColor SetBkColor(const QColor& colour);
    QColor GetBkColor() const;
    QColor SetTextColor(const QColor& colour);
    QColor GetTextColor() const;
    QColor SetBarTextColor(const QColor& colour);
    QColor GetBarTextColor() const;
    int ShowPercent(int flag) { return Changed(m_model.ShowPercent(flag)); }
    int SetTextAlign(int align) { return Changed(m_model.SetTextAlign(align)); }
    int SetMarqueeWidth(int percent) { return Changed(m_model.SetMarqueeWidth(percent)); }
    // The text shown when the percent flag is off.
    void SetWindowText(const QString& text);
    QString GetWindowText() const { return m_windowText; }
    void SetVertical(bool vertical);
    bool IsVertical() const { return m_vertical; }

    // Repaints (no other side effect).
    void Refresh();
    // One step of the marquee timer.
    void MarqueeStep();
    const CTextProgressModel& Model() const { return m_model; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void OnTimer(int id) override;

private:
    template <typename T> T Changed(T result, bool refresh = true)
    {
        if (refresh)
            Refresh();
        return result;
    }

    CTextProgressModel m_model;
    QColor m_bar, m_bk, m_text, m_barText;
    QString m_windowText;
    bool m_vertical = false;
};
