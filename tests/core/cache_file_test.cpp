#include <gtest/gtest.h>

#include <cerrno>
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
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (auto& e : std::filesystem::directory_iterator(dir))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(CacheFileTest, ReadSaveAndTheRest) {
    std::string content = "stale";
    EXPECT_FALSE(CacheFile::Read("SaveData", content));
    EXPECT_TRUE(content.empty());
    EXPECT_EQ(CacheFile::RootDir(), dir + "/");

    EXPECT_TRUE(CacheFile::Save("sub/dir/file", std::string_view("one")));
    EXPECT_TRUE(CacheFile::Save("sub/dir/file", std::vector<uint8_t>{'t', 0, 'o'}));
    ASSERT_TRUE(CacheFile::Read("sub/dir/file", content));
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
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    EXPECT_TRUE(Names().empty());
}

TEST_F(CacheFileTest, NamesStayInsideTheDataFolder) {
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
        EXPECT_EQ(File("SaveData"), old) << c.what;
        EXPECT_EQ(Names(), std::vector<std::string>{"SaveData"}) << c.what << ": temp file left";
    }
    // Short writes that make progress are completed.
    CacheFile::SetWriteForTests([](int fd, const char* d, size_t n) -> long {
        return ::write(fd, d, std::min<size_t>(n, 3));
    });
    CacheFile::Save("SaveData", std::string_view("{\"a\":12345}"));
    EXPECT_EQ(File("SaveData"), "{\"a\":12345}");
}

TEST_F(CacheFileTest, UnreadableSaveIsKeptAsideAndTheBackupUsed) {
    using namespace std::chrono;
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
    const Case cases[] = {
        {"cut short, backup", R"({"ModLevel":{"Level":3)", good, good},
        {"not an object, backup", "[1,2]", good, good},
        {"cut short, no backup", R"({"ModLe)", std::nullopt, "{}"},
        {"empty file, bad backup", "", std::string("{oops"), "{}"},
    };
    for (auto& c : cases) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        log.clear();
        WriteFile("SaveData", c.save);
        if (c.backup) WriteFile("SaveData.bak", *c.backup);

        auto doc = Client::ReadSaveDocument();
        ASSERT_TRUE(doc) << c.what;
        EXPECT_EQ(doc->ToString(), JObject::Parse(c.expected)->ToString()) << c.what;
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
    EXPECT_EQ(File(aside), cases[3].save);
    EXPECT_EQ(File(aside + "-2"), "{bad2");
}

TEST_F(CacheFileTest, AGoodSaveRefreshesTheBackup) {
    WriteFile("SaveData.bak", R"({"old":1})");
    const std::string now = R"({"ModBag":{"Items":[1,2]}})";
    WriteFile("SaveData", now);
    auto doc = Client::ReadSaveDocument();
    EXPECT_EQ(doc->ToString(), JObject::Parse(now)->ToString());
    EXPECT_EQ(File("SaveData.bak"), now);
    EXPECT_EQ(File("SaveData"), now);
    // No save at all: an empty document and no backup written.
    std::filesystem::remove(dir + "/SaveData");
    std::filesystem::remove(dir + "/SaveData.bak");
    EXPECT_EQ(Client::ReadSaveDocument()->Count(), 0);
    EXPECT_FALSE(Exists("SaveData.bak"));
}

}  // namespace
