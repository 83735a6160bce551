#pragma once

#include <QTreeView>

class ChannelListModel;

// The list `db` of a directory window: a read-only report of the rows of a
// ChannelListModel, which the view owns.
//
// Columns keep the widths of the design (five visible: Channel 70, Station Name
// 250, Genre 203, Location 154, Speed 56; the other eight hidden) and cannot be
// resized. A click on a column header sorts ascending by that column. At most
// one row is selected; a press on empty space clears the selection.
//
// Rows are drawn by the view itself: red texts, left-aligned on one line,
// 8 pixels from the cell's left edge to 4 from its right, ended with "..."
// when they do not fit; the selected row in bold italic, filled with the
// highlight colour only while the list has the keyboard focus; the current
// row framed by a focus rectangle while the list has the focus. Row height is
// the height of the list font's text plus one pixel.
//
// Signals (user-interface thread): listClicked() after a left-button click on
// the list (anywhere, a row or empty space); listDoubleClicked() after a
// left-button double click; selectionChanged is the selection model's.
class ChannelListView : public QTreeView
{
    Q_OBJECT
public:
    // Column widths of the design, in column order.
    static constexpr int kColumnWidths[13] = {0, 0, 0, 0, 0, 0, 70, 0, 250, 203, 154, 56, 0};

    explicit ChannelListView(QWidget *parent = nullptr);

    ChannelListModel *channelModel() const { return m_model; }
    // The selected row, or -1.
    int selectedRow() const;
    // Selects row (and makes it current) as a click would; -1 clears.
    void selectRow(int row);

signals:
    void listClicked();
    void listDoubleClicked();

protected:
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                 const QModelIndex &index) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    ChannelListModel *m_model;
    bool m_leftPressed = false;
};
