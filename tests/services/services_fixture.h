/*
 * Gives each test its own engine app, client and scripted native side, and puts static state that
 * tests share back to a known start before and after. A test adds the modules it needs to client,
 * acts, lets frames run with PumpUntil or PumpHttp, and then looks at the recorded native calls,
 * the log or the files in the sandbox.
 */
#pragma once
// Shared set-up of the services tests: a fresh data folder and settings, an app, a host with
// only the modules a test asks for, the scripted native side and a log capture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/client.h"
#include "engine/app.h"
#include "engine/http.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/prefs.h"
#include "engine/wall_clock.h"
#include "scripted_native.h"
#include "services/native_module.h"
#include "services/orbit_center.h"
#include "services/service_ui.h"
#include "support/sandbox.h"

namespace ServicesTest {

using TestSupport::LogLine;

class ServicesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::SetLevel(Engine::LogLevel::Debug);
        app = std::make_unique<Engine::App>();
        GameClient::NativeModule::Install(&native);
        GameClient::NativeModule::ResetDeviceIdCache();
        CorePlugin::OrbitCenter::OrbitCenter::Reset();
        // Without an address OrbitCenter sends nothing, so a test that wants traffic has to set
        // one after this.
        CorePlugin::OrbitCenter::OrbitCenter::ServerURL.clear();
        GameClient::ServiceUI::tip = [this](const std::string& t) { tips.push_back(t); };
        client = GameClient::Client::Create();
    }

    void TearDown() override {
        // A test may have destroyed the client itself, so it is looked up again instead of using
        // the stored pointer.
        if (GameClient::Client::Ins()) GameClient::Client::Ins()->Destroy();
        app->Step();
        CorePlugin::OrbitCenter::OrbitCenter::Reset();
        CorePlugin::OrbitCenter::OrbitCenter::ServerURL.clear();
        // The tip callback and the installed native side point into this fixture, so both are
        // taken out before it goes.
        GameClient::ServiceUI::tip = nullptr;
        GameClient::NativeModule::Install(nullptr);
        GameClient::NativeModule::ResetDeviceIdCache();
        app.reset();
    }

    // The native module, started: its delegate handed over and "init" answered.
    GameClient::NativeModule* StartNative() {
        if (!client->Native) client->AddModule(client->Native);
        bool done = false;
        client->Native->Init(db, GameClient::JObject::New(), [&] { done = true; });
        // Argument 0 of "init" is the callback id. The answer goes to the receiver that the
        // scripted side noted from setCallback, so Init has to run first.
        native.Answer(native.LastId("init", 0), "{}");
        app->Step();
        EXPECT_TRUE(done);
        native.calls.clear();
        return client->Native;
    }

    // Runs frames until pred holds or `seconds` of wall time have passed.
    bool PumpUntil(const std::function<bool()>& pred, double seconds = 10) {
        // A steady clock, because the engine's wall clock may be fixed and would then not reach
        // the deadline.
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end) return false;
            app->Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    bool PumpHttp(double seconds = 10) {
        return PumpUntil(
            [] {
                auto* http = Engine::App::Ins().GetSystem<Engine::Http>();
                // Without an Http system there is nothing to wait for, so that counts as done.
                return !http || http->Pending() == 0;
            },
            seconds);
    }

    bool Logged(std::string_view text, Engine::LogLevel level) const {
        return sandbox.Logged(text, level);
    }
    std::string File(const std::string& name) const { return sandbox.File(name); }
    void WriteFile(const std::string& name, const std::string& text) const {
        sandbox.WriteFile(name, text);
    }
    bool Exists(const std::string& name) const { return sandbox.Exists(name); }

    // A fixed wall clock the test moves by hand.
    void FixClock(Engine::WallClock::time_point t) {
        clockNow = t;
        // The hook reads clockNow at each call, so changing that field moves the time without a
        // new hook.
        Engine::WallClock::SetForTests([this] { return clockNow; });
    }
    void FixClock(int64_t unixSeconds) {
        FixClock(Engine::WallClock::time_point(std::chrono::seconds(unixSeconds)));
    }

    // Declared first, since dir and log refer into it; it is thus built before them and destroyed
    // last.
    TestSupport::Sandbox sandbox{"tt_svc"};
    const std::string& dir = sandbox.dir();
    std::vector<LogLine>& log = sandbox.log;
    std::vector<std::string> tips;
    std::unique_ptr<Engine::App> app;
    ScriptedNative native;
    GameClient::Client* client = nullptr;
    Engine::WallClock::time_point clockNow;
    GameClient::JsonLiteDB db;
};

}  // namespace ServicesTest
