#include <cstdio>
#include <string>
#include <vector>

#include "app/options.h"
#include "core/client.h"
#include "core/timers.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/paths.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    App::ParseResult parsed = App::ParseOptions(args);
    if (!parsed.error.empty() || parsed.options.help) {
        if (!parsed.error.empty()) std::fprintf(stderr, "tiletrio: %s\n", parsed.error.c_str());
        std::fputs(App::Usage("tiletrio").c_str(), parsed.error.empty() ? stdout : stderr);
        return parsed.error.empty() ? 0 : 2;
    }
    const App::Options& opt = parsed.options;

    Engine::Log::SetLevel(opt.logLevel);
    Engine::Paths::Configure(opt.assetsDir, opt.dataDir);
    Engine::Log::OpenFile(Engine::Paths::DataDir());

    Engine::AppOptions appOptions;
    appOptions.headless = opt.headless;
    appOptions.virtualTime = opt.headless;
    Engine::App app(appOptions);

    app.Scenes().Register("Menu", [&opt](Engine::Scene& scene) {
        scene.CreateObject("Utility")->AddComponent<GameClient::Utility>();
        GameClient::Client* client = GameClient::Client::Create();
        client->Init([&opt](std::exception_ptr) {
            // The first start leaves a save file behind.
            if (auto* host = GameClient::Client::Ins()) host->SaveData();
            if (opt.quitAfterStart) Engine::App::Ins().Quit(0);
        });
    });
    app.Scenes().LoadScene("Menu");

    int code = app.Run();
    Engine::Log::CloseFile();
    return code;
}
