#pragma once
// Files replaced whole, so a crash, a kill or a full disk leaves the old file or the new one,
// never a cut one: the bytes go to "<file>.tmp<pid>" in the same folder, are flushed to disk,
// and the temporary is renamed over the file. The save file and the settings store both write
// this way.
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

namespace Engine::AtomicFile {

// Creates missing folders. Empty on success, else why it failed ("Could not write <file>: No
// space left on device"); the old file is then as it was and no temporary is left. The new
// file gets `mode` (less the umask); 0600 keeps it its owner's.
[[nodiscard]] std::string Write(const std::string& file, std::string_view bytes,
                                mode_t mode = 0644);

// Takes group and others' access away from an existing regular file; false when it can't.
bool MakePrivate(const std::string& file);

// The pid in a temporary's name ("SaveData.tmp1234"), or 0 when the name is no temporary.
[[nodiscard]] pid_t TemporaryPid(const std::string& name);
// Deletes the temporaries that killed writers left in `dir` and up to `depth` folders below
// it, except those of processes still running. Returns how many went.
int RemoveStaleTemporaries(const std::string& dir, int depth);

// The low-level calls of Write, like ::write(2), ::fsync(2) and ::rename(2): -1 with errno set
// on failure. Tests replace them to fail, to watch their order or to stop the process between
// them; null restores the system call.
using WriteFn = std::function<long(int fd, const char* data, size_t size)>;
using FsyncFn = std::function<int(int fd)>;
using RenameFn = std::function<int(const char* from, const char* to)>;
void SetWriteForTests(WriteFn write);
void SetFsyncForTests(FsyncFn fsync);
void SetRenameForTests(RenameFn rename);
// ::rename(2) through the seam above, for callers that move files themselves.
int Rename(const char* from, const char* to);

}  // namespace Engine::AtomicFile
