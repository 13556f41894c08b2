// The grid: equal columns across the container's inner width, rows as tall
// as their tallest child. Widths are set before the children lay themselves
// out (layoutHorizontal), tops after (layoutVertical), so a row takes the
// heights the children end up with.
#pragma once

#include <cstdint>

#include "layout/Layout.h"

class CEGridLayout : public CEBaseLayout {
public:
    CEGridLayout(int32_t columns, int32_t xBorder, int32_t yBorder);
    ~CEGridLayout() override;

    // Column and width of every child that is not skipped; a child whose
    // rectangle changed hears of it (fireChanged).
    void layoutHorizontal() override;
    // Tops, row by row; no change notification.
    void layoutVertical() override;

    // As given; a value below 1 is laid out as one column.
    int32_t getColumns() const { return m_columns; }
    int32_t getXBorder() const { return m_xBorder; }
    int32_t getYBorder() const { return m_yBorder; }

private:
    int32_t effectiveColumns() const;

    int32_t m_columns;
    int32_t m_xBorder;
    int32_t m_yBorder;
};
