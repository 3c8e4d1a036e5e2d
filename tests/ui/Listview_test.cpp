// The list's sort: rows ordered by their keys, equal keys in the order the rows were added
// whichever way the column sorts, and rows listed again (a search that narrows or widens) in
// the same order, whether the list sorts them as they come or from its ordering of every row
// the source may hold.
#include "ui/Listview.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/Namematch.h"

namespace {

class NamedRows : public TListRowSource {
  public:
    std::vector<std::string> names;  // by data
    bool ranked = true;              // the list may order every row once
    size_t DataCount() const override { return ranked ? names.size() : 0; }
    QString Text(intptr_t data, int) const override {
        return QString::fromStdString(names[static_cast<size_t>(data)]);
    }
    void AppendSortKey(intptr_t data, int, std::string& key) const override {
        AppendNaturalKey(key, names[static_cast<size_t>(data)]);
    }
};

class ListViewSort : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        source.ranked = GetParam();
        list.AddColumn("Name", 100);
        list.SetRowSource(&source);
    }
    void Fill(const std::vector<intptr_t>& data) {
        list.BeginUpdate();
        list.Clear();
        for (intptr_t d : data) list.AddRow(d, -1, -1);
        list.EndUpdate();
    }
    std::vector<intptr_t> Shown() const {
        std::vector<intptr_t> shown;
        for (int i = 0; i < list.Count(); ++i) shown.push_back(list.Data(i));
        return shown;
    }
    NamedRows source;
    TListView list;
};

TEST_P(ListViewSort, EqualKeysKeepTheOrderAddedBothWays) {
    source.names = {"b", "a", "b", "c", "a", "a10", "a9"};
    const struct {
        std::vector<intptr_t> added;
        std::vector<intptr_t> up;
        std::vector<intptr_t> down;
    } cases[] = {
        {{0, 1, 2, 3, 4, 5, 6}, {1, 4, 6, 5, 0, 2, 3}, {3, 0, 2, 5, 6, 1, 4}},
        {{6, 5, 4, 3, 2, 1, 0}, {4, 1, 6, 5, 2, 0, 3}, {3, 2, 0, 5, 6, 4, 1}},
        {{2, 4, 0, 1}, {4, 1, 2, 0}, {2, 0, 4, 1}},
    };
    for (const auto& c : cases) {
        list.SortBy(-1, Qt::AscendingOrder);
        Fill(c.added);
        EXPECT_EQ(Shown(), c.added);
        list.SortBy(0, Qt::AscendingOrder);
        EXPECT_EQ(Shown(), c.up);
        list.SortBy(0, Qt::DescendingOrder);
        EXPECT_EQ(Shown(), c.down);
        list.SortBy(-1, Qt::AscendingOrder);
        EXPECT_EQ(Shown(), c.added);
    }
}

// Rows listed while a sort is on come sorted, as the listing narrows and widens again; keys
// that change (another archive) order the rows by the new keys.
TEST_P(ListViewSort, RowsListedAgainComeSortedByTheCurrentKeys) {
    source.names = {"d", "b", "e", "a", "c", "b"};
    list.SortBy(0, Qt::AscendingOrder);
    Fill({0, 1, 2, 3, 4, 5});
    EXPECT_EQ(Shown(), (std::vector<intptr_t>{3, 1, 5, 4, 0, 2}));
    Fill({0, 2, 5});
    EXPECT_EQ(Shown(), (std::vector<intptr_t>{5, 0, 2}));
    Fill({0, 1, 2, 3, 5});
    EXPECT_EQ(Shown(), (std::vector<intptr_t>{3, 1, 5, 0, 2}));

    source.names = {"f", "e", "d", "c", "b", "a"};
    list.SortKeysChanged();
    Fill({0, 1, 2, 3, 4, 5});
    EXPECT_EQ(Shown(), (std::vector<intptr_t>{5, 4, 3, 2, 1, 0}));
}

INSTANTIATE_TEST_SUITE_P(SortedAsTheyComeOrFromTheRanking, ListViewSort, ::testing::Bool());

}  // namespace
