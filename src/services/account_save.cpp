/*
 * Keeps the local save file and one copy per account in step. A login leads to a fetch, and the
 * reply handler compares versions, hashes and progress to pick between doing nothing, uploading,
 * or asking the player. Wins set a due time that the per-frame update or a pause turns into an
 * upload, once the account's version is known and the state is idle. A small record of account,
 * version and hash outlives the run and tells a copy already seen from a new one. A refused write
 * leads back to the fetch, so both paths end in the same comparison.
 */
#include "services/account_save.h"

#include <algorithm>
#include <optional>

#include "core/cache_file.h"
#include "core/client.h"
#include "core/settings_store.h"
#include "engine/codec.h"
#include "engine/http_manager.h"
#include "engine/log.h"
#include "engine/time.h"
#include "services/brpass_login.h"
#include "services/native_module.h"

namespace GameClient {

using CorePlugin::Data::CacheFile;
using CorePlugin::Data::Json::JObject;
using CorePlugin::Http::HttpManager;
using CorePlugin::Security::PlayerPrefsAES;

namespace {

// The account's refusal of a write that names an older version.
constexpr int kCodeConflict = 14;

// Used to notice change: a save whose hash equals the recorded one has not moved since the last
// sync.
std::string Hash(const std::string& text) {
    return Engine::Codec::Md5Hex(text);
}

std::string DeviceID() {
    Client* c = Client::Ins();
    return c && c->Native ? c->Native->GetDeviceID() : std::string();
}

// Keeps two cases apart: nullopt is a failed read, an empty string is no save text without an
// error. Fetching, uploading and replacing stop on the first, so a read error is not taken for a
// device without progress.
std::optional<std::string> ReadSave() {
    std::string error;
    auto text = CacheFile::ReadChecked(AccountSave::kSaveFile, error);
    if (!error.empty()) return std::nullopt;
    return text ? *text : std::string();
}

}  // namespace

SaveProgress SaveProgress::Of(const JObjectPtr& save) {
    SaveProgress p;
    if (!save) return p;
    JTokenPtr level = save["ModLevel"];
    // Values below 1 are raised to 1, so a damaged level still counts as no progress in Any().
    p.level = std::max(1, level["UnlockMaxLevel"]->OptInt(1));
    // Each level adds 0 to 3 stars whatever the file says: entries of 3, 5 and -1 add 3 + 3 + 0 =
    // 6.
    if (JObjectPtr infos = level["LevelInfo"]->OptObject(nullptr))
        for (const auto& [key, info] : *infos)
            p.stars += std::clamp(info["Stars"]->OptInt(0), 0, 3);
    return p;
}

SaveProgress SaveProgress::OfText(const std::string& saveText) {
    return Of(JObject::OptParse(saveText, nullptr));
}

// ---- state kept between runs ----------------------------------------------------------------

AccountSave::Sync AccountSave::ReadSync() {
    // The defaults (version 0, no hash) are also the answer when the setting can't be read.
    Sync s;
    std::string text;
    try {
        text = PlayerPrefsAES::GetString(kSyncSetting, "");
    } catch (const std::exception&) {
        return s;
    }
    // Cuts the text at its first NUL so that the parser sees just the JSON before it; text without
    // one stays whole.
    text.erase(std::find(text.begin(), text.end(), '\0'), text.end());
    JObjectPtr obj = JObject::OptParse(text, JObject::New());
    s.openId = obj["openid"]->OptString("");
    s.version = obj["version"]->OptLong(0);
    s.hash = obj["hash"]->OptString("");
    return s;
}

// A failed write is logged and not passed on, so callers carry on. The next comparison then works
// with whatever record the settings hold.
void AccountSave::WriteSync(const Sync& sync) {
    try {
        PlayerPrefsAES::SetString(
            kSyncSetting,
            JObject::New({{"openid", sync.openId}, {"version", sync.version}, {"hash", sync.hash}})
                ->ToString());
    } catch (const std::exception& e) {
        Engine::Log::Error("[AccountSave] the account's version was not stored: {}", e.what());
    }
}

// A record left by another account counts as 0, since versions of different accounts can't be
// compared.
int64_t AccountSave::syncedVersion() const {
    Sync s = ReadSync();
    return s.openId == BRPassLogin::OpenID ? s.version : 0;
}

double AccountSave::Now() const {
    return clock ? clock() : Engine::Time::realtimeAsDouble();
}

bool AccountSave::CanSync() {
    Client* c = Client::Ins();
    // While the save could not be read nothing of it goes anywhere.
    if (c && !c->SavingBlocked().empty()) return false;
    return BRPassLogin::LoggedIn() && BRPassLogin::Available();
}

// ---- fetching -------------------------------------------------------------------------------

void AccountSave::OnLogin() {
    // Cleared before the checks, so even a login that can't fetch now holds back Update and
    // OnPause until a fetch succeeds.
    known_ = false;
    if (!CanSync() || state_ == State::Fetching) return;
    Fetch();
}

void AccountSave::Fetch() {
    state_ = State::Fetching;
    // The reply can arrive after this object is gone. The callback holds a weak pointer to alive_,
    // which dies with the object, and tests it before using `this`.
    HttpManager::Get().PostForm(
        BRPassLogin::ServerURL() + "/ucenter/save/get", {{"token", BRPassLogin::Token}},
        [this, alive = std::weak_ptr<bool>(alive_)](const std::string& error,
                                                    const std::string& response) {
            if (!alive.expired()) OnFetched(error, response);
        },
        BRPassLogin::kTimeout);
}

void AccountSave::OnFetched(const std::string& error, const std::string& response) {
    // Idle comes first so that the early returns below don't leave the state at Fetching; Upload
    // and Offer set their own state afterwards.
    state_ = State::Idle;
    JObjectPtr reply = error.empty() ? JObject::OptParse(response, nullptr) : nullptr;
    // A reply without a code reads as -1 and so counts as a failure.
    if (!reply || reply["code"]->OptInt(-1) != 0) {
        // Uploads wait for the next login, when the account's version is known again.
        Engine::Log::Warning("[AccountSave] the account's copy could not be fetched: {}",
                             !error.empty() ? error
                             : reply        ? reply["msg"]->OptString()
                                            : "bad reply");
        return;
    }
    std::optional<std::string> local = ReadSave();
    if (!local) return;
    // A reply without data gives version 0, which is handled below as an account that holds
    // nothing.
    JObjectPtr data = reply["data"]->OptObject(JObject::New());
    remoteVersion_ = data["version"]->OptLong(0);
    remoteText_ = data["data"]->OptString("");
    remoteSavedAt_ = data["updated"]->OptLong(0);
    known_ = true;
    Sync sync = ReadSync();
    // Both must match: version 7 recorded for another account says nothing about this account's
    // version 7.
    const bool seen = sync.openId == BRPassLogin::OpenID && sync.version == remoteVersion_;
    const SaveProgress mine = SaveProgress::OfText(*local);
    if (remoteVersion_ == 0) {
        // A new account, or one no device has stored progress on yet.
        if (mine.Any()) Upload(0, false);
        return;
    }
    if (seen) {
        // With 7 recorded and 7 on the account, a differing hash means that just this device has
        // changed, so its save can replace version 7 without asking. The empty hash KeepDevice
        // records equals no MD5 text, so an upload that failed there is tried again here.
        if (Hash(*local) != sync.hash) Upload(remoteVersion_, false);
        return;
    }
    const SaveProgress theirs = SaveProgress::OfText(remoteText_);
    // An unseen version with the same text needs no question; recording it makes the next login
    // take the seen path.
    if (remoteText_ == *local) {
        WriteSync({BRPassLogin::OpenID, remoteVersion_, Hash(remoteText_)});
        return;
    }
    if (!theirs.Any()) {
        // Nothing to lose on the account's side.
        Upload(remoteVersion_, false);
        return;
    }
    // Level 12 with 31 stars on the account against level 12 with 30 here recommends the account.
    // Equal progress gives false, which recommends this device.
    Offer(!mine.Any() || theirs.FurtherThan(mine));
}

void AccountSave::Offer(bool recommendAccount) {
    // Update and OnPause upload in Idle alone, so this state holds them until UseAccount,
    // KeepDevice or Later ends it.
    state_ = State::Deciding;
    RestoreOffer offer;
    offer.kind = RestoreOffer::Kind::Account;
    offer.other = SaveProgress::OfText(remoteText_);
    offer.current = SaveProgress::OfText(ReadSave().value_or(""));
    offer.otherSavedAt = remoteSavedAt_;
    offer.recommendOther = recommendAccount;
    Engine::Log::Info(
        "[AccountSave] the account holds level {} ({} stars), this device level {} ({} stars)",
        offer.other.level, offer.other.stars, offer.current.level, offer.current.stars);
    if (offerRestore) offerRestore(offer);
}

// ---- uploading ------------------------------------------------------------------------------

void AccountSave::AfterWin() {
    // Also while a request is under way: the upload waits for it (and for the account's version).
    if (!CanSync()) return;
    // A negative dueAt_ means nothing is scheduled. After an upload at 100, a win at 130 is due at
    // 160, and another at 150 leaves that time alone. lastUpload_ starts far in the past, so the
    // first win is due at once.
    if (dueAt_ < 0) dueAt_ = std::max(Now(), lastUpload_ + kUploadInterval);
}

void AccountSave::OnPause() {
    // Goes without waiting for dueAt_ or the interval, as frames may stop in the background.
    if (dueAt_ >= 0 && known_ && state_ == State::Idle && CanSync()) {
        dueAt_ = -1;
        Upload(ReadSync().version, false);
    }
}

void AccountSave::Update() {
    if (dueAt_ < 0 || state_ != State::Idle || !known_) return;
    // An upload made meanwhile (after the account's copy was fetched) counts too.
    if (Now() < std::max(dueAt_, lastUpload_ + kUploadInterval)) return;
    // Cleared before the attempt, so a failed upload is not repeated each frame; the next win
    // schedules a new one.
    dueAt_ = -1;
    if (CanSync()) Upload(ReadSync().version, false);
}

// `base` is the version this write replaces. The returns before state_ changes leave it as it was,
// so a skipped upload blocks nothing.
void AccountSave::Upload(int64_t base, bool keepTheirs) {
    std::optional<std::string> text = ReadSave();
    if (!text || text->empty()) return;
    if (text->size() > kMaxSaveBytes) {
        Engine::Log::Warning("[AccountSave] the save ({} bytes) is larger than the account keeps",
                             text->size());
        return;
    }
    // Saves a request when nothing changed. keepTheirs skips this test, because the service must
    // still be told to keep its copy.
    const Sync sync = ReadSync();
    if (!keepTheirs && sync.openId == BRPassLogin::OpenID && sync.version == base &&
        sync.hash == Hash(*text))
        return;  // the account holds this very save
    SaveProgress p = SaveProgress::OfText(*text);
    state_ = State::Uploading;
    // Stamped at the attempt, not at success, so failed uploads also count towards the interval.
    lastUpload_ = Now();
    // A JSON body: a save outgrows what a form may carry.
    Engine::HttpRequest web;
    web.url = BRPassLogin::ServerURL() + "/ucenter/save/put";
    web.method = "POST";
    web.headers = {{"Content-Type", "application/json"}};
    web.body = JObject::New({{"token", BRPassLogin::Token},
                             {"base", base},
                             {"data", *text},
                             {"level", p.level},
                             {"stars", p.stars},
                             {"keep", keepTheirs},
                             {"device", DeviceID()}})
                   ->ToString();
    // Carries a copy of the text sent. The save may change while the request is under way, and the
    // recorded hash must describe what the account received, so that the later change still shows
    // as a difference.
    HttpManager::Get().Add(
        std::move(web),
        [this, alive = std::weak_ptr<bool>(alive_), sent = *text](const std::string& error,
                                                                  const std::string& response) {
            if (!alive.expired()) OnUploaded(sent, error, response);
        },
        BRPassLogin::kTimeout);
}

void AccountSave::OnUploaded(const std::string& text, const std::string& error,
                             const std::string& response) {
    state_ = State::Idle;
    JObjectPtr reply = error.empty() ? JObject::OptParse(response, nullptr) : nullptr;
    // A transport error, an unreadable reply and a missing code all become -1 and end in the
    // warning below.
    int code = reply ? reply["code"]->OptInt(-1) : -1;
    if (code == 0) {
        // The service assigns the new version; it becomes the base of the next upload.
        int64_t version = reply["data"]["version"]->OptLong(0);
        WriteSync({BRPassLogin::OpenID, version, Hash(text)});
        Engine::Log::Info("[AccountSave] stored on the account as version {}", version);
        return;
    }
    if (code == kCodeConflict) {
        // Another device moved the account on since: its copy is fetched and offered.
        Engine::Log::Info("[AccountSave] the account has a newer copy");
        // If base was 7 and the account is at 8, the fetch finds 8 unseen and compares the two
        // copies afresh.
        Fetch();
        return;
    }
    Engine::Log::Warning("[AccountSave] not stored on the account: {}",
                         !error.empty() ? error
                         : reply        ? reply["msg"]->OptString()
                                        : "bad reply");
}

// ---- the player's choice --------------------------------------------------------------------

bool AccountSave::Replace(const std::string& text) {
    std::optional<std::string> current = ReadSave();
    // Without the current text there is nothing to keep, so the save file is left untouched.
    if (!current) return false;
    try {
        // The progress left behind first: a kill between the two writes loses neither.
        if (!current->empty()) CacheFile::Save(kKeptFile, *current);
        CacheFile::Save(kSaveFile, text);
    } catch (const std::exception& e) {
        Engine::Log::Error("[AccountSave] the save was not replaced: {}", e.what());
        return false;
    }
    return true;
}

void AccountSave::Restart() {
    if (restartGame) {
        restartGame();
        return;
    }
    if (Client* c = Client::Ins()) c->RestartGame();
}

void AccountSave::UseAccount() {
    // A second press finds Idle and does nothing.
    if (state_ != State::Deciding) return;
    state_ = State::Idle;
    // Checked before Replace, so text that doesn't parse can't take the place of a working save.
    if (!JObject::OptParse(remoteText_, nullptr)) {
        Engine::Log::Error("[AccountSave] the account's copy is not a save file; nothing changed");
        return;
    }
    if (!Replace(remoteText_)) return;
    // Written after the save is in place and before the restart, so the next login finds this
    // version seen with a matching hash and doesn't ask again.
    WriteSync({BRPassLogin::OpenID, remoteVersion_, Hash(remoteText_)});
    Engine::Log::Info("[AccountSave] the account's progress is restored");
    Restart();
}

void AccountSave::KeepDevice() {
    if (state_ != State::Deciding) return;
    state_ = State::Idle;
    try {
        CacheFile::Save(kKeptFile, remoteText_);
    } catch (const std::exception& e) {
        // The account's copy is not replaced while this device can't keep it.
        Engine::Log::Error("[AccountSave] the account's copy could not be kept: {}", e.what());
        return;
    }
    // Known from now on: a failed upload goes again with the next win.
    WriteSync({BRPassLogin::OpenID, remoteVersion_, ""});
    // Names the fetched version as base, so if the account has moved on meanwhile the write is
    // refused and the copies are compared again.
    Upload(remoteVersion_, true);
}

void AccountSave::Later() {
    if (state_ == State::Deciding) state_ = State::Idle;
    known_ = false;  // nothing goes up until the player has decided
}

bool AccountSave::HasKept() const {
    return CacheFile::IsFileExist(kKeptFile);
}

// A missing kept file reads as level 1 without stars.
SaveProgress AccountSave::Kept() const {
    return SaveProgress::OfText(CacheFile::Read(kKeptFile).value_or(""));
}

void AccountSave::OfferKept() {
    // This offer leaves state_ alone. Accepting it goes through RestoreKept, since UseAccount and
    // KeepDevice act while Deciding.
    if (!HasKept() || state_ == State::Deciding) return;
    RestoreOffer offer;
    offer.kind = RestoreOffer::Kind::Kept;
    offer.other = Kept();
    offer.current = SaveProgress::OfText(ReadSave().value_or(""));
    offer.recommendOther = offer.other.FurtherThan(offer.current);
    if (offerRestore) offerRestore(offer);
}

void AccountSave::RestoreKept() {
    // Must be in memory before Replace, which overwrites this same file with the current save.
    std::optional<std::string> kept = CacheFile::Read(kKeptFile);
    if (!kept || !JObject::OptParse(*kept, nullptr)) {
        Engine::Log::Error("[AccountSave] the kept progress is not a save file; nothing changed");
        return;
    }
    // The two swap: what is played now becomes the kept progress.
    if (!Replace(*kept)) return;
    // The sync record is left as it was, so the restored text no longer matches its hash and
    // counts as a change to upload.
    Engine::Log::Info("[AccountSave] the kept progress is restored");
    Restart();
}

}  // namespace GameClient
