#include "ui/Statustotals.h"

#include "ui/Elidedlabel.h"

#include "archive/Pakpaths.h"
#include "ui/Numbertexts.h"

QString TStatusTotals::Files(uint64_t n) {
    return n == 1 ? tr("1 file")
                  : tr("%1 files").arg(TNumberTexts::Number(static_cast<int64_t>(n)));
}

TStatusTotals::TStatusTotals(TElidedLabel* folderLabel, TElidedLabel* selectionLabel,
                             TElidedLabel* archiveLabel)
    : folder(folderLabel), selection(selectionLabel), archive(archiveLabel) {}

void TStatusTotals::Show(const TArchiveSnapshot& snapshot, uint64_t shownCount, uint64_t shownBytes,
                         bool search, const std::vector<int>& selected) {
    const uint64_t selectedBytes = twVX9::TotalsOf(snapshot.archive, selected).bytes;
    const QString where = search ? tr("Found: %1, %2") : tr("Folder: %1, %2");
    folder->setText(where.arg(Files(shownCount), TNumberTexts::ByteSize(shownBytes)));
    selection->setText(
        tr("Selected: %1, %2").arg(Files(selected.size()), TNumberTexts::ByteSize(selectedBytes)));
    archive->setText(snapshot.IsOpen()
                         ? tr("Archive: %1, %2")
                               .arg(Files(snapshot.files), TNumberTexts::ByteSize(snapshot.bytes))
                         : tr("No archive open"));
}

std::vector<std::string> TStatusTotals::Texts() const {
    return {folder->text().toStdString(), selection->text().toStdString(),
            archive->text().toStdString()};
}
