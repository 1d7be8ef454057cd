#pragma once

#include "imaging/ImageToolbox.h"

#include <memory>
#include <vector>

namespace NIQ_MEM2 {

// Repairs interlaced frames in place: 768 pixels per row (packed blue, green, red), even
// heights up to 576. Deinterlace line-doubles one field where the toolbox's motion detector
// sees movement; DeinterlaceMedian rebuilds every other row from this and the previous frame.
// One instance serves one of the two methods. Frames of another width or height are refused.
class CDeinterlace {
public:
    static constexpr int Width = 768;
    static constexpr int MaxHeight = 576;
    static constexpr int RowBytes = Width * 3;
    static constexpr int FrameBytes = Width * MaxHeight * 3; // 1,327,104

    CDeinterlace();
    virtual ~CDeinterlace();
    CDeinterlace(const CDeinterlace&) = delete;
    CDeinterlace& operator=(const CDeinterlace&) = delete;

    // fieldSelector 0 doubles the even rows, any other value the odd rows. Mode 0 writes the
    // repaired frame, mode 1 a view of the motion mask, other modes nothing. False when refused.
    bool Deinterlace(int height, Bytes frame, int fieldSelector, int mode);
    bool DeinterlaceMedian(int height, Bytes frame);

    bool ExtractField(int height, ConstBytes frame, Bytes field, bool odd) const;
    bool SpreadField(
        const RowImage& field, int width, int fieldHeight, RowImage& full, bool onEvenRows) const;
    static uint8_t MedianPixel(ConstBytes previous, ConstBytes current, ConstBytes next, int width,
        int row, int column, int channel);
    static bool IsEdge(const RowImage& plane, int row, int column, int threshold);

    CImageToolbox& Toolbox() { return *m_toolbox; }

private:
    bool FrameOk(int height, ConstBytes frame) const;

    std::vector<uint8_t> m_field, m_saved, m_colourMask, m_interpolated, m_unused;
    RowImage m_fieldRed, m_fieldGreen, m_fieldBlue;
    RowImage m_mask, m_maskWork, m_window, m_union;
    RowImage m_fullRed, m_fullGreen, m_fullBlue;
    int m_counter = 0;
    std::unique_ptr<CImageToolbox> m_toolbox;
};

} // namespace NIQ_MEM2
