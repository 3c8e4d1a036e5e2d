// The results of a validation job in a window of their own: every checked entry with its path,
// status and size, filtered to the failures when asked and sorted by any column. The window
// only shows the result value it is given; it never reads the archive. Activating a row
// (double-click or Enter) asks the main window to select that entry.
#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "jobs/Job.h"

class QCheckBox;
class QLabel;
class QTreeView;

namespace twVX9 {
class vxPakFile;
}

// One validation job's result with what the list shows of each entry, taken from the archive's
// directory when the job ended, so the list stays readable after the archive has gone.
struct TValidationReport {
    struct Row {
        size_t pathStart = 0;  // in paths
        uint32_t pathLength = 0;
        int32_t size = 0;  // the directory's size of the entry
        int result = 0;    // index into result->entries
    };
    std::string title;
    std::shared_ptr<const twJobs::JobResult> result;
    // Which opening of an archive the entry indexes belong to (the main window's count).
    uint64_t archiveSerial = 0;
    size_t entriesAsked = 0;
    std::string paths;      // the raw archive paths of the rows, end to end
    std::vector<Row> rows;  // one per checked entry (entries the job never reached left out)
    size_t failures = 0;

    std::string_view Path(const Row& row) const {
        return std::string_view(paths).substr(row.pathStart, row.pathLength);
    }
    const twJobs::EntryResult& Entry(const Row& row) const {
        return result->entries[static_cast<size_t>(row.result)];
    }
};

// Reads the paths and sizes of the result's entries from the archive's directory (the archive
// the job ran on, still open); reads no entry data.
std::shared_ptr<const TValidationReport> MakeValidationReport(
    const twVX9::vxPakFile& archive, uint64_t archiveSerial, const std::string& title,
    size_t entriesAsked, std::shared_ptr<const twJobs::JobResult> result);

// True for a status the list counts as a failure.
bool IsValidationFailure(twJobs::EntryStatus status);

// The status last: it takes the width that is left.
enum TValidationColumn { kResultColumnPath, kResultColumnSize, kResultColumnStatus };

// The rows of one report, as shown: sorted by a column and filtered to failures when asked.
// The model keeps two index vectors over the report's rows; texts are made only when a row is
// drawn.
class TValidationResultsModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    using QAbstractTableModel::QAbstractTableModel;
    // Shows the report's rows in the job's order, all of them or the failures only.
    void SetReport(std::shared_ptr<const TValidationReport> value, bool failures);
    const TValidationReport* Report() const { return report.get(); }
    void SetFailuresOnly(bool on);
    bool FailuresOnly() const { return failuresOnly; }
    // The report row shown at the model row, null when out of range.
    const TValidationReport::Row* RowAt(int row) const;
    // The index in the report's rows of the shown row, and back; -1 when none.
    int ReportRowAt(int row) const;
    int ShownRowOf(int reportRow) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Column -1 is the job's order.
    void sort(int column, Qt::SortOrder order) override;
    int SortColumn() const { return sortColumn; }
    Qt::SortOrder SortOrder() const { return sortOrder; }

  private:
    void Refilter();
    std::shared_ptr<const TValidationReport> report;
    std::vector<int> order;  // every report row, in the sort order
    std::vector<int> shown;  // those of order the filter lets through
    bool failuresOnly = false;
    int sortColumn = -1;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
};

class TForm_ValidationResults : public QDialog {
    Q_OBJECT
  public:
    explicit TForm_ValidationResults(QWidget* parent = nullptr);

    // Shows the report in place of the one before; "Failures only" is checked when it has
    // failures, unchecked when every entry is OK.
    void ShowReport(std::shared_ptr<const TValidationReport> report);
    const TValidationReport* Report() const { return model->Report(); }
    // Rows as shown and their texts.
    int RowCount() const { return model->rowCount(); }
    QString RowText(int row, int column) const;
    // The shown row whose path is path, -1 when none.
    int RowOfPath(const std::string& path) const;
    // What double-click and Enter do on a row.
    void ActivateRow(int row);
    // Puts the window beside the owner's frame where the screen has room, else over the
    // owner's lower right part, so that the owner's tree and list stay in sight.
    void PlaceBeside(const QRect& ownerFrame, const QRect& screen);

    QCheckBox* const CheckBox_FailuresOnly;
    QTreeView* const ListView_Results;
    QLabel* const Label_Summary;
    QLabel* const Label_Count;

  signals:
    // An entry of the report was activated: the main window selects it.
    void EntryChosen(uint64_t archiveSerial, int entryIndex);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void UpdateCount();
    // Runs a change of the rows shown and selects the same result again when it still shows.
    void KeepCurrentRow(const std::function<void()>& change);
    TValidationResultsModel* const model;
};
