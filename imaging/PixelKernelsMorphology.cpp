// Grey-level dilation and erosion over an offset table: separable passes of running maxima and
// minima, row by row, with an optional threshold of the result.
#include "imaging/PixelKernels.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

namespace NIQ_MEM2::detail {

namespace {

IMAGING_CLONES_WIDE
void MaxInto(uint8_t* d, const uint8_t* s, int n)
{
    for (int x = 0; x < n; ++x)
        d[x] = std::max(d[x], s[x]);
}

IMAGING_CLONES_WIDE
void MinInto(uint8_t* d, const uint8_t* s, int n)
{
    for (int x = 0; x < n; ++x)
        d[x] = std::min(d[x], s[x]);
}

struct MaxOp {
    static uint8_t Apply(uint8_t a, uint8_t b) { return std::max(a, b); }
};
struct MinOp {
    static uint8_t Apply(uint8_t a, uint8_t b) { return std::min(a, b); }
};

// p[x] = op of s[x + k] for k in [0, len), x in [0, n); every source byte must exist. The
// common lengths get loops of their own so that each runs as one vector pass.
template <class Op>
__attribute__((always_inline)) inline void RunOfLoop(const uint8_t* s, uint8_t* p, int n, int len)
{
    switch (len) {
    case 1:
        std::memcpy(p, s, n);
        return;
    case 2:
        for (int x = 0; x < n; ++x)
            p[x] = Op::Apply(s[x], s[x + 1]);
        return;
    case 3:
        for (int x = 0; x < n; ++x)
            p[x] = Op::Apply(Op::Apply(s[x], s[x + 1]), s[x + 2]);
        return;
    case 4:
        for (int x = 0; x < n; ++x)
            p[x] = Op::Apply(Op::Apply(s[x], s[x + 1]), Op::Apply(s[x + 2], s[x + 3]));
        return;
    case 5:
        for (int x = 0; x < n; ++x)
            p[x] = Op::Apply(
                Op::Apply(Op::Apply(s[x], s[x + 1]), Op::Apply(s[x + 2], s[x + 3])), s[x + 4]);
        return;
    default:
        std::memcpy(p, s, n);
        for (int k = 1; k < len; ++k)
            for (int x = 0; x < n; ++x)
                p[x] = Op::Apply(p[x], s[x + k]);
        return;
    }
}

// d[x] = op of rows[i][x] over i in [0, count), count >= 1.
template <class Op>
__attribute__((always_inline)) inline void RowsLoop(
    const uint8_t* const* rows, int count, uint8_t* d, int n)
{
    const uint8_t* a = rows[0];
    switch (count) {
    case 1:
        std::memcpy(d, a, n);
        return;
    case 2: {
        const uint8_t* b = rows[1];
        for (int x = 0; x < n; ++x)
            d[x] = Op::Apply(a[x], b[x]);
        return;
    }
    case 3: {
        const uint8_t *b = rows[1], *c = rows[2];
        for (int x = 0; x < n; ++x)
            d[x] = Op::Apply(Op::Apply(a[x], b[x]), c[x]);
        return;
    }
    case 4: {
        const uint8_t *b = rows[1], *c = rows[2], *e = rows[3];
        for (int x = 0; x < n; ++x)
            d[x] = Op::Apply(Op::Apply(a[x], b[x]), Op::Apply(c[x], e[x]));
        return;
    }
    case 5: {
        const uint8_t *b = rows[1], *c = rows[2], *e = rows[3], *f = rows[4];
        for (int x = 0; x < n; ++x)
            d[x] = Op::Apply(Op::Apply(Op::Apply(a[x], b[x]), Op::Apply(c[x], e[x])), f[x]);
        return;
    }
    default:
        std::memcpy(d, a, n);
        for (int i = 1; i < count; ++i) {
            const uint8_t* b = rows[i];
            for (int x = 0; x < n; ++x)
                d[x] = Op::Apply(d[x], b[x]);
        }
        return;
    }
}

IMAGING_CLONES_WIDE
void RunMax(const uint8_t* s, uint8_t* p, int n, int len)
{
    RunOfLoop<MaxOp>(s, p, n, len);
}

IMAGING_CLONES_WIDE
void RunMin(const uint8_t* s, uint8_t* p, int n, int len)
{
    RunOfLoop<MinOp>(s, p, n, len);
}

IMAGING_CLONES_WIDE
void RowsMax(const uint8_t* const* rows, int count, uint8_t* d, int n)
{
    RowsLoop<MaxOp>(rows, count, d, n);
}

IMAGING_CLONES_WIDE
void RowsMin(const uint8_t* const* rows, int count, uint8_t* d, int n)
{
    RowsLoop<MinOp>(rows, count, d, n);
}

// Runs f(start, length) over [0, n) in whole 64-byte blocks, the last block moved back to end
// at n: the vector loops then never fall into their byte-by-byte tails. Only for operations
// whose output does not feed their input (a block computed twice gives the same bytes).
template <class F> void InBlocks(int n, F f)
{
    constexpr int B = 64;
    if (n < B) {
        f(0, n);
        return;
    }
    const int whole = n - n % B;
    f(0, whole);
    if (whole < n)
        f(n - B, B);
}

// The horizontal pass of one source row for the column offsets lo..hi (all of them). The row
// sits in a buffer between margins of the identity value (set once per operation), which stand
// for the columns outside (op with the identity changes nothing), so every column takes the
// same vector loop; row points at the row's first byte there.
void RunPass(const uint8_t* row, uint8_t* p, int w, int lo, int hi, MorphOp op)
{
    const uint8_t* from = row + lo;
    const int len = hi - lo + 1;
    InBlocks(w, [&](int x, int n) {
        if (op == MorphOp::Max)
            RunMax(from + x, p + x, n, len);
        else
            RunMin(from + x, p + x, n, len);
    });
}

} // namespace

void Morph(
    const uint8_t* const* src, uint8_t* const* dst, Rect r, OffsetTable table, int sign, MorphOp op)
{
    MorphThreshold(src, dst, r, table, sign, op, -1);
}

void MorphThreshold(const uint8_t* const* src, uint8_t* const* dst, Rect r, OffsetTable table,
    int sign, MorphOp op, int threshold)
{
    const int w = r.Width(), h = r.Height();
    const uint8_t identity = op == MorphOp::Max ? 0 : 255;
    if (w <= 0 || h <= 0)
        return;
    auto combine = op == MorphOp::Max ? MaxInto : MinInto;
    // Entries grouped by row offset; each distinct set of column offsets is applied along a
    // source row once (a horizontal pass), and each output row combines the passes of the rows
    // it needs. Source rows stream through a small ring so that the work stays in cache.
    struct Group {
        int dr;
        int set;
    };
    std::vector<std::vector<int>> sets;
    std::vector<Group> groups;
    int minDr = 0, maxDr = 0;
    for (const Offset& o : table) {
        const int dr = sign * o.row, dc = sign * o.col;
        auto g = std::find_if(
            groups.begin(), groups.end(), [&](const Group& x) { return x.dr == dr; });
        if (g == groups.end()) {
            sets.emplace_back();
            groups.push_back({ dr, static_cast<int>(sets.size()) - 1 });
            g = groups.end() - 1;
            minDr = std::min(minDr, dr);
            maxDr = std::max(maxDr, dr);
        }
        sets[g->set].push_back(dc);
    }
    std::vector<std::vector<int>> unique;
    std::vector<int> setOf(sets.size());
    for (size_t i = 0; i < sets.size(); ++i) {
        std::sort(sets[i].begin(), sets[i].end());
        sets[i].erase(std::unique(sets[i].begin(), sets[i].end()), sets[i].end());
        auto u = std::find(unique.begin(), unique.end(), sets[i]);
        if (u == unique.end()) {
            unique.push_back(sets[i]);
            u = unique.end() - 1;
        }
        setOf[i] = static_cast<int>(u - unique.begin());
    }
    // A set of consecutive column offsets (the usual case) is one run pass instead of one
    // pass per offset.
    std::vector<char> consecutive(unique.size());
    for (size_t u = 0; u < unique.size(); ++u)
        consecutive[u] = !unique[u].empty()
            && unique[u].back() - unique[u].front() + 1 == static_cast<int>(unique[u].size());
    // A power-of-two ring, so that a row's slot is a mask rather than a division.
    int ring = 1;
    while (ring < maxDr - minDr + 1)
        ring *= 2;
    const size_t plane = static_cast<size_t>(ring) * w;
    auto store
        = std::make_unique_for_overwrite<uint8_t[]>(std::max<size_t>(1, plane * unique.size()));
    auto passRow = [&](size_t u, int ys) {
        return store.get() + u * plane + static_cast<size_t>(ys & (ring - 1)) * w;
    };
    std::vector<const uint8_t*> inputs(groups.size());
    int margin = 0;
    for (size_t u = 0; u < unique.size(); ++u)
        if (consecutive[u])
            margin = std::max({ margin, -unique[u].front(), unique[u].back() });
    std::vector<uint8_t> padded(static_cast<size_t>(w) + 2 * margin, identity);
    int computed = -1; // the last source row whose passes are in the ring
    for (int y = 0; y < h; ++y) {
        const int need = std::min(h - 1, y + maxDr);
        while (computed < need) {
            ++computed;
            const uint8_t* s = src[r.y0 + computed] + r.x0;
            if (margin > 0)
                std::memcpy(padded.data() + margin, s, w);
            for (size_t u = 0; u < unique.size(); ++u) {
                uint8_t* p = passRow(u, computed);
                if (consecutive[u]) {
                    RunPass(margin > 0 ? padded.data() + margin : s, p, w, unique[u].front(),
                        unique[u].back(), op);
                    continue;
                }
                std::memset(p, identity, w);
                for (int dc : unique[u]) {
                    const int xb = std::max(0, -dc), xe = std::min(w, w - dc);
                    if (xe > xb)
                        combine(p + xb, s + xb + dc, xe - xb);
                }
            }
        }
        uint8_t* d = dst[r.y0 + y] + r.x0;
        int count = 0;
        for (const Group& g : groups) {
            const int ys = y + g.dr;
            if (ys >= 0 && ys < h)
                inputs[count++] = passRow(setOf[g.set], ys);
        }
        if (count == 0) {
            std::memset(d, identity, w);
        } else {
            const uint8_t* rows[64];
            const int used = std::min(count, 64);
            InBlocks(w, [&](int x, int n) {
                for (int i = 0; i < used; ++i)
                    rows[i] = inputs[i] + x;
                if (op == MorphOp::Max)
                    RowsMax(rows, used, d + x, n);
                else
                    RowsMin(rows, used, d + x, n);
            });
            // More than 64 row offsets (not a shape in use): the rest folded in afterwards.
            for (int i = used; i < count; ++i)
                combine(d, inputs[i], w);
        }
        if (threshold >= 0)
            ThresholdRow(d, d, w, threshold, false);
    }
}

} // namespace NIQ_MEM2::detail
