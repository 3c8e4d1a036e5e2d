/*
 * Checks that a ListViewState puts a list's selection and scroll position back after the list has
 * been emptied and filled again. Each test fills the list, captures, refills, restores and then
 * asks the list itself what is selected or shown. The fixture gives each test a new list, already
 * sized and shown, so that scroll offsets and visible rows come from a real layout.
 */
#include "ui/Listviewstate.h"

#include <QListView>
#include <QScrollBar>
#include <QTableView>

#include <gtest/gtest.h>

#include "ui/Listview.h"

namespace {

class ListViewStateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        list.AddColumn("Filename", 200);
        list.resize(400, 300);
        list.show();
    }
    // Empties the list and fills it with n rows, as a refill does.
    void Refill(int n) {
        list.BeginUpdate();
        list.Clear();
        for (int i = 0; i < n; ++i) {
            TListItem item;
            item.caption = QString("row %1").arg(i);
            list.AddItem(item);
        }
        list.EndUpdate();
    }
    int ScrollPosition() const { return list.ActiveView()->verticalScrollBar()->value(); }
    TListView list;
};

TEST_F(ListViewStateTest, SelectionCarriesOverAndFallsBackToTheLastRow) {
    struct Case {
        int rows;
        int selected;  // before the capture
        int refill;
        int refillSelects;
        int expected;
    };
    const Case cases[] = {
        {10, 7, 10, 0, 7},   // same row again
        {10, 7, 5, 0, 4},    // fewer rows: the last one
        {10, -1, 10, 2, 2},  // nothing selected: the refill's choice stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        Refill(c.rows);
        list.SetItemIndex(c.selected);
        ListViewState state(&list);
        state.Capture();
        Refill(c.refill);
        // Chosen before Restore, so the first two cases prove that the captured row overrides the
        // refill's choice, and the third that a capture of -1 does not.
        list.SetItemIndex(c.refillSelects);
        state.Restore();
        EXPECT_EQ(list.ItemIndex(), c.expected);
    }
}

TEST_F(ListViewStateTest, EmptyCaptureAndSecondRestoreChangeNothing) {
    Refill(0);
    ListViewState state(&list);
    state.Capture();
    Refill(100);
    list.SetItemIndex(3);
    list.ScrollBy(0, 40);
    // Read back rather than taken to be 40, so the check does not depend on how ScrollBy counts.
    const int scroll = ScrollPosition();
    state.Restore();
    EXPECT_EQ(list.ItemIndex(), 3);
    EXPECT_EQ(ScrollPosition(), scroll);

    list.SetItemIndex(9);
    state.Capture();
    state.Restore();
    list.SetItemIndex(1);
    state.Restore();  // already used
    EXPECT_EQ(list.ItemIndex(), 1);
}

TEST_F(ListViewStateTest, ReportViewScrollsBackToTheSameTopRow) {
    Refill(100);
    // Measured, as the height depends on font and style; a whole multiple of it puts row 12
    // exactly at the top.
    const int rowHeight = list.ItemRect(0).height();
    list.ScrollBy(0, 12 * rowHeight);
    ASSERT_EQ(list.TopItem(), 12);
    ListViewState state(&list);
    state.Capture();
    Refill(100);
    // The refill alone leaves the list at the top, so the 12 below can only come from Restore.
    EXPECT_EQ(list.TopItem(), 0);
    state.Restore();
    EXPECT_EQ(list.TopItem(), 12);
    EXPECT_EQ(ScrollPosition(), 12 * rowHeight);
}

TEST_F(ListViewStateTest, IconViewBringsTheSelectedRowIntoView) {
    list.SetViewStyle(TViewStyle::vsIcon);
    Refill(100);
    list.SetItemIndex(80);
    ListViewState state(&list);
    state.Capture();
    Refill(100);
    // Without this the last check could pass although Restore scrolled nothing.
    ASSERT_FALSE(list.IconView()->viewport()->rect().contains(list.ItemRect(80)));
    state.Restore();
    EXPECT_EQ(list.ItemIndex(), 80);
    EXPECT_TRUE(list.IconView()->viewport()->rect().contains(list.ItemRect(80)));
}

TEST_F(ListViewStateTest, MultiSelectListGetsBackEveryRowsFlag) {
    list.SetMultiSelect(true);
    Refill(10);
    list.SetSelected(1, true);
    list.SetSelected(3, true);
    list.SetSelected(9, true);
    ListViewState state(&list);
    state.Capture();
    // Rows 1 and 3 still exist, row 9 does not: its flag is dropped and does not move to the last
    // row, 4, as a single selection would.
    Refill(5);
    state.Restore();
    EXPECT_EQ(list.ItemIndex(), 1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(list.IsSelected(i), i == 1 || i == 3) << i;
}

// Restoring a large selection changes it in one step, not once per row: every change makes
// the window sum up its status again.
TEST_F(ListViewStateTest, RestoringTenThousandSelectedRowsFiresAtMostTwoChanges) {
    list.SetMultiSelect(true);
    Refill(10000);
    list.SelectAll();
    // The gap leaves two runs, 0 to 4999 and 5001 to 9999, so selecting everything again would not
    // pass.
    list.SetSelected(5000, false);
    ListViewState state(&list);
    state.Capture();
    Refill(10000);
    int changes = 0;
    // Connected after the refill, so that only changes made by Restore are counted.
    QObject::connect(&list, &TListView::Change, [&changes] { ++changes; });
    state.Restore();
    EXPECT_LE(changes, 2);
    EXPECT_EQ(list.SelectedRows().size(), 9999u);
    EXPECT_FALSE(list.IsSelected(5000));
    EXPECT_TRUE(list.IsSelected(9999));
}

}  // namespace
