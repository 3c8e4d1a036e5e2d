// The folder tree on its own, over a snapshot: the model walks the snapshot's nodes in both
// directions, and the panel selects, finds and reports folders.
#include "ui/Foldertree.h"

#include <QMenu>
#include <QTreeView>
#include <functional>

#include <gtest/gtest.h>

#include "tests/ui/Uitesthelpers.h"

namespace {

// Writes small archives to a temporary folder and checks the folder tree's model and panel against
// the snapshot built from them. SnapshotOf opens, indexes and then derives the nodes in that
// order, because each step reads the result of the one before. The node vector it fills is the
// yardstick: a node's number is its position there, and node 0 is the root. The model test
// compares the whole walk with that vector, while the panel test follows selection and counts the
// FolderChosen signals.
ArchiveSnapshot SnapshotOf(const std::string& path) {
    auto made = std::make_shared<TArchiveSnapshot>();
    EXPECT_TRUE(made->archive.Open(path));
    made->index.Build(made->archive);
    made->nodes = twVX9::BuildFolderTree(made->index, &made->foldersLeftOut);
    return made;
}

class FolderTree : public ::testing::Test {
  protected:
    // "maps" and "MAPS" differ only in case, so the panel test can ask for either spelling and
    // expect one node.
    ArchiveSnapshot Sample() {
        return SnapshotOf(WriteArchive(dir, "tree.pak",
                                       {{"a.txt"},
                                        {"maps/one.map"},
                                        {"maps/deep/two.map"},
                                        {"MAPS/three.map"},
                                        {"textures/ui/b.dds"},
                                        {"textures/c.dds"}}));
    }
    TempDir dir;
};

TEST_F(FolderTree, ModelWalksEveryNodeDownAndBackUp) {
    const ArchiveSnapshot snapshot = Sample();
    TFolderTreeModel model;
    model.SetSnapshot(snapshot, QIcon());
    ASSERT_EQ(model.NodeCount(), static_cast<int>(snapshot->nodes.size()));
    ASSERT_EQ(model.rowCount(), 1);
    // Depth first from the top: the same nodes in the same order, each child's parent the
    // node it was found under, and each index the node's own.
    std::vector<int> seen;
    // A std::function so that the lambda can call itself. It returns void because a failed ASSERT
    // leaves only the current call of walk, not the test.
    const std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex child = model.index(row, 0, parent);
            ASSERT_TRUE(child.isValid());
            const int node = model.NodeOf(child);
            seen.push_back(node);
            // For the root, parent is the invalid index, so this also checks that the root has
            // nothing above it.
            EXPECT_EQ(model.parent(child), parent) << node;
            EXPECT_EQ(model.IndexOfNode(node), child);
            EXPECT_EQ(child.data().toString().toStdString(), snapshot->nodes[node].caption);
            EXPECT_EQ(child.data(Qt::UserRole).toInt(), node);
            walk(child);
        }
        // One row past the last must give an invalid index, also under a folder without
        // subfolders, where that is row 0.
        EXPECT_FALSE(model.index(model.rowCount(parent), 0, parent).isValid());
    };
    walk(QModelIndex());
    // Equality with 0, 1, 2 and so on proves that each node is met exactly once and that the
    // vector is stored depth first.
    std::vector<int> all(snapshot->nodes.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
    EXPECT_EQ(seen, all);
    EXPECT_FALSE(model.IndexOfNode(-1).isValid());
    EXPECT_FALSE(model.IndexOfNode(model.NodeCount()).isValid());

    // An empty snapshot has no root either, so the row count drops from 1 to 0.
    model.SetSnapshot(std::make_shared<const TArchiveSnapshot>(), QIcon());
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.NodeCount(), 0);
}

TEST_F(FolderTree, PanelSelectsTheRootAndFindsFoldersWithoutRegardToCase) {
    QTreeView view;
    QMenu popup;
    TFolderTreePanel panel(&view, &popup);
    int chosen = 0;
    QObject::connect(&panel, &TFolderTreePanel::FolderChosen, [&chosen] { ++chosen; });
    const ArchiveSnapshot snapshot = Sample();
    panel.Show(snapshot, true);
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(panel.SelectedNode(), 0);
    EXPECT_EQ(panel.SelectedPath(), "/");
    EXPECT_TRUE(view.isExpanded(panel.Model().IndexOfNode(0)));

    const int maps = panel.NodeOfFolder("MAPS/");
    ASSERT_GE(maps, 0);
    EXPECT_EQ(panel.NodeOfFolder("maps/"), maps);
    // The empty path finds the root, although SelectedPath reports the root as "/".
    EXPECT_EQ(panel.NodeOfFolder(""), 0);
    EXPECT_EQ(panel.NodeOfFolder("nowhere/"), -1);
    panel.SelectNode(panel.NodeOfFolder("textures/ui/"));
    EXPECT_EQ(panel.SelectedPath(), "textures/ui/");
    EXPECT_EQ(chosen, 2);

    panel.SetExpanded(false);
    EXPECT_FALSE(view.isExpanded(panel.Model().IndexOfNode(0)));

    // With nothing to select the path is "", not "/", and the change is still reported: the third
    // signal after the first Show and SelectNode.
    panel.Show(std::make_shared<const TArchiveSnapshot>(), true);
    EXPECT_EQ(panel.SelectedNode(), -1);
    EXPECT_EQ(panel.SelectedPath(), "");
    EXPECT_EQ(chosen, 3);
}

}  // namespace
