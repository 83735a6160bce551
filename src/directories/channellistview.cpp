/*
 * Shows a channel list as a fixed-column report that paints its own rows and reports left clicks
 * and double clicks through signals. The constructor creates the model, attaches it and then sizes
 * the header; header clicks go straight to the model's sort. Painting reads texts from the model,
 * selection from the selection model and focus from the widget, so a change of focus needs a
 * repaint. The mouse handlers share one flag, which pairs a left press with its release so that a
 * double click is not also counted as a second click.
 */
#include "channellistview.h"

#include "core/channellist.h"
#include "widgets/look.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <iterator>

namespace {

constexpr int kTextLeftInset = 8;
constexpr int kTextRightInset = 4;

// Gives every row the height of the list font's text plus one pixel; the view
// paints the rows itself.
class RowHeightDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Only the height matters here, as the header fixes the column widths. It comes from the
    // regular font, while a selected row is drawn bold italic in the same height.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        const QFontMetrics fm(option.font);
        return QSize(fm.horizontalAdvance(QStringLiteral("Wy")), fm.height() + 1);
    }
};

} // namespace

ChannelListView::ChannelListView(QWidget *parent) : QTreeView(parent), m_model(new ChannelListModel(this))
{
    setObjectName(QStringLiteral("db"));
    // The header has no sections until a model is attached, so this must come before the column
    // widths are set and columns hidden below.
    setModel(m_model);
    // The view does not take ownership of a delegate; the parent passed here is what deletes it.
    setItemDelegate(new RowHeightDelegate(this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // Lets the view measure one row and use that height for all, instead of asking the delegate
    // about each row of a long list.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    // Qt's own header sorting would toggle the order and show an indicator; the connection at the
    // end of the constructor sorts instead.
    setSortingEnabled(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setFrameShape(QFrame::NoFrame);
    setTextElideMode(Qt::ElideRight);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFont(Look::font(Look::Face::LucidaConsole, 13));
    viewport()->setCursor(Qt::PointingHandCursor);

    QPalette pal = palette();
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::Window, QPalette::AlternateBase})
        pal.setColor(role, Look::color(Look::kCream));
    pal.setColor(QPalette::Text, Qt::black);
    setPalette(pal);

    QHeaderView *h = header();
    h->setStretchLastSection(false);
    h->setSectionResizeMode(QHeaderView::Fixed);
    h->setSectionsMovable(false);
    h->setSectionsClickable(true);
    h->setSortIndicatorShown(false);
    h->setHighlightSections(false);
    h->setMinimumSectionSize(0);
    for (int c = 0; c < int(std::size(kColumnWidths)); ++c) {
        h->resizeSection(c, kColumnWidths[c]);
        setColumnHidden(c, kColumnWidths[c] == 0);
    }
    // Always ascending; a second click on the same header sorts the same way.
    connect(h, &QHeaderView::sectionClicked, this, [this](int column) { m_model->sort(column); });
}

int ChannelListView::selectedRow() const
{
    // Single selection means the first entry is the only one.
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void ChannelListView::selectRow(int row)
{
    // Not only -1 clears: with 10 rows, row 10 does too. The current index stays, so a focused
    // list still frames that row.
    if (row < 0 || row >= m_model->rowCount()) {
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = m_model->index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Replaces the base painting completely, so neither the delegate nor the model's display roles for
// fonts or colours affect a row.
void ChannelListView::drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    const int row = index.row();
    const bool selected = selectionModel()->isRowSelected(row, QModelIndex());
    const bool focused = hasFocus();

    QFont f = font();
    if (selected) {
        f.setBold(true);
        f.setItalic(true);
    }
    const QRect rowRect = option.rect;
    painter->save();
    painter->fillRect(rowRect, palette().color(QPalette::Base));
    if (selected && focused)
        painter->fillRect(rowRect, palette().color(QPalette::Active, QPalette::Highlight));

    painter->setFont(f);
    painter->setPen(QColor(Qt::red));
    // Measured after bold and italic are set, so that the text is shortened to the width it really
    // takes.
    const QFontMetrics fm(f);
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (isColumnHidden(c))
            continue;
        const int width = columnWidth(c);
        // The viewport position already includes horizontal scrolling. A 70 pixel column leaves 70
        // - 8 - 4 = 58 pixels for text.
        const QRect textRect = QRect(columnViewportPosition(c), rowRect.y(), width, rowRect.height())
                                   .adjusted(kTextLeftInset, 0, -kTextRightInset, 0);
        if (textRect.width() <= 0)
            continue;
        // One line, no mnemonics: "&" is an ordinary character here.
        const QString text =
            fm.elidedText(m_model->text(row, c), Qt::ElideRight, textRect.width(), Qt::TextSingleLine);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }

    if (focused && currentIndex().isValid() && currentIndex().row() == row) {
        QStyleOptionFocusRect o;
        o.initFrom(this);
        // A one pixel outline reaches one pixel past the rectangle's width and height, so both
        // shrink by one to stay inside the row.
        o.rect = rowRect.adjusted(0, 0, -1, -1);
        o.state |= QStyle::State_KeyboardFocusChange | QStyle::State_HasFocus;
        o.backgroundColor = palette().color(selected ? QPalette::Highlight : QPalette::Base);
        painter->setPen(QPen(palette().color(QPalette::Text), 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(o.rect);
    }
    painter->restore();
}

void ChannelListView::mousePressEvent(QMouseEvent *event)
{
    // Every press overwrites the flag: pressing another button while the left one is held cancels
    // the pending click.
    m_leftPressed = event->button() == Qt::LeftButton;
    // A press on empty space leaves no row selected, as in a report list.
    if (!indexAt(event->position().toPoint()).isValid())
        selectionModel()->clearSelection();
    QTreeView::mousePressEvent(event);
}

void ChannelListView::mouseReleaseEvent(QMouseEvent *event)
{
    QTreeView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && m_leftPressed) {
        // Cleared before the signal, so a handler that runs its own event loop finds no click
        // pending.
        m_leftPressed = false;
        emit listClicked();
    }
}

void ChannelListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The base handler can pass the event on to mousePressEvent, which sets the flag again, so the
    // reset has to follow this call. The full sequence press, release, double click, release gives
    // listClicked, listDoubleClicked and nothing more.
    QTreeView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) {
        m_leftPressed = false; // the release of a double click is no further click
        emit listDoubleClicked();
    }
}

void ChannelListView::focusInEvent(QFocusEvent *event)
{
    QTreeView::focusInEvent(event);
    viewport()->update(); // the highlight shows only while focused
}

void ChannelListView::focusOutEvent(QFocusEvent *event)
{
    QTreeView::focusOutEvent(event);
    viewport()->update();
}
