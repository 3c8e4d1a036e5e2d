// The file list control: rows in one model, shown either as a report (a table with columns and
// small images) or as large icons. A proxy between the model and both looks sorts the rows and
// hides those a filter rejects; both looks share the proxy and the selection, so switching the
// look keeps both. Row numbers in this interface are rows as shown (after sorting and
// filtering).
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QPixmap>
#include <QSortFilterProxyModel>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class QListView;
class QStackedWidget;
class QTableView;
class QAbstractItemView;
class TImageList;
class TListView;

enum class TViewStyle { vsIcon, vsReport };

// The selection stays highlighted while the control does not have the focus.
void KeepSelectionVisible(QWidget* view);

constexpr int kListSubItems = 6;

struct TListItem {
    QString caption;
    QString subItems[kListSubItems];
    int imageIndex = -1;
    int overlayIndex = -1;
    intptr_t data = 0;
};

// Texts, order and pictures of rows known by their data alone, made only when a row is drawn
// or sorted: a list of a million rows costs a million small records, not a million texts.
class TListRowSource {
  public:
    virtual ~TListRowSource() = default;
    // Column 0 is the caption, column c the sub-item c - 1.
    virtual QString Text(intptr_t data, int column) const = 0;
    // Appends the row's sort key for the column: rows sort by their keys compared as bytes
    // (memcmp, the shorter first). Made once per row for each sort, never per comparison.
    virtual void AppendSortKey(intptr_t data, int column, std::string& key) const = 0;
    // Rows of this source may hold any data from 0 to DataCount() - 1, each at most once:
    // the list then orders all of them by a column once and takes the order of the rows it
    // lists from there, so that a listing that narrows or widens (a search's hits as the
    // pattern is typed) is not sorted again. 0: the rows are sorted as they come.
    virtual size_t DataCount() const { return 0; }
    // The tooltip of the row's cell in the column: the caption's is the caption unless the
    // source knows more; other cells have none unless the source gives one.
    virtual QString ToolTip(intptr_t data, int column) const {
        return column == 0 ? Text(data, 0) : QString();
    }
    // The row's own picture in the large-icon (large) or report look, drawn in place of its
    // image; null when it has none (yet).
    virtual QPixmap Picture(intptr_t data, bool large) const {
        (void)data;
        (void)large;
        return QPixmap();
    }
};

// Sort keys of numbers, for AppendSortKey: 8 bytes, most significant first.
void AppendNumberKey(std::string& key, uint64_t value);
void AppendNumberKey(std::string& key, int64_t value);

class TListViewModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit TListViewModel(TListView& view) : owner(view) {}
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

  private:
    friend class TListView;
    friend class TListFilterProxy;
    struct Row {
        intptr_t data = 0;
        int imageIndex = -1;
        int overlayIndex = -1;
        int item = -1;       // the row's texts in texts; -1 for a row of the source
        uint32_t added = 0;  // the row's place in the order rows were added
    };
    QString Text(int row, int column) const;
    QString Text(const Row& row, int column) const;
    void AppendSortKey(const Row& row, int column, std::string& key) const;
    TListView& owner;
    // In the order shown before filtering: the order added, or sorted.
    std::vector<Row> rows;
    std::vector<TListItem> texts;  // rows added with their texts; empty for a row source
    const TListRowSource* source = nullptr;
    std::vector<QString> columns;
    std::vector<Qt::Alignment> alignments;
};

// Hides the rows a filter rejects; the order is the model's own (the model sorts its rows).
class TListFilterProxy : public QSortFilterProxyModel {
    Q_OBJECT
  public:
    explicit TListFilterProxy(TListViewModel& source) : rows(source) {}
    // Rows the filter rejects are hidden; an empty filter shows every row.
    std::function<bool(intptr_t data)> filter;

  protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

  private:
    TListViewModel& rows;
};

class TListView : public QWidget {
    Q_OBJECT
  public:
    explicit TListView(QWidget* parent = nullptr);

    void AddColumn(const QString& caption, int width,
                   Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
    void SetColumnHidden(int column, bool hidden);
    // Shows column right after the column `after` (a column kept hidden otherwise, such as the
    // folder of search hits), sized so that both show in the view without scrolling sideways
    // where the view is wide enough: the shown column first gives up width (down to a third of
    // the view), then `after`, neither below minWidth. Hiding it again puts it back where it was
    // and gives the columns back the widths they had before, unless the user changed them
    // meanwhile.
    void ShowColumnBeside(int column, int after, bool shown, int minWidth);
    void SetLargeImages(const TImageList* images) { largeImages = images; }
    void SetSmallImages(const TImageList* images) { smallImages = images; }
    // Texts of rows added with AddRow come from the source (not owned; null: none).
    void SetRowSource(const TListRowSource* source);

    // Between BeginUpdate and EndUpdate rows change without drawing; EndUpdate shows them once.
    void BeginUpdate();
    void EndUpdate();
    void Clear();
    // Adds a row with its texts at the end of the model; returns its index there.
    int AddItem(const TListItem& item);
    // Adds a row whose texts the row source gives; only inside BeginUpdate/EndUpdate.
    void AddRow(intptr_t data, int imageIndex, int overlayIndex);
    // The row source's pictures changed: the rows on screen are drawn again.
    void PicturesChanged();
    // Rows as shown.
    int Count() const;
    // The shown row's texts and data. The reference holds until the rows change.
    const TListItem& Item(int index) const;
    intptr_t Data(int index) const;
    // Calls each with the data of every shown row, in the model's order (not the shown one):
    // for totals over a long list, without mapping each row through the sort.
    void ForEachShownData(const std::function<void(intptr_t data)>& each) const;
    // Rows of the model, whatever the filter shows.
    int ModelCount() const { return static_cast<int>(model->rows.size()); }

    // Index of the first selected row, -1 when none.
    int ItemIndex() const;
    // Selects the row and makes it the focused one; -1 clears the selection.
    void SetItemIndex(int index);
    bool IsSelected(int index) const;
    void SetSelected(int index, bool selected);
    // Makes exactly these shown rows (in any order; out of range ones are left out) the
    // selection, in one change: Change fires once, however many rows there are. The focused
    // row stays.
    void SelectRows(const std::vector<int>& rows);
    // The shown rows that are selected, in shown order.
    std::vector<int> SelectedRows() const;
    void SelectAll();
    bool MultiSelect() const { return multiSelect; }
    void SetMultiSelect(bool on);
    // The shown row whose data is given, -1 when none.
    int RowOfData(intptr_t data) const;

    // Sorting: column -1 is the order the rows were added in. Each row's key is made once,
    // then the keys are sorted; rows added later (a fill) take the same order.
    void SortBy(int column, Qt::SortOrder order);
    // The row source's keys changed (another archive): what the list ordered by them goes.
    void SortKeysChanged();
    int SortColumn() const { return sortColumn; }
    Qt::SortOrder SortOrder() const { return sortOrder; }
    // Filtering: the filter decides which rows show; InvalidateFilter after it changes.
    void SetFilter(std::function<bool(intptr_t data)> filter);
    void InvalidateFilter();

    TViewStyle ViewStyle() const { return viewStyle; }
    void SetViewStyle(TViewStyle style);
    void SetBackgroundColour(const QColor& colour);
    void ResetBackgroundColour();

    // Report view: the row at the top of the visible area, -1 when none or in another view.
    int TopItem() const;
    // The row's bounding rectangle in the visible area's coordinates.
    QRect ItemRect(int index) const;
    // The data of the shown rows that lie at least partly in the visible area, in shown order.
    std::vector<intptr_t> VisibleRowData() const;
    // Scrolls the visible area by the given pixels (positive: down or right).
    void ScrollBy(int dx, int dy);
    // Scrolls so that the row is wholly visible.
    void MakeVisible(int index);
    // Large-icon view: lays the icons out again in the default arrangement.
    void Arrange();

    QTableView* ReportView() const { return reportView; }
    QListView* IconView() const { return iconView; }
    QAbstractItemView* ActiveView() const;
    // The picture of a model row in the current look: the source's own, else its image.
    QPixmap RowImage(int modelRow) const;
    // Column widths of the report view, in column order: those the user set, not those that
    // ShowColumnBeside set for a while.
    std::vector<int> ColumnWidths() const;
    void SetColumnWidths(const std::vector<int>& widths);
    // Selected rows may be dragged out: DragStarted asks for the files when a drag begins.
    void SetDragEnabled(bool on);

  signals:
    void Change();
    void DblClick();
    void ContextPopup(const QPoint& globalPos);
    // A drag of the selected rows begins; the handler fills the URLs to hand over.
    void DragStarted(const std::vector<intptr_t>& rowData, QList<QUrl>* urls);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    friend class TListViewModel;
    void ScrollToTop();
    void HeaderClicked(int column);
    // Puts the model's rows in the order of sortColumn; inside an update without telling
    // the views, which are reset at its end.
    void SortRows();
    // Rows given in the order added, put in the order of their keys: order holds their
    // places there, firstOfGroup marks where keys change. Equal keys stay in the order given
    // or, with sortGroups, are put in the order added; down the groups go from the last.
    std::vector<TListViewModel::Row> InGroupOrder(const std::vector<TListViewModel::Row>& added,
                                                  const std::vector<uint32_t>& order,
                                                  const std::vector<bool>& firstOfGroup,
                                                  bool sortGroups) const;
    // Sorts the rows (given in the order added) by the order of every row the source may
    // hold, made once per column; false, the rows untouched, where that does not serve.
    bool SortByRanking(const std::vector<TListViewModel::Row>& added);
    // Every data of the row source in the order of one column's keys.
    struct Ranking {
        int column = -1;
        std::vector<uint32_t> order;
        std::vector<bool> firstOfGroup;
    };
    Ranking ranking;
    int SourceRow(int shownRow) const;
    TListViewModel* model;
    TListFilterProxy* proxy;
    QStackedWidget* stack;
    QTableView* reportView;
    // What ShowColumnBeside changed: the shown column's visual place before, and each width
    // it set with the width it replaced.
    struct FittedWidth {
        int column;
        int before;
        int set;
    };
    int besideFrom = -1;  // -1: no column shown beside another
    std::vector<FittedWidth> fitted;
    QListView* iconView;
    const TImageList* largeImages = nullptr;
    const TImageList* smallImages = nullptr;
    TViewStyle viewStyle = TViewStyle::vsReport;
    bool multiSelect = false;
    int updateCount = 0;
    bool clearedInUpdate = false;
    int sortColumn = -1;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    // Rows of a row source made into items by Item(), by model row.
    mutable std::unordered_map<int, TListItem> materialized;
    mutable TListItem none;
};
