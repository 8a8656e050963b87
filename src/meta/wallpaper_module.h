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
    std::string BigTexture;          // loaded from "Wallpapers/" + name
    std::string TryWallPaper;        // sprite of the preview offered for trying
    const ItemData* Item = nullptr;  // the catalogue item with the same ID, or null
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
    void UsePaper(int id);
    // Every wallpaper by Order (with the seasonal ones first during their window).
    [[nodiscard]] std::vector<WallPaperInfo*> GetWallPaperList() const;
    [[nodiscard]] WallPaperInfo* GetWallPaperInfoByID(int id) const;
    [[nodiscard]] static const std::string* GetTryWallPaper(const WallPaperInfo* info);
    // A configured default wallpaper k takes the free first place (and is put in use).
    void ReFreshWallPaperList();

    // By ID, in table order of insertion (the map itself is ordered by ID; `order_` keeps rows).
    std::map<int, std::unique_ptr<WallPaperData>> DataDic;
    std::vector<std::unique_ptr<WallPaperInfo>> Infos;

private:
    std::vector<WallPaperData*> rows_;  // table order
    mutable ObscuredInt nowIndex{0};
};

}  // namespace GameClient
