// A file written under a fresh temporary name and renamed into place when it is whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "support/Platform.h"

namespace twPlatform {

// The temporary is created in the folder of its final name with a new name that no file had
// (exclusive creation, never through a link), so nothing that is already there is ever
// written through or removed. Commit() renames it over the final name; until then the
// destructor removes it, and so does SIGINT or SIGTERM (every live temporary of the process
// is registered for the signal handler). The final name is replaced, never written through.
class TempFile {
  public:
    TempFile() = default;
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // Creates the temporary for finalPath (its folder must exist), with the permissions mode
    // less the umask. False with *error set ("Unable to create " + finalPath + ": reason").
    bool Create(const std::string& finalPath, std::string* error, unsigned mode = 0666);
    bool IsOpen() const { return fd >= 0; }

    // Appends size bytes; false with *error set on a failed write (such as a full disk).
    bool Write(const void* data, size_t size, std::string* error);
    // Writes size bytes at offset without moving the append position.
    bool WriteAt(int64_t offset, const void* data, size_t size, std::string* error);

    // The temporary's own path (for messages and tests) and its identity (so that a walk
    // over the folder can leave it out).
    const std::string& GetPath() const { return tempPath; }
    const FileIdentity& GetIdentity() const { return identity; }

    // Closes the temporary and renames it over the final name. False with *error set; the
    // temporary is removed then, and the final name keeps what it had.
    bool Commit(std::string* error);
    // Closes and removes the temporary now.
    void Discard();

    // How many temporaries of this process are registered for removal on a signal (tests).
    static int LiveCount();

  private:
    int fd = -1;
    int folderFd = -1;
    int slot = -1;
    std::string folder;
    std::string tempName;
    std::string finalName;
    std::string tempPath;
    std::string finalPath;
    FileIdentity identity;
};

// Puts a temporary file that other code creates (in an open folder, by name) on the list that
// SIGINT and SIGTERM remove, as TempFile's own are: until Release(), which must come before
// the folder is closed, or the end of the object.
class SignalRemoval {
  public:
    SignalRemoval() = default;
    ~SignalRemoval() { Release(); }
    SignalRemoval(const SignalRemoval&) = delete;
    SignalRemoval& operator=(const SignalRemoval&) = delete;

    void Track(int folderFd, const std::string& name);
    void Release();

  private:
    int slot = -1;
};

}  // namespace twPlatform
