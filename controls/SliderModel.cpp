/*
 * Converts between slider positions and thumb-centre pixels, and turns presses, drags and keys
 * into new positions, which go through the clamp in SetPos. Press notes where the thumb was
 * grabbed and then runs Move, so a click on the bare track jumps the thumb while a press on the
 * thumb leaves it in place. Move does nothing until Press has started a drag.
 */
#include "controls/SliderModel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace {
int Saturate(int64_t v)
{
    return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}
}

void CSliderModel::SetRange(int minimum, int maximum)
{
    m_min = minimum;
    m_max = maximum;
}

void CSliderModel::SetPos(int pos)
{
    // The minimum is applied last, so it wins if the range is inverted.
    m_pos = std::max(std::min(pos, m_max), m_min);
}

void CSliderModel::SetMargin(int left, int top, int right, int bottom)
{
    m_left = left;
    m_top = top;
    m_right = right;
    m_bottom = bottom;
}

void CSliderModel::SetThumbSize(int width, int height)
{
    m_thumbW = width;
    m_thumbH = height;
}

// With width 220, no margins, a thumb of 20 and range 0 to 100, the usable length is 200, and
// position 25 lands on 25 * 200 / 100 + 10 = 60.
int CSliderModel::PosToPixel(int pos) const
{
    const int length = UsableLength();
    const int start = m_left + m_thumbW / 2;
    if (length <= 0 || m_max == m_min)
        return start;
    // Multiplied before dividing, so exact ratios stay exact.
    const double pixels = double(length) * (double(pos) - m_min) / (double(m_max) - m_min);
    return Saturate(int64_t(std::trunc(std::clamp(pixels, double(INT_MIN), double(INT_MAX)))) + start);
}

int CSliderModel::PixelToPos(int pixel) const
{
    const int length = UsableLength();
    if (length <= 0 || m_max == m_min)
        return m_min;
    // Undoes PosToPixel: pixel 60 in that setup gives offset 50 and position 25. Fractions are cut
    // toward zero.
    const double offset = double(pixel) - m_left - m_thumbW / 2;
    const double pos = m_min + offset * (double(m_max) - m_min) / length;
    return Saturate(int64_t(std::trunc(std::clamp(pos, double(INT_MIN), double(INT_MAX)))));
}

bool CSliderModel::Press(int x)
{
    m_dragging = true;
    const int centre = PosToPixel(m_pos);
    // A press within half a thumb width of the centre keeps its offset through the drag; elsewhere
    // the offset is 0 and the centre goes to x.
    m_grab = std::abs(int64_t(x) - centre) <= m_thumbW / 2 ? x - centre : 0;
    return Move(x);
}

bool CSliderModel::Move(int x)
{
    if (!m_dragging)
        return false;
    const int lowest = m_left + m_thumbW / 2;
    const int highest = m_width - m_right - m_thumbW / 2;
    int centre = Saturate(int64_t(x) - m_grab);
    centre = std::max(lowest, std::min(centre, highest));
    if (centre == PosToPixel(m_pos))
        return false;
    SetPos(PixelToPos(centre));
    return true;
}

bool CSliderModel::Key(int vk)
{
    // Held in 64 bits so that a step past INT_MAX saturates instead of overflowing.
    int64_t next = m_pos;
    switch (vk) {
    case 0x21:
        next = int64_t(m_pos) - m_page;
        break; // page up
    case 0x22:
        next = int64_t(m_pos) + m_page;
        break; // page down
    case 0x23:
        next = m_max;
        break; // end
    case 0x24:
        next = m_min;
        break; // home
    case 0x25: // left
    case 0x26:
        next = int64_t(m_pos) - 1;
        break; // up
    case 0x27: // right
    case 0x28:
        next = int64_t(m_pos) + 1;
        break; // down
    default:
        return false;
    }
    SetPos(Saturate(next));
    return true;
}
