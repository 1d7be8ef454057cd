#pragma once
// State and geometry of the text progress bar: range, position, step, marquee and the split of
// the bar into its painted parts. No window; CTextProgressCtrl paints what this computes.

#include <QPoint>
#include <QRect>
#include <QString>

class CTextProgressModel {
public:
    // Parts of the bar rectangle, each empty when absent.
    struct Parts {
        QRect leading; // background before the block (marquee only)
        QRect bar; // the filled part or the sliding block
        QRect trailing; // background after it
    };

    // Returns the old position. Clamped to [lower, upper limit].
    int SetPos(int pos);
    int DeltaPos(int increment);
    int SetStep(int step);
    // Steps with wrap-around at the bounds; returns the old position.
    int StepIt();
    // Returns the old range as (old upper << 16) | (old lower & 0xFFFF).
    int SetRange32(int lower, int upper);
    // Both bounds as unsigned 16-bit values: low word lower, high word upper.
    int SetRange16(unsigned packed);
    int Lower() const { return m_lower; }
    int Upper() const { return m_upper; }
    int Pos() const { return m_pos; }
    int Step() const { return m_step; }

    // Switches marquee style (clears the percent flag); returns on.
    bool SetMarquee(bool on);
    bool Marquee() const { return m_marquee; }
    int SetMarqueeWidth(int percent);
    int MarqueeWidth() const { return m_marqueeWidth; }
    // The highest position: the upper bound, or past it by the marquee width in marquee style.
    int UpperLimit() const;
    // One marquee step: one unit in the current direction, turning at both ends.
    void MarqueeTick();
    int Direction() const { return m_direction; }

    int ShowPercent(int flag);
    int PercentFlag() const { return m_showPercent; }
    int SetTextAlign(int align);
    int TextAlign() const { return m_align; }

    // (pos - lower) / (upper - lower); 0 when the range is empty.
    double Fraction() const;
    // Whether anything is painted (lower < upper).
    bool Paints() const { return m_lower < m_upper; }
    // The text shown: the percentage when the flag is set, else windowText.
    QString Text(const QString& windowText) const;
    // Splits the inner rectangle (inside the border).
    Parts Split(const QRect& inner, bool vertical) const;
    // Top-left of the text box of size (cx along the text, cy across it). For a vertical bar
    // the point is where the upward-running text starts (its box spans x..x+cy, y-cx..y).
    static QPoint TextOrigin(const QRect& inner, int cx, int cy, bool vertical, int align);

private:
    int m_showPercent = 1;
    int m_align = 1;
    int m_pos = 0;
    int m_step = 10;
    int m_lower = 0;
    int m_upper = 100;
    int m_marqueeWidth = 20;
    bool m_marquee = false;
    // Each bar turns on its own.
    int m_direction = 1;
};
