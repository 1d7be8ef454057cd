// Region labelling, watershed and region statistics of CImageToolbox.
#include "imaging/ImageToolbox.h"

#include "imaging/PixelKernels.h"

#include <algorithm>
#include <cstring>

namespace NIQ_MEM2 {

int CImageToolbox::LabelRegions(const RowImage& mask, int width, int height, RowImage& labels,
    int& count, QString& message) const
{
    // On this failure count and message are left as the caller had them.
    if (!mask.Fits(width, height) || !labels.Fits(width, height))
        return -1;
    // The labelling works in place, so it runs on a copy and the mask stays unchanged.
    CopyRows(labels, mask, width, height);
    // One flood fill per region, started at its first pixel in raster order: the same labels in
    // the same order as growing each region by repeated whole-image passes, at a fraction of the
    // cost (each pixel is visited once instead of once per pass per region).
    return detail::LabelComponents(labels.Rows(), { 0, 0, width, height }, count, &message);
}

// Refuses a start outside the image, and a label outside 0 to 255, because the label is stored as
// one byte and would otherwise wrap to another region's number.
bool CImageToolbox::FillRegion(
    RowImage& labels, int width, int height, int column, int row, int label) const
{
    if (!labels.Fits(width, height) || column < 0 || row < 0 || column >= width || row >= height
        || label < 0 || label > 255)
        return false;
    detail::FloodFill(
        labels.Rows(), { 0, 0, width, height }, column, row, static_cast<uint8_t>(label));
    return true;
}

// Follows entries as long as they point to a lower label; a label whose entry is not lower is its
// own root. Each step goes down, so the walk ends. With 14 -> 12 -> 10 and 10 -> 10, the root of
// 14 is 10. The mask keeps the index inside the table.
int CImageToolbox::FindRoot(int x) const
{
    x &= 255;
    while (m_equivalence[x] < x)
        x = m_equivalence[x];
    return x;
}

// Points every label on the chain from x, the old root included, straight at root, which shortens
// later searches. root must not be above the chain's present root, or entries would no longer
// point downwards; the callers pass that root itself or a lower one.
void CImageToolbox::SetRoot(int x, int root)
{
    x &= 255;
    for (;;) {
        // The old entry has to be read before it is overwritten, since it is the only link to the
        // rest of the chain.
        const int old = m_equivalence[x];
        m_equivalence[x] = static_cast<uint8_t>(root);
        if (old >= x)
            break;
        x = old;
    }
}

// Joins two labels under the lower of their roots. With 13 -> 11 and 12 -> 10, joining 13 and 12
// gives 10, and 11 and 13 both point to it afterwards.
int CImageToolbox::UnionLabels(int a, int b)
{
    const int ra = FindRoot(a);
    if (a == b)
        return ra;
    const int rb = FindRoot(b);
    const int r = std::min(ra, rb);
    SetRoot(a, r);
    SetRoot(b, r);
    return r;
}

// One pass is enough because it goes upwards: an entry points to a lower label, which has already
// been flattened. For 14 -> 12 -> 10, label 12 is settled before 14 looks it up.
void CImageToolbox::FlattenTable()
{
    for (int i = 0; i < 256; ++i)
        m_equivalence[i] = m_equivalence[m_equivalence[i]];
}

// Gives the roots consecutive numbers from 0 and each other label the number of its root. Going
// upwards matters: the lower label an entry points to already holds its new number. If 0 to 10 and
// 12 are roots and 11 points to 10, then 11 becomes 10 and 12 becomes 11.
void CImageToolbox::RenumberTable(std::array<uint8_t, 256>& table)
{
    int n = 0;
    for (int i = 0; i < 256; ++i) {
        if (table[i] < i) {
            table[i] = table[table[i]];
        } else {
            table[i] = static_cast<uint8_t>(n);
            ++n;
        }
    }
}

// Labels one pixel from its four neighbours already passed, so the caller must go row by row, left
// to right. It does not test the pixel's own mask value. The result is provisional: joined regions
// share a root in the table but keep different numbers in labels until these are mapped through
// it.
int CImageToolbox::LabelPixel(
    const RowImage& mask, int width, int height, RowImage& labels, int row, int column, int& next)
{
    // Positions outside the image count as empty, which covers the first row and the edge columns.
    // Only the exact value 255 counts as set.
    auto counts = [&](int r, int c) {
        return r >= 0 && c >= 0 && r < height && c < width && mask[r][c] == 255;
    };
    // Shortens the chain of l but returns l itself, not its root.
    auto take = [&](int l) {
        SetRoot(l, FindRoot(l));
        return l;
    };
    const bool up = counts(row - 1, column);
    const bool upRight = counts(row - 1, column + 1);
    const bool upLeft = counts(row - 1, column - 1);
    const bool left = counts(row, column - 1);
    int label;
    // The pixel above touches all three other neighbours, so their labels have been joined already
    // and its label alone will do.
    if (up) {
        label = take(labels[row - 1][column]);
    } else if (upRight) {
        // With the pixel above empty, the upper right one may belong to a separate region. This is
        // the only case where the current pixel links two regions, so only here are labels joined.
        const int ur = labels[row - 1][column + 1];
        if (upLeft) {
            const int ul = labels[row - 1][column - 1];
            UnionLabels(ur, ul);
            label = std::min(ur, ul);
        } else if (left) {
            const int l = labels[row][column - 1];
            UnionLabels(ur, l);
            label = std::min(ur, l);
        } else {
            label = take(ur);
        }
    } else if (upLeft) {
        // The left pixel touches the upper left one, so it needs no join of its own.
        label = take(labels[row - 1][column - 1]);
    } else if (left) {
        label = take(labels[row][column - 1]);
    } else {
        label = next++;
    }
    labels[row][column] = static_cast<uint8_t>(label);
    return label;
}

namespace {

// The equivalence table's root search and compression as the member functions do them, on a
// local copy that the label writes cannot alias (so the hot loop keeps it in registers and
// cache without reloading after every byte written).
struct LocalEquivalence {
    // Not set up by the struct; the user has to make every entry its own root before the first
    // search.
    uint8_t t[256];
    int Find(int x) const
    {
        x &= 255;
        while (t[x] < x)
            x = t[x];
        return x;
    }
    void SetRoot(int x, int root)
    {
        x &= 255;
        for (;;) {
            const int old = t[x];
            t[x] = static_cast<uint8_t>(root);
            if (old >= x)
                break;
            x = old;
        }
    }
    void Union(int a, int b)
    {
        const int ra = Find(a);
        if (a == b)
            return;
        const int rb = Find(b);
        const int r = std::min(ra, rb);
        SetRoot(a, r);
        SetRoot(b, r);
    }
    int Take(int l)
    {
        SetRoot(l, Find(l));
        return l;
    }
};

// Index of the first non-zero byte of p[x..n), or n.
inline int SkipZeros(const uint8_t* p, int x, int n)
{
    // Skips eight zero bytes at a time, which pays off on sparse masks. memcpy allows any
    // alignment, and x + 8 <= n prevents reading past the row; the byte loop below then finds the
    // exact position or finishes the tail.
    for (; x + 8 <= n; x += 8) {
        uint64_t v;
        std::memcpy(&v, p + x, 8);
        if (v != 0)
            break;
    }
    while (x < n && p[x] == 0)
        ++x;
    return x;
}

} // namespace

// The first pass gives provisional labels from 10 upwards and records which belong together; the
// second replaces each by its root. Final labels can therefore have gaps. The table and the list
// of labels in use stay in the members for later calls.
int CImageToolbox::LabelTwoPass(
    const RowImage& mask, int width, int height, RowImage& labels, int& count, QString& message)
{
    // The two images must differ because labels is set to zero before the mask is read.
    if (!mask.Fits(width, height) || !labels.Fits(width, height) || &mask == &labels)
        return -1;
    m_distinctLabels.clear();
    LocalEquivalence eq;
    for (int i = 0; i < 256; ++i)
        eq.t[i] = static_cast<uint8_t>(i);
    FillRows(labels, width, height, 0);
    // The first pass as LabelPixel does it for every non-zero pixel (zero pixels keep the 0
    // written above). Running out of labels is reported at the pixel after the one that used
    // the last label, as a check before every pixel would.
    int next = 10;
    const uint8_t* const* mrows = mask.Rows();
    uint8_t* const* lrows = labels.Rows();
    for (int y = 0; y < height; ++y) {
        const uint8_t* m = mrows[y];
        const uint8_t* pm = y > 0 ? mrows[y - 1] : nullptr;
        const uint8_t* pl = y > 0 ? lrows[y - 1] : nullptr;
        uint8_t* l = lrows[y];
        // Any non-zero pixel gets a label, but only 255 counts as a neighbour: a pixel of 100 can
        // take a label from a 255 beside it, yet passes none on.
        for (int x = SkipZeros(m, 0, width); x < width; x = SkipZeros(m, x + 1, width)) {
            // The same choice among neighbours as in LabelPixel, for the same reasons; the two
            // have to be changed together.
            const bool up = pm && pm[x] == 255;
            const bool upRight = pm && x + 1 < width && pm[x + 1] == 255;
            const bool upLeft = pm && x > 0 && pm[x - 1] == 255;
            const bool left = x > 0 && m[x - 1] == 255;
            int label;
            if (up) {
                label = eq.Take(pl[x]);
            } else if (upRight) {
                const int ur = pl[x + 1];
                if (upLeft) {
                    const int ul = pl[x - 1];
                    eq.Union(ur, ul);
                    label = std::min(ur, ul);
                } else if (left) {
                    const int lf = l[x - 1];
                    eq.Union(ur, lf);
                    label = std::min(ur, lf);
                } else {
                    label = eq.Take(ur);
                }
            } else if (upLeft) {
                label = eq.Take(pl[x - 1]);
            } else if (left) {
                label = eq.Take(l[x - 1]);
            } else {
                label = next++;
            }
            l[x] = static_cast<uint8_t>(label);
            // Reached once label 254 has been given out. The very last pixel of the image is
            // exempt, as no pixel follows that could need another label.
            if (next > 254 && (x + 1 < width || y + 1 < height)) {
                // The table is handed over on failure too; labels then still holds provisional
                // numbers and the list of distinct labels is empty.
                std::copy(std::begin(eq.t), std::end(eq.t), m_equivalence.begin());
                message = detail::TooManyLabelsMessage();
                return -1;
            }
        }
    }
    // As in FlattenTable, going upwards makes one pass enough. It must come before the second
    // pass, which looks up each pixel only once.
    for (int i = 0; i < 256; ++i)
        eq.t[i] = eq.t[eq.t[i]];
    std::copy(std::begin(eq.t), std::end(eq.t), m_equivalence.begin());
    bool seen[256] = {};
    for (int y = 0; y < height; ++y) {
        uint8_t* l = lrows[y];
        for (int x = 0; x < width; ++x) {
            // Background stays 0, because entry 0 still points to itself.
            l[x] = eq.t[l[x]];
            seen[l[x]] = true;
        }
    }
    // Sorted and without repeats, as appending every value and then sorting would give.
    for (int i = 0; i < 256; ++i)
        if (seen[i])
            m_distinctLabels.push_back(static_cast<uint8_t>(i));
    // Counts the labels given out in the first pass, including those joined to another one later.
    count = next - 10;
    message = detail::LabelCountMessage(count);
    return 0;
}

namespace {

// A first-in-first-out queue of pixel positions that reuses its storage once drained.
struct PixelQueue {
    std::vector<int32_t> items;
    size_t head = 0;
    bool Empty() const { return head == items.size(); }
    size_t Size() const { return items.size() - head; }
    void Push(int32_t p) { items.push_back(p); }
    // Must not be called on an empty queue. The value is copied out before the storage is cleared.
    int32_t Pop()
    {
        const int32_t p = items[head++];
        if (head == items.size()) {
            items.clear();
            head = 0;
        }
        return p;
    }
};

// The waiting pixels of one region, a queue for each grey level. pending says how many of a
// level's pixels may spread in the current round; the rest of the queue waits for the next.
struct Basin {
    std::vector<PixelQueue> levels = std::vector<PixelQueue>(256);
    std::vector<uint32_t> pending = std::vector<uint32_t>(256, 0);
};

} // namespace

// Numbers the connected marker regions, then lets them grow over the unlabelled pixels in order of
// rising grey value until they meet. Returns the number of regions, or -1 on failure. height comes
// before width here, unlike in the other methods, and markers is changed: its 255 pixels become
// 127.
int CImageToolbox::Watershed(
    const RowImage& grey, RowImage& markers, RowImage& labels, int height, int width) const
{
    // labels is cleared at once, so it can't share an image with either input. A zero size is a
    // valid empty image with 0 regions; other bad input gives -1.
    if (width <= 0 || height <= 0 || !grey.Fits(width, height) || !markers.Fits(width, height)
        || !labels.Fits(width, height) || &labels == &markers || &labels == &grey)
        return width == 0 || height == 0 ? 0 : -1;
    FillRows(labels, width, height, 0);
    std::vector<Basin> basins(1); // basin 0 unused: regions count from 1
    int n = 0;
    PixelQueue seed;
    static constexpr int dy8[8] = { -1, -1, 1, 1, 0, -1, 0, 1 };
    static constexpr int dx8[8] = { 0, -1, 0, 1, 1, 1, -1, -1 };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (markers[y][x] != 255)
                continue;
            ++n;
            const bool kept = n <= 254; // beyond that the result is -1: no queues needed
            if (kept)
                basins.emplace_back();
            seed.Push(y * width + x);
            labels[y][x] = static_cast<uint8_t>(n);
            // Changing the marker when a pixel is queued, not when it is taken out, keeps it from
            // being queued twice and from starting a new region later in the scan.
            markers[y][x] = 127;
            while (!seed.Empty()) {
                const int32_t p = seed.Pop();
                const int py = p / width, px = p % width;
                bool boundary = false;
                for (int k = 0; k < 8; ++k) {
                    const int ny = py + dy8[k], nx = px + dx8[k];
                    if (ny < 0 || nx < 0 || ny >= height || nx >= width)
                        continue;
                    if (markers[ny][nx] == 255) {
                        seed.Push(ny * width + nx);
                        labels[ny][nx] = static_cast<uint8_t>(n);
                        markers[ny][nx] = 127;
                    } else {
                        // A neighbour already turned to 127 counts as well, so inner pixels may be
                        // queued too. That costs only time, as growth skips labelled neighbours.
                        boundary = true;
                    }
                }
                if (boundary && kept) {
                    const int g = grey[py][px];
                    basins[n].levels[g].Push(p);
                    ++basins[n].pending[g];
                }
            }
        }
    }
    if (n > 254)
        return -1;

    static constexpr int dy4[4] = { -1, 1, 0, 0 };
    static constexpr int dx4[4] = { 0, 0, 1, -1 };
    for (int L = 0; L < 256; ++L) {
        // Each round lets every region advance by one ring, so on a flat area they meet about
        // halfway. In a flat row of five with markers at both ends, round one labels the second
        // and fourth pixels. In round two region 1 comes first and takes the middle one: 1 1 1 2
        // 2.
        for (;;) {
            bool any = false;
            for (int r = 1; r <= n; ++r) {
                PixelQueue& q = basins[r].levels[L];
                if (q.Empty())
                    continue;
                any = true;
                uint32_t& pending = basins[r].pending[L];
                const uint8_t label = static_cast<uint8_t>(r);
                while (pending > 0 && !q.Empty()) {
                    --pending;
                    const int32_t p = q.Pop();
                    const int py = p / width, px = p % width;
                    for (int k = 0; k < 4; ++k) {
                        // Growth uses only the four direct neighbours, while marker pixels are
                        // joined through all eight.
                        const int ny = py + dy4[k], nx = px + dx4[k];
                        if (ny < 0 || nx < 0 || ny >= height || nx >= width || labels[ny][nx] != 0)
                            continue;
                        labels[ny][nx] = label;
                        const int g = grey[ny][nx];
                        // Higher pixels wait for their own level. Lower or equal ones join the
                        // current queue, because levels below L are finished and won't be visited
                        // again.
                        if (g > L) {
                            basins[r].levels[g].Push(ny * width + nx);
                            ++basins[r].pending[g];
                        } else {
                            q.Push(ny * width + nx);
                        }
                    }
                }
                // Pixels added to this level during the round become the next round's share.
                pending = static_cast<uint32_t>(q.Size());
            }
            if (!any)
                break;
        }
    }
    return n;
}

float CImageToolbox::RegionStats(const RowImage& labels, int width, int height, int label,
    int& centreX, int& centreY, Box& box) const
{
    // Order is left, top, right, bottom, both ends included. It starts inside out so that the
    // first matching pixel sets all four sides, and it is set even when the call fails.
    box = { width, height, 0, 0 };
    if (!labels.Fits(width, height))
        return 0.0f;
    int64_t sx = 0, sy = 0;
    int64_t n = 0;
    for (int y = 0; y < height; ++y) {
        const uint8_t* l = labels[y];
        for (int x = 0; x < width; ++x) {
            if (l[x] != label)
                continue;
            ++n;
            sx += x;
            sy += y;
            box[0] = std::min(box[0], x);
            box[2] = std::max(box[2], x);
            box[1] = std::min(box[1], y);
            box[3] = std::max(box[3], y);
        }
    }
    // With no matching pixel the centre values are left untouched and box keeps its starting
    // values, so a result of 0 has to be checked before using them.
    if (n == 0)
        return 0.0f;
    // The mean is rounded down: columns 3 and 4 give 3.
    centreX = static_cast<int>(sx / n);
    centreY = static_cast<int>(sy / n);
    return static_cast<float>(n);
}

int CImageToolbox::EraseRegion(const RowImage& mask, int width, int height, const RowImage& labels,
    int label, RowImage& dst) const
{
    if (!mask.Fits(width, height) || !labels.Fits(width, height) || !dst.Fits(width, height))
        return -1;
    // The copy overwrites dst before labels is read, so labels and dst must be separate images.
    CopyRows(dst, mask, width, height);
    int erased = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (labels[y][x] == label) {
                dst[y][x] = 0;
                // Counts the pixels carrying the label, including those that were already 0 in the
                // mask.
                ++erased;
            }
    return erased;
}

} // namespace NIQ_MEM2
