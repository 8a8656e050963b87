#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>

#include "core/settings_store.h"
#include "core_fixture.h"
#include "engine/atomic_file.h"
#include "engine/codec.h"
#include "engine/prefs.h"
#include "json/json.h"

namespace {

using CorePlugin::Data::Json::JObject;
using CorePlugin::Security::PlayerPrefsAES;
using Engine::Codec;
using Engine::Prefs;

class SettingsStoreTest : public CoreTest::CoreFixture {};

TEST_F(SettingsStoreTest, IntegersComeBackWithZeroPadding) {
    struct Case {
        int value;
        std::string text;
    };
    const Case cases[] = {{5, "5"}, {-12, "-12"}, {2147483647, "2147483647"}, {0, "0"}};
    for (auto& c : cases) {
        PlayerPrefsAES::SetInt("watchAdsTimes", c.value);
        // Values are padded with NUL bytes to a 16-byte block and the string getter does not strip
        // them: "5" comes back with 15 NULs, "2147483647" with 6. The numeric getters must
        // therefore parse past the padding.
        std::string padded = c.text + std::string(16 - c.text.size(), '\0');
        EXPECT_EQ(PlayerPrefsAES::GetString("watchAdsTimes", ""), padded);
        EXPECT_EQ(PlayerPrefsAES::GetInt("watchAdsTimes", 99), c.value);
        EXPECT_EQ(PlayerPrefsAES::GetLong("watchAdsTimes", 99), c.value);
    }
}

// Stored text beyond an integer's range saturates; a count is never below 0.
TEST_F(SettingsStoreTest, IntegersOutOfRangeSaturateAndCountsStayAtZeroOrMore) {
    struct Case {
        const char* text;
        int asInt;
        int64_t asLong;
        int asCount;
    };
    const Case cases[] = {
        {"4294967796", INT32_MAX, 4294967796LL, INT32_MAX},
        {"-4294967796", INT32_MIN, -4294967796LL, 0},
        {"3e9", INT32_MAX, 3000000000LL, INT32_MAX},
        {"1e12", INT32_MAX, 1000000000000LL, INT32_MAX},
        {"1e400", INT32_MAX, INT64_MAX, INT32_MAX},
        {"-1e400", INT32_MIN, INT64_MIN, 0},
        {"1e-400", 0, 0, 0},
        {"99999999999999999999", INT32_MAX, INT64_MAX, INT32_MAX},
        {"12.9", 12, 12, 12},
        {"-5", -5, -5, 0},
        {"x", 7, 7, 7},
    };
    for (const auto& c : cases) {
        PlayerPrefsAES::SetString("AddBankMoneyNum", c.text);
        EXPECT_EQ(PlayerPrefsAES::GetInt("AddBankMoneyNum", 7), c.asInt) << c.text;
        EXPECT_EQ(PlayerPrefsAES::GetLong("AddBankMoneyNum", 7), c.asLong) << c.text;
        EXPECT_EQ(PlayerPrefsAES::GetCount("AddBankMoneyNum", 7), c.asCount) << c.text;
    }
}

TEST_F(SettingsStoreTest, BoolIsOneBlockOfTrueOrFalse) {
    for (bool v : {true, false}) {
        PlayerPrefsAES::SetBool("is_Done", v);
        // The default is the opposite of the stored value, so a read that fell back to it would
        // fail here.
        EXPECT_EQ(PlayerPrefsAES::GetBool("is_Done", !v), v);
        std::string stored = Prefs::GetString(PlayerPrefsAES::StoreKey("is_Done"));
        auto cipher = Codec::Base64Decode(stored);
        ASSERT_TRUE(cipher);
        EXPECT_EQ(cipher->size(), 16u);
        // The text is capitalised, and the padding follows it, so only the first 4 or 5 characters
        // are compared.
        EXPECT_EQ(PlayerPrefsAES::GetString("is_Done", "").substr(0, v ? 4 : 5),
                  v ? "True" : "False");
    }
    // Any case reads back; other words give the default.
    for (auto [text, expected] : std::vector<std::pair<const char*, bool>>{
             {"TRUE", true}, {"false", false}, {"yes", true}, {"", true}}) {
        PlayerPrefsAES::SetString("b", text);
        // The default is true, so "false" is the one text here that can change the result; "yes"
        // and the empty text fall back to it.
        EXPECT_EQ(PlayerPrefsAES::GetBool("b", true), expected) << text;
    }
}

TEST_F(SettingsStoreTest, DefaultsForAbsentUnparsableAndUndecodableValues) {
    EXPECT_EQ(PlayerPrefsAES::GetInt("watchAdsTimes", 0), 0);
    EXPECT_EQ(PlayerPrefsAES::GetInt("freeTimeForCell", 5), 5);
    EXPECT_EQ(PlayerPrefsAES::GetString("lang", "none"), "none");
    EXPECT_FALSE(PlayerPrefsAES::HasKey("lang"));

    // A number followed by other text is not read as its leading digits: "12x" gives the default
    // 7, not 12.
    PlayerPrefsAES::SetString("n", "12x");
    EXPECT_EQ(PlayerPrefsAES::GetInt("n", 7), 7);
    EXPECT_FLOAT_EQ(PlayerPrefsAES::GetFloat("n", 1.5f), 1.5f);

    // Raw values in the store that are not ours read as absent.
    const std::string badStored[] = {"@@not base64@@", "QUJD", Codec::Base64Encode("short")};
    for (auto& raw : badStored) {
        // Written through Prefs under the hashed key, which bypasses the encryption. "short", for
        // one, is valid base64 but decodes to 5 bytes, which is not a whole 16-byte block.
        Prefs::SetString(PlayerPrefsAES::StoreKey("FirstOpenGameTime"), raw);
        EXPECT_EQ(PlayerPrefsAES::GetString("FirstOpenGameTime", "0"), "0") << raw;
        EXPECT_EQ(PlayerPrefsAES::GetInt("FirstOpenGameTime", 3), 3) << raw;
    }
}

TEST_F(SettingsStoreTest, KeysAreHashedCaseSensitivelyAndValuesEncrypted) {
    PlayerPrefsAES::SetInt("Key", 1);
    PlayerPrefsAES::SetInt("key", 2);
    EXPECT_NE(PlayerPrefsAES::StoreKey("Key"), PlayerPrefsAES::StoreKey("key"));
    EXPECT_EQ(PlayerPrefsAES::GetInt("Key", 0), 1);
    EXPECT_EQ(PlayerPrefsAES::GetInt("key", 0), 2);
    // The stored name is the MD5 hex of the key as given, with no change of case. Changing this
    // would orphan the settings already saved under the old names.
    EXPECT_EQ(PlayerPrefsAES::StoreKey("Key"), Codec::Md5Hex("Key"));
    EXPECT_FALSE(Prefs::HasKey("Key"));

    // In UTF-8 this is 52 bytes, so it spans several blocks and the next multiple of 16 is 64.
    // What follows the text after decryption may only be NUL padding.
    const std::string secret = "BRPass_Password value, longer than one block: 密码";
    PlayerPrefsAES::SetString("BRPass_Password", secret);
    std::string raw = Prefs::GetString(PlayerPrefsAES::StoreKey("BRPass_Password"));
    EXPECT_EQ(raw.find("BRPass"), std::string::npos);
    std::string back = PlayerPrefsAES::GetString("BRPass_Password", "");
    EXPECT_EQ(back.size() % 16, 0u);
    EXPECT_EQ(back.substr(0, secret.size()), secret);
    EXPECT_EQ(back.find_first_not_of('\0', secret.size()), std::string::npos);
}

TEST_F(SettingsStoreTest, TypedValuesSurviveARestart) {
    // This value does not fit in 32 bits, so it would come back changed if it passed through an
    // int on the way.
    PlayerPrefsAES::SetLong("firstShowTimeLimitGiftTime", 1712345678901LL);
    PlayerPrefsAES::SetFloat("f", 0.1f);
    PlayerPrefsAES::SetDouble("d", 2.5e-7);
    Prefs::ResetForTests();
    EXPECT_EQ(PlayerPrefsAES::GetLong("firstShowTimeLimitGiftTime", 0), 1712345678901LL);
    EXPECT_FLOAT_EQ(PlayerPrefsAES::GetFloat("f", 0), 0.1f);
    EXPECT_DOUBLE_EQ(PlayerPrefsAES::GetDouble("d", 0), 2.5e-7);
    PlayerPrefsAES::DeleteKey("f");
    EXPECT_FLOAT_EQ(PlayerPrefsAES::GetFloat("f", 9), 9);
}

class PrefsTest : public CoreTest::CoreFixture {
protected:
    // The whole of a file by its full path ("" when it is not there).
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(PrefsTest, ValuesPersistAndAFailedWriteIsSaidOnceAndMadeGoodLater) {
    Prefs::SetString("s", "text");
    Prefs::SetInt("i", 42);
    Prefs::SetFloat("f", 0.25f);
    Prefs::ResetForTests();
    EXPECT_EQ(Prefs::GetString("s"), "text");
    EXPECT_EQ(Prefs::GetInt("i"), 42);
    EXPECT_FLOAT_EQ(Prefs::GetFloat("f"), 0.25f);
    // A value of another type counts as missing, so the caller's default 7 is returned.
    EXPECT_EQ(Prefs::GetInt("s", 7), 7) << "a string is not an int";
    EXPECT_TRUE(Prefs::HasKey("s"));

    const std::string file = Engine::Paths::ConfigDir() + "/prefs.json";
    auto read = [&] {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    const std::string before = read();
    // The temporary file's place is taken, so the writes cannot happen: the game plays on with
    // the new values, the file stays whole, and the failure is said once.
    const std::string blocker = file + ".tmp" + std::to_string(::getpid());
    // A directory under the temporary's exact name, process id included, keeps a file from being
    // opened there.
    std::filesystem::create_directories(blocker);
    EXPECT_NO_THROW(Prefs::SetInt("i", 43));
    EXPECT_NO_THROW(Prefs::SetInt("i", 44));
    EXPECT_NO_THROW(Prefs::DeleteKey("s"));
    EXPECT_EQ(Prefs::GetInt("i"), 44);
    EXPECT_FALSE(Prefs::HasKey("s"));
    EXPECT_EQ(read(), before);
    // Three writes fail above, two sets and one delete, yet only one error line may be logged.
    const auto said = std::count_if(log.begin(), log.end(), [](const CoreTest::LogLine& l) {
        return l.level == Engine::LogLevel::Error &&
               l.text.find("Settings not stored") != std::string::npos;
    });
    EXPECT_EQ(said, 1);

    // The next write that can happen stores everything.
    std::filesystem::remove(blocker);
    // Setting an unrelated key has to write the whole set: i as 44, the removal of s, and j. The
    // reset that follows proves that these came from the file and not from memory.
    Prefs::SetInt("j", 1);
    Prefs::ResetForTests();
    EXPECT_EQ(Prefs::GetInt("i"), 44);
    EXPECT_EQ(Prefs::GetInt("j"), 1);
    EXPECT_FALSE(Prefs::HasKey("s"));
}

TEST_F(PrefsTest, AnUnusableFileIsKeptAsideNotOverwritten) {
    const std::string file = Engine::Paths::ConfigDir() + "/prefs.json";
    struct Case {
        const char* what;
        std::string text;
        bool keptAside;
    };
    const Case cases[] = {
        {"torn", R"({"a":"1","b)", true},
        {"not an object", "[1]", true},
        {"empty", "", false},
    };
    for (auto& c : cases) {
        std::filesystem::remove_all(Engine::Paths::ConfigDir());
        std::filesystem::create_directories(Engine::Paths::ConfigDir());
        std::ofstream(file, std::ios::binary) << c.text;
        Prefs::ResetForTests();
        EXPECT_FALSE(Prefs::HasKey("a")) << c.what;
        Prefs::SetString("lang", "en");
        EXPECT_EQ(JObject::Parse(read(file))["lang"]->OptString(), "en") << c.what;
        EXPECT_EQ(std::filesystem::exists(file + ".unreadable"), c.keptAside) << c.what;
        if (c.keptAside) {
            EXPECT_EQ(read(file + ".unreadable"), c.text) << c.what;
        }
    }
    // A second bad file does not replace the first one kept aside.
    std::ofstream(file, std::ios::binary) << "{bad1";
    Prefs::ResetForTests();
    (void)Prefs::HasKey("x");
    std::ofstream(file, std::ios::binary) << "{bad2";
    Prefs::ResetForTests();
    (void)Prefs::HasKey("x");
    EXPECT_EQ(read(file + ".unreadable"), "{bad1");
    EXPECT_EQ(read(file + ".unreadable-2"), "{bad2");
}

// The file as a run finds it is backed up; a damaged or missing file is restored from that copy
// (the piggy bank keeps its coins) and written back whole.
TEST_F(PrefsTest, ADamagedOrMissingFileIsRestoredFromTheBackup) {
    const std::string file = Engine::Paths::ConfigDir() + "/prefs.json";
    struct Case {
        const char* what;
        std::optional<std::string> text;  // none: prefs.json is gone
        bool keptAside;
    };
    const Case cases[] = {
        {"torn", std::string(R"({"AddBankMoneyNum":1)"), true},
        {"not an object", std::string("[1]"), true},
        {"empty", std::string(), false},
        {"missing", std::nullopt, false},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(Engine::Paths::ConfigDir());
        Prefs::ResetForTests();
        Prefs::SetInt("AddBankMoneyNum", 120);
        Prefs::ResetForTests();
        (void)Prefs::HasKey("x");  // the next run backs the file up
        ASSERT_EQ(read(file + ".bak"), read(file)) << c.what;
        Prefs::SetInt("AddBankMoneyNum", 160);  // after the backup: this run's change is lost

        if (c.text)
            std::ofstream(file, std::ios::binary) << *c.text;
        else
            std::filesystem::remove(file);
        Prefs::ResetForTests();
        EXPECT_EQ(Prefs::GetInt("AddBankMoneyNum", 0), 120) << c.what;
        EXPECT_EQ(JObject::Parse(read(file))["AddBankMoneyNum"]->OptInt(0), 120) << c.what;
        EXPECT_EQ(std::filesystem::exists(file + ".unreadable"), c.keptAside) << c.what;
        EXPECT_TRUE(sandbox.Logged("restored from " + file + ".bak", Engine::LogLevel::Warning))
            << c.what;
    }
}

// The store holds the account's password (under a key every copy of the game has): its file
// and the backup are their owner's alone, and a file an earlier version left readable is
// closed at the next start.
TEST_F(PrefsTest, TheFileAndItsBackupAreTheirOwnersAlone) {
    namespace fs = std::filesystem;
    const std::string file = Engine::Paths::ConfigDir() + "/prefs.json";
    auto othersMayRead = [](const std::string& path) {
        return (fs::status(path).permissions() & (fs::perms::group_all | fs::perms::others_all)) !=
               fs::perms::none;
    };
    Prefs::SetString("BRPass_Password", "secret");
    EXPECT_FALSE(othersMayRead(file));
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    Prefs::ResetForTests();
    EXPECT_EQ(Prefs::GetString("BRPass_Password"), "secret");
    EXPECT_FALSE(othersMayRead(file));
    ASSERT_TRUE(fs::exists(file + ".bak"));
    EXPECT_FALSE(othersMayRead(file + ".bak"));
}

// The game killed at every step of a run that changes a setting (the backup's refresh and the
// write, each temporary written, flushed and renamed): the next start reads the old value or
// the new one, never an empty store, and both files parse. A full disk leaves both as they were.
TEST_F(PrefsTest, AKillAtAnyStepOrAFullDiskLeavesTheOldValueOrTheNew) {
    namespace fs = std::filesystem;
    const std::string file = Engine::Paths::ConfigDir() + "/prefs.json";
    auto prepare = [&] {
        fs::remove_all(Engine::Paths::ConfigDir());
        fs::create_directories(Engine::Paths::ConfigDir());
        std::ofstream(file, std::ios::binary) << R"({"AddBankMoneyNum":120,"lang":"en"})";
        std::ofstream(file + ".bak", std::ios::binary) << R"({"AddBankMoneyNum":80,"lang":"en"})";
        Prefs::ResetForTests();
    };
    // In the child: counts the low-level calls; the one numbered `killAt` kills it instead.
    auto killAtStep = [](int killAt) {
        auto step = [killAt, calls = std::make_shared<int>(0)] {
            if ((*calls)++ == killAt) ::raise(SIGKILL);
        };
        Engine::AtomicFile::SetWriteForTests([step](int fd, const char* d, size_t n) -> long {
            step();
            return ::write(fd, d, n);
        });
        Engine::AtomicFile::SetFsyncForTests([step](int fd) {
            step();
            return ::fsync(fd);
        });
        Engine::AtomicFile::SetRenameForTests([step](const char* from, const char* to) {
            step();
            return ::rename(from, to);
        });
    };

    int steps = 0;
    for (int killAt = 0; killAt < 20; ++killAt) {
        SCOPED_TRACE("killed at step " + std::to_string(killAt));
        prepare();
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            killAtStep(killAt);
            Prefs::SetInt("AddBankMoneyNum", 130);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        ASSERT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0));

        Prefs::ResetForTests();
        const int value = Prefs::GetInt("AddBankMoneyNum", 0);
        EXPECT_TRUE(value == 120 || value == 130) << value;
        EXPECT_EQ(Prefs::GetString("lang"), "en");
        EXPECT_TRUE(JObject::Parse(read(file))) << read(file);
        EXPECT_TRUE(JObject::Parse(read(file + ".bak"))) << read(file + ".bak");
        EXPECT_FALSE(fs::exists(file + ".unreadable")) << "a kill tore the file";
        if (!killed) break;
        ++steps;
    }
    EXPECT_EQ(steps, 6) << "the backup and the file: write, flush and rename each";

    // A full disk: the value holds for the run, both files stay as they were, no temporary.
    prepare();
    (void)Prefs::HasKey("x");  // loaded (and backed up) before the disk fills
    Engine::AtomicFile::SetWriteForTests([](int, const char*, size_t) -> long {
        errno = ENOSPC;
        return -1;
    });
    const std::string before = read(file), backupBefore = read(file + ".bak");
    Prefs::SetInt("AddBankMoneyNum", 130);
    EXPECT_EQ(Prefs::GetInt("AddBankMoneyNum", 0), 130);
    EXPECT_EQ(read(file), before);
    EXPECT_EQ(read(file + ".bak"), backupBefore);
    EXPECT_TRUE(sandbox.Logged("No space left on device", Engine::LogLevel::Error));
    Engine::AtomicFile::SetWriteForTests(nullptr);
    for (const auto& e : fs::directory_iterator(Engine::Paths::ConfigDir()))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

// Two copies of the game write the settings at the same time: every file either sees parses,
// and no write is refused because the other copy took its temporary away.
TEST_F(PrefsTest, TwoWritersNeverTearTheFile) {
    const std::string file = Engine::Paths::ConfigDir() + "/prefs.json";
    // Stored before the forks, so both children start out with it and it must survive whichever of
    // them writes last.
    Prefs::SetString("seed", "1");
    std::vector<pid_t> children;
    for (int w = 0; w < 2; ++w) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::string padding(w == 0 ? 4000 : 50, 'p');  // writes of different lengths
            for (int i = 0; i < 300; ++i) {
                // Each round writes the file and at once reads it back while the other child may
                // be replacing it. The long and short paddings make a mix of two writes likely to
                // fail parsing, which ends the child with code 3.
                Prefs::SetString("writer" + std::to_string(w), padding + std::to_string(i));
                std::ifstream in(file, std::ios::binary);
                std::string text((std::istreambuf_iterator<char>(in)), {});
                if (!JObject::OptParse(text, nullptr)) ::_exit(3);
            }
            ::_exit(sandbox.Logged("Settings not stored") ? 4 : 0);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        // The exit code means something only after a normal exit, so a child killed by a signal
        // fails here first.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_NE(WEXITSTATUS(status), 3) << "a reader saw a torn settings file";
        EXPECT_NE(WEXITSTATUS(status), 4) << "a write was refused";
    }
    Prefs::ResetForTests();
    EXPECT_EQ(Prefs::GetString("seed"), "1");
    EXPECT_FALSE(std::filesystem::exists(file + ".unreadable"));
}

TEST_F(PrefsTest, StaleTemporariesAreRemoved) {
    // This yields a process id that no longer belongs to a running process: the child exits at
    // once and waitpid reaps it, as an unreaped child would still hold its id.
    pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string file = Engine::Paths::ConfigDir() + "/prefs.json";
    std::filesystem::create_directories(Engine::Paths::ConfigDir());
    std::ofstream(file + ".tmp" + std::to_string(gone)) << "{";
    // The parent of the test process serves as the other running copy, whose temporary may be in
    // use and must stay.
    std::ofstream(file + ".tmp" + std::to_string(::getppid())) << "{";  // a live process
    Prefs::ResetForTests();
    (void)Prefs::HasKey("x");
    EXPECT_FALSE(std::filesystem::exists(file + ".tmp" + std::to_string(gone)));
    EXPECT_TRUE(std::filesystem::exists(file + ".tmp" + std::to_string(::getppid())));
}

}  // namespace
