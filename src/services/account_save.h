#pragma once
// Progress kept on the account. With an account logged in, the save file is also stored on the
// account service: after a win, at most once a minute, in the background. When this device
// logs into an account, the account's copy is fetched, and when it is one this device has not
// seen (another device wrote it, or this device never used the account) the player is shown
// both and decides.
//
// The rule when both sides have progress:
// - Nothing is merged and nothing is chosen silently: the restore screen shows the account's
//   copy and this device's (highest level, stars, when saved) and recommends the one further
//   on (higher level, then more stars; on a tie this device's).
// - Whichever the player picks, the other is kept on this device as "SaveData.kept" and can be
//   restored from the about view. Keeping this device's also asks the service to keep the
//   account's copy as its backup.
// - Closing the screen decides nothing: play goes on with this device's progress, nothing is
//   uploaded, and the question comes again at the next login.
// - A copy without progress (level 1, no stars) is never offered; one that equals this device's
//   save is taken as seen.
//
// The service keeps one copy per account with a version, and a write names the version it
// replaces (compare-and-set): an older copy never overwrites a newer one. A refused write means
// another device moved on; the copy is fetched again and the player decides.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "json/json.h"

namespace GameClient {

using CorePlugin::Data::Json::JObjectPtr;

// How far a save has got.
struct SaveProgress {
    int level = 1;  // highest unlocked level
    int stars = 0;  // all stars won
    [[nodiscard]] bool Any() const { return level > 1 || stars > 0; }
    // Further on: a higher level, then more stars.
    [[nodiscard]] bool FurtherThan(const SaveProgress& o) const {
        return level != o.level ? level > o.level : stars > o.stars;
    }
    // From a save document ("ModLevel": its "UnlockMaxLevel" and the "Stars" of "LevelInfo").
    [[nodiscard]] static SaveProgress Of(const JObjectPtr& save);
    [[nodiscard]] static SaveProgress OfText(const std::string& saveText);
};

// What the restore screen shows.
struct RestoreOffer {
    enum class Kind {
        Account,  // the account's copy against this device's
        Kept,     // the kept progress against the current one
    } kind = Kind::Account;
    SaveProgress other;        // the account's copy, or the kept one
    SaveProgress current;      // this device's
    int64_t otherSavedAt = 0;  // Unix seconds, 0 when unknown
    bool recommendOther = false;
};

class AccountSave {
public:
    static constexpr const char* kSaveFile = "SaveData";
    static constexpr const char* kKeptFile = "SaveData.kept";
    // Where the version last seen on the account is kept (encrypted settings).
    static constexpr const char* kSyncSetting = "BRPass_SaveSync";
    static constexpr double kUploadInterval = 60;       // seconds between uploads at most once
    static constexpr size_t kMaxSaveBytes = 64 * 1024;  // the service's cap

    enum class State { Idle, Fetching, Deciding, Uploading };

    // Opens the restore screen (set by the screens; without it nothing is offered).
    static inline std::function<void(const RestoreOffer&)> offerRestore;

    // A login succeeded: fetch the account's copy.
    void OnLogin();
    // A level was won (and saved): an upload within the minute, once the account's version is
    // known and no request is under way.
    void AfterWin();
    // On the way to the background a change not yet uploaded goes at once.
    void OnPause();
    // Runs a due upload; called every frame.
    void Update();

    // The player's choice on the restore screen.
    void UseAccount();
    void KeepDevice();
    void Later();
    // The kept progress against the current one (RestoreOffer::Kind::Kept), when one is kept.
    [[nodiscard]] bool HasKept() const;
    [[nodiscard]] SaveProgress Kept() const;
    void OfferKept();
    void RestoreKept();

    [[nodiscard]] State state() const { return state_; }
    [[nodiscard]] int64_t syncedVersion() const;

    // Restarts the game on the save file just written (Client::RestartGame; tests watch it).
    std::function<void()> restartGame;
    // Real seconds; the engine's clock unless a test sets one.
    std::function<double()> clock;

private:
    struct Sync {
        std::string openId;
        int64_t version = 0;
        std::string hash;  // of the text last uploaded or taken from the account
    };
    [[nodiscard]] static Sync ReadSync();
    static void WriteSync(const Sync& sync);
    [[nodiscard]] double Now() const;
    [[nodiscard]] static bool CanSync();
    void Fetch();
    void OnFetched(const std::string& error, const std::string& response);
    void Upload(int64_t base, bool keepTheirs);
    void OnUploaded(const std::string& text, const std::string& error, const std::string& response);
    void Offer(bool recommendAccount);
    // Replaces the save file with `text`, keeping the current one as the kept progress, then
    // restarts; false (nothing changed) when a file could not be written.
    bool Replace(const std::string& text);
    void Restart();

    State state_ = State::Idle;
    bool known_ = false;  // the account's version is known (fetched in this run)
    double lastUpload_ = -1e9;
    double dueAt_ = -1;
    // The account's copy while the player decides.
    int64_t remoteVersion_ = 0;
    std::string remoteText_;
    int64_t remoteSavedAt_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace GameClient
