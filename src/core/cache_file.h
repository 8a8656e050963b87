#pragma once
// Files in the app's data directory. Names are relative to RootDir(); a name that is absolute
// or climbs out with ".." is refused (std::invalid_argument).
//
// Save replaces a file atomically: the bytes go to a temporary file in the same folder, are
// flushed to disk, and the temporary file is renamed over the old one. A crash, kill or full
// disk therefore leaves either the old file or the new one, never a cut one. A failed write
// throws std::runtime_error and leaves the old file as it was.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/atomic_file.h"

namespace CorePlugin::Data {

class CacheFile {
public:
    // The data directory followed by "/".
    [[nodiscard]] static std::string RootDir();

    // True and the file's text when it exists; otherwise false and `content` cleared.
    static bool Read(const std::string& file, std::string& content);
    [[nodiscard]] static std::optional<std::string> Read(const std::string& file);
    // Like Read, but tells a file that is not there (nothing, `error` empty) from one that is
    // there and could not be read (nothing, `error` says why: permissions, a folder, I/O).
    [[nodiscard]] static std::optional<std::string> ReadChecked(const std::string& file,
                                                                std::string& error);

    // Creates missing folders; returns true or throws.
    static bool Save(const std::string& file, std::string_view text);
    static bool Save(const std::string& file, const std::vector<uint8_t>& bytes);
    // The same for a file only its owner may read (mode 0600): a key, an identifier that stands
    // for the player.
    static bool SavePrivate(const std::string& file, std::string_view text);
    // Takes group and others' access away from an existing file; false when it can't.
    static bool MakePrivate(const std::string& file);

    [[nodiscard]] static bool IsFileExist(const std::string& file);
    static bool DeleteFile(const std::string& file);
    [[nodiscard]] static bool IsDirExist(const std::string& dir);
    // Recursive.
    static bool DeleteDir(const std::string& dir);
    // Deletes the whole data directory and creates it again, empty.
    static void Clear();

    // Moves a file to a new name in the same directory (no overwrite of an existing target).
    static bool Rename(const std::string& from, const std::string& to);

    // Deletes the temporaries ("<name>.tmp<pid>") that a killed save left anywhere below the
    // data directory, except those of processes still running. Returns how many went.
    static int RemoveStaleTemporaries();

    // Takes the data directory's advisory lock ("lock" in it) for the rest of the process; the
    // kernel releases it when the process ends, however it ends. Busy when another process
    // holds it; Unavailable when the lock file can't be made (the folder can't be written).
    enum class Lock { Taken, Busy, Unavailable };
    static Lock LockDataFolder(std::string& error);

    // The low-level calls of Save and Rename (Engine::AtomicFile's, so the settings store's
    // writes go through them too), like ::write(2), ::fsync(2) and ::rename(2): -1 with errno
    // set on failure. Tests replace them to fail or to watch their order; null restores the
    // system call.
    using WriteFn = Engine::AtomicFile::WriteFn;
    using FsyncFn = Engine::AtomicFile::FsyncFn;
    using RenameFn = Engine::AtomicFile::RenameFn;
    static void SetWriteForTests(WriteFn write);
    static void SetFsyncForTests(FsyncFn fsync);
    static void SetRenameForTests(RenameFn rename);
};

}  // namespace CorePlugin::Data
