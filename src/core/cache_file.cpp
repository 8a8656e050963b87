/*
 * Turns names relative to the data directory into paths and reads, replaces, moves and deletes
 * what is there. Names go through PathOf first, so a bad one throws before the disk is touched,
 * even from calls that otherwise answer false. Writes end in WriteAtomically, which leaves the
 * replacing to Engine::AtomicFile and turns its error text into an exception. Reads and deletes
 * report failure by their result instead. The one state kept here is the descriptor that holds the
 * folder's lock.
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

#include "engine/atomic_file.h"
#include "engine/paths.h"

namespace CorePlugin::Data {
namespace fs = std::filesystem;
namespace {

// A name below the data directory; nothing absolute, nothing that climbs out.
fs::path PathOf(const std::string& name) {
    fs::path rel(name);
    if (name.empty() || rel.is_absolute())
        throw std::invalid_argument("cache file name must be relative: " + name);
    // Compares whole path components: "a..b" passes, while "x/../y" is refused even though it
    // would stay inside the folder.
    for (const auto& part : rel)
        if (part == "..") throw std::invalid_argument("cache file name leaves the folder: " + name);
    return fs::path(Engine::Paths::DataDir()) / rel;
}

void WriteAtomically(const fs::path& target, std::string_view bytes, mode_t mode = 0644) {
    // An empty text means success. The text becomes what(), which Client::SaveData uses to log
    // each cause once.
    std::string error = Engine::AtomicFile::Write(target.string(), bytes, mode);
    if (!error.empty()) throw std::runtime_error(error);
}

}  // namespace

std::string CacheFile::RootDir() {
    return Engine::Paths::DataDir() + "/";
}

bool CacheFile::Read(const std::string& file, std::string& content) {
    auto text = Read(file);
    content = text ? std::move(*text) : std::string();
    // Moving the string out leaves the optional engaged, so has_value() still tells an empty file
    // (true) from a missing one (false).
    return text.has_value();
}

std::optional<std::string> CacheFile::Read(const std::string& file) {
    fs::path path = PathOf(file);
    std::error_code ec;
    // The error_code overload doesn't throw, so a missing file, a folder and a failed lookup all
    // give nullopt; ReadChecked tells them apart.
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
    // Asks the open descriptor, not the path, so the file checked is the one read below. A folder
    // can be opened read-only and gets this far.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
        ::close(fd);
        return std::nullopt;
    }
    std::string text;
    char buf[65536];
    // A read may return fewer bytes than asked, so only 0 ends the loop; a signal's EINTR just
    // repeats the call.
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
    WriteAtomically(PathOf(file), text);
    return true;
}

bool CacheFile::Save(const std::string& file, const std::vector<uint8_t>& bytes) {
    // The view carries the length, so zero bytes in the data are written too.
    WriteAtomically(PathOf(file),
                    std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return true;
}

bool CacheFile::SavePrivate(const std::string& file, std::string_view text) {
    WriteAtomically(PathOf(file), text, 0600);
    return true;
}

bool CacheFile::MakePrivate(const std::string& file) {
    return Engine::AtomicFile::MakePrivate(PathOf(file).string());
}

bool CacheFile::IsFileExist(const std::string& file) {
    std::error_code ec;
    return fs::is_regular_file(PathOf(file), ec);
}

bool CacheFile::DeleteFile(const std::string& file) {
    std::error_code ec;
    fs::path path = PathOf(file);
    // fs::remove would also delete an empty folder, hence the check for a regular file first.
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
    // rename(2) replaces an existing target, so a taken name is turned down beforehand. Client
    // blocks saving for the run when this returns false for a damaged save.
    if (fs::exists(b, ec)) return false;
    return Engine::AtomicFile::Rename(a.c_str(), b.c_str()) == 0;
}

int CacheFile::RemoveStaleTemporaries() {
    return Engine::AtomicFile::RemoveStaleTemporaries(Engine::Paths::DataDir(), 5);
}

CacheFile::Lock CacheFile::LockDataFolder(std::string& error) {
    static int held = -1;  // kept open for the life of the process: closing would unlock
    error.clear();
    // flock belongs to the open file, so opening it again in this process would clash with our own
    // lock and report Busy.
    if (held >= 0) return Lock::Taken;
    std::error_code ec;
    fs::path root(Engine::Paths::DataDir());
    fs::create_directories(root, ec);
    fs::path file = root / "lock";
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // Saved because the second open overwrites errno; the message then gives the first failure's
    // reason.
    int err = errno;
    if (fd < 0) fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);  // a read-only folder
    if (fd < 0) {
        error = "Could not open " + file.string() + ": " + std::strerror(err);
        return Lock::Unavailable;
    }
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting for the other
    // process. A read-only descriptor is enough for flock.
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
    Engine::AtomicFile::SetWriteForTests(std::move(write));
}

void CacheFile::SetFsyncForTests(FsyncFn fsync) {
    Engine::AtomicFile::SetFsyncForTests(std::move(fsync));
}

void CacheFile::SetRenameForTests(RenameFn rename) {
    Engine::AtomicFile::SetRenameForTests(std::move(rename));
}

}  // namespace CorePlugin::Data
