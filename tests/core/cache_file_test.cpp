/*
 * Exercises the file layer under the save game on a real folder: plain reads and writes, failing
 * writes, damaged saves and leftover temporary files. CacheFile does the single-file work, and
 * Client::ReadSaveDocument builds on it to choose between SaveData, SaveData.bak and an empty
 * document. Failures are forced by replacing the write, fsync and rename calls with functions of
 * the test, or by putting damaged files or folders where a good file belongs. After a failure the
 * tests look at the folder itself, because what is left on disk matters as much as the value
 * returned.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/cache_file.h"
#include "core/client.h"
#include "core_fixture.h"
#include "json/json.h"

namespace {

using CorePlugin::Data::CacheFile;
using CorePlugin::Data::Json::JObject;
using GameClient::Client;

class CacheFileTest : public CoreTest::CoreFixture {
protected:
    // Lists the top level only, so a folder counts as one name whatever it holds. The names are
    // sorted because directory_iterator gives them in no fixed order and the tests compare whole
    // lists.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (auto& e : std::filesystem::directory_iterator(dir))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(CacheFileTest, ReadSaveAndTheRest) {
    // Filled beforehand to show that a failed read empties the string and does not leave old
    // content for the caller to mistake for the file's.
    std::string content = "stale";
    EXPECT_FALSE(CacheFile::Read("SaveData", content));
    EXPECT_TRUE(content.empty());
    EXPECT_EQ(CacheFile::RootDir(), dir + "/");

    EXPECT_TRUE(CacheFile::Save("sub/dir/file", std::string_view("one")));
    // Saving again replaces the first content, and the zero byte in the middle shows that the
    // length comes from the vector and not from a terminator.
    EXPECT_TRUE(CacheFile::Save("sub/dir/file", std::vector<uint8_t>{'t', 0, 'o'}));
    ASSERT_TRUE(CacheFile::Read("sub/dir/file", content));
    // The length 3 is needed here: without it the string would end at the zero byte and hold just
    // "t".
    EXPECT_EQ(content, std::string("t\0o", 3));
    EXPECT_TRUE(CacheFile::IsFileExist("sub/dir/file"));
    EXPECT_TRUE(CacheFile::IsDirExist("sub"));
    EXPECT_FALSE(CacheFile::IsFileExist("sub"));
    EXPECT_TRUE(CacheFile::DeleteFile("sub/dir/file"));
    EXPECT_FALSE(CacheFile::IsFileExist("sub/dir/file"));
    EXPECT_TRUE(CacheFile::DeleteDir("sub"));
    EXPECT_FALSE(CacheFile::IsDirExist("sub"));
    CacheFile::Save("x", std::string_view("1"));
    CacheFile::Clear();
    // Clear removes what is inside, but the data folder must exist afterwards so that later saves
    // have a place to go.
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    EXPECT_TRUE(Names().empty());
}

TEST_F(CacheFileTest, NamesStayInsideTheDataFolder) {
    // An absolute path, a climb at the start, a climb hidden behind a folder and an empty name. In
    // "a/../../b" the first ".." only undoes "a"; the second one leaves the data folder.
    for (const char* bad : {"/etc/passwd", "../outside", "a/../../b", ""}) {
        EXPECT_THROW(CacheFile::Save(bad, std::string_view("x")), std::invalid_argument) << bad;
        EXPECT_THROW((void)CacheFile::Read(bad), std::invalid_argument) << bad;
    }
}

TEST_F(CacheFileTest, AFailedWriteLeavesTheOldFileWhole) {
    const std::string old = R"({"ModLevel":{"Level":12}})";
    CacheFile::Save("SaveData", std::string_view(old));
    struct Case {
        const char* what;
        CacheFile::WriteFn write;
    };
    // The first writer takes half of what it is offered. If it is offered the remainder each time,
    // 4000 bytes shrink to 2000, 1000 and so on down to 8, where the disk is full, so the failure
    // comes after most of the data is out. The second returns 0 without an error, which has to
    // count as a failure, since repeating the call would make no progress.
    const Case cases[] = {
        {"half then full disk",
         [](int fd, const char* d, size_t n) -> long {
             if (n > 8) return ::write(fd, d, n / 2);
             errno = ENOSPC;
             return -1;
         }},
        {"nothing written", [](int, const char*, size_t) -> long { return 0; }},
        {"error at once",
         [](int, const char*, size_t) -> long {
             errno = EIO;
             return -1;
         }},
    };
    for (auto& c : cases) {
        CacheFile::SetWriteForTests(c.write);
        EXPECT_THROW(CacheFile::Save("SaveData", std::string(4000, 'x')), std::runtime_error)
            << c.what;
        // The old text must be intact, which rules out writing straight into SaveData.
        EXPECT_EQ(File("SaveData"), old) << c.what;
        EXPECT_EQ(Names(), std::vector<std::string>{"SaveData"}) << c.what << ": temp file left";
    }
    // Short writes that make progress are completed.
    CacheFile::SetWriteForTests([](int fd, const char* d, size_t n) -> long {
        // At most three bytes go out per call, so the eleven bytes below need at least four calls,
        // and each must continue where the last one stopped.
        return ::write(fd, d, std::min<size_t>(n, 3));
    });
    CacheFile::Save("SaveData", std::string_view("{\"a\":12345}"));
    EXPECT_EQ(File("SaveData"), "{\"a\":12345}");
}

TEST_F(CacheFileTest, UnreadableSaveIsKeptAsideAndTheBackupUsed) {
    using namespace std::chrono;
    // The name of the kept file is built from the clock, so the clock is held still: 5 March 2024,
    // 10:11:12 becomes 20240305-101112.
    const auto fixed = Engine::WallClock::FromLocal(2024, 3, 5, 10, 11, 12);
    Engine::WallClock::SetForTests([fixed] { return fixed; });
    const std::string aside = "SaveData.corrupt-20240305-101112";
    const std::string good = R"({"ModLevel":{"Level":2}})";

    struct Case {
        const char* what;
        std::string save;
        std::optional<std::string> backup;
        std::string expected;  // the document start-up gets
    };
    // A save can fail in two ways: the text is not a JSON object, or it parses but a module's
    // member is not an object. The backup has to pass the same checks, and when it fails them too
    // the result is the empty document.
    const Case cases[] = {
        {"cut short, backup", R"({"ModLevel":{"Level":3)", good, good},
        {"not an object, backup", "[1,2]", good, good},
        {"a module's member of the wrong kind", R"({"ModLevel":"x"})", good, good},
        {"wrong kind in the backup too", R"({"ModLevel":[]})", R"({"ModLevel":7})", "{}"},
        {"cut short, no backup", R"({"ModLe)", std::nullopt, "{}"},
        {"empty file, bad backup", "", std::string("{oops"), "{}"},
    };
    // ModGame is in none of these files, and the good backup is still accepted: a missing member
    // is fine, one of the wrong kind is not.
    const std::vector<std::string> keys = {"ModGame", "ModLevel"};
    for (auto& c : cases) {
        // Each case needs an empty folder. A file kept aside by the case before would have the
        // same name under the fixed clock, and the new one would get a "-2".
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        log.clear();
        WriteFile("SaveData", c.save);
        if (c.backup) WriteFile("SaveData.bak", *c.backup);

        auto doc = Client::ReadSaveDocument(keys);
        ASSERT_TRUE(doc.json) << c.what;
        // Both sides go through the JSON writer, so spacing in the source text can't make them
        // differ.
        EXPECT_EQ(doc.json->ToString(), JObject::Parse(c.expected)->ToString()) << c.what;
        EXPECT_FALSE(doc.savedText) << c.what << ": a backup must not be refreshed from it";
        EXPECT_EQ(doc.fromBackup, c.expected != "{}") << c.what << ": the player is told";
        // This field is for a file that can't be read at all; here the bytes were read and only
        // their content was bad.
        EXPECT_TRUE(doc.unreadable.empty()) << c.what;
        EXPECT_FALSE(Exists("SaveData")) << c.what;
        ASSERT_TRUE(Exists(aside)) << c.what;
        EXPECT_EQ(File(aside), c.save) << c.what;
        EXPECT_TRUE(Logged(aside, Engine::LogLevel::Warning)) << c.what;
        if (c.backup) {
            EXPECT_EQ(File("SaveData.bak"), *c.backup) << "backup untouched";
        }
    }
    // A second bad file in the same second does not overwrite the first one kept aside.
    WriteFile("SaveData", "{bad2");
    (void)Client::ReadSaveDocument();
    // The folder is cleared only at the top of the loop, so the last case's kept file is still
    // here, and the clock has not moved. Both bad saves therefore want the same name and the
    // second takes the suffix.
    EXPECT_EQ(File(aside), cases[std::size(cases) - 1].save);
    EXPECT_EQ(File(aside + "-2"), "{bad2");
}

TEST_F(CacheFileTest, OnlyAMissingSaveIsAFirstLaunch) {
    // A good save is handed on with its text, for the backup.
    const std::string now = R"({"ModBag":{"Items":[1,2]}})";
    WriteFile("SaveData", now);
    auto doc = Client::ReadSaveDocument({"ModBag"});
    EXPECT_EQ(doc.json->ToString(), JObject::Parse(now)->ToString());
    EXPECT_EQ(doc.savedText, now);
    EXPECT_EQ(File("SaveData"), now);

    // No save at all: an empty document, nothing to back up.
    std::filesystem::remove(dir + "/SaveData");
    doc = Client::ReadSaveDocument();
    EXPECT_EQ(doc.json->Count(), 0);
    EXPECT_FALSE(doc.savedText);
    EXPECT_TRUE(doc.unreadable.empty());
    EXPECT_FALSE(Exists("SaveData.bak"));

    // No save but a backup left: the backup's progress, not a new game.
    EXPECT_FALSE(doc.fromBackup);
    WriteFile("SaveData.bak", now);
    doc = Client::ReadSaveDocument({"ModBag"});
    EXPECT_EQ(doc.json->ToString(), JObject::Parse(now)->ToString());
    EXPECT_FALSE(doc.savedText);
    EXPECT_TRUE(doc.fromBackup);

    // There but not readable (a folder in its place): said, and nothing moved.
    std::filesystem::create_directory(dir + "/SaveData");
    doc = Client::ReadSaveDocument({"ModBag"});
    // The backup is good, yet the problem has to be reported: a save that is there but can't be
    // read must not pass for a missing one.
    EXPECT_FALSE(doc.unreadable.empty());
    EXPECT_TRUE(std::filesystem::is_directory(dir + "/SaveData"));
    EXPECT_EQ(File("SaveData.bak"), now);
}

TEST_F(CacheFileTest, ReadCheckedTellsMissingFromUnreadable) {
    std::string error;
    // An empty result has two meanings, told apart by the error text: empty text means there is no
    // such file, any other text says why an existing one could not be read.
    EXPECT_FALSE(CacheFile::ReadChecked("nothing", error));
    EXPECT_TRUE(error.empty());
    WriteFile("f", "abc");
    EXPECT_EQ(CacheFile::ReadChecked("f", error), "abc");
    EXPECT_TRUE(error.empty());
    std::filesystem::create_directory(dir + "/d");
    EXPECT_FALSE(CacheFile::ReadChecked("d", error));
    EXPECT_EQ(error, "it is a folder");
    // The path runs through the file "f", which the system reports as ENOTDIR rather than ENOENT,
    // so it must not count as simply missing.
    EXPECT_FALSE(CacheFile::ReadChecked("f/below", error)) << "a file where a folder should be";
    EXPECT_FALSE(error.empty());

    // A file the process may not read. Root reads anything, so the check runs in a child that
    // has given up root.
    WriteFile("secret", "x");
    ::chmod((dir + "/secret").c_str(), 0600);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is changed first, because a process that has given up the root user may no
        // longer change its group. Exit code 2 means this step failed, 1 a wrong answer and 0
        // success. _exit skips the exit handlers and buffered output the child copied from the
        // test process.
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        std::string why;
        bool read = CacheFile::ReadChecked("secret", why).has_value();
        ::_exit(!read && why == std::strerror(EACCES) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The exit code has a meaning only if the child ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 2) << "could not drop privileges";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a file without read permission is not reported";
}

TEST_F(CacheFileTest, SaveSyncsTheBytesBeforeTheRename) {
    // The order of the calls of one save, and the descriptor they act on.
    std::vector<std::string> calls;
    int writtenFd = -1;
    CacheFile::SetWriteForTests([&](int fd, const char* d, size_t n) -> long {
        calls.push_back("write");
        writtenFd = fd;
        return ::write(fd, d, n);
    });
    CacheFile::SetFsyncForTests([&](int fd) {
        // Syncing a different descriptor is recorded under another name, so the comparison of the
        // calls below fails even if the order is right.
        calls.push_back(fd == writtenFd ? "fsync" : "fsync of another file");
        return ::fsync(fd);
    });
    CacheFile::SetRenameForTests([&](const char* from, const char* to) {
        calls.push_back("rename");
        return ::rename(from, to);
    });
    CacheFile::Save("SaveData", std::string_view("{\"a\":1}"));
    // The sync must come before the rename. Otherwise a crash could leave the final name on a file
    // whose bytes never reached the disk, with the old save already replaced.
    EXPECT_EQ(calls, (std::vector<std::string>{"write", "fsync", "rename"}));
    EXPECT_EQ(File("SaveData"), "{\"a\":1}");

    // A failed flush or rename keeps the old file and leaves no temporary.
    struct Case {
        const char* what;
        CacheFile::FsyncFn fsync;
        CacheFile::RenameFn rename;
    };
    // The comma expression sets errno and then yields -1, as a failing system call would. A
    // nullptr stands for the real call, so each case breaks one step only.
    const Case cases[] = {
        {"flush fails", [](int) { return errno = EIO, -1; }, nullptr},
        {"rename fails", nullptr, [](const char*, const char*) { return errno = EXDEV, -1; }},
    };
    CacheFile::SetWriteForTests(nullptr);
    for (auto& c : cases) {
        CacheFile::SetFsyncForTests(c.fsync);
        CacheFile::SetRenameForTests(c.rename);
        EXPECT_THROW(CacheFile::Save("SaveData", std::string_view("{}")), std::runtime_error)
            << c.what;
        EXPECT_EQ(File("SaveData"), "{\"a\":1}") << c.what;
        EXPECT_EQ(Names(), std::vector<std::string>{"SaveData"}) << c.what;
    }
}

TEST_F(CacheFileTest, StaleTemporariesGoAtStart) {
    // A process that has ended: its pid names no running process.
    pid_t gone = ::fork();
    // The child ends at once, and the wait that follows removes its process entry; until then its
    // pid would still look like a running process.
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string mine = "SaveData.tmp" + std::to_string(::getpid());
    const std::string stale = "SaveData.tmp" + std::to_string(gone);
    WriteFile("SaveData", "{}");
    WriteFile(mine, "half");
    WriteFile(stale, "half");
    WriteFile("orbit/event/12.tmp" + std::to_string(gone), "[");
    WriteFile("notes.tmpx", "kept: not a temporary's name");
    // The two are the stale file beside the save and the one inside orbit/event, so subfolders are
    // searched as well. The file with this process's own pid stays because its writer is still
    // running.
    EXPECT_EQ(CacheFile::RemoveStaleTemporaries(), 2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"SaveData", mine, "notes.tmpx", "orbit"}));
    EXPECT_TRUE(std::filesystem::is_empty(dir + "/orbit/event"));
}

}  // namespace
