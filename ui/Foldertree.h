// The folder tree beside the list: a view over a model of the open archive's folder nodes,
// made from the snapshot's nodes as they are (no item per folder).
#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <QObject>
#include <string>
#include <vector>

#include "ui/Archivesession.h"

class QMenu;
class QTreeView;

// The nodes of one snapshot as a tree model: one column, the folder's caption (escaped for
// display) with the folder icon; Qt::UserRole is the node's index in the snapshot.
class TFolderTreeModel : public QAbstractItemModel {
    Q_OBJECT
  public:
    explicit TFolderTreeModel(QObject* parent = nullptr);

    // The tree of the snapshot's nodes (none for a closed archive); a reset of the model.
    void SetSnapshot(ArchiveSnapshot shown, const QIcon& folderIcon);
    int NodeCount() const;
    const twVX9::FolderNode& Node(int node) const;
    QModelIndex IndexOfNode(int node) const;
    // The node of an index of this model, -1 for none.
    int NodeOf(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  private:
    const std::vector<twVX9::FolderNode>& Nodes() const { return snapshot->nodes; }

    ArchiveSnapshot snapshot;
    std::vector<int> rowInParent;  // per node
    QIcon icon;
};

// The tree's view: owns its model, the selection and the expansion.
class TFolderTreePanel : public QObject {
    Q_OBJECT
  public:
    // view: the layout's tree (its selection is the panel's); popup: its context menu.
    TFolderTreePanel(QTreeView* view, QMenu* popup, QObject* parent = nullptr);

    // Shows the snapshot's folders with the root selected (all expanded when asked), with
    // the log line for folders the tree's limit left out. FolderChosen follows.
    void Show(const ArchiveSnapshot& shown, bool expandAll);
    // Expands or collapses every folder.
    void SetExpanded(bool all);
    const TFolderTreeModel& Model() const { return *model; }
    // The selected node, -1 when none.
    int SelectedNode() const;
    // Its path ("/" for the root, "a/b/"), empty when none.
    std::string SelectedPath() const;
    // Selects node (ignored when out of range) and scrolls to it.
    void SelectNode(int node);
    // The node of the folder an entry lies in ("" for the root), -1 when the tree has none.
    int NodeOfFolder(const std::string& folder) const;

  signals:
    // The selected folder changed.
    void FolderChosen();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QTreeView* view;
    QWidget* viewport;  // the view's, whose events the filter watches
    TFolderTreeModel* model;
    QIcon folderIcon;
};
