#include "ui/Listview.h"

#include <QHeaderView>
#include <QListView>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/Imagelist.h"

int TListViewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows.size());
}

int TListViewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : std::max<int>(1, static_cast<int>(columns.size()));
}

QVariant TListViewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows.size())) return QVariant();
    const TListItem& row = rows[static_cast<size_t>(index.row())];
    const int column = index.column();
    if (role == Qt::DisplayRole) {
        if (column == 0) return row.caption;
        if (column >= 1 && column <= 3) return row.subItems[column - 1];
    } else if (role == Qt::DecorationRole && column == 0) {
        const QPixmap& image = owner.RowImage(index.row());
        if (!image.isNull()) return image;
    } else if (role == Qt::ToolTipRole && column == 0) {
        return row.caption;
    }
    return QVariant();
}

QVariant TListViewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < static_cast<int>(columns.size())) {
        return columns[static_cast<size_t>(section)];
    }
    return QVariant();
}

namespace {

// The selection stays highlighted while the control does not have the focus.
void KeepSelectionVisible(QWidget* view) {
    QPalette palette = view->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    view->setPalette(palette);
}

}  // namespace

TListView::TListView(QWidget* parent) : QWidget(parent) {
    model = new TListViewModel(*this);
    model->setParent(this);
    stack = new QStackedWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack);

    reportView = new QTableView;
    reportView->setModel(model);
    reportView->setSelectionBehavior(QAbstractItemView::SelectRows);
    reportView->setSelectionMode(QAbstractItemView::SingleSelection);
    reportView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    reportView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    reportView->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    reportView->setShowGrid(false);
    reportView->setWordWrap(false);
    reportView->setTabKeyNavigation(false);
    reportView->setIconSize(QSize(16, 16));
    reportView->verticalHeader()->hide();
    reportView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    reportView->verticalHeader()->setDefaultSectionSize(
        std::max(18, reportView->fontMetrics().height() + 4));
    reportView->horizontalHeader()->setHighlightSections(false);
    reportView->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    reportView->setContextMenuPolicy(Qt::CustomContextMenu);
    KeepSelectionVisible(reportView);

    iconView = new QListView;
    iconView->setModel(model);
    iconView->setSelectionModel(reportView->selectionModel());
    iconView->setViewMode(QListView::IconMode);
    iconView->setIconSize(QSize(128, 128));
    iconView->setGridSize(QSize(148, 164));
    iconView->setUniformItemSizes(true);
    iconView->setMovement(QListView::Static);
    iconView->setResizeMode(QListView::Adjust);
    iconView->setWrapping(true);
    iconView->setWordWrap(true);
    iconView->setTextElideMode(Qt::ElideMiddle);
    iconView->setSelectionMode(QAbstractItemView::SingleSelection);
    iconView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    iconView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    iconView->setContextMenuPolicy(Qt::CustomContextMenu);
    KeepSelectionVisible(iconView);

    stack->addWidget(reportView);
    stack->addWidget(iconView);
    stack->setCurrentWidget(reportView);
    setFocusProxy(reportView);

    connect(reportView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { emit Change(); });
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(reportView), static_cast<QAbstractItemView*>(iconView)}) {
        connect(view, &QAbstractItemView::doubleClicked, this, [this] { emit DblClick(); });
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& p) {
            emit ContextPopup(view->viewport()->mapToGlobal(p));
        });
    }
}

void TListView::AddColumn(const QString& caption, int width) {
    model->beginResetModel();
    model->columns.push_back(caption);
    model->endResetModel();
    reportView->setColumnWidth(static_cast<int>(model->columns.size()) - 1, width);
}

QAbstractItemView* TListView::ActiveView() const {
    if (viewStyle == TViewStyle::vsIcon) return iconView;
    return reportView;
}

const QPixmap& TListView::RowImage(int index) const {
    const TImageList* images = viewStyle == TViewStyle::vsIcon ? largeImages : smallImages;
    static const QPixmap none;
    if (!images || index < 0 || index >= Count()) return none;
    return images->Image(Item(index).imageIndex);
}

void TListView::BeginUpdate() {
    if (updateCount++ == 0) model->beginResetModel();
}

void TListView::EndUpdate() {
    if (updateCount == 0) return;
    if (--updateCount == 0) {
        model->endResetModel();
        if (clearedInUpdate) ScrollToTop();
        clearedInUpdate = false;
    }
}

void TListView::Clear() {
    if (updateCount > 0) {
        model->rows.clear();
        clearedInUpdate = true;
        return;
    }
    model->beginResetModel();
    model->rows.clear();
    model->endResetModel();
    ScrollToTop();
}

// An emptied list starts again at its top.
void TListView::ScrollToTop() {
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(reportView), static_cast<QAbstractItemView*>(iconView)}) {
        view->verticalScrollBar()->setValue(0);
        view->horizontalScrollBar()->setValue(0);
    }
    // A hidden table may have its scroll bar at 0 already while its headers still keep the
    // old offset.
    reportView->verticalHeader()->setOffset(0);
    reportView->horizontalHeader()->setOffset(0);
}

int TListView::AddItem(const TListItem& item) {
    const int row = Count();
    if (updateCount > 0) {
        model->rows.push_back(item);
        return row;
    }
    model->beginInsertRows(QModelIndex(), row, row);
    model->rows.push_back(item);
    model->endInsertRows();
    return row;
}

void TListView::SetImageIndex(int index, int imageIndex) {
    if (index < 0 || index >= Count()) return;
    model->rows[static_cast<size_t>(index)].imageIndex = imageIndex;
    if (updateCount == 0) {
        const QModelIndex cell = model->index(index, 0);
        emit model->dataChanged(cell, cell, {Qt::DecorationRole});
    }
}

void TListView::SetOverlayIndex(int index, int overlayIndex) {
    if (index < 0 || index >= Count()) return;
    model->rows[static_cast<size_t>(index)].overlayIndex = overlayIndex;
}

int TListView::ItemIndex() const {
    int first = -1;
    for (const QModelIndex& index : reportView->selectionModel()->selectedRows()) {
        if (first < 0 || index.row() < first) first = index.row();
    }
    return first;
}

void TListView::SetItemIndex(int index) {
    QItemSelectionModel* selection = reportView->selectionModel();
    if (index < 0 || index >= Count()) {
        selection->clearSelection();
        return;
    }
    // Selecting scrolls nothing; callers bring the row into view when they want to.
    reportView->setAutoScroll(false);
    iconView->setAutoScroll(false);
    selection->setCurrentIndex(model->index(index, 0),
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    reportView->setAutoScroll(true);
    iconView->setAutoScroll(true);
}

bool TListView::IsSelected(int index) const {
    return reportView->selectionModel()->isRowSelected(index, QModelIndex());
}

void TListView::SetSelected(int index, bool selected) {
    if (index < 0 || index >= Count()) return;
    reportView->selectionModel()->select(
        model->index(index, 0),
        (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
            QItemSelectionModel::Rows);
}

void TListView::SetMultiSelect(bool on) {
    multiSelect = on;
    const auto mode =
        on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection;
    reportView->setSelectionMode(mode);
    iconView->setSelectionMode(mode);
}

void TListView::SetViewStyle(TViewStyle style) {
    if (style == viewStyle) return;
    const bool hadFocus = ActiveView()->hasFocus();
    viewStyle = style;
    stack->setCurrentWidget(ActiveView());
    setFocusProxy(ActiveView());
    if (hadFocus) ActiveView()->setFocus();
    // The new look opens on the focused row, as the old one showed it.
    const QModelIndex current = reportView->selectionModel()->currentIndex();
    if (current.isValid()) {
        ActiveView()->doItemsLayout();
        ActiveView()->scrollTo(current, QAbstractItemView::EnsureVisible);
    }
    ActiveView()->viewport()->update();
}

void TListView::SetBackgroundColour(const QColor& colour) {
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(reportView), static_cast<QAbstractItemView*>(iconView)}) {
        QPalette palette = view->palette();
        palette.setColor(QPalette::Base, colour);
        view->setPalette(palette);
    }
}

void TListView::ResetBackgroundColour() {
    const QColor window = QWidget::palette().color(QPalette::Base);
    SetBackgroundColour(window);
}

int TListView::TopItem() const {
    if (viewStyle != TViewStyle::vsReport) return -1;
    reportView->doItemsLayout();
    return reportView->rowAt(0);
}

QRect TListView::ItemRect(int index) const {
    if (index < 0 || index >= Count()) return QRect();
    return ActiveView()->visualRect(model->index(index, 0));
}

void TListView::ScrollBy(int dx, int dy) {
    QAbstractItemView* view = ActiveView();
    // A refill lays the rows out lazily; the scroll range must be known first.
    view->doItemsLayout();
    if (dy) view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() + dy);
    if (dx) view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->value() + dx);
}

void TListView::MakeVisible(int index) {
    if (index < 0 || index >= Count()) return;
    QAbstractItemView* view = ActiveView();
    view->doItemsLayout();
    view->scrollTo(model->index(index, 0), QAbstractItemView::EnsureVisible);
}

void TListView::Arrange() {
    if (viewStyle == TViewStyle::vsIcon) iconView->doItemsLayout();
}
