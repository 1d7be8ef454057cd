#pragma once

#include <cstdint>
#include <vector>

namespace NIQ_MEM2 {

// A row-table image: one pointer per row, each row holding Width() elements. It either owns
// its rows (one contiguous block, zero-filled) or views rows that the caller owns. The size is
// carried with the rows so that every operation can refuse a width or height beyond them.
template <class T> class BasicRowImage {
public:
    BasicRowImage() = default;
    BasicRowImage(int width, int height)
        : m_width(width > 0 ? width : 0)
        , m_height(height > 0 ? height : 0)
    {
        m_storage.assign(static_cast<size_t>(m_width) * m_height, T {});
        m_rows.resize(m_height);
        for (int y = 0; y < m_height; ++y)
            m_rows[y] = m_storage.data() + static_cast<size_t>(y) * m_width;
    }
    // A view of rows the caller owns; each must hold at least width elements.
    BasicRowImage(T* const* rows, int width, int height)
        : m_rows(rows, rows + (height > 0 ? height : 0))
        , m_width(width > 0 ? width : 0)
        , m_height(height > 0 ? height : 0)
    {
    }
    BasicRowImage(const BasicRowImage&) = delete;
    BasicRowImage& operator=(const BasicRowImage&) = delete;
    BasicRowImage(BasicRowImage&&) noexcept = default;
    BasicRowImage& operator=(BasicRowImage&&) noexcept = default;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    T* operator[](int y) const { return m_rows[y]; }
    T* const* Rows() const { return m_rows.data(); }
    // True when the top-left w x h rectangle lies inside the rows.
    bool Fits(int w, int h) const { return w >= 0 && h >= 0 && w <= m_width && h <= m_height; }

private:
    std::vector<T> m_storage;
    std::vector<T*> m_rows;
    int m_width = 0;
    int m_height = 0;
};

using RowImage = BasicRowImage<uint8_t>;
using IntRowImage = BasicRowImage<int32_t>;

} // namespace NIQ_MEM2
