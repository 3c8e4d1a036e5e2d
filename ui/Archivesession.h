// The open archive's life: opening on a worker thread, closing, and the snapshot of what is
// open. A snapshot never changes once made: the views, the jobs, the gallery and the preview
// each hold the one they work on, so an archive can be replaced or closed at any moment while
// they finish (or are cancelled) on theirs.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/Folderindex.h"
#include "archive/Vx9pakfile.h"

class QThread;

// What an open reads and works out from the directory; all of it made off the GUI thread.
struct TArchiveSnapshot {
    twVX9::vxPakFile archive;
    twVX9::FolderIndex index;
    std::vector<twVX9::FolderNode> nodes;  // the folder tree, node 0 the root
    size_t foldersLeftOut = 0;             // folders the tree's limit left out
    uint64_t files = 0;                    // entries that are not empty
    uint64_t bytes = 0;                    // their sizes
    // Counts the openings and closings: a result names the snapshot it was made in.
    uint64_t serial = 0;

    bool IsOpen() const { return archive.IsOpen(); }
};
using ArchiveSnapshot = std::shared_ptr<const TArchiveSnapshot>;

class TArchiveSession : public QObject {
    Q_OBJECT
  public:
    explicit TArchiveSession(QObject* parent = nullptr);
    // Waits for an open under way (an archive's directory read cannot be cut short).
    ~TArchiveSession() override;

    // Starts reading path on a worker thread: Opened or OpenFailed follow from the event loop.
    // False, and nothing started, while an open is under way.
    bool Open(const std::string& path);
    // Emits Closed; what was open stays with whoever still holds its snapshot.
    void Close();
    // True from Open until Opened or OpenFailed has been emitted.
    bool Opening() const { return thread != nullptr; }
    const std::string& OpeningPath() const { return openingPath; }
    // The open archive (closed, with no entries, when none is); never null.
    const ArchiveSnapshot& Current() const { return current; }
    // Tests: runs on the opening thread before each archive is read (to hold an open up).
    void SetOpenHook(std::function<void()> hook) { openHook = std::move(hook); }

  signals:
    // Paths and reasons are bytes as the system and the core give them, not display text.
    void OpeningStarted(const std::string& path);
    void Opened(const ArchiveSnapshot& snapshot);
    // failure: why, as the core found it; path the archive asked for.
    void OpenFailed(const std::string& path, const twFailures::Failure& failure);
    void Closed();

  private:
    void OpenEnded();

    // The directory's and the folder index's blocks, kept from one archive for the next.
    twMemory::BufferPool buffers;
    ArchiveSnapshot current;
    QThread* thread = nullptr;  // owned while an open is under way
    std::string openingPath;
    // Written by the opening thread, read once it has ended.
    std::shared_ptr<TArchiveSnapshot> reading;
    twFailures::Failure failure;
    std::function<void()> openHook;
    uint64_t serial = 0;
};
