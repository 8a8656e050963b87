/*
 * Reads, replaces and removes files below the data directory, and keeps a second process out of it
 * with a lock. The public calls that take a name pass it through PathOf, which refuses names that
 * could leave the directory. Both Save overloads end in WriteAtomically, which writes a temporary,
 * flushes it and renames it over the target; a process killed on the way leaves a temporary that
 * RemoveStaleTemporaries collects later. The write, flush and rename steps go through replaceable
 * functions held in one shared Seams object.
 */
#include "core/cache_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/paths.h"
#include "engine/random.h"

namespace CorePlugin::Data {
namespace fs = std::filesystem;
namespace {

// An empty member stands for the real system call.
struct Seams {
    CacheFile::WriteFn write;
    CacheFile::FsyncFn fsync;
    CacheFile::RenameFn rename;
};

// A function-local static is built on first use, so the hooks can be set or read at any point of
// start-up.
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

int DoRename(const char* from, const char* to) {
    auto& fn = Seam().rename;
    return fn ? fn(from, to) : ::rename(from, to);
}

constexpr std::string_view kTmpMark = ".tmp";

// The pid of a temporary's name ("SaveData.tmp1234"), or 0 when the name is no temporary.
pid_t TemporaryPid(const std::string& name) {
    size_t at = name.rfind(kTmpMark);
    // Something must stand before the mark, so a file named just ".tmp1234" is not taken for a
    // temporary.
    if (at == std::string::npos || at == 0) return 0;
    std::string digits = name.substr(at + kTmpMark.size());
    // Nine digits at most keep the number within a 32-bit pid_t (999999999 is below 2147483647)
    // and keep stol from throwing.
    if (digits.empty() || digits.size() > 9) return 0;
    for (char c : digits)
        if (c < '0' || c > '9') return 0;
    return static_cast<pid_t>(std::stol(digits));
}

bool ProcessRuns(pid_t pid) {
    // Signal 0 sends nothing and only tests whether the process exists. EPERM means it exists but
    // belongs to another user, so its temporary must stay.
    return pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM;
}

// A name below the data directory; nothing absolute, nothing that climbs out.
fs::path PathOf(const std::string& name) {
    fs::path rel(name);
    if (name.empty() || rel.is_absolute())
        throw std::invalid_argument("cache file name must be relative: " + name);
    // Compares whole path parts: "a/../b" is refused although it would end up inside, while a file
    // called "..b" is accepted.
    for (const auto& part : rel)
        if (part == "..") throw std::invalid_argument("cache file name leaves the folder: " + name);
    return fs::path(Engine::Paths::DataDir()) / rel;
}

// Takes the error number as an argument because the callers' close and unlink may overwrite errno
// before the message is built.
[[noreturn]] void Fail(const std::string& what, const fs::path& path, int err) {
    throw std::runtime_error(what + " " + path.string() + ": " + std::strerror(err));
}

void WriteAtomically(const fs::path& target, const char* data, size_t size) {
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) Fail("Could not create the folder of", target, ec.value());
    // Unique per process and call, in the same folder so the rename stays on one file system.
    fs::path tmp = target;
    // += appends to the file name without a separator, giving "SaveData.tmp1234", the form
    // TemporaryPid recognises. Changing one means changing the other.
    tmp += ".tmp" + std::to_string(::getpid());
    // O_TRUNC clears a leftover of the same name, which can exist when the system hands out a pid
    // again.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) Fail("Could not create", tmp, errno);
    size_t done = 0;
    // write may take fewer bytes than offered, so the loop carries on from `done`. Empty data
    // skips the loop and yields an empty file.
    while (done < size) {
        long n = DoWrite(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A return of 0 sets no errno, so it is reported as EIO; treating it as progress would
            // loop forever.
            int err = n < 0 ? errno : EIO;
            ::close(fd);
            ::unlink(tmp.c_str());
            Fail("Could not write", target, err);
        }
        done += static_cast<size_t>(n);
    }
    // The bytes must be on disk before the new name points at them.
    if (DoFsync(fd) != 0) {
        int err = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        Fail("Could not flush", target, err);
    }
    // A write error may only show up at close. The descriptor is not closed a second time, since
    // its number may already be in use again.
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        Fail("Could not close", target, err);
    }
    if (DoRename(tmp.c_str(), target.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        Fail("Could not replace", target, err);
    }
    // The folder is not synced: after a power cut the rename may be lost, which leaves the
    // previous whole file; a second fsync per save would double its cost.
}

}  // namespace

std::string CacheFile::RootDir() {
    return Engine::Paths::DataDir() + "/";
}

bool CacheFile::Read(const std::string& file, std::string& content) {
    auto text = Read(file);
    content = text ? std::move(*text) : std::string();
    return text.has_value();
}

std::optional<std::string> CacheFile::Read(const std::string& file) {
    fs::path path = PathOf(file);
    std::error_code ec;
    // The error_code overload turns a failed lookup into "not there" instead of an exception.
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream buf;
    buf << in.rdbuf();
    return buf.str();
}

std::optional<std::string> CacheFile::ReadChecked(const std::string& file, std::string& error) {
    error.clear();
    fs::path path = PathOf(file);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;  // simply not there
        error = std::strerror(errno);
        return std::nullopt;
    }
    struct stat st {};
    // Opening a folder read-only succeeds on POSIX systems, so the kind of file is checked on the
    // descriptor before reading.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
        ::close(fd);
        return std::nullopt;
    }
    std::string text;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::strerror(errno);
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
}

bool CacheFile::Save(const std::string& file, std::string_view text) {
    // Failure leaves by exception, so a caller that ignores the result still cannot miss it.
    WriteAtomically(PathOf(file), text.data(), text.size());
    return true;
}

bool CacheFile::Save(const std::string& file, const std::vector<uint8_t>& bytes) {
    WriteAtomically(PathOf(file), reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return true;
}

bool CacheFile::IsFileExist(const std::string& file) {
    std::error_code ec;
    return fs::is_regular_file(PathOf(file), ec);
}

bool CacheFile::DeleteFile(const std::string& file) {
    std::error_code ec;
    fs::path path = PathOf(file);
    return fs::is_regular_file(path, ec) && fs::remove(path, ec);
}

bool CacheFile::IsDirExist(const std::string& dir) {
    std::error_code ec;
    return fs::is_directory(PathOf(dir), ec);
}

bool CacheFile::DeleteDir(const std::string& dir) {
    std::error_code ec;
    fs::path path = PathOf(dir);
    if (!fs::is_directory(path, ec)) return false;
    // On an error remove_all returns the largest uintmax_t, which is above 0, so `ec` has to be
    // tested as well.
    return fs::remove_all(path, ec) > 0 && !ec;
}

void CacheFile::Clear() {
    std::error_code ec;
    fs::path root(Engine::Paths::DataDir());
    fs::remove_all(root, ec);
    fs::create_directories(root, ec);
}

bool CacheFile::Rename(const std::string& from, const std::string& to) {
    fs::path a = PathOf(from), b = PathOf(to);
    std::error_code ec;
    // rename(2) would silently replace an existing target, hence the test first.
    if (fs::exists(b, ec)) return false;
    return ::rename(a.c_str(), b.c_str()) == 0;
}

int CacheFile::RemoveStaleTemporaries() {
    std::error_code ec;
    fs::path root(Engine::Paths::DataDir());
    // Paths are collected first and deleted after the walk, so the iterator never runs over a
    // folder that is changing under it.
    std::vector<fs::path> stale;
    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        // Direct children of the root have depth 0. Entries at depth 5 are still looked at, but
        // folders there are not entered.
        if (it.depth() > 4) it.disable_recursion_pending();
        if (!it->is_regular_file(ec)) continue;
        pid_t pid = TemporaryPid(it->path().filename().string());
        // A pid of 0 marks a name that is no temporary. This process's own pid counts as running,
        // so its current temporaries are left alone.
        if (pid > 0 && !ProcessRuns(pid)) stale.push_back(it->path());
    }
    int removed = 0;
    for (const auto& p : stale) removed += fs::remove(p, ec) ? 1 : 0;
    return removed;
}

CacheFile::Lock CacheFile::LockDataFolder(std::string& error) {
    static int held = -1;  // kept open for the life of the process: closing would unlock
    error.clear();
    if (held >= 0) return Lock::Taken;
    std::error_code ec;
    fs::path root(Engine::Paths::DataDir());
    fs::create_directories(root, ec);
    fs::path file = root / "lock";
    // O_CLOEXEC keeps a program started from this one from inheriting the descriptor, and with it
    // the lock.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // Remembers why the first open failed, as the second attempt may overwrite errno with a less
    // telling reason.
    int err = errno;
    if (fd < 0) fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);  // a read-only folder
    if (fd < 0) {
        error = "Could not open " + file.string() + ": " + std::strerror(err);
        return Lock::Unavailable;
    }
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting for the other
    // process to end.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) {
            error = "Tile Trio is already running with the data folder " + root.string();
            return Lock::Busy;
        }
        error = "Could not lock " + file.string() + ": " + std::strerror(err);
        return Lock::Unavailable;
    }
    held = fd;
    return Lock::Taken;
}

void CacheFile::SetWriteForTests(WriteFn write) {
    Seam().write = std::move(write);
}

void CacheFile::SetFsyncForTests(FsyncFn fsync) {
    Seam().fsync = std::move(fsync);
}

void CacheFile::SetRenameForTests(RenameFn rename) {
    Seam().rename = std::move(rename);
}

}  // namespace CorePlugin::Data
