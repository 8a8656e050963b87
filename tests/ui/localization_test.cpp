/*
 * Checks how texts are looked up, filled with arguments and formatted for a language, and how the
 * language itself is chosen, announced and turned into paths and culture names. The dictionary and
 * the current language are global, so the fixture empties the one and sets the other around each
 * of its tests. Tests load tables from text or from a temporary asset tree and compare both the
 * result and the logged errors. The last part covers screen variants, objects shown by language,
 * and the shipped tables, which are read straight from disk without the dictionary.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app.h"
#include "json/json.h"
#include "ui/localization.h"
#include "ui/localized_dict.h"
#include "ui/lstring.h"
#include "ui/screen_registry.h"
#include "ui/show_by_lang.h"
#include "ui_test_support.h"

using CorePlugin::Localization::Localization;
using CorePlugin::Localization::LResources;

namespace {

struct LocalizationTest : ::testing::Test {
    Engine::App app;
    UiTest::LogCapture log;
    void SetUp() override {
        // The dictionary outlives a test, so leftover keys would hide lookups that ought to fail
        // and cause duplicate key errors. Tests that don't set a language themselves rely on zh
        // from here.
        LocalizedDict::Ins().UnLoad();
        Localization::SetLanguage(LanguageEnum::zh);
    }
    void TearDown() override {
        LocalizedDict::Ins().UnLoad();
        Localization::SetLanguage(LanguageEnum::unkonwn);
    }
};

TEST_F(LocalizationTest, LookupCases) {
    // The keys cover a line break marker, two placeholders, braces that hold no number, an empty
    // text and doubled braces.
    LocalizedDict::Ins().LoadText("t", R"({"A": "one$$$two", "B": "Level {0} of {1}",
        "C": "{braces} stay {0}", "D": "", "E": "{{0}} and {0}"})");
    struct Case {
        std::string key;
        std::vector<std::string> args;
        std::string expected;
        int errors;
    };
    // Without arguments a text keeps its placeholders, so B stays "Level {0} of {1}". With "7", E
    // turns {{0}} into a literal {0} and the single {0} into 7. An empty text counts as not found:
    // D returns its own key and logs one error, just like a key no table has.
    const std::vector<Case> cases = {
        {"A", {}, "one\ntwo", 0},
        {"B", {"3", "5"}, "Level 3 of 5", 0},
        {"B", {}, "Level {0} of {1}", 0},
        {"C", {}, "{braces} stay {0}", 0},
        {"C", {"x"}, "{braces} stay x", 0},
        {"E", {"7"}, "{0} and 7", 0},
        {"D", {}, "D", 1},
        {"UI_COIN_NOT_ENOUGH", {}, "UI_COIN_NOT_ENOUGH", 1},
        {"UI_COIN_NOT_ENOUGH", {"1"}, "UI_COIN_NOT_ENOUGH", 1},
    };
    for (auto& c : cases) {
        // Errors add up across lookups, so they are dropped before each one to make the count
        // belong to this case.
        log.errors.clear();
        EXPECT_EQ(LocalizedUtil::T(c.key, c.args), c.expected) << c.key;
        EXPECT_EQ(static_cast<int>(log.errors.size()), c.errors) << c.key;
        // The first error may only be read when one is expected, since the list is empty
        // otherwise.
        if (c.errors) {
            EXPECT_EQ(log.errors[0], "没有找到相应的本地化字符串:" + c.key);
        }
    }
    // Numbers and texts can be mixed as direct arguments, without building a list of strings
    // first.
    EXPECT_EQ(LocalizedUtil::T("B", 4, "end"), "Level 4 of end");
    EXPECT_EQ(LocalizedUtil::ToLocalized("B", 1, 2), LocalizedUtil::T("B", 1, 2));
}

TEST_F(LocalizationTest, NumbersFollowTheLanguagesCulture) {
    struct Case {
        LanguageEnum lang;
        std::string format;
        LocalizedArg arg;
        std::string expected;
    };
    // German puts a no-break space before the percent and euro signs. It is a different character
    // from a plain space, so a plain one would fail the comparison.
    const std::string nb = "\u00A0";
    // The culture decides separators, sign position and currency digits: 1234567 is 1,234,567 in
    // en and 1.234.567 in de, and yen show no decimals. 0.285 is stored slightly below its written
    // value, so rounding the stored number would give 28 instead of 29. N without a digit count
    // means two decimals, and 999.995 carries over to 1,000.00. The minus isn't counted in D3, so
    // -7 becomes -007. The text "äö" is two characters but four bytes, so a width of 4 adds two
    // spaces.
    const std::vector<Case> cases = {
        // The store-full dialog's progress: 0.4567 shows as 46 with the percent sign.
        {LanguageEnum::zh, "{0:P0}", 0.4567, "46%"},
        {LanguageEnum::zht, "{0:P0}", 0.4567, "46%"},
        {LanguageEnum::en, "{0:P0}", 0.4567, "46%"},
        {LanguageEnum::de, "{0:P0}", 0.4567, "46" + nb + "%"},
        {LanguageEnum::en, "{0:P1}", 0.12345, "12.3%"},
        {LanguageEnum::de, "{0:P1}", 0.12345, "12,3" + nb + "%"},
        {LanguageEnum::en, "{0:P0}", 0.125, "13%"},  // halves round away from zero
        {LanguageEnum::en, "{0:P0}", 0.285, "29%"},  // as written, not as stored in binary
        {LanguageEnum::en, "{0:P0}", 1, "100%"},
        {LanguageEnum::en, "{0:N0}", 1234567, "1,234,567"},
        {LanguageEnum::de, "{0:N0}", 1234567, "1.234.567"},
        {LanguageEnum::fr, "{0:N2}", -1234.5, "-1\u202F234,50"},
        {LanguageEnum::en, "{0:N}", 999.995, "1,000.00"},
        {LanguageEnum::en, "{0:N1}", -0.04, "0.0"},  // no "-0.0"
        {LanguageEnum::en, "{0:F3}", 2.5, "2.500"},
        {LanguageEnum::en, "{0:D4}", 42, "0042"},
        {LanguageEnum::en, "{0:D3}", -7, "-007"},
        {LanguageEnum::en, "{0:C}", 1.99, "$1.99"},
        {LanguageEnum::zh, "{0:C}", 6, "¥6.00"},
        {LanguageEnum::de, "{0:C}", 1.99, "1,99" + nb + "€"},
        {LanguageEnum::jp, "{0:C}", 120, "¥120"},
        {LanguageEnum::nl, "{0:C}", -3.5, "-€" + nb + "3,50"},
        // Plain placeholders: whole numbers as digits, others with the decimal separator.
        {LanguageEnum::de, "{0}", 1234, "1234"},
        {LanguageEnum::de, "{0}", 0.5, "0,5"},
        {LanguageEnum::en, "{0}", 0.5, "0.5"},
        // Texts ignore the format; an unknown format writes the plain form.
        {LanguageEnum::de, "{0:P0}", "abc", "abc"},
        {LanguageEnum::de, "{0:0.00}", 0.5, "0,5"},
        // Width pads by characters.
        {LanguageEnum::en, "[{0,5}]", 42, "[   42]"},
        {LanguageEnum::en, "[{0,-4:P0}]", 0.5, "[50% ]"},
        {LanguageEnum::de, "[{0,4}]", "äö", "[  äö]"},
    };
    for (const Case& c : cases) {
        // Format reads the culture from the current language, so the language has to be set before
        // each call.
        Localization::SetLanguage(c.lang);
        EXPECT_EQ(LocalizedUtil::Format(c.format, {c.arg}), c.expected)
            << c.format << " in " << Localization::CurrentCulture();
    }
    // The same formats must work inside a dictionary text, where each placeholder picks its own
    // argument: 0.4567 gives 46% and 12000 gives 12,000.
    LocalizedDict::Ins().LoadText("t", R"({"P": "{0:P0} cleared, {1:N0} coins"})");
    Localization::SetLanguage(LanguageEnum::en);
    EXPECT_EQ(LocalizedUtil::T("P", 0.4567, 12000), "46% cleared, 12,000 coins");
}

// Calling setlocale with null only asks for the current locale. The answer is copied into a string
// because a later call may overwrite the returned buffer.
TEST_F(LocalizationTest, ACultureLeavesTheProcessLocaleAlone) {
    // Save files and logs must keep '.' decimals whatever the language.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    Localization::SetLanguage(LanguageEnum::de);
    EXPECT_EQ(LocalizedUtil::Format("{0}", {0.5}), "0,5");
    EXPECT_EQ(std::string(std::setlocale(LC_ALL, nullptr)), before);
    // printf takes its decimal separator from the process locale, so a German one would print
    // "0,5" here. The JSON text below is held to the same rule.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.1f", 0.5);
    EXPECT_STREQ(buf, "0.5");
    auto obj = CorePlugin::Data::Json::JObject::New();
    obj->Add("v", 0.5);
    EXPECT_NE(obj->ToString().find("0.5"), std::string::npos) << obj->ToString();
}

TEST_F(LocalizationTest, NewLinePlaceholderBothWays) {
    // Neighbouring markers count one by one: "x$$$$$$y" becomes x, two line breaks, y, and turns
    // back into the same text. A text without a marker passes through unchanged.
    for (std::string text : {"a$$$b", "$$$", "x$$$$$$y", "plain"}) {
        std::string recovered = LocalizedUtil::RecoverNewLine(text);
        EXPECT_EQ(recovered.find("$$$"), std::string::npos) << text;
        EXPECT_EQ(LocalizedUtil::ReplaceNewLine(recovered), text);
    }
}

TEST_F(LocalizationTest, LaterTableReplacesKeyWithOneError) {
    auto& dict = LocalizedDict::Ins();
    // K is in both tables and the other two keys in one each, so the second load must replace K,
    // keep Only1 and add Only2.
    ASSERT_TRUE(dict.LoadText("first", R"({"K": "old", "Only1": "a"})"));
    ASSERT_TRUE(dict.LoadText("second", R"({"K": "new", "Only2": "b"})"));
    EXPECT_EQ(LocalizedUtil::T("K"), "new");
    EXPECT_EQ(LocalizedUtil::T("Only1"), "a");
    EXPECT_EQ(LocalizedUtil::T("Only2"), "b");
    // The three literals join into one message with the key in the middle. Comparing the whole
    // list also proves that the keys found in one table logged nothing.
    EXPECT_EQ(log.errors, std::vector<std::string>{"发现重复的key"
                                                   "K"
                                                   ",将替换该key对应的值"});
}

TEST_F(LocalizationTest, TablesComeFromTheLanguageFolder) {
    UiTest::TempTree tree;
    tree.WriteAsset("zh/ScriptText.json", R"({"K": "简体"})");
    tree.WriteAsset("zht/ScriptText.json", R"({"K": "繁體"})");
    for (auto [lang, text] : {std::pair{LanguageEnum::zh, "简体"}, {LanguageEnum::zht, "繁體"}}) {
        // Emptied before each load, so the text can only come from the folder of the language set
        // next and K is not a duplicate.
        LocalizedDict::Ins().UnLoad();
        Localization::SetLanguage(lang);
        EXPECT_TRUE(LocalizedDict::Ins().Load("ScriptText"));
        EXPECT_EQ(LocalizedUtil::T("K"), text);
    }
    // A missing table logs and leaves the dictionary as it was.
    log.errors.clear();
    // The tree has no en table. The loop ended with zht, so its text is the one that must survive
    // the failed load.
    Localization::SetLanguage(LanguageEnum::en);
    EXPECT_FALSE(LocalizedDict::Ins().Load("ScriptText"));
    EXPECT_EQ(log.errors, std::vector<std::string>{"没有找到当前语言对应的资源ScriptText"});
    EXPECT_EQ(LocalizedUtil::T("K"), "繁體");
}

TEST_F(LocalizationTest, LanguageDerivedValues) {
    struct Case {
        LanguageEnum lang;
        std::string str, path, culture;
    };
    // LanguageStr has its own value for the two Chinese variants and gives en_US for the others
    // listed, even where the culture differs, as with ja-JP. The unset language has an empty
    // folder, so an asset path comes back without a prefix.
    const std::vector<Case> cases = {
        {LanguageEnum::zh, "zh_CN", "zh/", "zh-CN"},
        {LanguageEnum::zht, "zh_TW", "zht/", "zh-TW"},
        {LanguageEnum::en, "en_US", "en/", "en-US"},
        {LanguageEnum::jp, "en_US", "jp/", "ja-JP"},
        {LanguageEnum::unkonwn, "en_US", "", "en-US"},
        {LanguageEnum::pt, "en_US", "pt/", "pt-PT"},
    };
    for (auto& c : cases) {
        Localization::SetLanguage(c.lang);
        EXPECT_EQ(Localization::LanguageStr(), c.str);
        EXPECT_EQ(Localization::CurrentPath(), c.path);
        EXPECT_EQ(Localization::ConvertAssetPath("UI/Menu/ShopDialog"),
                  c.path + "UI/Menu/ShopDialog");
        EXPECT_EQ(Localization::CurrentCulture(), c.culture);
    }
}

TEST_F(LocalizationTest, LanguageChangeTellsOldAndNew) {
    // SetUp left the language at zh, so the first change is heard as zh to en. The change to zht
    // comes after the listener is removed by its id and must not be recorded.
    std::vector<std::pair<LanguageEnum, LanguageEnum>> seen;
    int id =
        Localization::OnLanguageChanged().Add([&](auto o, auto n) { seen.emplace_back(o, n); });
    Localization::SetLanguage(LanguageEnum::en);
    Localization::OnLanguageChanged().Remove(id);
    Localization::SetLanguage(LanguageEnum::zht);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, LanguageEnum::zh);
    EXPECT_EQ(seen[0].second, LanguageEnum::en);
}

TEST_F(LocalizationTest, DeviceLanguageMapping) {
    // The encoding and the part after @ don't matter. Chinese splits by region or script: TW, HK
    // and Hant give zht, while CN or no region gives zh. Locales that match no known language, the
    // empty one included, give unkonwn.
    const std::vector<std::pair<std::string, LanguageEnum>> cases = {
        {"zh_CN.UTF-8", LanguageEnum::zh},  {"zh", LanguageEnum::zh},
        {"zh_TW.UTF-8", LanguageEnum::zht}, {"zh-Hant-HK", LanguageEnum::zht},
        {"zh_HK", LanguageEnum::zht},       {"en_GB.UTF-8", LanguageEnum::en},
        {"pt_BR", LanguageEnum::pt},        {"ja_JP", LanguageEnum::jp},
        {"ko_KR", LanguageEnum::kr},        {"fr_FR@euro", LanguageEnum::fr},
        {"C", LanguageEnum::unkonwn},       {"", LanguageEnum::unkonwn},
        {"sv_SE", LanguageEnum::unkonwn},
    };
    for (auto& [locale, lang] : cases)
        EXPECT_EQ(Localization::MapDeviceLanguage(locale), lang) << locale;
}

TEST_F(LocalizationTest, PackagedLanguageFileWinsAndMustNameALanguage) {
    UiTest::TempTree tree;
    // The packaged file decides the language here, whatever the device is set to. The second write
    // changes only the letter case, and that is enough to make the name invalid and throw.
    tree.WriteAsset("language.txt", "zht");
    EXPECT_EQ(Localization::SystemLang(), LanguageEnum::zht);
    tree.WriteAsset("language.txt", "ZHT");  // exact names only
    EXPECT_THROW((void)Localization::SystemLang(), std::runtime_error);
}

// Goes over the whole language list, so a language added there without a matching name or parser
// entry fails here.
TEST_F(LocalizationTest, EnumNamesRoundTrip) {
    for (auto lang : CorePlugin::Localization::AllLanguages()) {
        auto name = std::string(CorePlugin::Localization::LanguageName(lang));
        EXPECT_EQ(CorePlugin::Localization::ParseLanguage(name), lang);
        std::string upper = name;
        // The strict parser gets the name as it is, while the upper case form goes to the one that
        // ignores case.
        for (auto& ch : upper) ch = static_cast<char>(std::toupper(ch));
        EXPECT_EQ(CorePlugin::Localization::ParseLanguageIgnoreCase(upper), lang);
    }
    // The count and two enum values are pinned, so a change in the list or its numbering shows up
    // here.
    EXPECT_EQ(CorePlugin::Localization::AllLanguages().size(), 15u);
    EXPECT_EQ(static_cast<int>(LanguageEnum::zht), 1001);
    EXPECT_EQ(static_cast<int>(LanguageEnum::th), 40000);
}

TEST_F(LocalizationTest, ScreensPreferTheLanguageVariant) {
    // The builders are empty because only the path of the entry that was found matters. With zht
    // the prefixed entry wins. With zh nothing is registered under its prefix, so the plain path
    // is used. A path registered in neither form gives null.
    CoreUI::ScreenRegistry::Register("UI/Menu/ShopDialog", [](Engine::GameObject&) {});
    CoreUI::ScreenRegistry::Register("zht/UI/Menu/ShopDialog", [](Engine::GameObject&) {});
    Localization::SetLanguage(LanguageEnum::zht);
    ASSERT_NE(LResources::LoadScreen("UI/Menu/ShopDialog"), nullptr);
    EXPECT_EQ(LResources::LoadScreen("UI/Menu/ShopDialog")->path, "zht/UI/Menu/ShopDialog");
    Localization::SetLanguage(LanguageEnum::zh);
    EXPECT_EQ(LResources::LoadScreen("UI/Menu/ShopDialog")->path, "UI/Menu/ShopDialog");
    EXPECT_EQ(LResources::LoadScreen("UI/Menu/Missing"), nullptr);
}

TEST_F(LocalizationTest, ShowByLangCases) {
    struct Case {
        std::vector<LanguageEnum> langs;
        bool show;
        bool expected;
    };
    // The current language is zh from SetUp. With show set, the object is visible when the list
    // contains zh. Without it, the rule is reversed, so a list of just en leaves it visible.
    const std::vector<Case> cases = {
        {{LanguageEnum::zh}, true, true},
        {{LanguageEnum::en}, true, false},
        {{LanguageEnum::zh, LanguageEnum::zht}, false, false},
        {{LanguageEnum::en}, false, true},
    };
    auto* root = app.Scenes().Active().CreateObject("root");
    // With no targets the component switches its own object, and with targets it switches those
    // instead. Both ways must give the same result.
    for (bool withTarget : {false, true}) {
        for (auto& c : cases) {
            auto* holder = root->AddChild("holder");
            auto* target = holder->AddChild("target");
            // The holder is off while the component's fields are filled and goes on afterwards, so
            // activation sees the finished settings.
            holder->SetActive(false);
            auto* s = holder->AddComponent<ShowByLang>();
            s->langs = c.langs;
            s->show = c.show;
            if (withTarget) s->Targets.push_back(target);
            holder->SetActive(true);
            EXPECT_EQ((withTarget ? target : holder)->activeSelf(), c.expected);
        }
    }
}

// The shipped tables: every key the game names is in each language's tables, and no text is
// empty.
TEST(TextTables, EveryNamedKeyInEveryLanguage) {
    namespace fs = std::filesystem;
    // The key list is found next to this source file, so the source tree must be reachable when
    // the test runs.
    std::ifstream keyFile(fs::path(__FILE__).parent_path() / "text_keys.txt");
    ASSERT_TRUE(keyFile) << "text_keys.txt";
    std::vector<std::string> keys;
    for (std::string line; std::getline(keyFile, line);)
        if (!line.empty() && line[0] != '#') keys.push_back(line);
    // Without this an empty list would let the key check below pass without checking a key.
    ASSERT_FALSE(keys.empty());
    for (std::string lang : {"zh", "zht", "en"}) {
        // Collected over all three tables of a language, because a key may be in any one of them.
        std::set<std::string> have;
        for (std::string table : {"BrioText", "ScriptText", "UIPrefabText"}) {
            std::ifstream in(fs::path(TT_SOURCE_ASSETS) / "res" / lang / (table + ".json"));
            ASSERT_TRUE(in) << lang << "/" << table;
            std::stringstream text;
            text << in.rdbuf();
            auto obj = CorePlugin::Data::Json::JObject::Parse(text.str());
            ASSERT_TRUE(obj) << lang << "/" << table;
            for (const auto& [key, node] : *obj) {
                EXPECT_FALSE(node->OptString().empty()) << lang << "/" << table << " " << key;
                have.insert(key);
            }
        }
        for (auto& key : keys) EXPECT_TRUE(have.count(key)) << lang << " lacks " << key;
    }
}

}  // namespace
