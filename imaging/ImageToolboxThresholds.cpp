// Histogram thresholds and band profiles of CImageToolbox.
#include "imaging/ImageToolbox.h"

#include "imaging/PixelKernels.h"

#include <cmath>

namespace NIQ_MEM2 {

// Builds one histogram over the whole image and lets OtsuFromHistogram pick the grey level. An
// empty size or a buffer that doesn't fit gives 0.
int CImageToolbox::OtsuThreshold(const RowImage& img, int width, int height) const
{
    if (width <= 0 || height <= 0 || !img.Fits(width, height))
        return 0;
    uint32_t hist[256];
    detail::Histogram(img.Rows(), { 0, 0, width, height }, hist);
    // One factor is widened first, so the pixel count can't overflow an int.
    return detail::OtsuFromHistogram(hist, static_cast<double>(width) * height, true);
}

// Tries each level t as a split into 0..t and t+1..255 and returns the one with the largest sum of
// the two entropies. An unusable image gives 0, which is also a possible real result.
int CImageToolbox::EntropyThreshold(const RowImage& img, int width, int height) const
{
    if (width <= 0 || height <= 0 || !img.Fits(width, height))
        return 0;
    uint32_t hist[256];
    detail::Histogram(img.Rows(), { 0, 0, width, height }, hist);
    float bin[256];
    const float n = static_cast<float>(width) * static_cast<float>(height);
    for (int i = 0; i < 256; ++i)
        bin[i] = static_cast<float>(hist[i]) / n;
    auto entropy = [&](int from, int to) {
        float total = 0.0f;
        for (int i = from; i <= to; ++i)
            total += bin[i];
        // An empty side has nothing to normalise; returning here avoids dividing by zero.
        if (total == 0.0f)
            return 0.0f;
        float h = 0.0f;
        for (int i = from; i <= to; ++i) {
            const float q = bin[i] / total;
            // log(0) times zero would be NaN, and every later comparison with it would fail.
            if (q != 0.0f)
                h -= q * std::log(q);
        }
        return h;
    };
    int best = 0;
    float bestH = 0.0f;
    for (int t = 0; t <= 255; ++t) {
        const float h = entropy(0, t) + (t < 255 ? entropy(t + 1, 255) : 0.0f);
        // t = 0 seeds the maximum, and the strict comparison keeps the lowest level on a tie.
        if (t == 0 || h > bestH) {
            bestH = h;
            best = t;
        }
    }
    return best;
}

namespace {

// A rise of at least minRise opens a band; a fall within 20 percent of that rise, more than minGap
// entries later, closes it. With minRise 5 and minGap 2, the profile 0,10,10,10,1 opens at 1 and
// closes at 4, since the fall of 9 lies between 8 and 12. A band still open at the end is not
// reported.
void Bands(const std::vector<int>& profile, std::vector<CImageToolbox::Band>& bands, int minRise,
    int minGap)
{
    bands.clear();
    bool open = false, closed = false;
    int peak = 0, start = 0, end = 0;
    for (size_t k = 0; k < profile.size(); ++k) {
        // The first entry is compared with zero, so a band touching the image edge can open there.
        const int d = k == 0 ? profile[0] : profile[k] - profile[k - 1];
        if (!open && d >= minRise && d > 0) {
            open = true;
            peak = d;
            start = static_cast<int>(k);
        }
        if (open && !closed) {
            const float fall = static_cast<float>(-d);
            if (d < 0 && 0.8f * peak <= fall && fall <= 1.2f * peak
                && static_cast<int>(k) - start > minGap) {
                closed = true;
                end = static_cast<int>(k);
            }
        }
        if (open && closed) {
            bands.emplace_back(start, end);
            open = closed = false;
        }
    }
}

} // namespace

bool CImageToolbox::FindRowBands(const RowImage& mask, int width, int height,
    std::vector<Band>& bands, int minRise, int minGap) const
{
    bands.clear();
    if (!mask.Fits(width, height))
        return false;
    std::vector<int> profile(height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            profile[y] += mask[y][x] / 255;
    Bands(profile, bands, minRise, minGap);
    return true;
}

bool CImageToolbox::FindColumnBands(const RowImage& mask, int width, int height,
    std::vector<Band>& bands, int minRise, int minGap) const
{
    bands.clear();
    if (!mask.Fits(width, height))
        return false;
    std::vector<int> profile(width, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            profile[x] += mask[y][x] / 255;
    Bands(profile, bands, minRise, minGap);
    return true;
}

} // namespace NIQ_MEM2
