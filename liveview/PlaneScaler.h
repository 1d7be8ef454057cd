#pragma once

// Scales one 8-bit plane (a decoded picture's luma or chroma) bilinearly, pixel centres aligned:
// each source row the output needs is scaled across once, then each output row blends its two
// nearest scaled rows. Weights are in 64ths. swscale's planar scaler costs most of a decode for
// 1080p into a 720p pane; this one a fraction of it. The column tables are kept for the last
// source and output widths, so a stream of equal pictures allocates nothing.
//
// Threads: one scaler serves one scale at a time.

#include <cstdint>
#include <vector>

// Where output position i of n falls between source positions 0..size-1, pixel centres
// aligned: the lower source index and the upper one's weight in 1/2^bits (0 at either edge).
inline void ScalePosition(int i, int n, int size, int bits, int& low, int& weight)
{
    const int64_t fixed
        = ((int64_t(2 * i + 1) * size) << bits) / (2 * int64_t(n)) - (int64_t(1) << (bits - 1));
    if (fixed <= 0) {
        low = 0;
        weight = 0;
        return;
    }
    low = int(fixed >> bits);
    weight = int(fixed & ((int64_t(1) << bits) - 1));
    if (low >= size - 1) {
        low = size - 1;
        weight = 0;
    }
}

class CPlaneScaler {
public:
    // The instructions a scale uses; every kernel gives the same bytes.
    enum class Kernel { Plain, Ssse3, Avx2, Best };

    // src: srcHeight rows of srcWidth bytes, srcStride apart; dst: dstHeight rows of dstWidth
    // bytes, dstStride apart. Sizes above 0. Reads and writes nothing outside those rows.
    // False (nothing done) when this processor lacks the kernel's instructions.
    bool Scale(const uint8_t* src, int srcStride, int srcWidth, int srcHeight, uint8_t* dst,
        int dstStride, int dstWidth, int dstHeight, Kernel kernel = Kernel::Best);
    // Output rows first..first+count-1 only, into dst (where row `first` goes), so a picture
    // can be made band by band while each band is still in the cache. Bands go top to bottom.
    bool ScaleRows(const uint8_t* src, int srcStride, int srcWidth, int srcHeight, uint8_t* dst,
        int dstStride, int dstWidth, int dstHeight, int first, int count,
        Kernel kernel = Kernel::Best);

private:
    void PrepareColumns(int srcWidth, int dstWidth);
    // The slot holding source row y scaled across (kept for the next output row, which often
    // needs it again); a slot filled for it is never `keep`.
    int ScaledRow(const uint8_t* src, int srcStride, int y, Kernel kernel, int keep);

    // Per output column: its left source pixel, the step to the right one (0 at the last
    // column) and the right one's weight (0..64).
    std::vector<int32_t> m_left;
    std::vector<uint8_t> m_step;
    std::vector<uint8_t> m_weight;
    // Per block of eight output columns: the first source pixel it reads, a byte shuffle that
    // pairs each column's left and right pixels from the 16 bytes there, and the pairs'
    // weights. A block whose pixels span more than 16 bytes (a reduction to under half), or
    // whose 16 bytes run past the row's end, is done column by column.
    std::vector<int32_t> m_blockBase;
    std::vector<uint8_t> m_blockShuffle;
    std::vector<uint8_t> m_blockWeights;
    std::vector<uint8_t> m_blockFits;
    int m_srcWidth = 0;
    int m_dstWidth = 0;
    // Two source rows scaled across, with room for whole blocks; which rows they hold.
    std::vector<uint8_t> m_rows[2];
    int m_rowOf[2] = { -1, -1 };
    int m_nextSlot = 0;
    int m_nextRow = 0; // the output row after the last band
};
