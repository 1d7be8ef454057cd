/*
 * Allocates the working buffers of an image detector, keeps its settings, zones and frame sizes,
 * and hands out copies of its intermediate images. Setting the detection values also derives the
 * minimum area and the merge distance from the current frame size. The buffer copies refuse an
 * output that is too small, and several getters report a size along with the pixels.
 */
#include "imaging/ImageToolbox.h"

#include "imaging/PixelKernels.h"

#include <cmath>
#include <cstring>

namespace NIQ_MEM2 {

CImageToolbox::CImageToolbox()
    : m_referenceGrey(PackedSize)
    , m_spareBuffer(PackedSize)
    , m_currentGrey(PackedSize)
    , m_savedFrame(PackedSize)
    , m_fractionTable(TableSize)
    , m_indexTable(TableSize)
    , m_columnMap(TableSize)
    , m_greyRows(MaxWidth, MaxHeight)
    , m_maskRows(MaxWidth, MaxHeight)
    , m_labelRows(MaxWidth, MaxHeight)
    , m_auxRows(MaxWidth, MaxHeight)
    , m_spareRows(MaxWidth, MaxHeight)
    , m_scoreRows(MaxWidth, MaxHeight)
    , m_disk21(NeighbourOffsets::DiskTable())
    , m_square9(NeighbourOffsets::SquareTable())
{
    // Each value starts mapped to itself, so an untouched entry changes nothing.
    for (int i = 0; i < 256; ++i)
        m_equivalence[i] = static_cast<uint8_t>(i);
}

CImageToolbox::~CImageToolbox() = default;

CImageToolbox& CImageToolbox::SetWorkWidth(int width)
{
    // A value out of range is ignored without notice and the old width stays. Returning the object
    // allows calls to be chained.
    if (width >= 1 && width <= TableSize)
        m_workWidth = width;
    return *this;
}

CImageToolbox& CImageToolbox::SetWorkHeight(int height)
{
    if (height >= 1 && height <= MaxHeight)
        m_workHeight = height;
    return *this;
}

void CImageToolbox::RecomputeDerived()
{
    const unsigned w = static_cast<unsigned>(m_currentWidth);
    const unsigned h = static_cast<unsigned>(m_currentHeight);
    // Clamping keeps the unsigned subtraction below from wrapping; 101 and above give a minimum
    // area of 0.
    const unsigned sens = m_sensitivity > 101 ? 101 : m_sensitivity;
    // For 640 by 480 and sensitivity 80 this is 21 * 307200 / 10000, truncated to 645. The 64-bit
    // product leaves room for large frames.
    m_minimumArea = static_cast<unsigned>(static_cast<uint64_t>(101 - sens) * w * h / 10000u);
    const unsigned diagonal = static_cast<unsigned>(std::sqrt(static_cast<double>(w * w + h * h)));
    // The distance is a percentage of the frame diagonal: 640 by 480 has a diagonal of 800, so 10
    // percent gives 80.
    m_mergeDistance = static_cast<int>(static_cast<uint64_t>(diagonal) * m_distancePercent / 100u);
}

void CImageToolbox::SetDetectionSettings(unsigned sensitivity, unsigned distancePercent,
    float fraction, int optionValueOne, int optionValueTwo, uint8_t optionByteOne)
{
    m_sensitivity = sensitivity;
    m_distancePercent = distancePercent;
    m_differenceFraction = fraction;
    m_optionValueOne = optionValueOne;
    m_optionValueTwo = optionValueTwo;
    m_optionByteOne = optionByteOne;
    // The derived values use the frame size at this moment, so a later change of size needs
    // another RecomputeDerived.
    RecomputeDerived();
}

void CImageToolbox::GetDetectionSettings(unsigned& sensitivity, unsigned& distancePercent,
    float& fraction, int& optionValueOne, int& optionValueTwo, uint8_t& optionByteOne) const
{
    sensitivity = m_sensitivity;
    distancePercent = m_distancePercent;
    fraction = m_differenceFraction;
    optionValueOne = m_optionValueOne;
    optionValueTwo = m_optionValueTwo;
    optionByteOne = m_optionByteOne;
}

void CImageToolbox::SetOptionByte(int which, uint8_t value)
{
    if (which >= 0 && which < 5)
        m_optionBytes[which] = value;
}

uint8_t CImageToolbox::GetOptionByte(int which) const
{
    // An index out of range gives 0, which looks the same as a stored 0.
    return which >= 0 && which < 5 ? m_optionBytes[which] : 0;
}

int CImageToolbox::GetStoredValue(int which) const
{
    return which >= 0 && which < 3 ? m_storedValues[which] : 0;
}

void CImageToolbox::SetZones(std::vector<AreaRect> zones)
{
    m_zones = std::move(zones);
}

void CImageToolbox::GetZones(std::vector<AreaRect>& zones) const
{
    zones = m_zones;
}

void CImageToolbox::SetExaminedBox(int width, int height)
{
    m_examinedWidth = width;
    m_examinedHeight = height;
}

void CImageToolbox::GetExaminedBox(int& width, int& height) const
{
    width = m_examinedWidth;
    height = m_examinedHeight;
}

bool CImageToolbox::CopyGreyBuffer(Bytes out) const
{
    // The output must hold the whole allocated buffer, not just the area of the current frame.
    if (out.size() < m_currentGrey.size())
        return false;
    std::memcpy(out.data(), m_currentGrey.data(), m_currentGrey.size());
    return true;
}

bool CImageToolbox::CopyGreyRows(RowImage& out) const
{
    return CopyRows(out, m_greyRows, m_currentWidth, m_currentHeight) >= 0;
}

bool CImageToolbox::CopyAuxRows(RowImage& out, int& width, int& height) const
{
    // The size is reported even if the copy then fails.
    width = m_currentWidth;
    height = m_currentHeight;
    return CopyRows(out, m_auxRows, m_currentWidth, m_currentHeight) >= 0;
}

namespace {

bool CopyLeftover(const std::vector<uint8_t>& saved, Bytes out)
{
    // The required capacity is fixed and does not depend on the size reported to the caller.
    if (out.size() < static_cast<size_t>(CImageToolbox::LeftoverSize))
        return false;
    std::memcpy(out.data(), saved.data(), CImageToolbox::LeftoverSize);
    return true;
}

} // namespace

bool CImageToolbox::CopySavedFrameExamined(Bytes out, int& width, int& height) const
{
    // This and the two pair variants copy the same saved bytes; only the reported size differs.
    width = m_examinedWidth;
    height = m_examinedHeight;
    return CopyLeftover(m_savedFrame, out);
}

bool CImageToolbox::CopySavedFrameFirstPair(Bytes out, int& width, int& height) const
{
    width = m_firstPairWidth;
    height = m_firstPairHeight;
    return CopyLeftover(m_savedFrame, out);
}

bool CImageToolbox::CopySavedFrameSecondPair(Bytes out, int& width, int& height) const
{
    width = m_secondPairWidth;
    height = m_secondPairHeight;
    return CopyLeftover(m_savedFrame, out);
}

bool CImageToolbox::CopyLabelRows(RowImage& out, int& width, int& height) const
{
    width = m_firstPairWidth;
    height = m_firstPairHeight;
    return CopyRows(out, m_labelRows, width, height) >= 0;
}

bool CImageToolbox::FrameFits(ConstBytes frame, int W, int H) const
{
    // The upper limits match the dimensions the row images were allocated with, and the frame
    // needs three bytes per pixel.
    return W > 0 && H > 0 && W <= MaxWidth && H <= MaxHeight
        && detail::PackedFits(frame.size(), W, H, 3);
}

} // namespace NIQ_MEM2
