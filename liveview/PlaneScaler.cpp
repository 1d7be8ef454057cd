/*
 * Scales one 8-bit plane with bilinear interpolation, first along the columns and then between two
 * rows. ScaleRows picks a kernel, has PrepareColumns build the column tables, and for each output
 * row fetches one or two horizontally scaled source rows from ScaledRow and blends them. The
 * tables last until a width changes, and the two scaled rows carry over between bands that follow
 * on. That state belongs to the scaler object, so calls on one object must not overlap. The plain
 * and vector kernels use the same rounding and give the same bytes.
 */
#include "liveview/PlaneScaler.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// The vector kernels carry their own target attributes, so the build needs no special processor
// flags; PlaneHas decides at run time whether they may be called.
#define VYRA_PLANE_X86 1
#endif

// The helpers' names are this file's own: unity batches compile it beside other sources.
namespace {

// Eight output pixels need eight pairs of source bytes, which just fill a 16-byte register.
constexpr int kPlaneBlock = 8;
constexpr int kPlaneRowRoom = 32; // whole blocks of the last columns, in pairs

inline void PlanePosition(int i, int n, int size, int& low, int& weight)
{
    // The 6 goes with the shift in PlaneBlend: weights count in 64ths.
    ScalePosition(i, n, size, 6, low, weight);
}

// The added 32 rounds to nearest: a = 10, b = 20, w = 16 gives (480 + 320 + 32) >> 6 = 13. The two
// weights add up to 64, so the result stays within a byte.
inline uint8_t PlaneBlend(uint32_t a, uint32_t b, uint32_t w)
{
    return uint8_t((a * (64 - w) + b * w + 32) >> 6);
}

// Borrowed pointers into the scaler's tables, valid until PrepareColumns resizes them. left, step
// and weight have one entry per output column; base and fits have one per block of eight columns,
// shuffle and weights sixteen bytes per block.
struct PlaneColumns {
    const int32_t* left;
    const uint8_t* step;
    const uint8_t* weight;
    const int32_t* base;
    const uint8_t* shuffle;
    const uint8_t* weights;
    const uint8_t* fits;
    int blocks;
    int width;
};

// The range lets the vector kernels hand over single blocks and the columns left at the end.
void PlaneColumnsPlain(const uint8_t* row, const PlaneColumns& c, uint8_t* out, int from, int to)
{
    for (int x = from; x < to; ++x)
        out[x] = PlaneBlend(row[c.left[x]], row[c.left[x] + c.step[x]], c.weight[x]);
}

void PlaneRowsPlain(const uint8_t* a, const uint8_t* b, int w, uint8_t* out, int width)
{
    for (int x = 0; x < width; ++x)
        out[x] = PlaneBlend(a[x], b[x], uint32_t(w));
}

#if defined(VYRA_PLANE_X86)
// Gathers the left and right source byte of each of eight pixels side by side, then multiplies and
// adds each pair. The sums reach at most 255 * 64 + 32 = 16352, so the signed 16-bit steps cannot
// saturate. It loads 16 bytes from the block's base, so it may be used only where fits is set.
__attribute__((target("ssse3"))) inline __m128i PlaneBlock(
    const uint8_t* row, const PlaneColumns& c, int k)
{
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + c.base[k]));
    const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.shuffle + k * 16));
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.weights + k * 16));
    const __m128i v = _mm_maddubs_epi16(_mm_shuffle_epi8(in, mask), w);
    return _mm_srli_epi16(_mm_add_epi16(v, _mm_set1_epi16(32)), 6);
}

__attribute__((target("ssse3"))) void PlaneColumnsSsse3(
    const uint8_t* row, const PlaneColumns& c, uint8_t* out)
{
    for (int k = 0; k < c.blocks; ++k) {
        if (!c.fits[k]) {
            PlaneColumnsPlain(row, c, out, k * kPlaneBlock, (k + 1) * kPlaneBlock);
            continue;
        }
        const __m128i v = PlaneBlock(row, c, k);
        // Stores exactly eight bytes, so nothing is written past the block.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k * kPlaneBlock), _mm_packus_epi16(v, v));
    }
    // With a width of 21 the two blocks cover columns 0 to 15, and this does 16 to 20.
    PlaneColumnsPlain(row, c, out, c.blocks * kPlaneBlock, c.width);
}

__attribute__((target("avx2"))) void PlaneColumnsAvx2(
    const uint8_t* row, const PlaneColumns& c, uint8_t* out)
{
    int k = 0;
    // Two blocks at once, one in each half.
    for (; k + 1 < c.blocks; k += 2) {
        // One block that does not fit sends the whole pair through the plain code.
        if (!c.fits[k] || !c.fits[k + 1]) {
            PlaneColumnsPlain(row, c, out, k * kPlaneBlock, (k + 2) * kPlaneBlock);
            continue;
        }
        // The byte shuffle cannot cross between the 128-bit halves, so each half is loaded from
        // its own block's base.
        const __m256i in = _mm256_inserti128_si256(
            _mm256_castsi128_si256(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + c.base[k]))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + c.base[k + 1])), 1);
        const __m256i mask
            = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.shuffle + k * 16));
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.weights + k * 16));
        __m256i v = _mm256_maddubs_epi16(_mm256_shuffle_epi8(in, mask), w);
        v = _mm256_srli_epi16(_mm256_add_epi16(v, _mm256_set1_epi16(32)), 6);
        // Each half packs its eight bytes into its low quarter; the two quarters go together.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(v, v), 0x08);
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(out + k * kPlaneBlock), _mm256_castsi256_si128(packed));
    }
    // Takes an odd last block as well as the remainder: with a width of 30 there are three blocks,
    // the loop does columns 0 to 15 and this does 16 to 29.
    PlaneColumnsPlain(row, c, out, k * kPlaneBlock, c.width);
}

__attribute__((target("ssse3"))) void PlaneRowsSsse3(
    const uint8_t* a, const uint8_t* b, int w, uint8_t* out, int width)
{
    // Unpacking puts the byte of a before the byte of b, so the weight of a must be in the low
    // byte. For w = 16 each pair holds 48 and then 16.
    const __m128i weights = _mm_set1_epi16(int16_t((w << 8) | (64 - w)));
    const __m128i half = _mm_set1_epi16(32);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
        __m128i lo = _mm_maddubs_epi16(_mm_unpacklo_epi8(va, vb), weights);
        __m128i hi = _mm_maddubs_epi16(_mm_unpackhi_epi8(va, vb), weights);
        lo = _mm_srli_epi16(_mm_add_epi16(lo, half), 6);
        hi = _mm_srli_epi16(_mm_add_epi16(hi, half), 6);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(lo, hi));
    }
    PlaneRowsPlain(a + x, b + x, w, out + x, width - x);
}

__attribute__((target("avx2"))) void PlaneRowsAvx2(
    const uint8_t* a, const uint8_t* b, int w, uint8_t* out, int width)
{
    const __m256i weights = _mm256_set1_epi16(int16_t((w << 8) | (64 - w)));
    const __m256i half = _mm256_set1_epi16(32);
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + x));
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x));
        // Unpacking and packing both work within halves, so the bytes come back in order.
        __m256i lo = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(va, vb), weights);
        __m256i hi = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(va, vb), weights);
        lo = _mm256_srli_epi16(_mm256_add_epi16(lo, half), 6);
        hi = _mm256_srli_epi16(_mm256_add_epi16(hi, half), 6);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_packus_epi16(lo, hi));
    }
    // The remainder steps down through the kernels: of 90 pixels, 64 are done here, 16 by the
    // SSSE3 loop and 10 by the plain one.
    PlaneRowsSsse3(a + x, b + x, w, out + x, width - x);
}

bool PlaneHas(CPlaneScaler::Kernel kernel)
{
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    static const bool avx2 = __builtin_cpu_supports("avx2");
    switch (kernel) {
    case CPlaneScaler::Kernel::Ssse3:
        return ssse3;
    case CPlaneScaler::Kernel::Avx2:
        // The AVX2 row kernel passes its remainder to the SSSE3 one, so both are required.
        return avx2 && ssse3;
    default:
        return true;
    }
}
#else
bool PlaneHas(CPlaneScaler::Kernel kernel)
{
    return kernel == CPlaneScaler::Kernel::Plain || kernel == CPlaneScaler::Kernel::Best;
}
#endif

// The kernel must already be resolved and supported: Best would fall through to the plain code
// here.
void PlaneColumnsWith(
    CPlaneScaler::Kernel kernel, const uint8_t* row, const PlaneColumns& c, uint8_t* out)
{
#if defined(VYRA_PLANE_X86)
    if (kernel == CPlaneScaler::Kernel::Avx2)
        return PlaneColumnsAvx2(row, c, out);
    if (kernel == CPlaneScaler::Kernel::Ssse3)
        return PlaneColumnsSsse3(row, c, out);
#endif
    PlaneColumnsPlain(row, c, out, 0, c.width);
}

void PlaneRowsWith(
    CPlaneScaler::Kernel kernel, const uint8_t* a, const uint8_t* b, int w, uint8_t* out, int n)
{
#if defined(VYRA_PLANE_X86)
    if (kernel == CPlaneScaler::Kernel::Avx2)
        return PlaneRowsAvx2(a, b, w, out, n);
    if (kernel == CPlaneScaler::Kernel::Ssse3)
        return PlaneRowsSsse3(a, b, w, out, n);
#endif
    PlaneRowsPlain(a, b, w, out, n);
}

} // namespace

// Builds the tables that depend only on the two widths, so rows and frames of the same size reuse
// them.
void CPlaneScaler::PrepareColumns(int srcWidth, int dstWidth)
{
    if (srcWidth == m_srcWidth && dstWidth == m_dstWidth)
        return;
    m_left.resize(size_t(dstWidth));
    m_step.resize(size_t(dstWidth));
    m_weight.resize(size_t(dstWidth));
    for (int x = 0; x < dstWidth; ++x) {
        int low, w;
        PlanePosition(x, dstWidth, srcWidth, low, w);
        m_left[size_t(x)] = low;
        // On the last source column the right neighbour is the column itself, which keeps the read
        // inside the row.
        m_step[size_t(x)] = low < srcWidth - 1 ? 1 : 0;
        m_weight[size_t(x)] = uint8_t(w);
    }
    const int blocks = dstWidth / kPlaneBlock;
    m_blockBase.resize(size_t(blocks));
    m_blockShuffle.resize(size_t(blocks) * 16);
    m_blockWeights.resize(size_t(blocks) * 16);
    m_blockFits.resize(size_t(blocks));
    for (int k = 0; k < blocks; ++k) {
        const int base = m_left[size_t(k * kPlaneBlock)];
        // A block fits when its 16-byte load ends inside the source row and all its pairs lie
        // within those bytes. With base 100, a last pair at 115 and 116 gives r = 16 and does not
        // fit, which is usual when shrinking strongly.
        bool fits = base + 16 <= srcWidth;
        for (int j = 0; j < kPlaneBlock; ++j) {
            const size_t x = size_t(k * kPlaneBlock + j);
            const int l = m_left[x] - base;
            const int r = l + m_step[x];
            fits = fits && r < 16;
            // The limit of 15 matters only in blocks that do not fit, whose shuffle entries the
            // kernels never use.
            m_blockShuffle[size_t(k) * 16 + size_t(2 * j)] = uint8_t(std::min(l, 15));
            m_blockShuffle[size_t(k) * 16 + size_t(2 * j + 1)] = uint8_t(std::min(r, 15));
            m_blockWeights[size_t(k) * 16 + size_t(2 * j)] = uint8_t(64 - m_weight[x]);
            m_blockWeights[size_t(k) * 16 + size_t(2 * j + 1)] = m_weight[x];
        }
        m_blockBase[size_t(k)] = base;
        m_blockFits[size_t(k)] = fits ? 1 : 0;
    }
    for (std::vector<uint8_t>& row : m_rows)
        row.assign(size_t(dstWidth) + kPlaneRowRoom, 0);
    m_srcWidth = srcWidth;
    m_dstWidth = dstWidth;
}

// Returns the slot that holds source row y scaled to the output width, computing it only if
// neither slot has it. keep names a slot that must survive, or is -1. After rows 0 and 1 fill
// slots 0 and 1, a blend of rows 1 and 2 finds row 1 in slot 1 and puts row 2 in slot 0.
int CPlaneScaler::ScaledRow(const uint8_t* src, int srcStride, int y, Kernel kernel, int keep)
{
    for (int slot = 0; slot < 2; ++slot)
        if (m_rowOf[slot] == y)
            return slot;
    // Rows are asked for top to bottom: the slot filled longer ago is the one to reuse, unless
    // it holds the row the caller still needs.
    const int slot = keep >= 0 ? 1 - keep : m_nextSlot;
    m_nextSlot = 1 - slot;
    const PlaneColumns c { m_left.data(), m_step.data(), m_weight.data(), m_blockBase.data(),
        m_blockShuffle.data(), m_blockWeights.data(), m_blockFits.data(), int(m_blockBase.size()),
        m_dstWidth };
    PlaneColumnsWith(kernel, src + size_t(y) * size_t(srcStride), c, m_rows[slot].data());
    m_rowOf[slot] = y;
    return slot;
}

bool CPlaneScaler::Scale(const uint8_t* src, int srcStride, int srcWidth, int srcHeight,
    uint8_t* dst, int dstStride, int dstWidth, int dstHeight, Kernel kernel)
{
    return ScaleRows(src, srcStride, srcWidth, srcHeight, dst, dstStride, dstWidth, dstHeight, 0,
        dstHeight, kernel);
}

// Writes output rows first to first + count - 1, cut off at the picture's height. src is the whole
// source plane, while dst points to the band's own first row. False means that the requested
// kernel is not available here, and then nothing has been written.
bool CPlaneScaler::ScaleRows(const uint8_t* src, int srcStride, int srcWidth, int srcHeight,
    uint8_t* dst, int dstStride, int dstWidth, int dstHeight, int first, int count, Kernel kernel)
{
    if (kernel == Kernel::Best)
        kernel = PlaneHas(Kernel::Avx2) ? Kernel::Avx2
            : PlaneHas(Kernel::Ssse3)   ? Kernel::Ssse3
                                        : Kernel::Plain;
    if (!PlaneHas(kernel))
        return false;
    PrepareColumns(srcWidth, dstWidth);
    // The rows kept from the band above belong to this picture only while bands follow on.
    if (first == 0 || first != m_nextRow) {
        m_rowOf[0] = m_rowOf[1] = -1;
        m_nextSlot = 0;
    }
    const int end = std::min(first + count, dstHeight);
    m_nextRow = end;
    for (int y = std::max(first, 0); y < end; ++y) {
        int top, w;
        PlanePosition(y, dstHeight, srcHeight, top, w);
        uint8_t* out = dst + size_t(y - first) * size_t(dstStride);
        const int a = ScaledRow(src, srcStride, top, kernel, -1);
        // With weight 0 the upper row is the result. Row top + 1 is not asked for then, which
        // matters on the last source row, where there is none below.
        if (w == 0) {
            std::memcpy(out, m_rows[a].data(), size_t(dstWidth));
            continue;
        }
        // Passing a as the slot to keep stops the second row from overwriting the first before the
        // blend.
        const int b = ScaledRow(src, srcStride, top + 1, kernel, a);
        PlaneRowsWith(kernel, m_rows[a].data(), m_rows[b].data(), w, out, dstWidth);
    }
    return true;
}
