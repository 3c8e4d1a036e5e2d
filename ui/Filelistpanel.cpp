/*
 * Shows an archive's files in the list: one folder's entries, or the filter's hits over the whole
 * archive. A row carries its entry index and icon numbers; texts, sort keys and pictures are
 * looked up by that index through the row source, which points into the current snapshot. Refill
 * does the filling: it stops the thumbnails, empties and fills the list, starts thumbnails for the
 * new rows and signals once at the end. SetSnapshot empties the list before it swaps the archive,
 * so that no row outlives the entries it refers to.
 */
#include "ui/Filelistpanel.h"

#include <QCheckBox>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <algorithm>

#include "archive/Chunkindex.h"
#include "archive/Folderindex.h"
#include "archive/Vx9pakfile.h"
#include "images/Assetimage.h"
#include "images/Bitmaphelpers.h"
#include "jobs/Listjob.h"
#include "jobs/Previewjob.h"
#include "jobs/Thumbnailjob.h"
#include "support/Displaytext.h"
#include "support/Filesystem.h"
#include "support/Logger.h"
#include "support/Namematch.h"
#include "support/Options.h"
#include "ui/Failuretexts.h"
#include "ui/Formmainlayout.h"
#include "ui/Gallerythumbnails.h"
#include "ui/Listview.h"
#include "ui/Listviewstate.h"
#include "ui/Numbertexts.h"
#include "ui/Palettecolours.h"
#include "ui/Texts.h"

using twVX9::vxPakEntry;
using twVX9::vxPakFile;

namespace {

// Begin/end update of the list's rows as a scope, so that a fill cut short by an exception
// (the application shows it and goes on) does not leave the list frozen.
class ListUpdate {
  public:
    explicit ListUpdate(TListView* target) : list(target) { list->BeginUpdate(); }
    ~ListUpdate() { list->EndUpdate(); }
    // Not copyable: a copy would call EndUpdate a second time for a single BeginUpdate.
    ListUpdate(const ListUpdate&) = delete;
    ListUpdate& operator=(const ListUpdate&) = delete;

  private:
    TListView* list;
};

}  // namespace

// The list's texts, order and pictures, made from the archive's entries when a row is drawn
// or sorted.
class TFileRowSource : public TListRowSource {
  public:
    // Keeps a bare pointer, so the archive must live until the next call. The packed sizes are
    // dropped even if the new archive has as many entries as the old, because Packed goes by the
    // count alone to tell whether its table fits.
    void SetArchive(const vxPakFile* value) {
        archive = value;
        reader.Close();
        packedBytes.clear();
    }
    void SetGallery(const TGalleryController* value) { gallery = value; }

    // Rows are entries: the list may order every entry once.
    size_t DataCount() const override {
        // A negative count would turn into a huge size_t, so it is held at 0 first.
        return static_cast<size_t>(std::max(0, archive->GetEntryCount()));
    }

    // The name, and under it the picture's size and format once its thumbnail is made; the
    // exact bytes of a size.
    QString ToolTip(intptr_t data, int column) const override {
        if (column == kColumnSize || column == kColumnPacked) {
            // Both markers for a missing packed size are negative, so the one test for bytes >= 0
            // leaves them and damaged sizes without a tip.
            const int64_t bytes = column == kColumnSize ? Entry(data).GetSize() : Packed(data);
            return bytes >= 0 ? TNumberTexts::ExactBytes(static_cast<uint64_t>(bytes)) : QString();
        }
        if (column != kColumnName) return QString();
        QString tip = Text(data, kColumnName);
        const twPictures::PictureInfo info =
            gallery ? gallery->InfoOf(static_cast<int>(data)) : twPictures::PictureInfo();
        if (!info.Empty()) tip += "\n" + TranslatedPictureInfo(info);
        return tip;
    }

    QPixmap Picture(intptr_t data, bool large) const override {
        return gallery ? gallery->Picture(static_cast<int>(data), large) : QPixmap();
    }

    QString Text(intptr_t data, int column) const override {
        const vxPakEntry& entry = Entry(data);
        switch (column) {
            case kColumnName:
                return Shown(ExtractPathFileName(entry.GetPath()));
            case kColumnOffset:
                return TNumberTexts::Number(entry.GetOffset());
            case kColumnSize:
                return Size(entry.GetSize());
            case kColumnChecksum:
                return QString::number(entry.GetChecksum());
            case kColumnFolder:
                return Shown(entry.GetFolder());
            case kColumnPacked:
                return Size(Packed(data));
            case kColumnRatio: {
                const int64_t packed = Packed(data);
                // Blank unless both sizes are usable; the cast to unsigned below would make a huge
                // number of a negative one.
                if (packed < 0 || entry.GetSize() < 0) return QString();
                return TNumberTexts::Ratio(static_cast<uint64_t>(packed), entry.DeclaredBytes());
            }
            default:
                return QString();
        }
    }

    // Appends to the key rather than replacing it, so one column can put several parts in a row,
    // as the folder column does. Numbers go in raw, not as the rounded text the row shows.
    void AppendSortKey(intptr_t data, int column, std::string& key) const override {
        const vxPakEntry& entry = archive->GetEntry(static_cast<int>(data));
        const std::string_view path = entry.GetPath();
        const size_t nameStart = NameStart(path);
        switch (column) {
            case kColumnName:
                AppendNaturalKey(key, path.substr(nameStart));
                return;
            case kColumnOffset:
                AppendNumberKey(key, static_cast<int64_t>(entry.GetOffset()));
                return;
            case kColumnSize:
                AppendNumberKey(key, static_cast<int64_t>(entry.GetSize()));
                return;
            case kColumnChecksum:
                AppendNumberKey(key, static_cast<uint64_t>(entry.GetChecksum()));
                return;
            case kColumnPacked:
                AppendNumberKey(key, Packed(data));
                return;
            case kColumnRatio: {
                // In millionths; rows without a ratio first.
                const int64_t packed = Packed(data);
                const uint64_t size = entry.DeclaredBytes();
                // For example, 250 packed bytes of 1000 give 250000. The product is formed in
                // double, where a large packed size times a million cannot overflow an integer. A
                // size of 0 takes the -1 branch and so never divides.
                AppendNumberKey(key, packed < 0 || size == 0
                                         ? int64_t{-1}
                                         : static_cast<int64_t>(static_cast<double>(packed) * 1e6 /
                                                                static_cast<double>(size)));
                return;
            }
            case kColumnFolder: {
                // The folder as GetFolder spells it ("\\" read as "/"), then the name.
                const std::string_view folder = path.substr(0, nameStart);
                // Only a path with a backslash needs the copy and the respelling; the others use
                // the view into the entry's path directly.
                if (folder.find('\\') == std::string_view::npos) {
                    AppendNaturalKey(key, folder);
                } else {
                    AppendNaturalKey(key, ExtractPathFolder(std::string(folder), true));
                }
                // The name follows the folder, so that files of the same folder are ordered by
                // name among themselves.
                AppendNaturalKey(key, path.substr(nameStart));
                return;
            }
            default:
                return;
        }
    }

  private:
    const vxPakEntry& Entry(intptr_t data) const {
        return archive->GetEntry(static_cast<int>(data));
    }

    // A size in readable units; a negative one (a damaged entry, or no stored size) as it is.
    static QString Size(int64_t bytes) {
        // kNoPacked is a marker and shows as blank, while another negative value, such as -5, is
        // shown as that number.
        if (bytes < 0) return bytes == kNoPacked ? QString() : TNumberTexts::Number(bytes);
        return TNumberTexts::ByteSize(static_cast<uint64_t>(bytes));
    }

    // The bytes the entry takes in the archive file, found when first asked for (its chunk
    // lengths read through a handle of its own); kNoPacked where they cannot be had.
    int64_t Packed(intptr_t data) const {
        const auto entry = static_cast<size_t>(data);
        // True on the first call after SetArchive, when the table is empty but the archive has
        // entries. The table is then sized and the reader opened together, so the reader belongs
        // to the archive the slots describe.
        if (packedBytes.size() != static_cast<size_t>(std::max(0, archive->GetEntryCount()))) {
            packedBytes.assign(static_cast<size_t>(std::max(0, archive->GetEntryCount())),
                               kUnknown);
            reader.OpenShared(*archive);
        }
        // Also catches a negative index, which the cast has made larger than any table.
        if (entry >= packedBytes.size()) return kNoPacked;
        if (packedBytes[entry] == kUnknown) {
            const twVX9::ReadAt readAt = [this](uint64_t at, uint8_t* buffer, size_t n) {
                return reader.ReadFileBytes(at, buffer, n);
            };
            uint64_t stored = 0;
            // The order of the && matters: stored is compared only after StoredBytesOf has filled
            // it and reported success. A total too large for int64_t counts as not to be had,
            // since the cast could make it negative.
            packedBytes[entry] = twVX9::StoredBytesOf(Entry(data), archive->GetCompression(),
                                                      archive->GetFileSize(), readAt, &stored) &&
                                         stored <= INT64_MAX
                                     ? static_cast<int64_t>(stored)
                                     : kNoPacked;
        }
        return packedBytes[entry];
    }

    // Two different markers: "not asked yet" leads to a read, "cannot be had" does not. Both are
    // negative, so tests for a usable size need not name them.
    static constexpr int64_t kUnknown = INT64_MIN;
    static constexpr int64_t kNoPacked = INT64_MIN + 1;
    const vxPakFile* archive = nullptr;
    const TGalleryController* gallery = nullptr;
    // Mutable because the list asks for texts and sort keys through const methods, and those fill
    // this cache on demand.
    mutable vxPakFile reader;
    mutable std::vector<int64_t> packedBytes;  // by entry, kUnknown until asked for
};

// ---- Gallery -----------------------------------------------------------------------------

TGalleryController::TGalleryController(TListView* listView, QObject* parent)
    : QObject(parent),
      list(listView),
      thumbnails(new TGalleryThumbnails(this)),
      priority(new QTimer(this)) {
    connect(thumbnails, &TGalleryThumbnails::Arrived, this, &TGalleryController::Place);
    priority->setSingleShot(true);
    priority->setInterval(30);
    connect(priority, &QTimer::timeout, this, &TGalleryController::PrioritizeVisible);
    // The start without arguments is picked on purpose: start(int) would take the scroll bar's
    // value for an interval in milliseconds.
    connect(list->IconView()->verticalScrollBar(), &QScrollBar::valueChanged, priority,
            qOverload<>(&QTimer::start));
}

TGalleryController::~TGalleryController() {
    Stop();
}

// Takes over from any earlier run: pictures of the previous rows are dropped even when there are
// no entries to make. The widths are in logical pixels.
void TGalleryController::Start(const ArchiveSnapshot& snapshot, std::vector<int> entries,
                               const uint8_t* key, int large, int small) {
    Stop();
    if (entries.empty()) return;
    // Held for as long as the thumbnails are being made, since they are given a reference to the
    // archive inside it. This and the ratio are set before the start below, because Place may
    // already run within that call and reads the ratio.
    shown = snapshot;
    ratio = list->devicePixelRatioF();
    // Device pixels, so that pictures are sharp on scaled screens: a width of 96 at a ratio of 1.5
    // is made 144 wide. At least 1, so that no picture is asked for with an empty side.
    const auto side = [this](int width) { return std::max(1, qRound(width * ratio)); };
    // Those made before land within this call; the others follow.
    thumbnails->Start(snapshot->archive, entries, key, side(large), side(small));
    // Once the rows are laid out, those on screen are made first.
    if (thumbnails->Pending()) priority->start(0);
}

// The work is cancelled before the snapshot is let go, as it was given the archive within. May be
// called when nothing runs.
void TGalleryController::Stop() {
    thumbnails->Cancel();
    priority->stop();
    pictures.clear();
    shown.reset();
}

// A null pixmap means that no thumbnail has come for this entry yet, or that none was asked for.
QPixmap TGalleryController::Picture(int entry, bool large) const {
    const auto found = pictures.find(entry);
    if (found == pictures.end()) return QPixmap();
    return large ? found->second.first : found->second.second;
}

twPictures::PictureInfo TGalleryController::InfoOf(int entry) const {
    return thumbnails->InfoOf(entry);
}

void TGalleryController::Place(int entry,
                               const std::shared_ptr<const twJobs::Thumbnail>& thumbnail) {
    const auto pixmap = [this](const Bitmap& bitmap) {
        // A copy: the pixmap must not point into the cache's bitmap.
        QPixmap made = QPixmap::fromImage(QImage(bitmap.Bits(), bitmap.Width(), bitmap.Height(),
                                                 bitmap.Stride(), QImage::Format_ARGB32)
                                              .copy());
        // Tells Qt that the pixels are device pixels: a pixmap 144 wide at a ratio of 1.5 is drawn
        // 96 wide, not 144.
        made.setDevicePixelRatio(ratio);
        return made;
    };
    // Both sizes are kept, large first and small second, the order Picture relies on. A second
    // arrival for the same entry replaces the first.
    pictures[entry] = {pixmap(thumbnail->large), pixmap(thumbnail->small)};
    list->PicturesChanged();
}

void TGalleryController::PrioritizeVisible() {
    // Only the icon look reorders the work; in the report look thumbnails are made in the order
    // they were given.
    if (!thumbnails->Pending() || list->ViewStyle() != TViewStyle::vsIcon) return;
    std::vector<int> visible;
    for (intptr_t row : list->VisibleRowData()) visible.push_back(static_cast<int>(row));
    thumbnails->Prioritize(visible);
}

// ---- Panel -------------------------------------------------------------------------------

TFileListPanel::TFileListPanel(QLineEdit* filterLine, QCheckBox* whole, TListView* listView,
                               QObject* parent)
    : QObject(parent),
      filterEdit(filterLine),
      wholeArchive(whole),
      list(listView),
      rowSource(std::make_unique<TFileRowSource>()),
      gallery(new TGalleryController(listView, this)),
      snapshot(std::make_shared<const TArchiveSnapshot>()) {
    list->SetLargeImages(&largeIcons);
    list->SetSmallImages(&smallIcons);
    // The source gets its gallery and archive before the list gets the source, because its methods
    // use the archive pointer without a check. The snapshot made above holds an archive from the
    // start, so the pointer is never null.
    rowSource->SetGallery(gallery);
    rowSource->SetArchive(&snapshot->archive);
    list->SetRowSource(rowSource.get());
    // The default file icon.
    largeIcons.AddIcon(ThemeIcon("application-x-generic", QStyle::SP_FileIcon));
    smallIcons.AddIcon(ThemeIcon("application-x-generic", QStyle::SP_FileIcon));

    connect(list, &TListView::Change, this, [this] {
        // While rows are being filled the selection passes through states nobody should act on;
        // Refill and FilterChanged call Announce once they are done.
        if (filling) return;
        emit SelectionChanged();
        emit CurrentEntryChanged(CurrentEntry());
    });
    connect(list, &TListView::DblClick, this, [this] {
        // Opens the whole selection, not just the row under the mouse.
        const std::vector<int> entries = SelectedEntries();
        if (!entries.empty()) emit EntriesActivated(entries);
    });
    connect(list, &TListView::DragStarted, this,
            [this](const std::vector<intptr_t>& rows, QList<QUrl>* urls) {
                std::vector<int> entries;
                for (intptr_t row : rows) entries.push_back(static_cast<int>(row));
                emit DragRequested(entries, urls);
            });
    list->setContextMenuPolicy(Qt::NoContextMenu);
    connect(list, &TListView::ContextPopup, this, &TFileListPanel::ContextMenuRequested);
    connect(filterEdit, &QLineEdit::textChanged, this, [this] { FilterChanged(); });
    connect(wholeArchive, &QCheckBox::toggled, this, [this] { FilterChanged(); });
    filterEdit->installEventFilter(this);
}

TFileListPanel::~TFileListPanel() {
    // The gallery is a child object and is deleted by the QObject base, after this class's members
    // are gone. Stopping it here ends its work while they still exist.
    gallery->Stop();
}

bool TFileListPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == filterEdit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            // Clearing emits textChanged if there was text, and so runs FilterChanged. Returning
            // true keeps Escape from going further, for example to a dialog that would close on
            // it.
            filterEdit->clear();
            return true;
        }
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Return ||
            key->key() == Qt::Key_Enter) {
            // On into the hits.
            list->setFocus();
            // An existing current row is kept; only without one does the first hit become current.
            if (list->ItemIndex() < 0) list->SetItemIndex(0);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// The value must not be null. The rows go first, since the row source still points into the old
// snapshot, which the assignment may free. The listing and the sort keys were made from the old
// entries, so they are dropped too. The list stays empty until a folder is shown; the filter is
// kept.
void TFileListPanel::SetSnapshot(ArchiveSnapshot value) {
    Clear();
    snapshot = std::move(value);
    rowSource->SetArchive(&snapshot->archive);
    listing.Clear();
    list->SortKeysChanged();
}

// Forgets the folder as well, so that a later Refill, say from a filter change, leaves the list
// empty instead of bringing the old rows back.
void TFileListPanel::Clear() {
    gallery->Stop();
    folder.clear();
    list->Clear();
    showingSearch = false;
    CountShownRows();
}

void TFileListPanel::ShowFolder(const std::string& path, bool keepState) {
    folder = path;
    Refill(keepState);
}

// Rebuilds the rows from the folder, the filter and the gallery switch as they stand now. With
// keepState the list's state is put back afterwards; otherwise the first row becomes current. An
// empty folder means an empty list, even with a whole-archive search set.
void TFileListPanel::Refill(bool keepState) {
    {
        // The selection changes below say nothing; the signals follow once, at the end.
        const QScopedValueRollback<bool> fill(filling, true);
        gallery->Stop();
        if (folder.empty()) {
            {
                ListUpdate update(list);
                list->Clear();
            }
            showingSearch = false;
            CountShownRows();
        } else {
            std::unique_ptr<ListViewState> state;
            if (keepState) {
                // Captured before the rows are cleared, and restored only when the new rows are in
                // place.
                state = std::make_unique<ListViewState>(list);
                state->Capture();
            }
            // The key asset images are unscrambled with, whichever look shows them.
            MakeAssetKey(localOptions.assetKeyPhrase, assetKey);  // empty: the built-in phrase
            std::vector<int> thumbnailed;
            {
                // This scope ends before the gallery starts: a thumbnail made earlier can land at
                // once, and the list must be out of its update by then.
                ListUpdate update(list);
                list->Clear();
                FillRows(&thumbnailed);
            }
            // Thumbnails made before land with the rows; the others follow.
            gallery->Start(snapshot, std::move(thumbnailed), assetKey, largeIcons.Width(),
                           smallIcons.Width());
            CountShownRows();
            if (state) {
                state->Restore();
            } else if (list->Count() > 0) {
                list->SetItemIndex(0);
            }
        }
    }
    // Outside the scope above, so filling has its old value again, and receivers that change the
    // selection in turn are heard.
    Announce();
}

// Adds the rows to a list already emptied and gathers the entries that want thumbnails. A search
// gathers none, so the gallery then stays stopped.
void TFileListPanel::FillRows(std::vector<int>* galleryEntries) {
    showingSearch = searchWholeArchive && !filter.Empty() && snapshot->archive.IsOpen();
    // The hits' folder shows beside their name, both in view of a window of the usual size.
    list->ShowColumnBeside(kColumnFolder, kColumnName, showingSearch,
                           list->fontMetrics().horizontalAdvance('0') * 12);
    if (showingSearch) {
        // Hits over the whole archive: the rows are the hits, without thumbnails.
        list->SetFilter(nullptr);
        for (int i : listing.WholeArchive(snapshot->archive, filter)) {
            list->AddRow(i, localOptions.useSystemIcons ? -1 : 0, -1);
        }
        return;
    }
    // Set before the rows are added. Every file of the folder gets a row, hidden or not, which
    // lets FilterChanged show others later without filling again.
    ApplyRowFilter();
    for (int i : twJobs::FolderRows(snapshot->index, folder)) {
        const std::string caption = ExtractPathFileName(snapshot->archive.GetEntry(i).GetPath());
        // A row that may get a thumbnail shows its icon until the thumbnail comes.
        if (galleryOn && twJobs::HasPreviewKind(caption)) galleryEntries->push_back(i);
        if (localOptions.useSystemIcons) {
            // One further on, as icon 0 is the default icon: type icon 3 is number 4 in the image
            // lists.
            list->AddRow(i, fileTypeIcons.IconIndexOf(caption) + 1, 0);
        } else {
            list->AddRow(i, 0, -1);
        }
    }
}

void TFileListPanel::ApplyRowFilter() {
    if (filter.Empty()) {
        list->SetFilter(nullptr);
        return;
    }
    // Reads the filter and the snapshot through this at each test, not as copies, so after either
    // changes the list has to be told to test again.
    list->SetFilter([this](intptr_t rowData) {
        return filter.Matches(snapshot->archive.GetEntry(static_cast<int>(rowData)).GetPath());
    });
}

// Both widgets are set with their signals blocked, then the change is handled once. Otherwise
// setting the text would start a search with the old state of the check box.
void TFileListPanel::SetFilter(const std::string& text, bool whole) {
    {
        const QSignalBlocker blockText(filterEdit);
        const QSignalBlocker blockWhole(wholeArchive);
        filterEdit->setText(QString::fromStdString(text));
        wholeArchive->setChecked(whole);
    }
    FilterChanged();
}

// Does not run FilterChanged: the rows and the search state stay as they are, so the next refill
// is what brings the list in line.
void TFileListPanel::ClearFilterSilently() {
    const QSignalBlocker blockText(filterEdit);
    filterEdit->clear();
    filter = NameFilter();
}

void TFileListPanel::FocusFilter() {
    filterEdit->setFocus(Qt::ShortcutFocusReason);
    filterEdit->selectAll();
}

void TFileListPanel::FilterChanged() {
    filter = NameFilter(filterEdit->text().toStdString());
    searchWholeArchive = wholeArchive->isChecked();
    const bool search = searchWholeArchive && !filter.Empty() && snapshot->archive.IsOpen();
    // showingSearch covers the way back: when the text is emptied during a search, search is
    // false, yet the rows are still hits and must give way to the folder's.
    if (search || showingSearch) {
        // The rows themselves change: hits of the whole archive, or the folder again.
        Refill(false);
        return;
    }
    {
        // The folder's rows stay; the proxy shows those the filter lets through.
        const QScopedValueRollback<bool> fill(filling, true);
        ApplyRowFilter();
        list->InvalidateFilter();
        CountShownRows();
        // The filter may have hidden the current row; the first one left takes its place.
        if (list->ItemIndex() < 0 && list->Count() > 0) list->SetItemIndex(0);
    }
    Announce();
}

void TFileListPanel::Announce() {
    emit SelectionChanged();
    emit CurrentEntryChanged(CurrentEntry());
}

// The switch is set first, because the colours and the refill both read it. The refill is needed
// as entries for thumbnails are gathered only while filling; switched off, it gathers none and the
// pictures are dropped.
void TFileListPanel::SetGallery(bool on) {
    galleryOn = on;
    list->SetViewStyle(on ? TViewStyle::vsIcon : TViewStyle::vsReport);
    ApplyPaletteColours();
    Refill(true);
}

void TFileListPanel::ApplyPaletteColours() {
    if (galleryOn) {
        // The window's palette: the list's own holds the background set here.
        list->SetBackgroundColour(GalleryBackground(list->window()->palette()));
    } else {
        list->ResetBackgroundColour();
    }
    FollowPalette(filterEdit);
}

void TFileListPanel::LoadFileTypeIcons() {
    // The icons are appended, so a second load would double them. If a load finds none, the count
    // stays 0 and a later call tries again.
    if (!localOptions.useSystemIcons || baseIconCount > 0) return;
    fileTypeIcons.Load();
    for (int i = 0; i < fileTypeIcons.Count(); ++i) {
        const QIcon& icon = fileTypeIcons.Icon(i);
        // Drawn at each list's own size rather than stretched from the small picture.
        largeIcons.AddIcon(icon);
        smallIcons.AddIcon(icon);
    }
    baseIconCount = fileTypeIcons.Count();
    LogMessage(tr("Loaded system icons").toStdString(), false);
}

// The entry index of the current row, or -1 without one. A row number changes with sorting and
// filtering, the entry index does not, which is why the signals carry the latter.
int TFileListPanel::CurrentEntry() const {
    const int row = list->ItemIndex();
    if (row < 0 || row >= list->Count()) return -1;
    return static_cast<int>(list->Data(row));
}

std::vector<int> TFileListPanel::SelectedEntries() const {
    std::vector<int> entries;
    for (int row : list->SelectedRows()) entries.push_back(static_cast<int>(list->Data(row)));
    return entries;
}

// Returns false and leaves the selection alone if the entry has no row, as with a file of another
// folder.
bool TFileListPanel::SelectEntry(int entry) {
    const int row = list->RowOfData(entry);
    if (row < 0) return false;
    list->SetItemIndex(row);
    list->MakeVisible(row);
    return true;
}

// Has to run after each change of rows or filter, since the totals are kept, not worked out when
// asked for. Two shown files of 100 and 250 bytes give a count of 2 and 350 bytes; rows the filter
// hides are left out.
void TFileListPanel::CountShownRows() {
    shownBytes = 0;
    shownCount = static_cast<uint64_t>(list->Count());
    list->ForEachShownData([this](intptr_t entry) {
        shownBytes += snapshot->archive.GetEntry(static_cast<int>(entry)).DeclaredBytes();
    });
}
