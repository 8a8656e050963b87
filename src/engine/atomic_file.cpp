/*
 * Puts a file's new bytes in a temporary named after the target and this process, then moves it
 * into place with one rename. The write, flush and rename steps go through replaceable functions,
 * and an unset one falls back to the system call. The pid in the name later tells the cleanup walk
 * whether the writer still runs, so the name Write builds and the parser below must stay in step.
 */
#include "engine/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace Engine::AtomicFile {
namespace fs = std::filesystem;
namespace {

struct Seams {
    WriteFn write;
    FsyncFn fsync;
    RenameFn rename;
};

// Built on first use and shared without a lock, so don't swap a seam while another thread writes.
Seams& Seam() {
    static Seams s;
    return s;
}

long DoWrite(int fd, const char* data, size_t size) {
    auto& fn = Seam().write;
    return fn ? fn(fd, data, size) : static_cast<long>(::write(fd, data, size));
}

int DoFsync(int fd) {
    auto& fn = Seam().fsync;
    return fn ? fn(fd) : ::fsync(fd);
}

std::string Failed(const std::string& what, const fs::path& path, int err) {
    return what + " " + path.string() + ": " + std::strerror(err);
}

// Signal 0 delivers nothing and only asks whether the pid exists. EPERM means it does but belongs
// to another user, so it counts as running. The pid must be above 0, as kill reads 0 and negative
// values as groups.
bool ProcessRuns(pid_t pid) {
    return pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM;
}

constexpr std::string_view kTmpMark = ".tmp";

}  // namespace

int Rename(const char* from, const char* to) {
    auto& fn = Seam().rename;
    return fn ? fn(from, to) : ::rename(from, to);
}

std::string Write(const std::string& file, std::string_view bytes, mode_t mode) {
    const fs::path target(file);
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) return Failed("Could not create the folder of", target, ec.value());
    // One name per process, in the same folder so the rename stays on one file system.
    fs::path tmp = target;
    tmp += std::string(kTmpMark) + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return Failed("Could not create", tmp, errno);
    // The error comes in as an argument because close and unlink may overwrite errno.
    auto fail = [&](const char* what, int err) {
        if (fd >= 0) ::close(fd);
        ::unlink(tmp.c_str());
        return Failed(what, target, err);
    };
    // A temporary a killed run left keeps its own mode through O_TRUNC.
    if (mode != 0644 && ::fchmod(fd, mode) != 0) return fail("Could not protect", errno);
    size_t done = 0;
    while (done < bytes.size()) {
        // A write may take only part: if 4 of 10 bytes go, the next call offers 6 from offset 4.
        long n = DoWrite(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A return of 0 sets no errno and would spin the loop, so it fails as EIO.
        if (n <= 0) return fail("Could not write", n < 0 ? errno : EIO);
        done += static_cast<size_t>(n);
    }
    // The bytes must be on disk before the new name points at them.
    if (DoFsync(fd) != 0) return fail("Could not flush", errno);
    const int closed = ::close(fd);
    // Cleared even when close failed, so fail doesn't close the number a second time.
    fd = -1;
    if (closed != 0) return fail("Could not close", errno);
    if (Rename(tmp.c_str(), target.c_str()) != 0) return fail("Could not replace", errno);
    // The folder is not synced: after a power cut the rename may be lost, which leaves the
    // previous whole file; a second fsync per write would double its cost.
    return {};
}

bool MakePrivate(const std::string& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if ((st.st_mode & 077) == 0) return true;
    // Keeps the owner's bits alone: 0644 becomes 0600.
    return ::chmod(file.c_str(), st.st_mode & 0700) == 0;
}

// The last mark counts, so "a.tmp1.tmp22" gives 22, while ".tmp5" gives 0 for want of a name
// before it. Nine digits at most keep the number within a 32-bit pid.
pid_t TemporaryPid(const std::string& name) {
    size_t at = name.rfind(kTmpMark);
    if (at == std::string::npos || at == 0) return 0;
    std::string digits = name.substr(at + kTmpMark.size());
    if (digits.empty() || digits.size() > 9) return 0;
    for (char c : digits)
        if (c < '0' || c > '9') return 0;
    return static_cast<pid_t>(std::stol(digits));
}

int RemoveStaleTemporaries(const std::string& dir, int depth) {
    std::error_code ec;
    // Gathered first and deleted after the walk, so the folders don't change under the iterator.
    std::vector<fs::path> stale;
    fs::recursive_directory_iterator it(dir, fs::directory_options::none, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        // Entries directly in dir have depth 0, so a limit of 0 enters no subfolder and 1 enters
        // the first level.
        if (it.depth() >= depth) it.disable_recursion_pending();
        if (!it->is_regular_file(ec)) continue;
        pid_t pid = TemporaryPid(it->path().filename().string());
        if (pid > 0 && !ProcessRuns(pid)) stale.push_back(it->path());
    }
    int removed = 0;
    for (const auto& p : stale) removed += fs::remove(p, ec) ? 1 : 0;
    return removed;
}

void SetWriteForTests(WriteFn write) {
    Seam().write = std::move(write);
}

void SetFsyncForTests(FsyncFn fsync) {
    Seam().fsync = std::move(fsync);
}

void SetRenameForTests(RenameFn rename) {
    Seam().rename = std::move(rename);
}

}  // namespace Engine::AtomicFile
