#pragma once

#include <QTableView>

namespace zmk {

// A table view whose first columns stay in view when it is scrolled
// sideways (dates and times beside wide rows of values). A second view over
// the same model and selection lies over the left edge and shows only those
// columns; it scrolls up and down with the grid, and a double-click on it is
// the grid's double-click. Horizontal scrolling stops only where a column
// begins right at the fixed part's edge, so that no sliver of a column
// half hidden under it shows; at the far right the grid may end short of
// the viewport's edge for that.
class FrozenColumnsView : public QTableView {
    Q_OBJECT

public:
    explicit FrozenColumnsView(QWidget* parent = nullptr);

    // Call after setModel and after the column widths are set; 0 fixes none.
    void SetFrozenColumns(int count);
    int FrozenColumns() const { return count_; }
    // The view over the fixed columns (hidden while there are none).
    QTableView* FrozenPart() const { return frozen_; }
    // The width the fixed columns take at the left of the viewport.
    int FrozenWidth() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void updateGeometries() override;

private:
    void UpdateFrozenGeometry();
    // The scroll value at which column `column` begins at the fixed part's edge.
    int ColumnStop(int column) const;
    // The first stop at or after (upwards) or at or before `value`.
    int SnapScroll(int value, bool upwards) const;

    QTableView* frozen_;
    int count_ = 0;
    int lastScroll_ = 0;
    bool snapping_ = false;
};

}  // namespace zmk
