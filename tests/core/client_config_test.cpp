/*
 * Checks how client settings are layered from a packaged asset and from native, server and remote
 * documents, and how typed fields are recomputed after each merge. Most tests build a ClientConfig
 * on the stack, feed it JSON through the three Update methods and read the public fields back. A
 * remote value wins over a server value, which wins over a native one, and a fixed default closes
 * the chain. The fixture supplies a sandboxed data folder and the log that the load test inspects.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/client_config.h"
#include "core/settings_store.h"
#include "core_fixture.h"
#include "engine/codec.h"
#include "engine/resources.h"

namespace {

using CorePlugin::Data::Json::JObject;
using CorePlugin::Data::Json::JObjectPtr;
using CorePlugin::Data::Json::JTokenPtr;
using GameClient::ClientConfig;

class ClientConfigTest : public CoreTest::CoreFixture {};

// Passes a null document on for null text, so a table row can leave out a source and still run
// through the same three update calls.
JObjectPtr Doc(const char* text) {
    return text ? JObject::Parse(text) : nullptr;
}

TEST_F(ClientConfigTest, PackagedBuildSettingsDecrypt) {
    std::ifstream in(std::string(TT_SOURCE_ASSETS) + "/config/client_config.json");
    std::stringstream buf;
    buf << in.rdbuf();
    auto source = JObject::Parse(buf.str());
    ASSERT_TRUE(source);

    auto config = ClientConfig::Load();
    // The fallbacks "?", -1 and true stand in for keys the source lacks, so such a key would show
    // up as a mismatch unless the loaded field holds that same value.
    EXPECT_EQ(config->Version, source["Version"]->OptString("?"));
    EXPECT_EQ(config->VersionCode, source["VersionCode"]->OptInt(-1));
    EXPECT_EQ(config->TVMode, source["TVMode"]->OptBool(true));
    EXPECT_EQ(config->OrbitAppID, source["OrbitAppID"]->OptString("?"));
    EXPECT_FALSE(Logged("ClientConfig", Engine::LogLevel::Error));

    // The asset is not readable as it is.
    auto asset = Engine::Resources::LoadText("ClientConfig");
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->find("Version"), std::string::npos);
    EXPECT_FALSE(ClientConfig::DecryptAsset("bm90IGRlcw=="));
}

TEST_F(ClientConfigTest, DefaultsWithoutDocuments) {
    ClientConfig c;
    EXPECT_EQ(c.back_rune_unlock, 3);
    EXPECT_EQ(c.seek_rune_unlock, 5);
    EXPECT_EQ(c.transform_rune_unlock, 8);
    // Indexing by a key that no document holds yields a None token, while the field of the same
    // name still carries its default of 3.
    EXPECT_TRUE(c["back_rune_unlock"]->IsNone());
    EXPECT_FALSE(c.AdHideTime);
}

TEST_F(ClientConfigTest, RemoteOverServerOverNativeAndNullFallsThrough) {
    struct Case {
        const char* native;
        const char* server;
        const char* third;
        int expected;
    };
    // A null counts as absent: in the fourth row the remote null falls through to the server's 6,
    // and in the fifth both upper layers yield to the native 4. Numeric text converts, so "11"
    // gives 11, but "abc" ends at the default 3.
    const Case cases[] = {
        {R"({"back_rune_unlock":4})", nullptr, nullptr, 4},
        {R"({"back_rune_unlock":4})", R"({"back_rune_unlock":6})", nullptr, 6},
        {R"({"back_rune_unlock":4})", R"({"back_rune_unlock":6})", R"({"back_rune_unlock":9})", 9},
        {nullptr, R"({"back_rune_unlock":6})", R"({"back_rune_unlock":null})", 6},
        {R"({"back_rune_unlock":4})", R"({"back_rune_unlock":null})", R"({"other":1})", 4},
        {R"({"x":1})", nullptr, R"({"back_rune_unlock":"11"})", 11},
        {R"({"back_rune_unlock":"abc"})", nullptr, nullptr, 3},
        {nullptr, nullptr, nullptr, 3},
    };
    for (auto& k : cases) {
        // Merged keys stay in a config, so each row needs a new one; otherwise the 9 of the third
        // row would still win in the fourth.
        ClientConfig c;
        c.UpdateNativeConfig(Doc(k.native));
        c.UpdateServerConfig(Doc(k.server));
        c.UpdateThirdConfig(Doc(k.third));
        EXPECT_EQ(c.back_rune_unlock, k.expected)
            << (k.native ? k.native : "-") << " " << (k.server ? k.server : "-") << " "
            << (k.third ? k.third : "-");
    }
}

TEST_F(ClientConfigTest, FieldsAreReReadWithTheirKinds) {
    ClientConfig c;
    std::vector<std::pair<std::string, std::string>> properties;
    // Both hooks must be in place before the first update, because the update calls them.
    c.hooks.SetUserProperty = [&](const std::string& n, const std::string& v) {
        properties.emplace_back(n, v);
    };
    c.hooks.CheckUpdateURL = [] { return std::string("https://update.example/check"); };
    c.UpdateServerConfig(Doc(R"({"extra_chance_coin":250,"SupportIAP":"true","TypeName":"base"})"));
    EXPECT_EQ(c.extra_chance_coin, 250);
    EXPECT_TRUE(c.SupportIAP);
    EXPECT_EQ(c.TypeName, "base");
    EXPECT_EQ(c.CheckUpdateURL, "https://update.example/check");
    EXPECT_TRUE(properties.empty()) << "only the remote configuration reports";

    // The value 9000000000 does not fit in 32 bits, so it shows that the field is read as a 64-bit
    // number. is_time arrives as text and still becomes a number.
    c.UpdateThirdConfig(Doc(
        R"({"is_time":"120","is_level":7,"Time_Pack_left_time":9000000000,"AdHideTime":[1,2]})"));
    EXPECT_EQ(c.is_time, 120);
    EXPECT_EQ(c.is_level, 7);
    EXPECT_EQ(c.Time_Pack_left_time, 9000000000LL);
    ASSERT_TRUE(c.AdHideTime);
    EXPECT_EQ(c.AdHideTime->Count(), 2);
    // Reports carry the names Is_Time and Is_Level, not the document's spelling, and the values go
    // out as text in this order.
    EXPECT_EQ(properties, (std::vector<std::pair<std::string, std::string>>{{"Is_Time", "120"},
                                                                            {"Is_Level", "7"}}));

    // extra_chance_coin falls back to its fixed default, not to its current value.
    c.UpdateServerConfig(Doc(R"({"extra_chance_coin":"many"})"));
    EXPECT_EQ(c.extra_chance_coin, 100);
    // Documents only grow: a later merge keeps earlier keys.
    EXPECT_EQ(c.is_time, 120);
    EXPECT_TRUE(c.ServerConfig->ContainsKey("TypeName"));
}

// The number is kept in the encrypted preferences as well as in the document, so a config that
// receives no such key starts from the last stored one.
TEST_F(ClientConfigTest, BackgroundNumberSurvivesARunWithoutIt) {
    {
        ClientConfig first;
        first.UpdateThirdConfig(Doc(R"({"Background_number":4})"));
        EXPECT_EQ(first.Background_number, 4);
    }
    Engine::Prefs::ResetForTests();  // a new run
    ClientConfig second;
    second.UpdateNativeConfig(Doc(R"({"SupportReview":false})"));
    EXPECT_EQ(second.Background_number, 4);
    EXPECT_FALSE(second.SupportReview);

    // A document value beats the stored 4 and replaces it in the preferences; the fallback of -1
    // would reveal a missing entry.
    second.UpdateServerConfig(Doc(R"({"Background_number":2})"));
    EXPECT_EQ(second.Background_number, 2);
    EXPECT_EQ(CorePlugin::Security::PlayerPrefsAES::GetInt("Background_number", -1), 2);
}

}  // namespace
