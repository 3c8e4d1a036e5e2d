// The file list beside the folder tree: the filter row, the list with its model and proxy, the
// rows of a folder or the hits of a search over the whole archive, the totals of what it shows,
// and the gallery (thumbnails drawn as the rows' own pictures). The rows come from the core's
// listing; the window composes the panel and acts on its signals.
#pragma once

#include <QObject>
#include <QPixmap>
#include <QUrl>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "jobs/Listjob.h"
#include "support/Pictureinfo.h"
#include "ui/Archivesession.h"
#include "ui/Filetypeicons.h"
#include "ui/Imagelist.h"

class QCheckBox;
class QLineEdit;
class QTimer;
class TGalleryThumbnails;
class TListView;
class TFileRowSource;
namespace twJobs {
struct Thumbnail;
}

// The gallery's pictures of the rows shown: made off the GUI thread by TGalleryThumbnails,
// kept here by entry until the rows change, and drawn by the list as the rows' own pictures.
// The rows on screen are made first.
class TGalleryController : public QObject {
    Q_OBJECT
  public:
    explicit TGalleryController(TListView* list, QObject* parent = nullptr);
    ~TGalleryController() override;

    // Starts the thumbnails of entries (in row order) of the snapshot, dropping the earlier
    // ones; large and small are the two looks' picture sides in device-independent pixels.
    void Start(const ArchiveSnapshot& snapshot, std::vector<int> entries, const uint8_t* key,
               int large, int small);
    // Drops the thumbnails and what is still to come.
    void Stop();
    // The entry's thumbnail in the large-icon or the report look; null when it has none (yet).
    QPixmap Picture(int entry, bool large) const;
    // Entries with their thumbnail.
    size_t Count() const { return pictures.size(); }
    // The size and format of an entry's picture; empty when none (yet).
    twPictures::PictureInfo InfoOf(int entry) const;
    TGalleryThumbnails& Thumbnails() { return *thumbnails; }

  private:
    void Place(int entry, const std::shared_ptr<const twJobs::Thumbnail>& thumbnail);
    void PrioritizeVisible();

    TListView* list;
    TGalleryThumbnails* thumbnails;
    QTimer* priority;  // the rows on screen first, after a scroll
    ArchiveSnapshot shown;
    qreal ratio = 1;  // device pixel ratio of the thumbnails
    std::unordered_map<int, std::pair<QPixmap, QPixmap>> pictures;  // entry -> large, small
};

class TFileListPanel : public QObject {
    Q_OBJECT
  public:
    // The layout's filter row and list (the window owns them).
    TFileListPanel(QLineEdit* filter, QCheckBox* wholeArchive, TListView* list,
                   QObject* parent = nullptr);
    ~TFileListPanel() override;

    // The archive listed from here on; the rows are emptied until a folder is shown.
    void SetSnapshot(ArchiveSnapshot value);
    // Lists folder (the tree's path, "/" for the root; "" lists nothing), or the hits of the
    // whole-archive search while one is asked for. keepState: the selected rows and the scroll
    // position stay (a reload, a change of look); otherwise the first row is selected.
    void ShowFolder(const std::string& folder, bool keepState);
    // The rows listed again, as ShowFolder of the folder shown.
    void Refill(bool keepState);
    const std::string& Folder() const { return folder; }
    // Empties the list (the archive goes).
    void Clear();

    // Search: the filter text and whether it covers the whole archive.
    void SetFilter(const std::string& text, bool wholeArchive);
    // Clears the filter text without listing again (the next ShowFolder lists the folder).
    void ClearFilterSilently();
    // Puts the focus into the filter with its text selected.
    void FocusFilter();
    // True while the rows are hits of the whole archive.
    bool ShowingSearch() const { return showingSearch; }

    // The gallery (large icons with thumbnails) or the report; the rows are listed again.
    void SetGallery(bool on);
    // The gallery's background and the filter's placeholder in the palette's colours; again
    // when the palette changes.
    void ApplyPaletteColours();
    // The file-type icons of the desktop, drawn into both image lists (once).
    void LoadFileTypeIcons();
    int BaseIconCount() const { return baseIconCount; }
    TGalleryController& Gallery() { return *gallery; }
    // The key asset images are unscrambled with (the phrase option's, or the built-in one).
    const uint8_t* AssetKey() const { return assetKey; }

    // The entry of the focused (first selected) row, -1 when none.
    int CurrentEntry() const;
    // Entries of the selected rows, in the order shown.
    std::vector<int> SelectedEntries() const;
    // Selects the entry's row and scrolls to it; false when it is not listed.
    bool SelectEntry(int entry);
    // The rows shown and their bytes (counted when rows are listed or filtered).
    uint64_t ShownCount() const { return shownCount; }
    uint64_t ShownBytes() const { return shownBytes; }
    TListView* List() const { return list; }
    TImageList& LargeIcons() { return largeIcons; }
    TImageList& SmallIcons() { return smallIcons; }

  signals:
    // The focused row changed (-1: none), also when the rows were listed anew.
    void CurrentEntryChanged(int entry);
    // The selection or the rows shown changed.
    void SelectionChanged();
    // Double-click or Enter on the selected rows.
    void EntriesActivated(const std::vector<int>& entries);
    // A drag of these entries begins: the handler fills the URLs of the files to hand over.
    void DragRequested(const std::vector<int>& entries, QList<QUrl>* urls);
    // The context menu asked for at a global position.
    void ContextMenuRequested(const QPoint& globalPos);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FilterChanged();
    void FillRows(std::vector<int>* galleryEntries);
    void ApplyRowFilter();
    void CountShownRows();
    void Announce();

    QLineEdit* filterEdit;
    QCheckBox* wholeArchive;
    TListView* list;
    TImageList largeIcons{128, 128};
    TImageList smallIcons{16, 16};
    TFileTypeIcons fileTypeIcons;
    int baseIconCount = 0;
    std::unique_ptr<TFileRowSource> rowSource;
    TGalleryController* gallery;
    ArchiveSnapshot snapshot;
    twJobs::EntryListing listing;  // the whole archive's files, for the search
    std::string folder;
    NameFilter filter;
    bool searchWholeArchive = false;
    bool showingSearch = false;
    bool galleryOn = false;
    uint8_t assetKey[16] = {};
    uint64_t shownCount = 0;
    uint64_t shownBytes = 0;
    bool filling = false;  // a fill or filter is under way: the signals come once, at its end
};
