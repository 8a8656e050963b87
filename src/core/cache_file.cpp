#include "core/cache_file.h"

#include <fcntl.h>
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

CacheFile::WriteFn& WriteOverride() {
    static CacheFile::WriteFn fn;
    return fn;
}

long DoWrite(int fd, const char* data, size_t size) {
    auto& fn = WriteOverride();
    return fn ? fn(fd, data, size) : static_cast<long>(::write(fd, data, size));
}

// A name below the data directory; nothing absolute, nothing that climbs out.
fs::path PathOf(const std::string& name) {
    fs::path rel(name);
    if (name.empty() || rel.is_absolute())
        throw std::invalid_argument("cache file name must be relative: " + name);
    for (const auto& part : rel)
        if (part == "..") throw std::invalid_argument("cache file name leaves the folder: " + name);
    return fs::path(Engine::Paths::DataDir()) / rel;
}

[[noreturn]] void Fail(const std::string& what, const fs::path& path, int err) {
    throw std::runtime_error(what + " " + path.string() + ": " + std::strerror(err));
}

void WriteAtomically(const fs::path& target, const char* data, size_t size) {
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) Fail("Could not create the folder of", target, ec.value());
    // Unique per process and call, in the same folder so the rename stays on one file system.
    fs::path tmp = target;
    tmp += ".tmp" + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) Fail("Could not create", tmp, errno);
    size_t done = 0;
    while (done < size) {
        long n = DoWrite(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int err = n < 0 ? errno : EIO;
            ::close(fd);
            ::unlink(tmp.c_str());
            Fail("Could not write", target, err);
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        int err = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        Fail("Could not flush", target, err);
    }
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        Fail("Could not close", target, err);
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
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
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream buf;
    buf << in.rdbuf();
    return buf.str();
}

bool CacheFile::Save(const std::string& file, std::string_view text) {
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
    if (fs::exists(b, ec)) return false;
    return ::rename(a.c_str(), b.c_str()) == 0;
}

void CacheFile::SetWriteForTests(WriteFn write) {
    WriteOverride() = std::move(write);
}

}  // namespace CorePlugin::Data
