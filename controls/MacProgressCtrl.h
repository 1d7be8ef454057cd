#pragma once
// A progress bar drawn as a bevelled bar in shades of its colour, with an indeterminate mode
// in which the whole bar is striped and the stripes move one pixel every 25 ms. UI thread only.

#include "platform/ui/WindowTimers.h"

#include <QColor>
#include <QWidget>

#include <array>

class CMacProgressCtrl : public QWidget, public vyra::WindowTimers {
    Q_OBJECT
public:
    static constexpr int kStripeTimer = 100;
    static constexpr int kStripeMs = 25;

    explicit CMacProgressCtrl(QWidget* parent = nullptr);

    void SetRange(int lower, int upper);
    void SetPos(int pos);
    int GetPos() const { return m_pos; }
    void SetVertical(bool vertical);
    void SetColor(const QColor& colour);
    QColor GetColor() const { return m_colour; }
    void SetIndeterminate(bool on);
    bool GetIndeterminate() const { return m_indeterminate; }
    int StripeOffset() const { return m_offset; }
    // Lighter shades L1..L3 and darker D1, D2 of the bar colour.
    QColor Shade(int index) const { return m_shades[size_t(index)]; }

    // 51 added to (or taken from) each of red, green and blue, leaving a value that would
    // leave 0..255 unchanged.
    static QColor Lighter(const QColor& c);
    static QColor Darker(const QColor& c);

protected:
    void paintEvent(QPaintEvent* event) override;
    void OnTimer(int id) override;

private:
    int m_lower = 0, m_upper = 100, m_pos = 0;
    bool m_vertical = false;
    bool m_indeterminate = false;
    int m_offset = 0;
    QColor m_colour;
    std::array<QColor, 5> m_shades; // L1, L2, L3, D1, D2
};
