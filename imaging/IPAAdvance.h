#pragma once

#include "imaging/NeighbourOffsets.h"
#include "imaging/RegionInfo.h"
#include "imaging/RowImage.h"

#include <QString>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace NIQ_MEM2 {

using ConstBytes = std::span<const uint8_t>;
using Bytes = std::span<uint8_t>;
// left, top, right, bottom
using Box = std::array<int, 4>;

// Stateless image operations the analysers stand on. Images are 8-bit and owned by the caller:
// packed colour (blue, green, red, no row padding), packed grey or row tables. Every operation
// checks the sizes of the buffers it is given and refuses (false, -1 or 0 as documented) what
// does not fit instead of reading or writing past a buffer. One instance serves one thread at a
// time (the column table is shared state).
class CIPAAdvance {
public:
    static constexpr int ColumnTableSize = 1280;

    CIPAAdvance();
    CIPAAdvance(int p1, int p2, int p3, int p4);
    virtual ~CIPAAdvance();

    virtual void Init(int p1, int p2);

    // Conversion and copying
    bool RgbToGrey(ConstBytes src, int width, int height, int bpp, Bytes grey) const;
    // Nearest-neighbour resize and grey in one pass; outWidth at most 1280. Uses the column table.
    bool ResizeToGrey(
        ConstBytes src, int width, int height, int bpp, Bytes grey, int outWidth, int outHeight);
    bool GreyToPacked(ConstBytes grey, int width, int height, Bytes packed) const;
    bool TakeChannel(ConstBytes src, int width, int height, int bpp, Bytes out) const;
    bool CropImage(
        ConstBytes src, int W, int H, int bpp, int x, int y, int w, int h, Bytes out) const;
    bool CopyRows(RowImage& out, const RowImage& in, int width, int height) const;
    static void AlignSize(int& width, int& height);
    static bool WriteBitmap(
        ConstBytes pixels, int width, int height, int16_t bitsPerPixel, const QString& path);

    // Thresholds and differences
    int OtsuThresholdPacked(ConstBytes grey, int width, int height) const;
    int OtsuThresholdWindow(
        ConstBytes grey, int x, int y, int w, int h, int stride, int imageHeight) const;
    int OtsuThreshold(const RowImage& grey, int width, int height) const;
    bool DifferenceScaledPacked(
        ConstBytes cur, int width, int height, ConstBytes prev, float f, Bytes out) const;
    bool DifferenceScaledWindow(ConstBytes cur, int W, int H, ConstBytes prev, int x, int y, int w,
        int h, float f, Bytes out) const;
    bool DifferenceScaled(
        ConstBytes cur, int width, int height, ConstBytes prev, RowImage& out, float f) const;
    bool ThresholdAndDilatePacked(
        ConstBytes in, int width, int height, Bytes out, int threshold, OffsetTable offsets) const;
    bool ThresholdAndDilateWindow(ConstBytes in, int x, int y, int w, int h, int stride,
        int imageHeight, Bytes out, int threshold, OffsetTable offsets) const;
    bool ThresholdAndDilate(const RowImage& in, int width, int height, RowImage& out, int threshold,
        OffsetTable offsets) const;

    // Labelling and regions. The labellers return 0 (count set) or -1 on the 246th component or
    // when the buffers do not fit; message receives the labelling text.
    int LabelRegionsPacked(
        ConstBytes in, int width, int height, Bytes out, int& count, QString& message) const;
    int LabelRegionsWindow(ConstBytes in, int x, int y, int w, int h, Bytes out, int stride,
        int imageHeight, int& count, QString& message) const;
    int LabelRegions(const RowImage& in, int width, int height, RowImage& out, int& count,
        QString& message) const;
    // Row starts come from the column table, which FillRowTable(width, height) prepares.
    int LabelRegionsByRowTable(
        ConstBytes in, int width, int height, Bytes out, int& count, QString& message) const;

    int RegionStatsPacked(ConstBytes labels, int width, int height, int label, int& meanX,
        int& meanY, Box& box) const;
    int RegionStatsWindow(ConstBytes labels, int x, int y, int w, int h, int stride,
        int imageHeight, int label, int& meanX, int& meanY, Box& box) const;
    int RegionStats(const RowImage& labels, int width, int height, int label, int& meanX,
        int& meanY, Box& box) const;
    int CollectRegions(
        ConstBytes labels, int width, int height, int n, int minCount, RegionList& list) const;
    int CollectRegionsWindow(ConstBytes labels, int x, int y, int w, int h, int stride,
        int imageHeight, int n, int minCount, RegionList& list) const;
    int CollectBlobWindow(ConstBytes mask, int x, int y, int w, int h, int stride, int imageHeight,
        int minCount, RegionList& list) const;
    int GroupRegions(const RegionList& regions, RegionList& out, int distance) const;
    int MergeRegions(const RegionList& regions, RegionInfo& out) const;
    static bool ContainsPoint(std::span<const RegionInfo> range, int x, int y);
    static int Distance(int x1, int y1, int x2, int y2);
    static int SumDistancesToLast(std::span<const RegionInfo> range);

    // Fills: the seed gets the label, which then grows into the 8-connected 255-pixels.
    bool FillRegion(RowImage& img, int width, int height, int sx, int sy, int label) const;
    bool FillRegionPacked(Bytes img, int width, int height, int sx, int sy, int label) const;
    bool FillRegionWindow(Bytes img, int x, int y, int w, int h, int stride, int imageHeight,
        int sx, int sy, int label) const;
    bool FillRegionByRowTable(Bytes img, int width, int height, int sx, int sy, int label) const;

    // Column table
    void AllocRowTable();
    bool FillRowTable(int stride, int count);
    void FreeRowTable();
    std::span<const int32_t> ColumnTable() const { return m_columns; }

    const NeighbourOffsets& Offsets() const { return m_offsets; }

private:
    bool RowTableRows(const uint8_t* base, size_t size, int width, int height,
        std::vector<const uint8_t*>& rows) const;

    int m_p1 = 0, m_p2 = 0, m_p3 = 0, m_p4 = 0; // stored, not read by any operation
    std::vector<int32_t> m_columns;
    NeighbourOffsets m_offsets;
};

} // namespace NIQ_MEM2
