// Keeps a list's selected row and scroll position across a refill: Capture just before the
// rows are cleared, Restore just after the new rows are in.
#pragma once

#include <cstdint>
#include <vector>

class TListView;

class ListViewState {
  public:
    explicit ListViewState(TListView* listView);
    ~ListViewState() = default;

    void Capture();
    void Restore();

  private:
    TListView* listView;  // not owned
    bool valid;
    std::vector<bool> selectedItems;  // multi-select lists only
    int32_t itemIndex = -1;
    int32_t scrollOffset = 0;  // report view only
    bool busy;
};
