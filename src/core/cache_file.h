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

namespace CorePlugin::Data {

class CacheFile {
public:
    // The data directory followed by "/".
    [[nodiscard]] static std::string RootDir();

    // True and the file's text when it exists; otherwise false and `content` cleared.
    static bool Read(const std::string& file, std::string& content);
    [[nodiscard]] static std::optional<std::string> Read(const std::string& file);

    // Creates missing folders; returns true or throws.
    static bool Save(const std::string& file, std::string_view text);
    static bool Save(const std::string& file, const std::vector<uint8_t>& bytes);

    [[nodiscard]] static bool IsFileExist(const std::string& file);
    static bool DeleteFile(const std::string& file);
    [[nodiscard]] static bool IsDirExist(const std::string& dir);
    // Recursive.
    static bool DeleteDir(const std::string& dir);
    // Deletes the whole data directory and creates it again, empty.
    static void Clear();

    // Moves a file to a new name in the same directory (no overwrite of an existing target).
    static bool Rename(const std::string& from, const std::string& to);

    // The low-level write, like ::write(2): returns bytes written or -1 with errno set.
    using WriteFn = std::function<long(int fd, const char* data, size_t size)>;
    // Tests replace it to fail half-way; a null function restores ::write.
    static void SetWriteForTests(WriteFn write);
};

}  // namespace CorePlugin::Data
