#pragma once
// The single host of the game's logic: owns the configuration and the sixteen modules, drives
// their start-up one after another, writes the save file, follows the app to the background
// and back, and restarts the game. It lives on the scene object "Client", which survives scene
// loads; everything reaches it through Client::Ins().
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/base_module.h"
#include "core/client_config.h"
#include "core/json_lite_db.h"
#include "engine/object.h"
#include "engine/routine.h"

namespace GameClient {

class NativeModule;
class EventModule;
class AdsModule;
class AnalytcsModule;
class LoginModule;
class IAPModule;
class NotificationModule;
class WordFilterModule;
class PlayerModule;
class GameModule;
class LevelModule;
class DailySignModule;
class LuckyTurnModule;
class ItemModule;
class BagModule;
class WallPaperModule;

class Client : public Engine::Component {
public:
    // A new object "Client" that survives scene loads, with a new host on it; becomes Ins().
    static Client* Create();
    [[nodiscard]] static Client* Ins() { return ins_; }
    // Ins() exists and has finished start-up.
    [[nodiscard]] static bool IsInited() { return ins_ && ins_->Inited; }

    Client();  // loads Config
    ~Client() override;

    // Logs "客户端开始初始化", creates the modules and starts the start-up routine; returns at
    // once. onDone gets the exception of a failed save during start-up, or null.
    void Init(std::function<void(std::exception_ptr)> onDone = {});
    // SaveData when inited; onDone is not used.
    void Save(std::function<void()> onDone = {});
    // Rewrites the save file from every module. A failed write is kept in `exception`; an
    // exception from a module reaches the caller and leaves the file as it was.
    void SaveData();
    // Destroys every root object and reloads "Menu".
    void RestartGame();
    // Destroys the host's object (shut-down follows at the end of the frame).
    void Destroy();

    // Creates the modules in their fixed order (client_modules.cpp).
    void AddModules();
    template <class T>
    T* AddModule(T*& field) {
        // Every module is a plain object; a component module would be owned by the object.
        static_assert(!std::is_base_of_v<Engine::Component, T>, "modules are plain objects");
        auto owned = std::make_unique<T>();
        field = owned.get();
        modList.push_back(std::move(owned));
        return field;
    }

    // Tests build their own module list instead of AddModules(); null restores AddModules().
    static void SetModuleFactoryForTests(std::function<void(Client&)> factory);

    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

    bool Inited = false;
    std::vector<std::unique_ptr<BaseModule>> modList;
    std::exception_ptr exception;
    std::unique_ptr<ClientConfig> Config;

    NativeModule* Native = nullptr;
    EventModule* Event = nullptr;
    AdsModule* Ads = nullptr;
    AnalytcsModule* Analytcs = nullptr;
    LoginModule* Login = nullptr;
    IAPModule* IAP = nullptr;
    NotificationModule* Notification = nullptr;
    WordFilterModule* WordFilter = nullptr;
    PlayerModule* Player = nullptr;
    GameModule* Game = nullptr;
    LevelModule* Level = nullptr;
    DailySignModule* Sign = nullptr;
    LuckyTurnModule* LuckyTurn = nullptr;
    ItemModule* Item = nullptr;
    BagModule* Bag = nullptr;
    WallPaperModule* WallPaper = nullptr;

    // The save document read at start-up: "SaveData", recovered when it does not parse.
    [[nodiscard]] static JObjectPtr ReadSaveDocument();

private:
    Engine::Routine StartUp();
    // Runs module Inits in order until one has not called back yet.
    void InitNextModules();
    void FinishStartUp();
    void ShutDown();

    static inline Client* ins_ = nullptr;

    std::function<void(std::exception_ptr)> onDone_;
    std::unique_ptr<JsonLiteDB> db_;
    JObjectPtr saveJson_;
    size_t initIndex_ = 0;
    bool waitingForModule_ = false;
    bool inInitLoop_ = false;
    bool startUpRunning_ = false;
    bool shutDown_ = false;
};

}  // namespace GameClient
