/*
 * Presents the folder nodes of a snapshot as a one-column tree and reports which folder is
 * selected. The model makes no items: each index carries its node number as internal id, and rows,
 * parents and captions are read from the snapshot's node array. Node 0 is the root and the only
 * top-level row. The panel swaps snapshots in Show; the selection it then makes, like a later one
 * by the user, emits FolderChosen, after which SelectedNode and SelectedPath tell the choice.
 */
#include "ui/Foldertree.h"

#include <QCoreApplication>

#include <QItemSelectionModel>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QTreeView>

#include "support/Logger.h"
#include "ui/Filetypeicons.h"
#include "ui/Texts.h"

// Starts with an empty snapshot instead of a null pointer, because Nodes() dereferences it without
// a check.
TFolderTreeModel::TFolderTreeModel(QObject* parent)
    : QAbstractItemModel(parent), snapshot(std::make_shared<const TArchiveSnapshot>()) {}

// The snapshot must not be null. Node numbers belong to one snapshot, so the swap happens inside a
// model reset, which makes views drop their old indexes.
void TFolderTreeModel::SetSnapshot(ArchiveSnapshot shown, const QIcon& folderIcon) {
    beginResetModel();
    snapshot = std::move(shown);
    icon = folderIcon;
    rowInParent.assign(Nodes().size(), 0);
    // Turns the child lists round so that IndexOfNode knows a node's row without searching:
    // children {4, 7} give node 4 row 0 and node 7 row 1. The root is in no child list and keeps
    // row 0.
    for (const twVX9::FolderNode& node : Nodes()) {
        for (size_t row = 0; row < node.children.size(); ++row) {
            rowInParent[static_cast<size_t>(node.children[row])] = static_cast<int>(row);
        }
    }
    endResetModel();
}

int TFolderTreeModel::NodeCount() const {
    return static_cast<int>(Nodes().size());
}

// An out-of-range number throws from at(); callers check for -1 first.
const twVX9::FolderNode& TFolderTreeModel::Node(int node) const {
    return Nodes().at(static_cast<size_t>(node));
}

QModelIndex TFolderTreeModel::IndexOfNode(int node) const {
    if (node < 0 || node >= NodeCount()) return {};
    return createIndex(rowInParent[static_cast<size_t>(node)], 0, static_cast<quintptr>(node));
}

int TFolderTreeModel::NodeOf(const QModelIndex& index) const {
    // Another model's internal id would mean something else, so its indexes count as no node.
    if (!index.isValid() || index.model() != this) return -1;
    return static_cast<int>(index.internalId());
}

QModelIndex TFolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    if (!parent.isValid()) return row == 0 && NodeCount() > 0 ? IndexOfNode(0) : QModelIndex();
    const std::vector<int>& children = Node(NodeOf(parent)).children;
    if (row >= static_cast<int>(children.size())) return {};
    return IndexOfNode(children[static_cast<size_t>(row)]);
}

QModelIndex TFolderTreeModel::parent(const QModelIndex& child) const {
    const int node = NodeOf(child);
    // A parent number outside the node range becomes an invalid index, which is how Qt recognises
    // a top-level row.
    return node < 0 ? QModelIndex() : IndexOfNode(Node(node).parent);
}

int TFolderTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return NodeCount() > 0 ? 1 : 0;
    // By Qt's convention only the first column has children.
    if (parent.column() != 0) return 0;
    return static_cast<int>(Node(NodeOf(parent)).children.size());
}

int TFolderTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant TFolderTreeModel::data(const QModelIndex& index, int role) const {
    const int node = NodeOf(index);
    if (node < 0) return {};
    switch (role) {
        case Qt::DisplayRole:
            return Shown(Node(node).caption);
        case Qt::DecorationRole:
            return icon;
        case Qt::UserRole:
            return node;
        default:
            return {};
    }
}

TFolderTreePanel::TFolderTreePanel(QTreeView* tree, QMenu* popup, QObject* parent)
    : QObject(parent),
      view(tree),
      viewport(tree->viewport()),
      model(new TFolderTreeModel(this)),
      folderIcon(ThemeIcon("folder", QStyle::SP_DirIcon)) {
    view->setModel(model);
    // Has to follow setModel, which gives the view a new selection model; a connection to the
    // earlier one would report nothing.
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TFolderTreePanel::FolderChosen);
    connect(view, &QWidget::customContextMenuRequested, this, [this, popup](const QPoint& p) {
        if (!view->indexAt(p).isValid()) return;
        // The position is in viewport coordinates, as for every scroll area, so the viewport does
        // the mapping.
        popup->popup(view->viewport()->mapToGlobal(p));
    });
    // A scroll area receives its mouse events on the viewport, so a filter on the view itself
    // would miss the clicks.
    viewport->installEventFilter(this);
}

bool TFolderTreePanel::eventFilter(QObject* watched, QEvent* event) {
    // A click on empty space keeps the folder (and so the list) as it is. The viewport is
    // compared as kept: the filter also sees the events of a view being destroyed, whose
    // viewport() can no longer be asked.
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
         type == QEvent::MouseButtonRelease) &&
        watched == viewport) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!view->indexAt(mouse->position().toPoint()).isValid()) {
            view->setFocus(Qt::MouseFocusReason);
            // Swallowing the event keeps it from the view, which could otherwise clear the
            // selection and so change the folder.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Each path through here ends in FolderChosen: emitted by hand when there is nothing to select,
// otherwise by the selection of the root.
void TFolderTreePanel::Show(const ArchiveSnapshot& shown, bool expandAll) {
    {
        // Emptying fires no change: the selection of the root below decides what the list
        // shows.
        const QSignalBlocker quiet(view->selectionModel());
        model->SetSnapshot(shown, folderIcon);
    }
    if (!shown->IsOpen()) {
        emit FolderChosen();
        return;
    }
    if (shown->foldersLeftOut) {
        // The shift by 20 turns bytes into MiB: 1048576 bytes would read as 1.
        LogError(QCoreApplication::translate("CoreText",
                                             "%1 deeply nested folders are not shown: the folder "
                                             "tree holds at most %2 MiB of folder paths")
                     .arg(QString::number(shown->foldersLeftOut),
                          QString::number(twVX9::kMaxFolderTreePathBytes >> 20))
                     .toStdString());
    }
    if (model->NodeCount() == 0) {
        emit FolderChosen();
        return;
    }
    if (expandAll) view->expandAll();
    // The blocker is gone by now and the reset left nothing selected, so this counts as a change
    // and emits FolderChosen, even if the root was selected before.
    view->setCurrentIndex(model->IndexOfNode(0));
}

void TFolderTreePanel::SetExpanded(bool all) {
    if (all) {
        view->expandAll();
    } else {
        view->collapseAll();
    }
}

int TFolderTreePanel::SelectedNode() const {
    int first = -1;
    for (const QModelIndex& index : view->selectionModel()->selectedIndexes()) {
        const int node = model->NodeOf(index);
        // The order of selectedIndexes is not defined, so the lowest node number is taken: with
        // nodes 5 and 2 selected the answer is 2.
        if (node >= 0 && (first < 0 || node < first)) first = node;
    }
    return first;
}

std::string TFolderTreePanel::SelectedPath() const {
    const int node = SelectedNode();
    return node < 0 ? std::string() : model->Node(node).path;
}

void TFolderTreePanel::SelectNode(int node) {
    const QModelIndex index = model->IndexOfNode(node);
    // Passing an invalid index on would take the current item away instead of leaving the
    // selection alone.
    if (!index.isValid()) return;
    view->setCurrentIndex(index);
    view->scrollTo(index);
}

int TFolderTreePanel::NodeOfFolder(const std::string& folder) const {
    // Both sides go through FolderNameKey, so they are compared in the same form; an empty folder
    // is looked up as "/", the root's path. The scan computes a key for each node up to the first
    // match, so its cost grows with the tree.
    const std::string key = twVX9::FolderNameKey(folder.empty() ? std::string("/") : folder);
    for (int node = 0; node < model->NodeCount(); ++node) {
        if (twVX9::FolderNameKey(model->Node(node).path) == key) return node;
    }
    return -1;
}
