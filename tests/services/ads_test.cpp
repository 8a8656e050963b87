/*
 * Checks the advert features against a scripted native side and a local HTTP server: rewarded
 * video, hiding times, slot rectangles and the Brio adverts with their picture cache. A test makes
 * a call, looks at the native call or web request it caused, supplies the answer, then steps
 * frames or pumps HTTP until the callback has run. The Brio tests build on the plain advert
 * fixture and add a server and the settings that point to it. Recorded calls, tips and log lines
 * build up during a test, so the loops that check them clear them for each case.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>

#include "engine/rect_transform.h"
#include "services/ads_module.h"
#include "services/brio_ads.h"
#include "services_fixture.h"
#include "test_server.h"

using namespace GameClient;

namespace ServicesTest {

class AdsTest : public ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        StartNative();
        // AddModule puts the new module into the pointer it is given, so client->Ads is usable
        // from here on.
        client->AddModule(client->Ads);
    }
};

// A reward needs a finish reply that is an object with Status true. False, a missing Status and
// text that is not JSON all end in the same tip and no reward. When no video is ready, the native
// show call is not made at all and a different tip appears.
TEST_F(AdsTest, RewardedVideoOutcomes) {
    struct Case {
        bool ready;
        const char* reply;  // finish reply; null: none expected
        bool finished;
        std::vector<std::string> tips;
    };
    std::vector<Case> cases = {
        {true, R"({"Status":true})", true, {}},
        {true, R"({"Status":false})", false, {"UTILITY_CHECKUPDATETIMER"}},
        {true, R"({"Other":1})", false, {"UTILITY_CHECKUPDATETIMER"}},
        {true, "garbage", false, {"UTILITY_CHECKUPDATETIMER"}},
        {false, nullptr, false, {"UTILITY_CHECKUPDATETIMER_1"}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        native.calls.clear();
        tips.clear();
        // Set anew in each round because the lambda refers to that round's case.
        native.answers["isVideoAdsReady"] = [&](const NativeArgs&) {
            return NativeResult{c.ready};
        };
        int finished = 0, started = 0;
        AdsUtility::Ads_ShowVideo([&] { ++finished; }, "", [&] { ++started; });
        auto shows = native.CallsOf("showVideoAds");
        ASSERT_EQ(shows.size(), c.reply ? 1u : 0u) << "case " << i;
        if (c.reply) {
            // Argument 1 of the native call is the id of the start callback and argument 2 that of
            // the finish callback.
            native.Answer(NativeArgAt<int32_t>(shows[0]->args, 1), "{}");
            native.Answer(NativeArgAt<int32_t>(shows[0]->args, 2), c.reply);
        }
        // Replies are queued and run on a later frame, so without these steps both counters would
        // still be 0.
        app->Step(2);
        EXPECT_EQ(started, c.reply ? 1 : 0) << "case " << i;
        EXPECT_EQ(finished, c.finished ? 1 : 0) << "case " << i;
        EXPECT_EQ(tips, c.tips) << "case " << i;
    }
}

TEST_F(AdsTest, ReadinessNeedsAClient) {
    native.answers["isVideoAdsReady"] = [](const NativeArgs&) { return NativeResult{true}; };
    EXPECT_TRUE(AdsUtility::IsAdsReady());
    client->Destroy();
    // The native side still answers true here. Readiness turns false because the client is gone
    // once this frame has run.
    app->Step();
    EXPECT_FALSE(AdsUtility::IsAdsReady());
}

// A window is [[first day, last day], [from hour, to hour]]. Days may wrap over the weekend: [5,1]
// covers Friday to Monday. The first hour is included and the last is not, so [9,17] hides at 9:00
// and 16:59 but not at 17:00.
TEST_F(AdsTest, HidingWindowExamples) {
    // 2026-06-01 is a Monday.
    auto at = [](int day, int hour, int minute) {
        // Months count from 0, so 5 is June. Going through mktime and back fills in the weekday,
        // which a hand-made tm lacks, and tm_isdst = -1 lets the library work out summer time.
        std::tm t{};
        t.tm_year = 2026 - 1900;
        t.tm_mon = 5;
        t.tm_mday = day;
        t.tm_hour = hour;
        t.tm_min = minute;
        t.tm_isdst = -1;
        std::time_t tt = std::mktime(&t);
        std::tm local{};
        localtime_r(&tt, &local);
        return local;
    };
    struct Case {
        const char* json;
        int day, hour, minute;
        bool hidden;
    };
    std::vector<Case> cases = {
        {"[[5,1],[0,24]]", 5, 10, 0, true},   // Friday
        {"[[5,1],[0,24]]", 6, 0, 0, true},    // Saturday
        {"[[5,1],[0,24]]", 7, 23, 59, true},  // Sunday
        {"[[5,1],[0,24]]", 1, 12, 0, true},   // Monday
        {"[[5,1],[0,24]]", 2, 12, 0, false},  // Tuesday
        {"[[5,1],[0,24]]", 4, 12, 0, false},  // Thursday
        {"[[1,1],[9,17]]", 1, 8, 59, false},
        {"[[1,1],[9,17]]", 1, 9, 0, true},
        {"[[1,1],[9,17]]", 1, 16, 59, true},
        {"[[1,1],[9,17]]", 1, 17, 0, false},
        {"[[1,1],[9,17]]", 8, 10, 0, true},  // the next Monday
        {"[[1,1],[9,17]]", 2, 10, 0, false},
        {"[[9,1],[0,24]]", 1, 10, 0, false},  // no such day: never hidden
        {"[5]", 5, 10, 0, false},
    };
    // A window with an impossible day or without its pair of hours must count as not hidden,
    // rather than throw or hide adverts for good.
    for (const Case& c : cases) {
        AdShowTime window(JToken::Parse(c.json)->AsArray());
        EXPECT_EQ(window.IsHidden(at(c.day, c.hour, c.minute)), c.hidden)
            << c.json << " day " << c.day << " " << c.hour << ":" << c.minute;
    }
}

// The text is left|top|width|height as shares of the screen, with top measured downwards while
// anchors count upwards. Anchors (0.5, 0) to (1, 0.25) give top 1 - 0.25 = 0.75, width 0.5 and
// height 0.25.
TEST_F(AdsTest, CornerInfoOfSlotRectangles) {
    struct Case {
        Engine::Vec2 anchorMin, anchorMax;
        const char* expected;
    };
    std::vector<Case> cases = {
        {{0, 0.5f}, {0.5f, 1}, "0|0|0.5|0.5"},
        {{0.5f, 0}, {1, 0.25f}, "0.5|0.75|0.5|0.25"},
        {{0, 0}, {1, 1}, "0|0|1|1"},
    };
    auto* root = app->Scenes().Active().CreateObject("Slot");
    auto* rt = Engine::RectTransform::Of(root);
    for (const Case& c : cases) {
        rt->SetAnchors(c.anchorMin, c.anchorMax);
        // With no extra size and no offset, the rectangle is exactly what the anchors span.
        rt->SetSizeDelta({0, 0});
        rt->SetAnchoredPosition({0, 0});
        EXPECT_EQ(AdsModule::GetCornerInfo(rt), c.expected);
    }
    native.calls.clear();
    // The slot still has the anchors of the last case, hence "0|0|1|1" below. The call with a null
    // rectangle logs an error and does not reach the native side.
    client->Ads->ShowBox(rt, "");
    client->Ads->ShowBox(nullptr, "");
    ASSERT_EQ(native.CallsOf("showBoxAds").size(), 1u);
    EXPECT_EQ(NativeArgAt<std::string>(native.calls[0].args, 1), "0|0|1|1");
    EXPECT_TRUE(Logged("[AdModule]:ShowBox Rect is NULL", Engine::LogLevel::Error));
}

TEST_F(AdsTest, SlotItemsFollowTheirObject) {
    auto* area = app->Scenes().Active().CreateObject("BoxArea");
    Engine::RectTransform::Of(area)->Stretch();
    area->AddComponent<BoxAdsItem>();
    app->Step();
    EXPECT_EQ(native.CallsOf("showBoxAds").size(), 1u);
    // Switching the object off hides the advert at once; no frame is stepped before the check.
    area->SetActive(false);
    EXPECT_EQ(native.CallsOf("hideBoxAds").size(), 1u);
}

class BrioAdsTest : public AdsTest {
protected:
    void SetUp() override {
        AdsTest::SetUp();
        // The server picks its own port, so its address goes into the settings before a test makes
        // its first request.
        client->Config->NativeConfig->Add("BrioAdURL", server.base());
        client->Config->TVMode = true;
        client->Config->BrioAppID = "app7";
        native.answers["getDeviceID"] = [](const NativeArgs&) {
            return NativeResult{std::string("dev1")};
        };
    }
    TestServer::Server server;
};

// Success means code 1, as a number or as text, whatever kind "data" is. Otherwise the error is
// the server's msg, a fixed text when the body is not JSON, or the status line when HTTP itself
// failed.
TEST_F(BrioAdsTest, RequestOutcomes) {
    struct Case {
        TestServer::Reply reply;
        bool ok;
        std::string error;
    };
    std::vector<Case> cases = {
        {{200, R"({"code":1,"data":{"id":3},"msg":""})"}, true, ""},
        {{200, R"({"code":0,"msg":"no ads"})"}, false, "no ads"},
        {{200, "<html>"}, false, "返回值为空"},
        {{200, R"({"code":"1","data":5})"}, true, ""},
        {{500, "oops"}, false, "HTTP/1.1 500"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        server.On("/api/Adv/get_adv", [&](const TestServer::Received&) { return cases[i].reply; });
        bool called = false, ok = false;
        std::string error;
        BrioAds::RequestAPI({{"app_id", "a"}}, "/api/Adv/get_adv",
                            [&](bool o, const JTokenPtr&, const std::string& e) {
                                called = true;
                                ok = o;
                                error = e;
                            });
        // Stops the test if no callback came, since the values below would otherwise be the
        // untouched defaults.
        ASSERT_TRUE(PumpUntil([&] { return called; })) << "case " << i;
        EXPECT_EQ(ok, cases[i].ok) << "case " << i;
        EXPECT_EQ(error, cases[i].error) << "case " << i;
    }
}

// Follows one advert from fetch to claim. Ready fetches it, ShowBrioAd opens the dialog, and the
// click sends the claim. The server's yes then marks the shared info as rewarded and calls back
// with true.
TEST_F(BrioAdsTest, FetchClaimAndAlreadyClaimed) {
    server.On("/api/Adv/get_adv", [](const TestServer::Received&) {
        return TestServer::Reply{
            200,
            R"({"code":1,"data":{"id":42,"type":2,"url":"https://example.org/x","img":"","rewarded":false}})"};
    });
    server.On("/api/Adv/get_adv_reward", [](const TestServer::Received&) {
        return TestServer::Reply{200, R"({"code":1,"data":{"reward":true}})"};
    });
    client->Ads->Ready();
    ASSERT_TRUE(PumpUntil([&] { return client->Ads->BrioAdInfo() != nullptr; }));
    auto info = client->Ads->BrioAdInfo();
    EXPECT_EQ(info->ID, 42);
    EXPECT_EQ(info->ADType, BrioAdType::View);
    auto fetch = server.Requests().back();
    EXPECT_EQ(fetch.form["app_id"], "app7");
    EXPECT_EQ(fetch.form["udid"], "dev1");

    std::vector<bool> rewards;
    client->Ads->ShowBrioAd([&](bool r) { rewards.push_back(r); });
    ASSERT_TRUE(BrioAdDialog::current);
    // Type 2 is a View advert, so the dialog offers the view button and not the install one.
    EXPECT_TRUE(BrioAdDialog::current->viewShown);
    EXPECT_FALSE(BrioAdDialog::current->installShown);
    BrioAdDialog::current->OnRewardClick();
    ASSERT_TRUE(PumpUntil([&] { return !rewards.empty(); }));
    EXPECT_EQ(rewards, std::vector<bool>{true});
    EXPECT_EQ(server.Count("/api/Adv/get_adv_reward"), 1u);
    EXPECT_TRUE(info->IsRewarded);
    PumpHttp();  // the refetch after closing

    // The same advert again: the claim is not repeated.
    auto dialog = std::make_unique<BrioAdDialog>();
    // The second dialog shares the info that is already marked as rewarded. The click therefore
    // gives a tip and sends nothing, and the count of claims stays at 1.
    dialog->info = info;
    dialog->OnRewardClick();
    PumpHttp();
    EXPECT_EQ(server.Count("/api/Adv/get_adv_reward"), 1u);
    EXPECT_EQ(tips, std::vector<std::string>{"奖励已经领取过啦"});
    // The current dialog is static and would otherwise outlive this test.
    BrioAdDialog::current.reset();
}

TEST_F(BrioAdsTest, FailedFetchTellsThePlayerAndTheCaller) {
    server.On("/api/Adv/get_adv", [](const TestServer::Received&) {
        return TestServer::Reply{200, R"({"code":0,"msg":"closed"})"};
    });
    client->Ads->Ready();
    // Lets the fetch begun by Ready fail first, so ShowBrioAd starts without an advert.
    PumpHttp();
    std::vector<bool> rewards;
    client->Ads->ShowBrioAd([&](bool r) { rewards.push_back(r); });
    ASSERT_TRUE(PumpUntil([&] { return !rewards.empty(); }));
    EXPECT_EQ(rewards, std::vector<bool>{false});
    EXPECT_EQ(tips, std::vector<std::string>{"closed"});
    EXPECT_FALSE(client->Ads->BrioAdInfo());
}

// The cache name is built from the id and a hash of the address. Parts such as "../" in the
// address therefore cannot steer where the file lands.
TEST_F(BrioAdsTest, PictureCacheNames) {
    BrioAdInfo info(JObject::OptParse(
        R"({"id":7,"img":"https://cdn.example.org/../../etc/passwd","url":"https://example.org/"})"));
    std::string name = info.CacheFileName();
    EXPECT_EQ(name, "ADImages/7/" + std::to_string(BrioAdInfo::StableHash(info.ImageUrl)));
    // The hash depends on the characters alone, so equal text built in another way gives the same
    // name.
    EXPECT_EQ(BrioAdInfo::StableHash("abc"), BrioAdInfo::StableHash(std::string("ab") + "c"));
    EXPECT_NE(BrioAdInfo::StableHash("abc"), BrioAdInfo::StableHash("abd"));
    // The input had neither type nor rewarded, so the output shows their defaults, 1 and false.
    EXPECT_EQ(
        info.ToJson()->ToString(),
        R"({"id":7,"type":1,"url":"https://example.org/","img":"https://cdn.example.org/../../etc/passwd","rewarded":false})");
}

TEST_F(BrioAdsTest, PictureThatIsNotAnImageIsNotKept) {
    server.On("/pic.png", [](const TestServer::Received&) {
        return TestServer::Reply{200, "not a picture", "image/png"};
    });
    auto info = std::make_shared<BrioAdInfo>(JObject::OptParse(
        R"({"id":9,"img":")" + server.base() + R"(/pic.png","url":"https://example.org/"})"));
    bool done = false;
    // The callback also runs on failure. Status 200 and an image content type are not enough: the
    // bytes must decode before a texture or a cache file exists.
    info->LoadADTextureAysnc([&] { done = true; });
    ASSERT_TRUE(PumpUntil([&] { return done; }));
    EXPECT_FALSE(info->ADTexture);
    EXPECT_FALSE(Exists(info->CacheFileName()));
    EXPECT_TRUE(Logged("Download Texture Fail! Error:", Engine::LogLevel::Error));
}

namespace {

// A real PNG of w x h pixels made by SDL_image; `claimed` rewrites the size in its header (with
// a valid checksum), so only a decoder that trusts the header would allocate for it.
std::string MakePng(const std::string& dir, int w, int h, int claimed = 0) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    const std::string path = dir + "/made.png";
    EXPECT_EQ(IMG_SavePNG(s, path.c_str()), 0);
    SDL_FreeSurface(s);
    std::ifstream in(path, std::ios::binary);
    std::string png((std::istreambuf_iterator<char>(in)), {});
    if (claimed > 0) {
        // In a PNG the width starts at byte 16 and the height at byte 20, each as four bytes with
        // the highest first: 20000 becomes 00 00 4E 20.
        for (int at : {16, 20})
            for (int i = 0; i < 4; ++i)
                png[at + i] = static_cast<char>((claimed >> (24 - 8 * i)) & 0xFF);
        // The header checksum covers the chunk's type and data, 4 + 13 = 17 bytes from byte 12,
        // and is stored at byte 29. Left stale, it would get the picture refused for the wrong
        // reason.
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
        for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<char>((crc >> (24 - 8 * i)) & 0xFF);
    }
    return png;
}

}  // namespace

TEST_F(BrioAdsTest, PictureAddressesAreHttpsOrThisMachine) {
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://cdn.example.org/p.png", true},
        {"HTTPS://cdn.example.org/p.png", true},
        {"http://127.0.0.1:8080/p.png", true},
        {"http://127.0.0.1/p.png", true},
        {"http://cdn.example.org/p.png", false},
        {"http://localhost:8080/p.png", false},
        {"http://127.0.0.1.example.org/p.png", false},
        {"httpx://cdn.example.org/p.png", false},
        {"file:///etc/passwd", false},
        {"https://cdn.example.org/a b.png", false},
    };
    for (auto& c : cases) EXPECT_EQ(BrioAdInfo::IsPictureAddress(c.url), c.allowed) << c.url;

    // A refused address is not even asked for.
    std::string url = "http://localhost:" + std::to_string(server.port()) + "/pic.png";
    auto info = std::make_shared<BrioAdInfo>(JObject::New({{"id", 3}, {"img", url}}));
    bool done = false;
    info->LoadADTextureAysnc([&] { done = true; });
    PumpHttp();
    EXPECT_TRUE(done);
    // The server really listens on that port, so a count of 0 shows that the refusal came before
    // the request.
    EXPECT_EQ(server.Count("/pic.png"), 0u);
    EXPECT_FALSE(info->ADTexture);
}

TEST_F(BrioAdsTest, OversizedPicturesAreRefusedBeforeDecodingAndNotKept) {
    const std::string small = MakePng(dir, 8, 6);
    // The file is tiny, but 20000 x 20000 is 400 million pixels, about 1.6 GB at four bytes each.
    const std::string huge = MakePng(dir, 8, 6, 20000);  // says 20000 x 20000
    std::string served;
    server.On("/pic.png", [&](const TestServer::Received&) {
        return TestServer::Reply{200, served, "image/png"};
    });
    const std::string url = server.base() + "/pic.png";
    struct Case {
        const char* what;
        std::string bytes;
        bool cached;  // in the picture cache before the advert asks
        bool shown;
    };
    const Case cases[] = {
        {"small download", small, false, true},
        {"huge download", huge, false, false},
        {"huge picture in the cache", huge, true, false},
    };
    int id = 0;
    for (auto& c : cases) {
        // Otherwise the error logged for the refused download would also satisfy the check for the
        // cached picture.
        log.clear();
        // The address is the same in each case, so a new id is what gives each one its own cache
        // file.
        auto info = std::make_shared<BrioAdInfo>(JObject::New({{"id", ++id}, {"img", url}}));
        served = c.bytes;
        if (c.cached) WriteFile(info->CacheFileName(), c.bytes);
        bool done = false;
        info->LoadADTextureAysnc([&] { done = true; });
        ASSERT_TRUE(PumpUntil([&] { return done; })) << c.what;
        EXPECT_EQ(info->ADTexture != nullptr, c.shown) << c.what;
        // For the picture planted in the cache this means that the refused file is also deleted.
        EXPECT_EQ(Exists(info->CacheFileName()), c.shown) << c.what;
        if (c.shown) {
            EXPECT_EQ(File(info->CacheFileName()), c.bytes) << c.what;
        } else {
            EXPECT_TRUE(Logged("20000 x 20000 pixels is too large", Engine::LogLevel::Error))
                << c.what;
        }
    }
}

}  // namespace ServicesTest
