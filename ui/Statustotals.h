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

    // Shows the totals: the rows the list shows (`shownCount` entries of `shownBytes`, the hits
    // of a search when `search`), the selection (`selected` its entries, summed now) and the
    // archive.
    void Show(const TArchiveSnapshot& snapshot, uint64_t shownCount, uint64_t shownBytes,
              bool search, const std::vector<int>& selected);
    // The three texts: shown rows, selection, archive.
    std::vector<std::string> Texts() const;

  private:
    static QString Files(uint64_t n);

    TElidedLabel* folder;
    TElidedLabel* selection;
    TElidedLabel* archive;
};
