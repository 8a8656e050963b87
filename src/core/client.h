#pragma once
// The single host of the game's logic: owns the configuration and the sixteen modules, drives
// their start-up one after another, writes the save file, follows the app to the background
// and back, and restarts the game. It lives on the scene object "Client", which survives scene
// loads; everything reaches it through Client::Ins().
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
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
    // Rewrites the save file from every module. What the document read at start-up holds and
    // no module looked up (a newer version's members, at any depth) is written back beside
    // the modules' values, so a save made here loses nothing of it. A failed write is kept in
    // `exception`, logged once per cause and told to the player once, and tried again on the next
    // save; an exception from a module reaches the caller and leaves the file as it was. While the
    // save could not be read or the packaged data is damaged, nothing is written (SavingBlocked).
    void SaveData();
    // Saves asked for while a batch is open are written once, when the last batch closes, so
    // what it changes (a store grant of several goods and the order it came with) reaches the
    // file whole or not at all.
    class SaveBatch {
    public:
        explicit SaveBatch(Client* client);
        ~SaveBatch();
        SaveBatch(const SaveBatch&) = delete;
        SaveBatch& operator=(const SaveBatch&) = delete;
        // Closes it (once); true when the batch asked for a save and the file was written.
        bool Close();

    private:
        Client* client_;
        bool open_ = false;
    };
    // Destroys every root object and reloads "Menu".
    void RestartGame();
    // Destroys the host's object (shut-down follows at the end of the frame).
    void Destroy();

    // Creates the modules in their fixed order: the game's list, which the composition root
    // installs (app/client_modules.cpp); without one the host starts with no modules.
    void AddModules();
    static void SetModuleList(std::function<void(Client&)> list);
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

    // What start-up read: the document the modules get, and what it says about the files.
    struct SaveDocument {
        JObjectPtr json;
        // SaveData's text when the document is SaveData as it stands; the backup is refreshed
        // from it once every module has taken its member without fault.
        std::optional<std::string> savedText;
        // Why SaveData is there but could not be read (permissions, a folder, I/O); nothing may
        // be written then, so both files stay as they are.
        std::string unreadable;
        // The progress comes from SaveData.bak because SaveData was damaged or missing.
        bool fromBackup = false;
    };
    // Reads "SaveData". A file that is not there is a first launch (or SaveData.bak, when one
    // is left). A file that does not parse, or whose member for one of `keys` is not an
    // object, is kept aside under a dated name and SaveData.bak is used instead.
    [[nodiscard]] static SaveDocument ReadSaveDocument(const std::vector<std::string>& keys = {});

    // The packaged data tables can't be used (the Data asset missing or not loading, a table
    // the game needs missing or broken): `what` says what and where. Nothing is written for
    // the rest of the run, and the app ends the run with the reason (DataFault()).
    void ReportDataFault(const std::string& what);
    // The first fault ReportDataFault was told of, or empty while the data is whole.
    [[nodiscard]] const std::string& DataFault() const { return dataFault_; }
    // Why saving is off for this run, or empty.
    [[nodiscard]] const std::string& SavingBlocked() const { return savingBlocked_; }

    // A module that had to change what it read in order to play on (progress past the last
    // level of the table) calls this from its Init: the save as read is kept once under a
    // dated name ("SaveData.kept-<date>") and the player is told `textKey`; saving goes on.
    // When the copy can't be written, nothing is saved this run, so the original stays.
    void KeepSaveAsRead(const std::string& why, const std::string& textKey);

    // Shows the player the text of a text key (a tip); set by the launcher. Notices raised
    // during start-up wait until start-up has finished.
    std::function<void(const std::string& textKey)> tellPlayer;

    static constexpr const char* kTextSaveUnreadable = "GAMECLIENT_CLIENT_READSAVEDATA";
    static constexpr const char* kTextDataDamaged = "GAMECLIENT_CLIENT_READSAVEDATA_1";
    static constexpr const char* kTextSaveRestored = "GAMECLIENT_CLIENT_READSAVEDATA_2";
    static constexpr const char* kTextSaveFailed = "GAMECLIENT_CLIENT_SAVEDATA";

private:
    Engine::Routine StartUp();
    // Runs module Inits in order until one has not called back yet.
    void InitNextModules();
    void FinishStartUp();
    void ShutDown();
    void TellPlayer(const std::string& textKey);
    void BlockSaving(const std::string& why);

    static inline Client* ins_ = nullptr;

    std::function<void(std::exception_ptr)> onDone_;
    std::unique_ptr<JsonLiteDB> db_;
    // The document read at start-up, kept for the run: what no module looks up in it is written
    // back with every save.
    JObjectPtr saveJson_;
    std::vector<std::string> saveKeys_;  // the modules' keys
    std::optional<std::string> savedText_;
    bool keptAsRead_ = false;
    std::string savingBlocked_;
    std::string dataFault_;
    std::vector<std::string> pendingNotices_;
    std::set<std::string> saveFailures_;  // causes already logged since the last good save
    bool toldSaveFailure_ = false;
    bool saveWanted_ = false;
    int saveBatches_ = 0;
    bool batchSaveWanted_ = false;
    bool lastSaveWritten_ = false;
    size_t initIndex_ = 0;
    bool waitingForModule_ = false;
    bool inInitLoop_ = false;
    bool startUpRunning_ = false;
    bool shutDown_ = false;
};

}  // namespace GameClient
