/*
 * Rows live in one vector in the model, pass through a proxy that filters them, and show in a
 * table and an icon view that share one selection model. A row either carries its own texts or
 * holds a data value from which the row source supplies them on demand. Sorting builds byte-string
 * keys and reorders the model's own vector, so shown order is model order minus the filtered rows.
 * BeginUpdate opens a model reset and the outermost EndUpdate sorts and closes it; a bulk fill
 * belongs between the two. Public row numbers mostly go through SourceRow to reach the vector.
 */
#include "ui/Listview.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QMimeData>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <string_view>

#include "support/Keysort.h"
#include "support/Namematch.h"
#include "ui/Imagelist.h"

// ---- Model -------------------------------------------------------------------------------

int TListViewModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows.size());
}

int TListViewModel::columnCount(const QModelIndex& parent) const {
    // At least one column is reported even before AddColumn, so that index(row, 0), used
    // throughout for mapping and selecting, is valid.
    return parent.isValid() ? 0 : std::max<int>(1, static_cast<int>(columns.size()));
}

QString TListViewModel::Text(int row, int column) const {
    return Text(rows[static_cast<size_t>(row)], column);
}

QString TListViewModel::Text(const Row& r, int column) const {
    // A row with item >= 0 has its texts here: column 0 is the caption and columns 1 to 6 are
    // subItems[0] to subItems[5]. A column beyond those gives an empty string. Other rows ask the
    // source, and are blank while there is none.
    if (r.item >= 0) {
        const TListItem& item = texts[static_cast<size_t>(r.item)];
        if (column == 0) return item.caption;
        if (column >= 1 && column <= kListSubItems) return item.subItems[column - 1];
        return QString();
    }
    if (source) return source->Text(r.data, column);
    return QString();
}

void TListViewModel::AppendSortKey(const Row& row, int column, std::string& key) const {
    // A source row's key comes from the source, which can order by something other than the text
    // shown, such as a number. Rows with their own texts sort by the natural key of what the
    // column displays.
    if (row.item < 0 && source) {
        source->AppendSortKey(row.data, column, key);
        return;
    }
    AppendNaturalKey(key, Text(row, column).toStdString());
}

void AppendNumberKey(std::string& key, uint64_t value) {
    // With the high byte first, comparing bytes gives the numeric order: 255 ends in 00 FF and 256
    // in 01 00, so 255 sorts first. Every key has the same length, so further keys can be appended
    // after it.
    for (int shift = 56; shift >= 0; shift -= 8) key.push_back(static_cast<char>(value >> shift));
}

// After the flip -1 becomes 0x7FFFFFFFFFFFFFFF and 0 becomes 0x8000000000000000, so -1 comes
// directly before 0. The flipped value is unsigned, which makes the inner call pick the other
// overload instead of recursing.
void AppendNumberKey(std::string& key, int64_t value) {
    // Negative numbers before the others: the sign bit flipped.
    AppendNumberKey(key, static_cast<uint64_t>(value) ^ (uint64_t{1} << 63));
}

QVariant TListViewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows.size())) return QVariant();
    const int column = index.column();
    if (role == Qt::DisplayRole) {
        return Text(index.row(), column);
    } else if (role == Qt::DecorationRole && column == 0) {
        // The owner chooses the picture, since it depends on the current look as well as on the
        // row. A null picture falls through to the empty QVariant at the end, and the view then
        // draws none.
        const QPixmap image = owner.RowImage(index.row());
        if (!image.isNull()) return image;
    } else if (role == Qt::ToolTipRole) {
        const Row& r = rows[static_cast<size_t>(index.row())];
        // For a source row an empty tip means no tooltip at all. A row with its own texts has a
        // tooltip on the caption alone.
        if (source && r.item < 0) {
            const QString tip = source->ToolTip(r.data, column);
            if (!tip.isEmpty()) return tip;
        } else if (column == 0) {
            return Text(index.row(), 0);
        }
    } else if (role == Qt::TextAlignmentRole && column < static_cast<int>(alignments.size())) {
        // The icon view centres its captions whatever the columns say.
        if (owner.ViewStyle() == TViewStyle::vsReport) {
            return QVariant::fromValue(alignments[static_cast<size_t>(column)]);
        }
    }
    return QVariant();
}

QVariant TListViewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The check covers both vectors indexed below, because AddColumn extends captions and
    // alignments together. The single column reported before any AddColumn therefore has no header
    // text.
    if (orientation != Qt::Horizontal || section < 0 ||
        section >= static_cast<int>(columns.size())) {
        return QVariant();
    }
    if (role == Qt::DisplayRole) return columns[static_cast<size_t>(section)];
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(alignments[static_cast<size_t>(section)]);
    }
    return QVariant();
}

Qt::ItemFlags TListViewModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // This marks rows as draggable but starts nothing by itself; whether a drag begins is up to
    // the views, through SetDragEnabled.
    if (index.isValid()) flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QStringList TListViewModel::mimeTypes() const {
    return {QStringLiteral("text/uri-list")};
}

QMimeData* TListViewModel::mimeData(const QModelIndexList& indexes) const {
    std::vector<intptr_t> data;
    for (const QModelIndex& index : indexes) {
        // A selected row arrives as one index per selected column. Taking column 0 alone lists
        // each row's data once. The proxy has already mapped the indexes, so their rows are places
        // in the model's vector.
        if (!index.isValid() || index.column() != 0) continue;
        data.push_back(rows[static_cast<size_t>(index.row())].data);
    }
    QList<QUrl> urls;
    // The handler has to fill urls before emit returns, as the list is a local read on the next
    // line. A queued connection would not work here.
    emit owner.DragStarted(data, &urls);
    // With null data the view gives up the drag, so a handler can refuse one by leaving the list
    // empty.
    if (urls.isEmpty()) return nullptr;
    auto* mime = new QMimeData;
    mime->setUrls(urls);
    return mime;
}

// ---- Proxy -------------------------------------------------------------------------------

bool TListFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    // Calling an empty std::function throws, so the test is needed as well as meaning that every
    // row shows.
    if (!filter) return true;
    return filter(rows.rows[static_cast<size_t>(sourceRow)].data);
}

// ---- View --------------------------------------------------------------------------------

namespace {

// The report's table: Home and End go to the first and last row (Shift selecting up to it) as
// Ctrl+Home and Ctrl+End do, not to the first and last column of the row.
class TReportTable : public QTableView {
  protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
        // The other cursor moves keep the table's own behaviour.
        if (action != MoveHome && action != MoveEnd) {
            return QTableView::moveCursor(action, modifiers);
        }
        // The row only: the column stays, so the list does not scroll sideways to the last
        // column.
        const QModelIndex to = QTableView::moveCursor(action, modifiers | Qt::ControlModifier);
        // With no current cell the column falls back to 0. In an empty table the target is invalid
        // and is returned as it is.
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        return to.isValid() ? model()->index(to.row(), column) : to;
    }
};

// The keys of count rows one after another, append(i, key) adding row i's; start gets where
// each begins, and one more place for the end.
std::string MakeKeys(size_t count, std::vector<size_t>& start,
                     const std::function<void(size_t, std::string&)>& append) {
    // The block is reserved from the first keys' length, rather than grown by doubling: a
    // million keys fill tens of megabytes.
    constexpr size_t kSample = 1024;
    std::string keys;
    // Key i occupies the bytes from start[i] up to start[i + 1], so the last key needs the extra
    // place to have an end.
    start.resize(count + 1);
    for (size_t i = 0; i < count; ++i) {
        // The average length of the first 1024 keys is scaled to all rows plus a quarter. If they
        // took 20480 bytes, the average is 20, and a million rows reserve 20 * 1000000 / 4 * 5 =
        // 25000000 bytes. Longer keys later on still fit, as the string can grow. With 1024 rows
        // or fewer this line is never reached.
        if (i == kSample) keys.reserve(keys.size() / kSample * count / 4 * 5);
        start[i] = keys.size();
        append(i, keys);
    }
    start[count] = keys.size();
    return keys;
}

}  // namespace

void KeepSelectionVisible(QWidget* view) {
    // The Inactive colour group takes over the Active group's highlight pair. Background and text
    // colour go together, so selected text stays readable on its highlight.
    QPalette palette = view->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    view->setPalette(palette);
}

TListView::TListView(QWidget* parent) : QWidget(parent) {
    model = new TListViewModel(*this);
    model->setParent(this);
    proxy = new TListFilterProxy(*model);
    proxy->setParent(this);
    // Changed data does not make the proxy filter again on its own; InvalidateFilter does that on
    // request.
    proxy->setDynamicSortFilter(false);
    proxy->setSourceModel(model);
    stack = new QStackedWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack);

    reportView = new TReportTable;
    reportView->setModel(proxy);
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
    // The row height follows the font but never drops below 18 pixels: a font 13 high gives
    // max(18, 17) = 18, one 20 high gives 24. With a fixed size the rows need not be measured one
    // by one.
    reportView->verticalHeader()->setDefaultSectionSize(
        std::max(18, reportView->fontMetrics().height() + 4));
    QHeaderView* header = reportView->horizontalHeader();
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The table's built-in sorting stays off. Clicks reach HeaderClicked through sectionClicked,
    // and the sort indicator is hidden until SortBy names a column.
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    reportView->setContextMenuPolicy(Qt::CustomContextMenu);
    KeepSelectionVisible(reportView);

    iconView = new QListView;
    iconView->setModel(proxy);
    // This has to follow setModel on both views: setModel gives a view a new selection model,
    // which would undo the sharing, and a shared one must belong to the same proxy.
    iconView->setSelectionModel(reportView->selectionModel());
    iconView->setViewMode(QListView::IconMode);
    iconView->setIconSize(QSize(128, 128));
    // A cell leaves 20 pixels beside the 128-pixel picture and 36 below it, where the wrapped
    // caption goes.
    iconView->setGridSize(QSize(148, 164));
    iconView->setUniformItemSizes(true);
    iconView->setMovement(QListView::Static);
    iconView->setResizeMode(QListView::Adjust);
    iconView->setWrapping(true);
    iconView->setWordWrap(true);
    iconView->setTextElideMode(Qt::ElideMiddle);
    iconView->setSelectionMode(QAbstractItemView::SingleSelection);
    // A thumbnail picked is its whole row picked, as in the report: one selection for both.
    iconView->setSelectionBehavior(QAbstractItemView::SelectRows);
    iconView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    iconView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    iconView->setContextMenuPolicy(Qt::CustomContextMenu);
    KeepSelectionVisible(iconView);

    // The views were created without a parent; the stack takes ownership of them here.
    stack->addWidget(reportView);
    stack->addWidget(iconView);
    stack->setCurrentWidget(reportView);
    setFocusProxy(reportView);

    // One connection serves both looks because the selection model is shared. A model reset
    // empties the selection without this signal, so Clear and EndUpdate do not lead to Change by
    // way of it.
    connect(reportView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { emit Change(); });
    connect(header, &QHeaderView::sectionClicked, this, &TListView::HeaderClicked);
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(reportView), static_cast<QAbstractItemView*>(iconView)}) {
        connect(view, &QAbstractItemView::doubleClicked, this, [this] { emit DblClick(); });
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& p) {
            emit ContextPopup(view->viewport()->mapToGlobal(p));
        });
        view->installEventFilter(this);
    }
}

bool TListView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == reportView || watched == iconView)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers() == Qt::NoModifier) {
            // Enter acts on the selection as a double-click does.
            emit DblClick();
            // Returning true keeps the key from the view, which would otherwise handle it too.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TListView::AddColumn(const QString& caption, int width, Qt::Alignment alignment) {
    // The first column leaves the reported count at 1, so a column insertion notice would not
    // match it. A reset fits every case, at the price of dropping the selection.
    model->beginResetModel();
    model->columns.push_back(caption);
    model->alignments.push_back(alignment);
    model->endResetModel();
    // The header knows the new section only after the reset has ended, so the width is set last.
    reportView->setColumnWidth(static_cast<int>(model->columns.size()) - 1, width);
}

void TListView::SetColumnHidden(int column, bool hidden) {
    reportView->setColumnHidden(column, hidden);
}

void TListView::ShowColumnBeside(int column, int after, bool shown, int minWidth) {
    QHeaderView* header = reportView->horizontalHeader();
    // besideFrom doubles as the state: it is 0 or more exactly while a column is shown beside
    // another. Asking again for the state already in force changes nothing, so the remembered
    // place and widths are not overwritten.
    if (shown == (besideFrom >= 0)) return;
    if (!shown) {
        reportView->setColumnHidden(column, true);
        header->moveSection(header->visualIndex(column), besideFrom);
        besideFrom = -1;
        for (const FittedWidth& f : fitted) {
            // A width that no longer equals the one set by the fitting was changed since, and is
            // kept.
            if (reportView->columnWidth(f.column) == f.set) {
                reportView->setColumnWidth(f.column, f.before);
            }
        }
        fitted.clear();
        return;
    }
    besideFrom = header->visualIndex(column);
    // Taking the column out shifts everything to its right by one, hence the two cases. From place
    // 5 to beside place 1 the target is 2. From place 0 to beside place 3, to is 4 but the move
    // goes to 3, because the neighbour slides down to 2.
    const int to = header->visualIndex(after) + 1;
    header->moveSection(besideFrom, besideFrom < to ? to - 1 : to);
    reportView->setColumnHidden(column, false);
    // The room of the view and what lies before `after`; nothing to fit in a view not laid out.
    const int room = reportView->viewport()->width();
    const int lead = header->sectionPosition(after);
    // The shown column keeps at least a third of the room (or its own width, when less).
    const auto fit = [&](int c, int width, int floor) {
        // Columns are only ever narrowed here. One already below minWidth or the floor gets a
        // computed width no smaller than its own and is left alone, without an entry in fitted.
        const int old = reportView->columnWidth(c);
        width = std::max({width, minWidth, std::min(floor, old)});
        if (width >= old) return;
        reportView->setColumnWidth(c, width);
        fitted.push_back({c, old, width});
    };
    if (room > 0) {
        // The order matters, as the second call uses the width the first one left. With room 600,
        // lead 0, minWidth 80, the shown column at 300 and its neighbour at 500, the first
        // computes 100, is held at 600 / 3 = 200, and the second then narrows the neighbour to
        // 400. Together they fill the 600.
        fit(column, room - lead - reportView->columnWidth(after), room / 3);
        fit(after, room - lead - reportView->columnWidth(column), 0);
    }
    reportView->horizontalScrollBar()->setValue(0);
}

void TListView::SetRowSource(const TListRowSource* source) {
    // The ranking was made from the old source's keys and must not order rows of the new one. Rows
    // already present stay in the model and take their texts from the new source.
    SortKeysChanged();
    model->beginResetModel();
    model->source = source;
    model->endResetModel();
}

QAbstractItemView* TListView::ActiveView() const {
    if (viewStyle == TViewStyle::vsIcon) return iconView;
    return reportView;
}

QPixmap TListView::RowImage(int modelRow) const {
    if (modelRow < 0 || modelRow >= ModelCount()) return QPixmap();
    const TListViewModel::Row& row = model->rows[static_cast<size_t>(modelRow)];
    const bool large = viewStyle == TViewStyle::vsIcon;
    // The source's own picture wins for source rows. Without one, the image list of the current
    // look is asked for the row's imageIndex, passed on as it is, -1 included.
    if (model->source && row.item < 0) {
        QPixmap own = model->source->Picture(row.data, large);
        if (!own.isNull()) return own;
    }
    const TImageList* images = large ? largeImages : smallImages;
    if (!images) return QPixmap();
    return images->Image(row.imageIndex);
}

void TListView::BeginUpdate() {
    materialized.clear();
    // Calls nest, and the reset is opened by the outermost one alone. From here until the matching
    // EndUpdate the rows may change without any notice to the views.
    if (updateCount++ == 0) model->beginResetModel();
}

void TListView::EndUpdate() {
    // An EndUpdate without a BeginUpdate is ignored, so the count cannot go negative.
    if (updateCount == 0) return;
    if (--updateCount == 0) {
        // The sort comes before the end of the reset, so the views read the rows once, in their
        // final order. Scrolling to the top waits until after it, and happens only if the list was
        // cleared during the update.
        if (sortColumn >= 0) SortRows();
        model->endResetModel();
        if (clearedInUpdate) ScrollToTop();
        clearedInUpdate = false;
    }
}

void TListView::Clear() {
    materialized.clear();
    // Inside an update the reset is already open, so a second one must not begin. The scrolling is
    // left to EndUpdate. Columns, sort column and ranking survive a clear.
    if (updateCount > 0) {
        model->rows.clear();
        model->texts.clear();
        clearedInUpdate = true;
        return;
    }
    model->beginResetModel();
    model->rows.clear();
    model->texts.clear();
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
    const int row = ModelCount();
    const auto add = [&] {
        // Both sizes are read before the push: the first is the place the item takes in texts on
        // the next line, the second the row's place in adding order. Because Clear empties both
        // vectors together, the added values are always 0 to n - 1 without gaps, which SortRows
        // relies on.
        model->rows.push_back({item.data, item.imageIndex, item.overlayIndex,
                               static_cast<int>(model->texts.size()),
                               static_cast<uint32_t>(model->rows.size())});
        model->texts.push_back(item);
    };
    if (updateCount > 0) {
        add();
        return row;
    }
    if (sortColumn >= 0) {
        // Into its sorted place: the rows are sorted again.
        BeginUpdate();
        add();
        EndUpdate();
        // Where the row landed is known only after the sort, so it is looked up by its data.
        return RowOfData(item.data);
    }
    model->beginInsertRows(QModelIndex(), row, row);
    add();
    model->endInsertRows();
    return row;
}

void TListView::AddRow(intptr_t rowData, int imageIndex, int overlayIndex) {
    // The -1 marks a row whose texts come from the source. No notice goes to the views, so the
    // reset opened by BeginUpdate has to cover it.
    model->rows.push_back(
        {rowData, imageIndex, overlayIndex, -1, static_cast<uint32_t>(model->rows.size())});
}

void TListView::PicturesChanged() {
    // A repaint is enough: the rows on screen ask the model for their pictures again as they are
    // drawn.
    ActiveView()->viewport()->update();
}

int TListView::Count() const {
    return proxy->rowCount();
}

int TListView::SourceRow(int shownRow) const {
    // A shown row out of range gives an invalid index, whose row is -1; callers test for that.
    return proxy->mapToSource(proxy->index(shownRow, 0)).row();
}

const TListItem& TListView::Item(int index) const {
    const int row = SourceRow(index);
    if (row < 0) {
        // The shared empty item is cleared on each use before its reference is handed out.
        none = TListItem();
        return none;
    }
    const TListViewModel::Row& r = model->rows[static_cast<size_t>(row)];
    if (r.item >= 0) return model->texts[static_cast<size_t>(r.item)];
    // The map is keyed by model row and its elements stay put when others are added, so references
    // to several rows can be held at once. Sorting, clearing or beginning an update empties the
    // map, since the keys would then mean other rows. The texts are fetched anew on each call.
    TListItem& scratch = materialized[row];
    scratch.caption = model->Text(row, 0);
    for (int c = 0; c < kListSubItems; ++c) scratch.subItems[c] = model->Text(row, c + 1);
    scratch.imageIndex = r.imageIndex;
    scratch.overlayIndex = r.overlayIndex;
    scratch.data = r.data;
    return scratch;
}

intptr_t TListView::Data(int index) const {
    const int row = SourceRow(index);
    return row < 0 ? 0 : model->rows[static_cast<size_t>(row)].data;
}

void TListView::ForEachShownData(const std::function<void(intptr_t data)>& each) const {
    for (const TListViewModel::Row& row : model->rows) {
        // This applies the proxy's test directly, so a filter just set counts here even before
        // InvalidateFilter has updated the views.
        if (!proxy->filter || proxy->filter(row.data)) each(row.data);
    }
}

int TListView::ItemIndex() const {
    int first = -1;
    for (const QModelIndex& index : reportView->selectionModel()->selectedRows()) {
        // selectedRows promises no order, so the smallest row is searched for.
        if (first < 0 || index.row() < first) first = index.row();
    }
    return first;
}

std::vector<int> TListView::SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : reportView->selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TListView::SelectAll() {
    if (multiSelect) ActiveView()->selectAll();
}

void TListView::SetItemIndex(int index) {
    QItemSelectionModel* selection = reportView->selectionModel();
    if (index < 0 || index >= Count()) {
        // Any index out of range clears the selection, not just -1. The focused row stays, as
        // clearSelection does not touch the current index.
        selection->clearSelection();
        return;
    }
    // Selecting scrolls nothing; callers bring the row into view when they want to.
    reportView->setAutoScroll(false);
    iconView->setAutoScroll(false);
    selection->setCurrentIndex(proxy->index(index, 0),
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
        proxy->index(index, 0),
        (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
            QItemSelectionModel::Rows);
}

void TListView::SelectRows(const std::vector<int>& rows) {
    std::vector<int> sorted;
    sorted.reserve(rows.size());
    const int count = Count();
    for (int row : rows) {
        if (row >= 0 && row < count) sorted.push_back(row);
    }
    std::sort(sorted.begin(), sorted.end());
    // Duplicates must go before the runs are formed, as a run continues only where the next row is
    // exactly one higher. Rows 7, 3, 4, 5, 4 become 3, 4, 5, 7 and then the ranges 3 to 5 and 7 to
    // 7.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // One range per run of consecutive rows.
    QItemSelection selection;
    for (size_t i = 0; i < sorted.size();) {
        size_t end = i;
        while (end + 1 < sorted.size() && sorted[end + 1] == sorted[end] + 1) ++end;
        selection.select(proxy->index(sorted[i], 0), proxy->index(sorted[end], 0));
        i = end + 1;
    }
    reportView->selectionModel()->select(
        selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TListView::SetMultiSelect(bool on) {
    multiSelect = on;
    const auto mode =
        on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection;
    reportView->setSelectionMode(mode);
    iconView->setSelectionMode(mode);
}

int TListView::RowOfData(intptr_t rowData) const {
    for (int row = 0; row < ModelCount(); ++row) {
        if (model->rows[static_cast<size_t>(row)].data != rowData) continue;
        // The first model row with this data decides. If the filter hides it, the mapped index is
        // invalid and its row is -1. The search is linear over the model.
        return proxy->mapFromSource(model->index(row, 0)).row();
    }
    return -1;
}

// The column is the header's logical index, so it still names the same model column after
// ShowColumnBeside has moved a section.
void TListView::HeaderClicked(int column) {
    // Each click on a column sorts up, then down; on the first column a third click returns
    // to the model's own order.
    if (column != sortColumn) {
        SortBy(column, Qt::AscendingOrder);
    } else if (sortOrder == Qt::AscendingOrder) {
        SortBy(column, Qt::DescendingOrder);
    } else if (column == 0) {
        SortBy(-1, Qt::AscendingOrder);
    } else {
        SortBy(column, Qt::AscendingOrder);
    }
}

void TListView::SortBy(int column, Qt::SortOrder order) {
    sortColumn = column;
    sortOrder = order;
    QHeaderView* header = reportView->horizontalHeader();
    header->setSortIndicatorShown(column >= 0);
    if (column >= 0) header->setSortIndicator(column, order);
    if (updateCount > 0) return;  // EndUpdate sorts the rows filled meanwhile
    // With fewer than two rows nothing can move, but column and order are stored already and apply
    // to later fills.
    if (model->rows.size() < 2) return;
    // The proxy keeps persistent indexes (the selection, the current row) into the model:
    // they follow their rows.
    emit model->layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The added place travels with its row and so identifies it across the sort. It has to be
    // noted before SortRows reorders the vector.
    std::vector<uint32_t> was(model->rows.size());
    for (size_t i = 0; i < was.size(); ++i) was[i] = model->rows[i].added;
    SortRows();
    std::vector<int> now(was.size());  // by the place added: the row's new place
    for (size_t i = 0; i < model->rows.size(); ++i) now[model->rows[i].added] = static_cast<int>(i);
    // The list is taken only after layoutAboutToBeChanged, because the proxy may create persistent
    // indexes in answer to that signal.
    const QModelIndexList from = model->persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from) {
        // Old row to added place to new row. If A, B, C (added 0, 1, 2) become C, A, B, then now
        // is 1, 2, 0, and an index on A at row 0 moves to row 1.
        to.push_back(model->index(now[was[static_cast<size_t>(index.row())]], index.column()));
    }
    model->changePersistentIndexList(from, to);
    emit model->layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TListView::SortRows() {
    // Items made by Item() are kept by model row, and those numbers are about to change.
    materialized.clear();
    std::vector<TListViewModel::Row>& rows = model->rows;
    const size_t n = rows.size();
    if (n < 2) return;
    // The rows in the order they were added: their added places are 0 .. n - 1.
    std::vector<TListViewModel::Row> added(n);
    for (TListViewModel::Row& row : rows) added[row.added] = row;
    if (sortColumn < 0) {
        rows = std::move(added);
        return;
    }
    // Where the ranking serves, it has already set the rows. Otherwise keys are made for just the
    // rows listed.
    if (SortByRanking(added)) return;
    std::vector<size_t> start;
    const std::string keys = MakeKeys(n, start, [&](size_t i, std::string& key) {
        model->AppendSortKey(added[i], sortColumn, key);
    });
    // Equal rows keep the order they were added in, whichever way the column sorts.
    const twSort::SortedKeys sorted = twSort::SortKeys(keys, start);
    rows = InGroupOrder(added, sorted.order, sorted.firstOfGroup, false);
}

std::vector<TListViewModel::Row> TListView::InGroupOrder(
    const std::vector<TListViewModel::Row>& added, const std::vector<uint32_t>& order,
    const std::vector<bool>& firstOfGroup, bool sortGroups) const {
    std::vector<TListViewModel::Row> sorted;
    sorted.reserve(order.size());
    std::vector<size_t> groups;  // where each group of equal keys begins in sorted
    for (size_t i = 0; i < order.size(); ++i) {
        // groups collects the start of every run of equal keys, and the push after the loop adds
        // the end of the last one, so group g runs from groups[g] to groups[g + 1].
        if (firstOfGroup[i]) groups.push_back(sorted.size());
        sorted.push_back(added[order[i]]);
    }
    groups.push_back(sorted.size());
    if (sortGroups) {
        for (size_t g = 0; g + 1 < groups.size(); ++g) {
            if (groups[g + 1] - groups[g] < 2) continue;
            std::sort(sorted.begin() + static_cast<ptrdiff_t>(groups[g]),
                      sorted.begin() + static_cast<ptrdiff_t>(groups[g + 1]),
                      [](const auto& a, const auto& b) { return a.added < b.added; });
        }
    }
    if (sortOrder == Qt::AscendingOrder) return sorted;
    // Down: the groups from the last, each in the order its rows were added.
    std::vector<TListViewModel::Row> down;
    down.reserve(sorted.size());
    // Reversing whole groups instead of single rows keeps equal rows in adding order. Rows 0 to 3
    // with keys a, b, b, c go down as 3, 1, 2, 0, where a plain reversal would give 3, 2, 1, 0.
    for (size_t g = groups.size() - 1; g > 0; --g) {
        down.insert(down.end(), sorted.begin() + static_cast<ptrdiff_t>(groups[g - 1]),
                    sorted.begin() + static_cast<ptrdiff_t>(groups[g]));
    }
    return down;
}

bool TListView::SortByRanking(const std::vector<TListViewModel::Row>& added) {
    const size_t all = model->source ? model->source->DataCount() : 0;
    const size_t n = added.size();
    // Worth ordering every possible row for a later listing only when this one holds many.
    if (all == 0 || all > UINT32_MAX || (ranking.column != sortColumn && n * 4 < all)) {
        // With 1000000 possible rows, a listing of 200000 is sorted by itself, while one of 250000
        // is enough to build the ranking. Once it exists for the column, listings of any size use
        // it. Places are stored in 32 bits, hence the upper limit.
        return false;
    }
    // Rows of the source only, each data at most once.
    std::vector<uint32_t> rowAt(all, 0);  // by data: the added place + 1, 0 for none
    bool inDataOrder = true;
    for (size_t i = 0; i < n; ++i) {
        const TListViewModel::Row& row = added[i];
        // A row with its own texts, data outside the source's range or a repeated data value ends
        // the attempt before the model or the ranking is touched, and SortRows then sorts by the
        // rows' own keys.
        if (row.item >= 0 || row.data < 0 || static_cast<size_t>(row.data) >= all) return false;
        uint32_t& at = rowAt[static_cast<size_t>(row.data)];
        if (at != 0) return false;
        at = static_cast<uint32_t>(i + 1);
        // When data rises in adding order, the ranking's order among equal keys is already the
        // adding order, and the sort inside groups can be skipped. Rows added with data 9, then 2,
        // need it.
        if (i > 0 && row.data < added[i - 1].data) inDataOrder = false;
    }
    // A changed DataCount is noticed here, but changed keys under the same count are not, so
    // SortKeysChanged has to be called for those.
    if (ranking.column != sortColumn || ranking.order.size() != all) {
        std::vector<size_t> start;
        const std::string keys = MakeKeys(all, start, [&](size_t d, std::string& key) {
            // Keys are made for every data value from 0 up, listed or not, so the source must be
            // able to answer for all of them. The key's index is the data, which makes
            // ranking.order a list of data values.
            model->source->AppendSortKey(static_cast<intptr_t>(d), sortColumn, key);
        });
        twSort::SortedKeys sorted = twSort::SortKeys(keys, start);
        ranking.column = sortColumn;
        ranking.order = std::move(sorted.order);
        ranking.firstOfGroup = std::move(sorted.firstOfGroup);
    }
    // The ranking's order with the rows not listed left out; a group of equal keys begins
    // where its first listed row is.
    std::vector<uint32_t> order;
    std::vector<bool> firstOfGroup;
    order.reserve(n);
    firstOfGroup.reserve(n);
    bool newGroup = true;
    for (size_t place = 0; place < all; ++place) {
        // The mark is held until a listed row takes it. With data 4, 7 in one group and 1, 3 in
        // the next, listing just 7 and 3 marks both as first; without the carry they would merge
        // into one group.
        if (ranking.firstOfGroup[place]) newGroup = true;
        const uint32_t at = rowAt[ranking.order[place]];
        if (at == 0) continue;
        order.push_back(at - 1);
        firstOfGroup.push_back(newGroup);
        newGroup = false;
    }
    // Equal keys are ranked by data: the rows' own order where it was another.
    model->rows = InGroupOrder(added, order, firstOfGroup, !inDataOrder);
    return true;
}

void TListView::SortKeysChanged() {
    // The empty ranking has column -1, which matches no sorted column, so the next sort that
    // qualifies builds it again. The rows on show are not reordered here.
    ranking = Ranking();
}

void TListView::SetFilter(std::function<bool(intptr_t data)> filter) {
    // This stores the filter without running it; Count and the row mapping keep to the old result
    // until InvalidateFilter.
    proxy->filter = std::move(filter);
}

void TListView::InvalidateFilter() {
    proxy->invalidate();
}

void TListView::SetViewStyle(TViewStyle style) {
    if (style == viewStyle) return;
    // The focus is read before viewStyle changes, since ActiveView goes by it and would name the
    // other view afterwards.
    const bool hadFocus = ActiveView()->hasFocus();
    viewStyle = style;
    stack->setCurrentWidget(ActiveView());
    setFocusProxy(ActiveView());
    if (hadFocus) ActiveView()->setFocus();
    // The new look opens on the focused row, as the old one showed it.
    const QModelIndex current = reportView->selectionModel()->currentIndex();
    if (current.isValid()) {
        // The view just brought up may have its layout still pending, and scrollTo needs the
        // positions.
        ActiveView()->doItemsLayout();
        ActiveView()->scrollTo(current, QAbstractItemView::EnsureVisible);
    }
    ActiveView()->viewport()->update();
}

void TListView::SetBackgroundColour(const QColor& colour) {
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(reportView), static_cast<QAbstractItemView*>(iconView)}) {
        // Starting from the view's own palette keeps the highlight colours that
        // KeepSelectionVisible put there.
        QPalette palette = view->palette();
        palette.setColor(QPalette::Base, colour);
        view->setPalette(palette);
    }
}

void TListView::ResetBackgroundColour() {
    // The colour comes from this widget's palette, which SetBackgroundColour leaves alone because
    // it sets the two child views.
    const QColor window = QWidget::palette().color(QPalette::Base);
    SetBackgroundColour(window);
}

int TListView::TopItem() const {
    if (viewStyle != TViewStyle::vsReport) return -1;
    // Rows changed just before may not be laid out yet, so that is done first. rowAt(0) counts a
    // partly scrolled-off row as the top one and gives -1 where no row lies.
    reportView->doItemsLayout();
    return reportView->rowAt(0);
}

QRect TListView::ItemRect(int index) const {
    if (index < 0 || index >= Count()) return QRect();
    // In the report this is the rectangle of the row's cell in column 0.
    return ActiveView()->visualRect(proxy->index(index, 0));
}

std::vector<intptr_t> TListView::VisibleRowData() const {
    std::vector<intptr_t> shown;
    const QAbstractItemView* view = ActiveView();
    const QRect area = view->viewport()->rect();
    // Every shown row is asked for its rectangle, so the cost grows with the length of the list,
    // not with the size of the view.
    for (int row = 0; row < Count(); ++row) {
        if (view->visualRect(proxy->index(row, 0)).intersects(area)) {
            shown.push_back(model->rows[static_cast<size_t>(SourceRow(row))].data);
        }
    }
    return shown;
}

void TListView::ScrollBy(int dx, int dy) {
    QAbstractItemView* view = ActiveView();
    // A refill lays the rows out lazily; the scroll range must be known first.
    view->doItemsLayout();
    // The bars clamp the value to their range, so too large a step stops at the edge. Vertical
    // steps are pixels because the constructor sets ScrollPerPixel on both views.
    if (dy) view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() + dy);
    if (dx) view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->value() + dx);
}

void TListView::MakeVisible(int index) {
    if (index < 0 || index >= Count()) return;
    QAbstractItemView* view = ActiveView();
    view->doItemsLayout();
    view->scrollTo(proxy->index(index, 0), QAbstractItemView::EnsureVisible);
}

void TListView::Arrange() {
    if (viewStyle == TViewStyle::vsIcon) iconView->doItemsLayout();
}

std::vector<int> TListView::ColumnWidths() const {
    std::vector<int> widths;
    for (int c = 0; c < static_cast<int>(model->columns.size()); ++c) {
        widths.push_back(reportView->columnWidth(c));
    }
    for (const FittedWidth& f : fitted) {
        // The same test as when the column is hidden again: a column narrowed from 500 to 400 is
        // reported as 500, but as 420 if it was dragged to that since.
        if (widths[static_cast<size_t>(f.column)] == f.set) {
            widths[static_cast<size_t>(f.column)] = f.before;
        }
    }
    return widths;
}

void TListView::SetColumnWidths(const std::vector<int>& widths) {
    for (size_t c = 0; c < widths.size() && c < model->columns.size(); ++c) {
        // A hidden column reads as 0 in ColumnWidths. Skipping such values here means that
        // restoring saved widths does not wipe out its real one.
        if (widths[c] > 0) reportView->setColumnWidth(static_cast<int>(c), widths[c]);
    }
}

void TListView::SetDragEnabled(bool on) {
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(reportView), static_cast<QAbstractItemView*>(iconView)}) {
        view->setDragEnabled(on);
        // DragOnly lets rows be dragged out while the list itself accepts no drops.
        view->setDragDropMode(on ? QAbstractItemView::DragOnly : QAbstractItemView::NoDragDrop);
        view->setDefaultDropAction(Qt::CopyAction);
    }
}
