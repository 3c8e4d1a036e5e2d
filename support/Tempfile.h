// The one way this program puts a whole file in place: the bytes go to a temporary that nothing
// else can reach, and the file takes its name only when it is whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "support/Platform.h"

namespace twPlatform {

// Whether a file's bytes reach the disk before it takes its name. Synced costs a wait for the
// disk and is for what the user cannot make again: the options file and a packed archive.
// Cached leaves writing back to the system (a crash soon after may lose the new bytes, never
// the old file's): extracted entries, pictures, thumbnails.
enum class Durability { Cached, Synced };

// How many temporaries of the process the signal handler can know of at once: the 64 workers
// an extraction may run, each with one file, and the pack's, the window's and the options
// file's besides, with room to spare. A temporary that finds no room is not started.
constexpr int kTemporarySlots = 160;

// A hidden name for a temporary of the file finalName that no file had and nobody can foresee
// (the Windows confined writes, which create it relative to an open folder, use it too).
std::string TemporaryName(const std::string& finalName);

// A temporary file that becomes the file at its final name when it is whole.
//
// Where the system has unnamed files (Linux, O_TMPFILE), the temporary has no name until
// Commit() links it into place, so a stop at any moment (Ctrl-C, a kill, a crash) leaves
// nothing behind. Elsewhere it has a fresh, unpredictable name beside the final one, created
// exclusively (never an existing file, never through a link); such a name is registered before
// the file is created, and SIGINT, SIGTERM and SIGHUP remove every registered temporary. Once
// such a signal has come, no temporary is started and none takes its name: the signal handler
// waits for one being created or committed at that moment, then removes what is there. Until
// Commit() the destructor removes the temporary. The final name is replaced, never written
// through.
class TempFile {
  public:
    TempFile() = default;
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // Creates the temporary for finalPath, a path the program chose (its folder must exist):
    // a link at finalPath is replaced by the file, not followed. The permissions are mode less
    // the umask. False with *error set ("Unable to create " + finalPath + ": reason").
    bool Create(const std::string& finalPath, std::string* error, unsigned mode = 0666,
                Durability durability = Durability::Cached);
#ifndef _WIN32
    // The same for the file `name` in the open folder folderFd (which stays the caller's):
    // messages name the file by `name` alone. *errorNumber is the system's error number of a
    // failed create (ENOSPC for a full disk), else 0.
    bool CreateAt(int folderFd, const std::string& name, std::string* error, int* errorNumber,
                  unsigned mode = 0666, Durability durability = Durability::Cached);
#endif
    // Creates the temporary for a path the user typed as the place of an output:
    // - "-" is standard output;
    // - an existing FIFO, character device or other file that is not a regular file or a
    //   folder is written into as it is, never replaced;
    // - a symbolic link is followed (to the end of a chain), as cp follows one, and the file
    //   it leads to is replaced; a link that leads nowhere is refused;
    // - otherwise the file at path is replaced as Create() replaces it.
    // In the first two cases the bytes are kept in a temporary of the system's temporary folder
    // and written out by Commit(), so that a failure leaves nothing half written. The file
    // `never` (the archive being read), when given, is never written, under any name.
    bool CreateOutput(const std::string& path, std::string* error,
                      const FileIdentity* never = nullptr, unsigned mode = 0666,
                      Durability durability = Durability::Cached);
    bool IsOpen() const {
        return fd >= 0;
    }

    // Appends size bytes; false with *error set on a failed write (such as a full disk).
    bool Write(const void* data, size_t size, std::string* error);
    // Writes size bytes at offset without moving the append position.
    bool WriteAt(int64_t offset, const void* data, size_t size, std::string* error);
    // The system's error number of the last failed create or write, else 0.
    int ErrorNumber() const {
        return errorNumber;
    }

    // The temporary's own identity (so that a walk over the folder can leave it out).
    const FileIdentity& GetIdentity() const {
        return identity;
    }

    // The file at the final name is never replaced when it is this one (by device and file
    // number, so under any name): Commit() fails with "Unable to create NAME (it is the open
    // PAK file)" instead.
    void NeverReplace(const FileIdentity& file);

    // Makes the temporary the file at its final name (or writes it out, see CreateOutput).
    // False with *error set; the temporary is removed then, and the final name keeps what it
    // had.
    bool Commit(std::string* error);
    // Commit without replacing anything: the file takes its final name only where nothing is,
    // else the first free NumberedName of it (see Placing::NewName), each taken by an
    // exclusive link or rename, so no other writer can take it between the look and the step.
    // *placed (when given) receives the name taken. ErrorNumber() is EEXIST when every name
    // was taken. For a file created by CreateOutput onto a stream this is Commit.
    bool CommitAsNew(std::string* error, std::string* placed);
    // Closes and removes the temporary now.
    void Discard();

    // How many named temporaries of this process are registered for removal on a signal.
    static int LiveCount();
    // Tests: false makes every temporary a named one, as on systems without unnamed files;
    // true restores the default.
    static void AllowUnnamedForTests(bool allow);
    // Tests: the names temporaries try, one call per attempt, instead of fresh random ones
    // (so that a test can plant something at them); an empty function restores those.
    static void NamesForTests(std::function<std::string()> next);

  private:
    bool Fail(std::string* error, const std::string& verb, int number);
    // Fail, and the temporary removed.
    bool Abandon(std::string* error, const std::string& verb, int number);
    bool SyncToDisk();
    // Commit's last step: the temporary takes its final name.
    bool Place(std::string* error);
    // Place for CommitAsNew.
    bool PlaceAsNew(std::string* error, std::string* placed);
    // Begin in the folder of path, for the file of its last name; messages name `shown`.
    bool BeginAtPath(const std::string& path, const std::string& shown, std::string* error,
                     unsigned mode, Durability durability);
    bool Begin(int ownedFolderFd, const std::string& name, const std::string& shown,
               std::string* error, unsigned mode, Durability durability);
    bool CopyToStream(std::string* error);

    int fd = -1;
    int folderFd = -1;
    int slot = -1;
    int errorNumber = 0;
    bool unnamed = false;
    Durability durability = Durability::Cached;
    std::string tempName;  // the named temporary's name in its folder, else ""
    std::string finalName;
    std::string shownPath;  // how messages name the file
    FileIdentity identity;
    bool neverReplace = false;
    FileIdentity never;
    // Outputs written into as they are (standard output, a FIFO, a device): the descriptor.
    int streamFd = -1;
    bool ownsStream = false;
#ifdef _WIN32
    std::string tempPath;
    std::string finalPath;
#endif
};

}  // namespace twPlatform
