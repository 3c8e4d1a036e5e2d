// The file list control: plain rows (caption, three sub-items, image, overlay, data) in one
// model, shown either as a report (a table with columns and small images) or as large icons.
// Both looks share the model and the selection, so switching the look keeps both.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

class QListView;
class QStackedWidget;
class QTableView;
class QAbstractItemView;
class TImageList;
class TListView;

enum class TViewStyle { vsIcon, vsReport };

struct TListItem {
    QString caption;
    QString subItems[3];
    int imageIndex = -1;
    int overlayIndex = -1;
    intptr_t data = 0;
};

class TListViewModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit TListViewModel(TListView& view) : owner(view) {}
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    friend class TListView;
    TListView& owner;
    std::vector<TListItem> rows;
    std::vector<QString> columns;
};

class TListView : public QWidget {
    Q_OBJECT
  public:
    explicit TListView(QWidget* parent = nullptr);

    void AddColumn(const QString& caption, int width);
    void SetLargeImages(const TImageList* images) { largeImages = images; }
    void SetSmallImages(const TImageList* images) { smallImages = images; }

    // Between BeginUpdate and EndUpdate rows change without drawing; EndUpdate shows them once.
    void BeginUpdate();
    void EndUpdate();
    void Clear();
    // Adds a row at the end; returns its index.
    int AddItem(const TListItem& item);
    int Count() const { return static_cast<int>(model->rows.size()); }
    const TListItem& Item(int index) const { return model->rows[static_cast<size_t>(index)]; }
    void SetImageIndex(int index, int imageIndex);
    void SetOverlayIndex(int index, int overlayIndex);

    // Index of the first selected row, -1 when none.
    int ItemIndex() const;
    // Selects the row and makes it the focused one; -1 clears the selection.
    void SetItemIndex(int index);
    bool IsSelected(int index) const;
    void SetSelected(int index, bool selected);
    bool MultiSelect() const { return multiSelect; }
    void SetMultiSelect(bool on);

    TViewStyle ViewStyle() const { return viewStyle; }
    void SetViewStyle(TViewStyle style);
    void SetBackgroundColour(const QColor& colour);
    void ResetBackgroundColour();

    // Report view: the row at the top of the visible area, -1 when none or in another view.
    int TopItem() const;
    // The row's bounding rectangle in the visible area's coordinates.
    QRect ItemRect(int index) const;
    // Scrolls the visible area by the given pixels (positive: down or right).
    void ScrollBy(int dx, int dy);
    // Scrolls so that the row is wholly visible.
    void MakeVisible(int index);
    // Large-icon view: lays the icons out again in the default arrangement.
    void Arrange();

    QTableView* ReportView() const { return reportView; }
    QListView* IconView() const { return iconView; }
    QAbstractItemView* ActiveView() const;
    const QPixmap& RowImage(int index) const;

  signals:
    void Change();
    void DblClick();
    void ContextPopup(const QPoint& globalPos);

  private:
    friend class TListViewModel;
    void ScrollToTop();
    TListViewModel* model;
    QStackedWidget* stack;
    QTableView* reportView;
    QListView* iconView;
    const TImageList* largeImages = nullptr;
    const TImageList* smallImages = nullptr;
    TViewStyle viewStyle = TViewStyle::vsReport;
    bool multiSelect = false;
    int updateCount = 0;
    bool clearedInUpdate = false;
};
