/*
 * Carries a list's current row, multi-selection and report scroll offset across a refill. Capture
 * fills the fields and sets valid; Restore applies them once and clears valid, so each Restore
 * needs its own Capture before it. Rows are matched by index, not by content.
 */
#include "ui/Listviewstate.h"

#include <QCoreApplication>
#include <algorithm>

#include "ui/Listview.h"

ListViewState::ListViewState(TListView* view) : listView(view), valid(false), busy(false) {}

void ListViewState::Capture() {
    if (busy) return;
    busy = true;
    const int count = listView->Count();
    if (count == 0) {
        // An empty list leaves nothing to put back, so the next Restore does nothing.
        valid = false;
        busy = false;
        return;
    }
    itemIndex = listView->ItemIndex();
    if (listView->MultiSelect()) {
        selectedItems.clear();
        for (int i = 0; i < count; ++i) selectedItems.push_back(listView->IsSelected(i));
    }
    if (listView->ViewStyle() == TViewStyle::vsReport) {
        const int top = listView->TopItem();
        if (top >= 0) {
            const QRect rect = listView->ItemRect(top);
            // Counts on rows of equal height: top row 40 at 18 pixels each gives 720.
            scrollOffset = rect.height() * top;
        } else {
            scrollOffset = 0;
        }
    }
    valid = true;
    busy = false;
}

void ListViewState::Restore() {
    if (busy) return;
    busy = true;
    if (!valid) {
        busy = false;
        return;
    }
    const int count = listView->Count();
    if (itemIndex != -1) {
        // A list that became shorter selects its last row: index 7 with 5 rows becomes 4.
        listView->SetItemIndex(itemIndex < count ? itemIndex : count - 1);
    }
    if (listView->MultiSelect()) {
        const int n = std::min(count, static_cast<int>(selectedItems.size()));
        std::vector<int> rows;
        for (int i = 0; i < n; ++i) {
            if (selectedItems[static_cast<size_t>(i)]) rows.push_back(i);
        }
        // Rows past those captured keep what they have.
        for (int row : listView->SelectedRows()) {
            if (row >= n) rows.push_back(row);
        }
        // One change for the whole selection: each change refreshes the window's status.
        listView->SelectRows(rows);
        selectedItems.clear();
        // Handlers that run here may call Capture or Restore again; busy turns those calls away.
        QCoreApplication::processEvents();
    }
    if (listView->ViewStyle() == TViewStyle::vsReport) {
        listView->ScrollBy(0, scrollOffset);
    } else if (itemIndex >= 0 && itemIndex < count) {
        listView->MakeVisible(itemIndex);
    }
    valid = false;
    busy = false;
}
