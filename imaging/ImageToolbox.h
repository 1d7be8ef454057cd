/*
 * Turns packed colour frames into row images and reduces these, through masks and labels, to
 * region records. Many operations are const and work on the images passed in, while the detectors
 * chain them on the member row images, so a detector call overwrites what an earlier one left
 * there. The colour detectors go from a mask or score for each pixel to labelled regions, then to
 * statistics for each label, and fill RegionInfo records from these. DetectSkinEllipses also
 * stores the size of the last box it examined, and FindRegionPairs derives its distance limits
 * from that width, so the order of those two calls matters.
 */
#pragma once

#include "imaging/AreaRect.h"
#include "imaging/IPAAdvance.h"
#include "imaging/NeighbourOffsets.h"
#include "imaging/RegionInfo.h"
#include "imaging/RowImage.h"

#include <QString>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace NIQ_MEM2 {

namespace detail {
// Candidates takes this type by reference only, so a forward declaration is enough here; code that
// calls Candidates needs the full definition.
struct Rect;
}

// The work-horse of the image-analysis library: preallocated work buffers and row tables, the
// detection settings, a library of image operations and three detectors built from them.
// Every operation checks its sizes against the buffers it is given and against the toolbox
// limits (row images up to 1280 x 1024, resize destinations up to 320 columns, packed frames up
// to 1280 x 1024 x 3 bytes) and refuses what does not fit. One thread at a time.
class CImageToolbox {
public:
    static constexpr int MaxWidth = 1280;
    static constexpr int MaxHeight = 1024;
    static constexpr int PackedSize = MaxWidth * MaxHeight * 3; // 3,932,160
    // The default working width of 320 sits exactly on this limit, so the width can be lowered
    // from its default but not raised.
    static constexpr int TableSize = 320;
    static constexpr int LeftoverSize = 768 * 576 * 3;

    // The coordinates are 64-bit so that products of coordinate differences have room: two
    // differences of 50,000 already multiply to 2,500,000,000, past the 32-bit limit of
    // 2,147,483,647.
    struct HullPoint {
        int64_t x = 0;
        int64_t y = 0;
        // Points are equal only when both coordinates match, so a corner shared by two boxes gives
        // equal points.
        bool operator==(const HullPoint&) const = default;
    };
    using Band = std::pair<int, int>;

    CImageToolbox();
    virtual ~CImageToolbox();
    // Deleting the copy operations also leaves the class without move operations, so a toolbox
    // stays where it was built and is handed on by reference or pointer. That keeps a second set
    // of the large buffers from appearing by accident.
    CImageToolbox(const CImageToolbox&) = delete;
    CImageToolbox& operator=(const CImageToolbox&) = delete;

    // ---- working size, settings and accessors ----
    int GetWorkWidth() const { return m_workWidth; }
    int GetWorkHeight() const { return m_workHeight; }
    // Values outside 1..320 columns or 1..1024 rows are refused (the size stays).
    CImageToolbox& SetWorkWidth(int width);
    CImageToolbox& SetWorkHeight(int height);
    int GetCurrentWidth() const { return m_currentWidth; }
    int GetCurrentHeight() const { return m_currentHeight; }
    int GetInputWidth() const { return m_inputWidth; }
    int GetInputHeight() const { return m_inputHeight; }
    void SetDetectionSettings(unsigned sensitivity, unsigned distancePercent, float fraction,
        int optionValueOne, int optionValueTwo, uint8_t optionByteOne);
    void GetDetectionSettings(unsigned& sensitivity, unsigned& distancePercent, float& fraction,
        int& optionValueOne, int& optionValueTwo, uint8_t& optionByteOne) const;
    unsigned GetMinimumArea() const { return m_minimumArea; }
    // Stores the value as given, without a range check. DetectSkinEllipses does not read it; that
    // detector derives its own distance from the diagonal of the current size.
    void SetMergeDistance(int distance) { m_mergeDistance = distance; }
    int GetMergeDistance() const { return m_mergeDistance; }
    void SetDifferenceFraction(float fraction) { m_differenceFraction = fraction; }
    float GetDifferenceFraction() const { return m_differenceFraction; }
    void SetLastThreshold(int threshold) { m_lastThreshold = threshold; }
    int GetLastThreshold() const { return m_lastThreshold; }
    // The five stored option bytes (which = 0..4).
    void SetOptionByte(int which, uint8_t value);
    uint8_t GetOptionByte(int which) const;
    // Touches only index 1; the values at index 0 and 2 stay as they are.
    void ClearSecondStoredValue() { m_storedValues[1] = 0; }
    int GetStoredValue(int which) const;
    void SetOptionByteOne(uint8_t v) { m_optionByteOne = v; }
    uint8_t GetOptionByteOne() const { return m_optionByteOne; }
    void SetOptionByteTwo(uint8_t v) { m_optionByteTwo = v; }
    uint8_t GetOptionByteTwo() const { return m_optionByteTwo; }
    void SetOptionValueOne(int v) { m_optionValueOne = v; }
    int GetOptionValueOne() const { return m_optionValueOne; }
    void SetOptionValueTwo(int v) { m_optionValueTwo = v; }
    int GetOptionValueTwo() const { return m_optionValueTwo; }
    float GetStoredFloat() const { return m_storedFloat; }
    // Zones: left, right, top, bottom in pixels of the caller's frame.
    void SetZones(std::vector<AreaRect> zones);
    void GetZones(std::vector<AreaRect>& zones) const;
    int GetZoneCount() const { return static_cast<int>(m_zones.size()); }
    // This is a reference to the member, not a snapshot: a later change to the list shows through
    // it, so a caller that needs the labels for longer must copy them.
    const std::vector<uint8_t>& GetDistinctLabels() const { return m_distinctLabels; }
    const std::array<uint8_t, 256>& GetEquivalenceTable() const { return m_equivalence; }
    // Replaces all 256 entries at once, one for each value an 8-bit label can take.
    void SetEquivalenceTable(const std::array<uint8_t, 256>& t) { m_equivalence = t; }
    // The colour detectors thicken their masks with this table; the 9-entry one serves the erosion
    // in DetectSkinEllipses.
    OffsetTable Disk21() const { return m_disk21; }
    OffsetTable Square9() const { return m_square9; }
    void SetExaminedBox(int width, int height);
    void GetExaminedBox(int& width, int& height) const;

    // Buffer export; false when the caller's buffer is too small.
    bool CopyGreyBuffer(Bytes out) const;
    bool CopyGreyRows(RowImage& out) const;
    bool CopyAuxRows(RowImage& out, int& width, int& height) const;
    bool CopySavedFrameExamined(Bytes out, int& width, int& height) const;
    bool CopySavedFrameFirstPair(Bytes out, int& width, int& height) const;
    bool CopySavedFrameSecondPair(Bytes out, int& width, int& height) const;
    bool CopyLabelRows(RowImage& out, int& width, int& height) const;

    // ---- pixel conversions, copies and resizing ----
    // Returns the last grey value written, -1 when refused.
    int RgbToGrey(ConstBytes src, int width, int height, int channels, Bytes dst) const;
    bool RgbToGreyRows(ConstBytes src, int width, int height, int channels, RowImage& dst) const;
    bool RgbToGreyRowsF(ConstBytes src, int width, int height, int channels, RowImage& dst) const;
    // dst may be the same buffer as src.
    bool RgbToGreyInPlace(ConstBytes src, int width, int height, int channels, Bytes dst) const;
    static void RgbToHsv(uint8_t r, uint8_t g, uint8_t b, float& hue, float& sat, float& val);
    // Red comes first in the arguments, while packed frames store blue first, so callers pass
    // p[2], p[1], p[0]. The two chroma results are signed and centred on zero; FindChromaRegions
    // adds 128 to bring them to 0..255.
    static void RgbToYCbCr(uint8_t r, uint8_t g, uint8_t b, uint8_t& y, int8_t& cb, int8_t& cr);
    bool ChannelToRows(
        ConstBytes src, int width, int height, int channels, RowImage& dst, int channel) const;
    bool SplitChannels(ConstBytes src, int width, int height, int channels, RowImage& red,
        RowImage& green, RowImage& blue) const;
    bool TakeChannel(ConstBytes src, int width, int height, int channels, Bytes dst) const;
    bool RowsToPacked(const RowImage& src, int width, int height, int channels, Bytes dst) const;
    bool GreyToPacked(ConstBytes src, int width, int height, int channels, Bytes dst) const;
    bool MergeChannels(const RowImage& red, const RowImage& green, const RowImage& blue, int width,
        int height, int channels, Bytes dst) const;
    // The destination comes first here, while Threshold and DilateBinary take the source first.
    // Swapping the two compiles without complaint and overwrites the image that was to be kept.
    int CopyRows(RowImage& dst, const RowImage& src, int width, int height) const;
    // The detectors clear a work image with this before a resize or a stretch, so a pixel the next
    // step does not write reads as zero rather than as a leftover from the previous frame.
    int FillRows(RowImage& img, int width, int height, uint8_t value) const;
    bool ClearBorder(RowImage& img, int width, int height, int borderRows, int borderCols) const;
    bool CropPacked(ConstBytes src, int width, int height, int channels, int x, int y, int w, int h,
        Bytes dst) const;
    bool CropRows(const RowImage& src, int width, int height, int x, int y, int w, int h,
        RowImage& dst) const;
    bool CropRowsChecked(const RowImage& src, int width, int height, int x, int y, int w, int h,
        RowImage& dst) const;
    bool PaintRectangle(const RowImage& src, int width, int height, int x, int y, int w, int h,
        RowImage& dst) const;
    bool KeepRectangle(const RowImage& src, int width, int height, int x, int y, int w, int h,
        RowImage& dst) const;
    bool ThresholdPacked(
        ConstBytes src, int width, int height, int channels, Bytes dst, int threshold) const;
    bool InvertMask(const RowImage& src, int width, int height, RowImage& dst) const;
    bool Subtract(const RowImage& a, int width, int height, const RowImage& b, RowImage& dst) const;
    bool AndMasks(const RowImage& a, int width, int height, const RowImage& b, RowImage& dst) const;
    bool OrMasks(const RowImage& a, int width, int height, const RowImage& b, RowImage& dst) const;
    bool CombineMasks(
        const RowImage& a, int width, int height, const RowImage& b, RowImage& dst, int mode) const;
    bool SelectByMask(ConstBytes a, int width, int height, int channels, ConstBytes b,
        ConstBytes mask, Bytes dst, uint8_t maskValue) const;
    // The resizers return 0, or -1 when refused.
    int ResizeToGrey(ConstBytes src, int srcWidth, int srcHeight, int channels, Bytes dst,
        int dstWidth, int dstHeight);
    int ResizeNearest(ConstBytes src, int srcWidth, int srcHeight, int channels, Bytes dst,
        int dstWidth, int dstHeight);
    int ResizeAverage(ConstBytes src, int srcWidth, int srcHeight, int channels, Bytes dst,
        int dstWidth, int dstHeight);
    int ResizeAverageRows(const RowImage& src, int srcWidth, int srcHeight, RowImage& dst,
        int dstWidth, int dstHeight);
    int LineDouble(
        const RowImage& field, int, int, RowImage& dst, int width, int frameHeight) const;

    // ---- filters, frame differencing and morphology ----
    bool Threshold(
        const RowImage& src, int width, int height, RowImage& dst, unsigned threshold) const;
    bool ThresholdAndDilate(const RowImage& src, int width, int height, RowImage& dst,
        unsigned threshold, OffsetTable table) const;
    bool DifferencePacked(ConstBytes cur, int width, int height, int channels, ConstBytes ref,
        Bytes dst, float fraction) const;
    bool DifferenceScaled(
        ConstBytes cur, int width, int height, ConstBytes ref, RowImage& dst, float fraction) const;
    bool DifferenceStretched(
        ConstBytes cur, int width, int height, ConstBytes ref, RowImage& dst, float fraction) const;
    bool Median3x3(const RowImage& src, int width, int height, RowImage& dst) const;
    static uint8_t MedianOf9(uint8_t values[9]);
    bool SobelRows(const RowImage& src, int width, int height, RowImage& dst, float scale) const;
    bool SobelColumns(const RowImage& src, int width, int height, RowImage& dst, float scale) const;
    bool Laplacian(const RowImage& src, int width, int height, RowImage& dst, float scale) const;
    bool RobertsMagnitude(
        const RowImage& src, int width, int height, RowImage& dst, float scale) const;
    bool Convolve5x3(const RowImage& src, int width, int height, RowImage& dst, float scale) const;
    bool DilateGrey(
        const RowImage& src, int width, int height, RowImage& dst, OffsetTable table) const;
    // The detectors copy src into dst before they call this. Any pixel the operation leaves alone
    // then keeps its source value instead of stale content, so keep that copy when adding a new
    // caller.
    bool DilateBinary(
        const RowImage& src, int width, int height, RowImage& dst, OffsetTable table) const;
    // Uses the first 21 entries of the table (fewer when it is shorter).
    bool ErodeGrey(
        const RowImage& src, int width, int height, RowImage& dst, OffsetTable table) const;
    bool ErodeBinary(
        const RowImage& src, int width, int height, RowImage& dst, OffsetTable table) const;

    // ---- thresholds and band profiles ----
    int OtsuThreshold(const RowImage& img, int width, int height) const;
    int EntropyThreshold(const RowImage& img, int width, int height) const;
    bool FindRowBands(const RowImage& mask, int width, int height, std::vector<Band>& bands,
        int minRise, int minGap) const;
    bool FindColumnBands(const RowImage& mask, int width, int height, std::vector<Band>& bands,
        int minRise, int minGap) const;

    // ---- region labelling ----
    int LabelRegions(const RowImage& mask, int width, int height, RowImage& labels, int& count,
        QString& message) const;
    bool FillRegion(RowImage& labels, int width, int height, int column, int row, int label) const;
    int LabelTwoPass(const RowImage& mask, int width, int height, RowImage& labels, int& count,
        QString& message);
    int LabelPixel(const RowImage& mask, int width, int height, RowImage& labels, int row,
        int column, int& next);
    int UnionLabels(int a, int b);
    // Being const, a lookup cannot rewrite m_equivalence, so it cannot shorten the chains it
    // follows.
    int FindRoot(int x) const;
    void SetRoot(int x, int root);
    void FlattenTable();
    // Static, so it sees only the table passed in; m_equivalence changes only when it is itself
    // the argument.
    static void RenumberTable(std::array<uint8_t, 256>& table);
    // Height comes before width here. Marker pixels are 255; the marker image is modified.
    int Watershed(
        const RowImage& grey, RowImage& markers, RowImage& labels, int height, int width) const;
    float RegionStats(const RowImage& labels, int width, int height, int label, int& centreX,
        int& centreY, Box& box) const;
    int EraseRegion(const RowImage& mask, int width, int height, const RowImage& labels, int label,
        RowImage& dst) const;

    // ---- region grouping and convex hull ----
    static int Distance(int x1, int y1, int x2, int y2);
    static bool ContainsPoint(std::span<const RegionInfo> range, int x, int y);
    static int SumDistancesToLast(std::span<const RegionInfo> range);
    static int SumPairDistances(std::span<const RegionInfo> range);
    // Appends one merged record per group; returns the number of groups (0 for no regions).
    int GroupRegions(RegionList regions, RegionList& out, int threshold) const;
    static int64_t Cross(const HullPoint& o, const HullPoint& a, const HullPoint& b);
    static std::vector<HullPoint> ConvexHull(std::vector<HullPoint> points);

    // ---- motion region detection ----
    // frame: packed 24-bit colour of W x H (at most 1280 x 1024); it is never written to.
    bool DetectMotion(ConstBytes frame, int W, int H, RegionList& out);
    void DetectMotionInZones(ConstBytes frame, int W, int H, RegionList& out);
    bool DetectMotionTimed(ConstBytes frame, int W, int H, RegionList& out);

    // ---- skin-ellipse and colour detectors ----
    bool DetectSkinEllipses(
        ConstBytes frame, int W, int H, RegionList& out, int sensitivity, int minScore);
    // score works both ways: on entry it is the percentage to beat, and on success it becomes the
    // percentage reached. On failure score stays unchanged and the centre and radius are -1.
    bool FitEllipse(const RowImage& edges, int x, int y, int w, int h, int& centreX, int& centreY,
        int& radius, int& score) const;
    bool DrawEllipses(RowImage& mask, int x, int y, int w, int h, int, int, const int*) const;
    // Writes 255 where IsSkinRg accepts the pixel and 0 elsewhere. Each pixel is judged by its own
    // colour alone, so speckle has to be removed afterwards.
    bool SkinMask(ConstBytes frame, int W, int H, RowImage& dst) const;
    static bool IsSkinRg(uint8_t r, uint8_t g, uint8_t b);
    static bool IsSkinYCbCr(uint8_t r, uint8_t g, uint8_t b);
    // An empty list with a true result means that nothing was large enough. False means the frame
    // was refused or labelling failed, and out then keeps its old content.
    bool FindChromaRegions(ConstBytes frame, int W, int H, RegionList& out, int sensitivity);
    // Searches for areas where red outweighs green by 1.2 to 1.5 times the frame's average ratio
    // and considers only the largest one. False also covers a frame in which no region was
    // labelled.
    bool FindRatioRegion(ConstBytes frame, int W, int H, RegionInfo& out, int sensitivity);
    // On success the list is replaced by the accepted pairs, laid out two by two: entries 0 and 1
    // belong together, then 2 and 3. When no pair qualifies the list is left as it was.
    bool FindRegionPairs(RegionList& regions, int refX, int refY) const;

private:
    void RecomputeDerived();
    // The colour detectors ask this before anything else, because the index arithmetic and the
    // member buffers behind it rely on a frame within the limits.
    bool FrameFits(ConstBytes frame, int W, int H) const;
    // The steps the motion detectors share: reference on the first frame (or on a frame of
    // another size), else difference, threshold, thicken into maskRows.
    enum class MotionStep { Reference, Compared, Refused };
    // Check the result before reading the mask: only Compared stands for a finished difference,
    // while after Reference there was nothing yet to compare with.
    MotionStep MotionMask(ConstBytes frame, int W, int H);
    void TakeReference(ConstBytes frame, int W, int H);
    // False (nothing written) when the frame cannot be brought to the current size.
    bool GreyOfFrame(ConstBytes frame, int W, int H);
    // Regions of a label image above the minimum area, as candidate records.
    void Candidates(const RowImage& labels, const detail::Rect& window, int count,
        RegionList& candidates) const;
    // Called once the first used bytes of a buffer hold new data. dirty is passed by reference
    // because the count has to carry over from one call to the next, so each buffer needs a
    // counter of its own.
    void ClearTail(std::vector<uint8_t>& buffer, size_t used, size_t& dirty);

    // DetectSkinEllipses writes a packed grey image of three bytes per pixel into m_currentGrey,
    // not one byte per pixel. The largest frame therefore needs the full PackedSize bytes there.
    std::vector<uint8_t> m_referenceGrey, m_spareBuffer, m_currentGrey, m_savedFrame;
    std::vector<int32_t> m_fractionTable, m_indexTable, m_columnMap;
    // Shared scratch images whose meaning depends on the last detector run. DetectSkinEllipses
    // leaves its labels in m_labelRows; FindChromaRegions and FindRatioRegion leave theirs in
    // m_auxRows and keep the thickened mask in m_labelRows.
    RowImage m_greyRows, m_maskRows, m_labelRows, m_auxRows, m_spareRows;
    // Holds the raw scores of FindChromaRegions, which reach 43,350 and do not fit a byte until
    // they are stretched to 0..255.
    IntRowImage m_scoreRows;
    int m_unusedValue = 0;
    int m_optionValueTwo = 0;
    int m_optionValueOne = 0;
    int m_inputWidth = 0, m_inputHeight = 0;
    // Box size in frame pixels, not in working pixels. While the width is 0, FindRegionPairs has
    // both distance limits at 0 and accepts no pair.
    int m_examinedWidth = 0, m_examinedHeight = 0;
    int m_firstPairWidth = 0, m_firstPairHeight = 0; // never written
    int m_secondPairWidth = 0, m_secondPairHeight = 0; // never written
    int m_workWidth = 320, m_workHeight = 240;
    // DetectSkinEllipses sets these to the working size when it shrinks the frame and to the
    // frame's own size otherwise, so they can exceed the working size.
    int m_currentWidth = 320, m_currentHeight = 240;
    // The default matches the other defaults: (101 - 90) * 320 * 240 / 10000 = 84, the formula
    // FindChromaRegions uses for its own limit.
    unsigned m_minimumArea = 84;
    int m_storedValues[3] = { 10, 0, 50 };
    int m_lastThreshold = 50;
    bool m_referenceTaken = false;
    uint8_t m_optionBytes[5] = { 1, 1, 0, 1, 0 };
    bool m_downscale = false;
    uint8_t m_optionByteOne = 0, m_optionByteTwo = 0;
    float m_storedFloat = 0.2f;
    float m_differenceFraction = 0.1f;
    unsigned m_sensitivity = 90;
    unsigned m_distancePercent = 20;
    int m_unusedValue2 = 0;
    // The default is 20 percent of the diagonal of a 320 x 240 image: the diagonal is 400, which
    // gives 80.
    int m_mergeDistance = 80;
    std::vector<AreaRect> m_zones;
    std::vector<uint8_t> m_distinctLabels;
    // Starts with every entry zero. With 256 entries, an 8-bit label used as an index cannot run
    // past the end.
    std::array<uint8_t, 256> m_equivalence {};
    std::array<Offset, 21> m_disk21;
    std::array<Offset, 9> m_square9;
    // Starting at PackedSize marks the buffers as dirty over their whole length, so the first use
    // makes no assumption about their content.
    size_t m_currentDirty = PackedSize, m_savedDirty = PackedSize, m_referenceDirty = PackedSize;
};

} // namespace NIQ_MEM2
