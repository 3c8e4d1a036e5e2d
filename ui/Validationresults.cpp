/*
 * Turns a finished validation job into a list that can be filtered, sorted and used to find an
 * entry again. MakeValidationReport copies paths and sizes out of the archive; the model shows
 * that report through two index vectors, the sorted order and, derived from it by Refilter, the
 * rows shown. Four numberings meet here and must not be mixed: archive entry, job result, report
 * row and shown row. The window wraps sorting and filtering in KeepCurrentRow, because a model
 * reset makes the view forget its current row.
 */
#include "ui/Validationresults.h"

#include <QCheckBox>
#include <QColor>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "archive/Vx9pakfile.h"
#include "support/Logger.h"
#include "support/Namematch.h"
#include "ui/Failuretexts.h"
#include "ui/Numbertexts.h"
#include "ui/Texts.h"

using twJobs::EntryResult;
using twJobs::EntryStatus;

// Written as an exclusion: a status added to the enum counts as a failure until it is named here.
bool IsValidationFailure(EntryStatus status) {
    return status != EntryStatus::Done && status != EntryStatus::NotRun;
}

// The result must not be null. An entry whose index lies outside the archive's directory still
// gets a row, with an empty path and size 0, so that its status is not lost.
std::shared_ptr<const TValidationReport> MakeValidationReport(
    const twVX9::vxPakFile& archive, uint64_t archiveSerial, const std::string& title,
    size_t entriesAsked, std::shared_ptr<const twJobs::JobResult> result) {
    auto report = std::make_shared<TValidationReport>();
    report->title = title;
    report->archiveSerial = archiveSerial;
    report->entriesAsked = entriesAsked;
    const std::vector<EntryResult>& entries = result->entries;
    const int count = archive.GetEntryCount();
    // A first pass adds up the path lengths so that the text is allocated once. Entries never
    // reached are counted too, so the sum may be larger than needed, never smaller.
    size_t bytes = 0;
    for (const EntryResult& entry : entries) {
        if (entry.index >= 0 && entry.index < count)
            bytes += archive.GetEntry(entry.index).GetPath().size();
    }
    report->paths.reserve(bytes);
    report->rows.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const EntryResult& entry = entries[i];
        // Entries the job never reached were not checked: they are not results.
        if (entry.status == EntryStatus::NotRun) continue;
        TValidationReport::Row row;
        // The position in the job's entries, which differs from the report row once an entry has
        // been left out: with Done, NotRun, Mismatch the two rows hold 0 and 2.
        row.result = static_cast<int>(i);
        // Paths are found by offset: after a first path of 7 bytes the second starts at 7. Unlike
        // a pointer, an offset stays right if the string moves, and a row without a path has
        // length 0.
        row.pathStart = report->paths.size();
        if (entry.index >= 0 && entry.index < count) {
            const twVX9::vxPakEntry& e = archive.GetEntry(entry.index);
            report->paths += e.GetPath();
            row.pathLength = static_cast<uint32_t>(e.GetPath().size());
            row.size = e.GetSize();
        }
        // The same test as in Refilter, so this total equals the number of rows the filter leaves.
        if (IsValidationFailure(entry.status)) ++report->failures;
        report->rows.push_back(row);
    }
    // The report now shares the job's result, which Entry() reads for as long as the report lives.
    report->result = std::move(result);
    return report;
}

// ---- The model ---------------------------------------------------------------------------

namespace {

// A free function has no tr() of its own; the model's puts these texts in the model's translation
// context.
QString StatusText(const EntryResult& entry) {
    switch (entry.status) {
        case EntryStatus::Done:
            return TValidationResultsModel::tr("OK");
        case EntryStatus::Mismatch:
            return TValidationResultsModel::tr("Checksum mismatch: computed %1, stored %2")
                .arg(entry.computed)
                .arg(entry.stored);
        case EntryStatus::Unreadable: {
            return TValidationResultsModel::tr("Unreadable: %1")
                .arg(TranslatedFailure(entry.failure));
        }
        case EntryStatus::NotRun:
            return TValidationResultsModel::tr("Not checked");
        case EntryStatus::Skipped:
        case EntryStatus::WriteFailed:
        case EntryStatus::Kept:  // extraction's, never a check's
            break;
    }
    return TranslatedFailure(entry.failure);
}

// The order of statuses when sorting by the status column: the failures before the rest.
int StatusRank(EntryStatus status) {
    // Ranks, not enum values, are compared, so the sort does not depend on the order in which the
    // enum is declared. Statuses of equal rank stay in the job's order.
    switch (status) {
        case EntryStatus::Unreadable:
            return 0;
        case EntryStatus::Mismatch:
            return 1;
        case EntryStatus::Skipped:
        case EntryStatus::WriteFailed:
            return 2;
        case EntryStatus::Done:
            return 3;
        case EntryStatus::NotRun:
        case EntryStatus::Kept:
            break;
    }
    return 4;
}

// Paths lose their middle when they do not fit, so that the folder's start and the name show.
class ElideMiddleDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // The view puts its own mode, ElideRight, in the option before the delegate runs.
        // Replacing it here affects just the path column, where this delegate is installed.
        option->textElideMode = Qt::ElideMiddle;
    }
};

}  // namespace

// A null report is allowed and empties the list.
void TValidationResultsModel::SetReport(std::shared_ptr<const TValidationReport> value,
                                        bool failures) {
    beginResetModel();
    report = std::move(value);
    failuresOnly = failures;
    order.clear();
    if (report) {
        order.resize(report->rows.size());
        // The report's rows were made in the job's order, so counting up from 0 is that order.
        for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    }
    sortColumn = -1;
    sortOrder = Qt::AscendingOrder;
    // Must run between beginResetModel and endResetModel, as it changes the number of rows the
    // view sees.
    Refilter();
    endResetModel();
}

void TValidationResultsModel::SetFailuresOnly(bool on) {
    // A reset costs the view its current row, so it is spared when nothing changes.
    if (on == failuresOnly) return;
    beginResetModel();
    failuresOnly = on;
    Refilter();
    endResetModel();
}

// Walks order rather than the report, so the filter keeps the sort: with order 2, 0, 1 and
// failures in rows 0 and 2, shown becomes 2, 0. The order itself is untouched, and switching the
// filter off needs no new sort.
void TValidationResultsModel::Refilter() {
    shown.clear();
    if (!report) return;
    if (!failuresOnly) {
        shown = order;
        return;
    }
    shown.reserve(report->failures);
    for (int row : order) {
        const TValidationReport::Row& r = report->rows[static_cast<size_t>(row)];
        if (IsValidationFailure(report->Entry(r).status)) shown.push_back(row);
    }
}

const TValidationReport::Row* TValidationResultsModel::RowAt(int row) const {
    // An invalid index has row -1, so "no current row" ends here as null, and as -1 in
    // ReportRowAt.
    if (!report || row < 0 || row >= static_cast<int>(shown.size())) return nullptr;
    return &report->rows[static_cast<size_t>(shown[static_cast<size_t>(row)])];
}

int TValidationResultsModel::ReportRowAt(int row) const {
    if (!report || row < 0 || row >= static_cast<int>(shown.size())) return -1;
    return shown[static_cast<size_t>(row)];
}

// A linear search through the shown rows, meant for single user actions, not for use per row. It
// gives -1 for a row the filter hides, and passes on the -1 of ReportRowAt.
int TValidationResultsModel::ShownRowOf(int reportRow) const {
    if (reportRow < 0) return -1;
    const auto at = std::find(shown.begin(), shown.end(), reportRow);
    return at == shown.end() ? -1 : static_cast<int>(at - shown.begin());
}

int TValidationResultsModel::rowCount(const QModelIndex& parent) const {
    // Rows have no children; another answer for a valid parent would make the tree view look for
    // nested rows.
    return parent.isValid() ? 0 : static_cast<int>(shown.size());
}

int TValidationResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant TValidationResultsModel::data(const QModelIndex& index, int role) const {
    const TValidationReport::Row* row = index.isValid() ? RowAt(index.row()) : nullptr;
    if (!row) return QVariant();
    const EntryResult& entry = report->Entry(*row);
    switch (role) {
        // The tooltip repeats the cell's text so that a path or status cut short can be read in
        // full; the size column alone answers the two roles differently.
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            switch (index.column()) {
                case kResultColumnPath:
                    return Shown(std::string(report->Path(*row)));
                case kResultColumnStatus:
                    return StatusText(entry);
                case kResultColumnSize:
                    // Readable units, the exact bytes in the tooltip.
                    if (row->size < 0) return TNumberTexts::Number(row->size);
                    // Negative sizes have returned above: cast to uint64_t, -1 would show as
                    // 18446744073709551615 bytes.
                    return role == Qt::ToolTipRole
                               ? TNumberTexts::ExactBytes(static_cast<uint64_t>(row->size))
                               : TNumberTexts::ByteSize(static_cast<uint64_t>(row->size));
                default:
                    return QVariant();
            }
        case Qt::TextAlignmentRole:
            if (index.column() == kResultColumnSize) {
                return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            }
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::ForegroundRole:
            // Failures stay red whatever the theme, as in the log.
            if (IsValidationFailure(entry.status)) return QColor(QRgb(kLogColourRed));
            // An empty value leaves the colour to the view's palette.
            return QVariant();
        default:
            return QVariant();
    }
}

QVariant TValidationResultsModel::headerData(int section, Qt::Orientation orientation,
                                             int role) const {
    if (orientation != Qt::Horizontal) return QVariant();
    // Has to come before the test for DisplayRole, which turns every other role away.
    if (role == Qt::TextAlignmentRole && section == kResultColumnSize) {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole) return QVariant();
    switch (section) {
        case kResultColumnPath:
            return tr("Path");
        case kResultColumnStatus:
            return tr("Status");
        case kResultColumnSize:
            return tr("Size");
        default:
            return QVariant();
    }
}

void TValidationResultsModel::sort(int column, Qt::SortOrder sortingOrder) {
    if (!report) return;
    beginResetModel();
    sortColumn = column;
    sortOrder = sortingOrder;
    // Each sort starts from the job's order again. Otherwise equal rows would keep the order of
    // the previous sort, and column -1 would restore nothing.
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    const TValidationReport& r = *report;
    // Gives -1, 0 or 1 by comparing, where subtracting two int32_t sizes could overflow: 3 and 7
    // give -1, 7 and 3 give 1.
    const auto three = [](auto p, auto q) { return p < q ? -1 : (q < p ? 1 : 0); };
    const auto compare = [&](int a, int b) {
        const TValidationReport::Row& x = r.rows[static_cast<size_t>(a)];
        const TValidationReport::Row& y = r.rows[static_cast<size_t>(b)];
        switch (column) {
            case kResultColumnPath: {
                const std::string_view p = r.Path(x);
                const std::string_view q = r.Path(y);
                // The lengths are passed because the paths lie end to end, with no terminator
                // between them.
                return NaturalCompare(p.data(), p.size(), q.data(), q.size());
            }
            case kResultColumnStatus:
                return three(StatusRank(r.Entry(x).status), StatusRank(r.Entry(y).status));
            case kResultColumnSize:
                return three(x.size, y.size);
            default:
                return 0;
        }
    };
    if (column >= 0) {
        // Stable: rows that compare equal keep the job's order, either way round.
        const bool down = sortingOrder == Qt::DescendingOrder;
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            // Descending turns the test round instead of reversing the sorted list: sizes 5, 9, 5
            // in rows 0, 1, 2 give 1, 0, 2, where reversing would give 1, 2, 0. Equal rows yield
            // false either way, as stable_sort requires.
            const int c = compare(a, b);
            return down ? c > 0 : c < 0;
        });
    }
    Refilter();
    endResetModel();
}

// ---- The window --------------------------------------------------------------------------

TForm_ValidationResults::TForm_ValidationResults(QWidget* parent)
    : QDialog(parent),
      CheckBox_FailuresOnly(new QCheckBox(tr("&Failures only"), this)),
      ListView_Results(new QTreeView(this)),
      Label_Summary(new QLabel(this)),
      Label_Count(new QLabel(this)),
      model(new TValidationResultsModel(this)) {
    setObjectName("Form_ValidationResults");
    setWindowTitle(tr("Validation Results"));
    // The main window stays usable beside the list, so it can show the entry a row is activated
    // for.
    setModal(false);
    CheckBox_FailuresOnly->setObjectName("CheckBox_FailuresOnly");
    ListView_Results->setObjectName("ListView_Results");
    Label_Summary->setObjectName("Label_Summary");
    Label_Count->setObjectName("Label_Count");
    // Plain text, because a title or failure text containing "<" could otherwise be taken for rich
    // text.
    Label_Summary->setTextFormat(Qt::PlainText);
    Label_Count->setTextFormat(Qt::PlainText);

    QTreeView* view = ListView_Results;
    view->setAccessibleName(tr("Checked entries"));
    Label_Summary->setAccessibleName(tr("Summary"));
    Label_Count->setAccessibleName(tr("Rows shown"));
    view->setModel(model);
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setAllColumnsShowFocus(true);
    // One height for every row: the view never measures the rows it does not draw.
    view->setUniformRowHeights(true);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setTextElideMode(Qt::ElideRight);
    // The view does not take ownership of a column's delegate, so the delegate is made its child.
    view->setItemDelegateForColumn(kResultColumnPath, new ElideMiddleDelegate(view));
    QHeaderView* header = view->header();
    // The view's own sorting knows two directions; clicks are handled below instead, to add the
    // third state, the job's order.
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    header->setStretchLastSection(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // Widths are multiples of the letter M, so they follow the user's font size.
    const int em = fontMetrics().horizontalAdvance('M');
    header->resizeSection(kResultColumnPath, 32 * em);
    header->resizeSection(
        kResultColumnSize,
        FittedColumnWidth(
            fontMetrics(),
            model->headerData(kResultColumnSize, Qt::Horizontal, Qt::DisplayRole).toString(),
            TNumberTexts::WidestByteSize()));
    connect(header, &QHeaderView::sectionClicked, this, [this, header](int column) {
        // Up, then down, then back to the job's order.
        // The header has turned its indicator already; the model's order decides.
        KeepCurrentRow([&] {
            if (model->SortColumn() != column) {
                model->sort(column, Qt::AscendingOrder);
            } else if (model->SortOrder() == Qt::AscendingOrder) {
                model->sort(column, Qt::DescendingOrder);
            } else {
                model->sort(-1, Qt::AscendingOrder);
            }
        });
        // Read after the sort: the arrow is hidden in the job's order and otherwise set to the
        // model's direction, whatever the header made of the click. Setting it does not emit
        // sectionClicked, so the handler is not entered again.
        header->setSortIndicatorShown(model->SortColumn() >= 0);
        if (model->SortColumn() >= 0) header->setSortIndicator(column, model->SortOrder());
    });
    connect(view, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { ActivateRow(index.row()); });
    view->installEventFilter(this);
    connect(CheckBox_FailuresOnly, &QCheckBox::toggled, this, [this](bool on) {
        KeepCurrentRow([&] { model->SetFailuresOnly(on); });
        // The label reads the model's row count, so it is refreshed after the filter has changed.
        UpdateCount();
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // A Close button has the reject role, so its click arrives as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    // Enter in the list activates the row; it never closes the window.
    buttons->button(QDialogButtonBox::Close)->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label_Summary);
    layout->addWidget(CheckBox_FailuresOnly);
    // The list alone has a stretch factor in this column, so it gets the height when the window
    // grows.
    layout->addWidget(view, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Label_Count, 1);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);
    resize(72 * em, 24 * fontMetrics().height());
}

bool TForm_ValidationResults::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ListView_Results && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers() == Qt::NoModifier) {
            // Enter acts on the row as a double-click does.
            ActivateRow(ListView_Results->currentIndex().row());
            // The key is consumed even when no row is current: the row is then -1 and ActivateRow
            // does nothing.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TForm_ValidationResults::KeepCurrentRow(const std::function<void()>& change) {
    // Kept as a report row, which sorting and filtering leave alone. With rows 4, 1, 7 shown and
    // the first current, 4 is kept; after a sort to 1, 4, 7 it is found again at shown row 1. This
    // has to be read before change() resets the model.
    const int kept = model->ReportRowAt(ListView_Results->currentIndex().row());
    change();
    const int row = model->ShownRowOf(kept);
    // Nothing was current, or the filter now hides that row: the list stays without a current row.
    if (row < 0) return;
    const QModelIndex index = model->index(row, 0);
    ListView_Results->setCurrentIndex(index);
    ListView_Results->scrollTo(index);
}

void TForm_ValidationResults::ShowReport(std::shared_ptr<const TValidationReport> report) {
    QHeaderView* header = ListView_Results->header();
    header->setSortIndicatorShown(false);
    // Read here because the pointer is moved into the model below.
    const bool failures = report && report->failures > 0;
    {
        // Unblocked, the tick would run the toggled handler and filter the previous report, only
        // for SetReport to replace it at once.
        const QSignalBlocker block(CheckBox_FailuresOnly);
        CheckBox_FailuresOnly->setChecked(failures);
    }
    model->SetReport(std::move(report), failures);
    const TValidationReport* r = model->Report();
    if (r) {
        setWindowTitle(tr("Validation Results - %1").arg(Q(r->title)));
        const twJobs::JobResult& result = *r->result;
        // The number checked is the number of rows, which a cancelled job leaves below the number
        // asked: 40 rows of 100 entries with 3 failures read "40 of 100 entries checked, 3
        // failed".
        QString summary = tr("%1: %2 of %3 entries checked, %4 failed")
                              .arg(Q(r->title))
                              .arg(static_cast<qulonglong>(r->rows.size()))
                              .arg(static_cast<qulonglong>(r->entriesAsked))
                              .arg(static_cast<qulonglong>(r->failures));
        if (result.cancelled) summary += tr(", cancelled");
        if (result.fatal) summary += tr(", stopped: %1").arg(TranslatedFailure(result.fatal));
        Label_Summary->setText(summary);
    }
    UpdateCount();
    // Making the first row current gives Enter something to act on at once; an empty list has no
    // such index.
    if (model->rowCount() > 0) {
        ListView_Results->setCurrentIndex(model->index(0, 0));
        ListView_Results->scrollToTop();
    }
}

// Nothing in the model triggers this, so whatever changes the number of rows shown has to call it.
// The total is the report's and ignores the filter.
void TForm_ValidationResults::UpdateCount() {
    const int shown = model->rowCount();
    const TValidationReport* r = model->Report();
    const qulonglong total = r ? static_cast<qulonglong>(r->rows.size()) : 0;
    Label_Count->setText(shown == 1 ? tr("1 row shown of %1").arg(total)
                                    : tr("%1 rows shown of %2").arg(shown).arg(total));
}

QString TForm_ValidationResults::RowText(int row, int column) const {
    return model->data(model->index(row, column), Qt::DisplayRole).toString();
}

// Searches the shown rows, so an entry hidden by the filter is not found. The raw archive path is
// compared byte for byte, not the text displayed, and of equal paths the first in the current
// order wins.
int TForm_ValidationResults::RowOfPath(const std::string& path) const {
    const TValidationReport* r = model->Report();
    for (int row = 0; r && row < model->rowCount(); ++row) {
        if (r->Path(*model->RowAt(row)) == path) return row;
    }
    return -1;
}

void TForm_ValidationResults::ActivateRow(int row) {
    const TValidationReport::Row* r = model->RowAt(row);
    if (!r) return;
    // The serial goes with the archive's entry index so that the receiver can tell whether the
    // index belongs to the archive it has open.
    emit EntryChosen(model->Report()->archiveSerial, model->Report()->Entry(*r).index);
}

void TForm_ValidationResults::PlaceBeside(const QRect& ownerFrame, const QRect& screen) {
    // What the title bar and borders add. move() places the window with its frame but resize()
    // sets the size without it, so the sizes below include the frame and it is taken off again at
    // the end.
    const QSize frame = frameGeometry().size() - geometry().size();
    // Limiting the size to the screen also keeps the clamps below valid: at full width their lower
    // and upper bounds meet at screen.left().
    const int width = std::min(size().width() + frame.width(), screen.width());
    const int height = std::min(size().height() + frame.height(), screen.height());
    int x = 0;
    // QRect's bottom() and right() are the last pixel inside, hence the + 1: on a screen from 0 to
    // 1079 a frame 600 high starts at 480 at the latest.
    int y = std::clamp(ownerFrame.top(), screen.top(), screen.bottom() + 1 - height);
    // The right side is tried first. On a screen ending at 1919, an owner ending at 1199 leaves
    // 720 pixels, so a frame 700 wide fits and starts at 1200.
    if (screen.right() - ownerFrame.right() >= width) {
        x = ownerFrame.right() + 1;
    } else if (ownerFrame.left() - screen.left() >= width) {
        x = ownerFrame.left() - width;
    } else {
        // Neither side has room: the lower right corners of the two frames are laid on each other.
        x = ownerFrame.right() + 1 - width;
        y = ownerFrame.bottom() + 1 - height;
    }
    // An owner partly off the screen would take this window along. Here y is clamped a second time
    // because the last branch has replaced it.
    x = std::clamp(x, screen.left(), screen.right() + 1 - width);
    y = std::clamp(y, screen.top(), screen.bottom() + 1 - height);
    resize(width - frame.width(), height - frame.height());
    move(x, y);
}
