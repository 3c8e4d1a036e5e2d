// The status bar's totals: the rows the list shows (a folder's files or the hits of a search
// over the whole archive), the selected rows and the whole archive, each as files and bytes.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/Archivesession.h"

class TElidedLabel;

class TStatusTotals {
    Q_DECLARE_TR_FUNCTIONS(TStatusTotals)

  public:
    // The three labels the totals are shown in (owned by the status bar).
    TStatusTotals(TElidedLabel* folder, TElidedLabel* selection, TElidedLabel* archive);

    // The rows shown, counted when they are filled or filtered: `shown` their entries, `search`
    // whether they are the hits of a search.
    void CountShown(const TArchiveSnapshot& snapshot, const std::vector<int>& shown, bool search);
    // How many rows were counted last.
    size_t ShownCount() const { return shownCount; }
    // Shows the totals: the rows as counted, the selection (`selected` its entries) summed now.
    void Show(const TArchiveSnapshot& snapshot, const std::vector<int>& selected);
    // The three texts: shown rows, selection, archive.
    std::vector<std::string> Texts() const;

  private:
    static QString Files(uint64_t n);

    TElidedLabel* folder;
    TElidedLabel* selection;
    TElidedLabel* archive;
    size_t shownCount = 0;
    uint64_t shownBytes = 0;
    bool search = false;
};
