#pragma once
// The board and menu backgrounds: the "WallPaper" table, the list shown to the player and the
// wallpaper in use. Ownership is the amount of the wallpaper's item in the bag.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base_module.h"
#include "core/secure_value.h"
#include "meta/item_data.h"

namespace GameClient {

struct WallPaperData {
    int ID = 0;
    int Order = 0;
    CurrencyType currencyType = CurrencyType::None;
    int CurrencyAmount = 0;
    SpriteData Icon;
    std::string BigTexture;    // loaded from "Wallpapers/" + name
    std::string TryWallPaper;  // sprite of the preview offered for trying
    ItemData* Item = nullptr;  // the catalogue item with the same ID (ownership), or null
};

class WallPaperModule;

class WallPaperInfo {
public:
    explicit WallPaperInfo(WallPaperData* data, const WallPaperModule* owner)
        : Data(data), owner_(owner) {}
    WallPaperData* Data;

    [[nodiscard]] bool IsUnlock() const;
    [[nodiscard]] bool IsDefault() const { return Data->currencyType == CurrencyType::None; }
    [[nodiscard]] bool IsInUse() const;
    // Buys a coin-priced wallpaper: its price in coins, then owned for good. False, with nothing
    // charged, when it is owned already, not sold for coins, has no item to own it by, or the
    // coins are short.
    bool Unlock();

private:
    const WallPaperModule* owner_;
};

class WallPaperModule : public BaseModule {
public:
    void Init(JsonLiteDB& db, const JObjectPtr& json, std::function<void()> cb) override;
    void Ready() override {}
    void Destroy() override {}
    std::string ToJsonKey() override { return "ModWallPaper"; }
    JObjectPtr ToJsonValue() override;

    void Load(const JsonLiteDB& db);
    void Restore(const JObjectPtr& json);

    // The wallpaper in use; a saved ID that names no wallpaper falls back to the first free one.
    [[nodiscard]] int NowIndex() const;
    [[nodiscard]] const WallPaperData* GetNowUsePaper() const;
    // The player's choice of an owned wallpaper; from then on a configured default no longer
    // takes its place at start. An ID that names no owned wallpaper is refused (false) with a
    // warning and changes nothing.
    bool UsePaper(int id);
    // Whether the player has chosen a wallpaper (saved as "Chosen").
    [[nodiscard]] bool IsChosen() const { return chosen_; }
    // Every wallpaper by Order (with the seasonal ones first during their window).
    [[nodiscard]] std::vector<WallPaperInfo*> GetWallPaperList() const;
    [[nodiscard]] WallPaperInfo* GetWallPaperInfoByID(int id) const;
    [[nodiscard]] static const std::string* GetTryWallPaper(const WallPaperInfo* info);
    // A configured default wallpaper k takes the free first place; it is put in use only while
    // the player has not chosen one.
    void ReFreshWallPaperList();

    // By ID, in table order of insertion (the map itself is ordered by ID; `order_` keeps rows).
    std::map<int, std::unique_ptr<WallPaperData>> DataDic;
    std::vector<std::unique_ptr<WallPaperInfo>> Infos;

private:
    std::vector<WallPaperData*> rows_;  // table order
    mutable ObscuredInt nowIndex{0};
    bool chosen_ = false;
    mutable bool warnedUnknownNow_ = false;  // the saved wallpaper named none: said once
};

}  // namespace GameClient
