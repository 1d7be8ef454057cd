#pragma once
// Geometry and input rules of the bitmap slider: positions to thumb-centre pixels and back,
// dragging with a grab offset, and the keyboard moves. No window; CBitmapSlider forwards its
// input here and posts what this reports.

class CSliderModel {
public:
    void SetRange(int minimum, int maximum);
    int Minimum() const { return m_min; }
    int Maximum() const { return m_max; }
    // Stores pos lowered to the maximum, then raised to the minimum.
    void SetPos(int pos);
    int Pos() const { return m_pos; }
    void SetPageSize(int page) { m_page = page; }
    void SetMargin(int left, int top, int right, int bottom);
    int TopMargin() const { return m_top; }
    void SetWidth(int width) { m_width = width; }
    int Width() const { return m_width; }
    void SetThumbSize(int width, int height);
    int ThumbWidth() const { return m_thumbW; }
    int ThumbHeight() const { return m_thumbH; }

    // Thumb centre of a position. With an empty range or no usable length: the left end.
    int PosToPixel(int pos) const;
    // Position of a thumb-centre pixel; the minimum when there is no usable length or range.
    int PixelToPos(int pixel) const;

    // Left button down at x: starts a drag; returns whether the thumb moved (a track report).
    bool Press(int x);
    // Mouse at x while dragging; true when the thumb moved to a new pixel.
    bool Move(int x);
    // Left button up: ends the drag.
    void Release() { m_dragging = false; }
    bool Dragging() const { return m_dragging; }
    // A key (virtual-key code); true when it is a slider key (a final report follows).
    bool Key(int vk);

private:
    int UsableLength() const { return m_width - m_left - m_right - m_thumbW; }

    int m_max = 100;
    int m_min = 0;
    int m_pos = 0;
    int m_page = 20;
    int m_width = 0;
    int m_thumbW = 0;
    int m_thumbH = 0;
    int m_left = 0, m_right = 0, m_top = 0, m_bottom = 0;
    int m_grab = 0;
    bool m_dragging = false;
};
