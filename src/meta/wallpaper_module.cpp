/*
 * Loads the wallpaper table, keeps track of which wallpaper is in use and sells those priced in
 * coins. Load fills three linked containers: DataDic owns the rows, while rows_ and Infos point
 * into it in table order. Restore then reads the saved choice, and ReFreshWallPaperList may move a
 * configured default into first place. Later reads of the current wallpaper go through NowIndex,
 * which repairs an unknown ID as it reads.
 */
#include "meta/wallpaper_module.h"

#include <algorithm>
#include <ctime>

#include "core/client.h"
#include "core/timers.h"
#include "engine/log.h"
#include "meta/item_module.h"
#include "meta/player_module.h"

namespace GameClient {

bool WallPaperInfo::IsUnlock() const {
    return IsDefault() || (Data->Item && Data->Item->NowAmount() > 0);
}

// Asking NowIndex rather than the raw field means that an unknown saved ID has already been
// replaced when the IDs are compared.
bool WallPaperInfo::IsInUse() const {
    return owner_ && Data->ID == owner_->NowIndex();
}

bool WallPaperInfo::Unlock() {
    // Each reason to refuse comes before UseCoin, so coins leave the bag only when there is an
    // item to raise.
    if (Data->currencyType != CurrencyType::Coin || !Data->Item || IsUnlock()) return false;
    Client* client = Client::Ins();
    Client::SaveBatch together(Client::Ins());  // the coins and what they bought, or neither
    if (!client || !client->Player || !client->Player->UseCoin(Data->CurrencyAmount)) return false;
    Data->Item->ChangeAmount(1);
    return true;
}

// The order matters: the refresh swaps rows that Load made, and it reads chosen_ and may replace
// nowIndex, which Restore would otherwise overwrite.
void WallPaperModule::Init(JsonLiteDB& db, const JObjectPtr& json, std::function<void()> cb) {
    Load(db);
    Restore(json);
    ReFreshWallPaperList();
    if (cb) cb();
}

void WallPaperModule::Load(const JsonLiteDB& db) {
    DataDic.clear();
    Infos.clear();
    rows_.clear();
    const JsonLiteDB::Table* table = db["WallPaper"];
    if (!table) {
        Engine::Log::Error("[WallPaper] the \"WallPaper\" table is missing");
        if (Client* client = Client::Ins())
            client->ReportDataFault("the \"WallPaper\" table is missing");
        return;
    }
    const ItemModule* items = Client::Ins() ? Client::Ins()->Item : nullptr;
    auto reader = table->GetReader();
    while (reader.Read()) {
        auto data = std::make_unique<WallPaperData>();
        data->ID = reader["ID"]->OptInt(0);
        // The first row with an ID wins. A repeated one gets no entry in rows_ or Infos either, so
        // positions there count kept rows only.
        if (DataDic.count(data->ID)) {
            Engine::Log::Error("[WallPaper] row {}: ID {} is used twice", reader.index + 1,
                               data->ID);
            continue;
        }
        data->Order = reader["Order"]->OptInt(0);
        data->currencyType = static_cast<CurrencyType>(reader["CurrencyType"]->OptInt(0));
        data->CurrencyAmount = reader["CurrencyAmount"]->OptInt(0);
        data->Icon =
            SpriteData(reader["AtlasName"]->OptString(), reader["SpriteName"]->OptString());
        data->BigTexture = reader["BigTexture"]->OptString();
        data->TryWallPaper = reader["TryWallPaper"]->OptString();
        data->Item = items ? (*items)[data->ID] : nullptr;
        // Such a row is shown, but nothing is charged for it and it can't be owned.
        if (items && data->currencyType != CurrencyType::None && !data->Item)
            Engine::Log::Warning(
                "[WallPaper] wallpaper {} has no item in \"Item\": it can't be bought", data->ID);
        if (data->currencyType != CurrencyType::None && data->currencyType != CurrencyType::Coin &&
            data->currencyType != CurrencyType::Diamond)
            Engine::Log::Warning(
                "[WallPaper] wallpaper {}: currency {} is unknown: it can't be bought", data->ID,
                static_cast<int>(data->currencyType));
        // The raw pointers are taken before the row moves into DataDic; moving a unique_ptr leaves
        // the object at its address, so they stay valid.
        rows_.push_back(data.get());
        Infos.push_back(std::make_unique<WallPaperInfo>(data.get(), this));
        DataDic.emplace(data->ID, std::move(data));
    }
}

void WallPaperModule::Restore(const JObjectPtr& json) {
    JObjectPtr obj = json ? json["ModWallPaper"]->OptObject() : JObject::New();
    nowIndex = obj["NowIndex"]->OptInt(0);
    chosen_ = obj["Chosen"]->OptBool(false);
    // A first start names no wallpaper: nothing to warn about.
    warnedUnknownNow_ = !obj->ContainsKey("NowIndex");
}

JObjectPtr WallPaperModule::ToJsonValue() {
    auto obj = JObject::New();
    obj->Add("NowIndex", static_cast<int>(nowIndex));
    // Written only when true; Restore reads a missing key as false.
    if (chosen_) obj->Add("Chosen", true);
    return obj;
}

// Replaces an ID that is not in the table with the first row whose currency is None. With no such
// row the ID stays as it was, and GetNowUsePaper falls back to the first row. The members it
// changes are mutable because this is a read for its callers.
int WallPaperModule::NowIndex() const {
    if (!DataDic.count(nowIndex)) {
        const int was = nowIndex;
        for (const WallPaperData* d : rows_) {
            if (d->currencyType == CurrencyType::None) {
                nowIndex = d->ID;
                break;
            }
        }
        if (!warnedUnknownNow_ && !rows_.empty()) {
            warnedUnknownNow_ = true;
            Engine::Log::Warning(
                "[WallPaper] wallpaper {} is not in the table: {} is shown instead", was,
                static_cast<int>(nowIndex));
        }
    }
    return nowIndex;
}

const WallPaperData* WallPaperModule::GetNowUsePaper() const {
    auto it = DataDic.find(NowIndex());
    if (it != DataDic.end()) return it->second.get();
    return rows_.empty() ? nullptr : rows_.front();
}

bool WallPaperModule::UsePaper(int id) {
    const WallPaperInfo* info = nullptr;
    for (auto& i : Infos)
        if (i->Data->ID == id) info = i.get();
    // Checked before anything is assigned, so a refusal leaves the current wallpaper and chosen_
    // alone.
    if (!info || !info->IsUnlock()) {
        Engine::Log::Warning("[WallPaper] wallpaper {} can't be used: {}", id,
                             info ? "it is not owned" : "it is not in the table");
        return false;
    }
    nowIndex = id;
    chosen_ = true;
    if (Client::IsInited()) Client::Ins()->SaveData();
    return true;
}

std::vector<WallPaperInfo*> WallPaperModule::GetWallPaperList() const {
    std::vector<WallPaperInfo*> list;
    for (auto& info : Infos) list.push_back(info.get());
    // A stable sort, so wallpapers with equal Order stay in table order.
    std::stable_sort(list.begin(), list.end(), [](const WallPaperInfo* a, const WallPaperInfo* b) {
        return a->Data->Order < b->Data->Order;
    });
    // tm_mon counts from 0, so the window opens on 14 January 2021; its end has zero time fields,
    // which is the start of 26 February.
    std::tm from{};
    from.tm_year = 2021 - 1900;
    from.tm_mon = 0;
    from.tm_mday = 14;
    std::tm to{};
    to.tm_year = 2021 - 1900;
    to.tm_mon = 1;
    to.tm_mday = 26;
    const int64_t now = SUtility::Stamp_NowDateTime();
    if (now >= SUtility::Stamp_TimeToStamp(from) && now <= SUtility::Stamp_TimeToStamp(to)) {
        auto seasonal = [](const WallPaperInfo* i) {
            return i->Data->ID == 1001 || i->Data->ID == 1024 || i->Data->ID == 1025;
        };
        // The stable partition brings the seasonal wallpapers to the front and keeps the Order
        // sequence within both groups.
        std::stable_partition(list.begin(), list.end(), seasonal);
    }
    return list;
}

WallPaperInfo* WallPaperModule::GetWallPaperInfoByID(int id) const {
    for (auto& info : Infos)
        if (info->Data->ID == id) return info.get();
    Engine::Log::Error("获取壁纸对象为空");
    return nullptr;
}

const std::string* WallPaperModule::GetTryWallPaper(const WallPaperInfo* info) {
    return info ? &info->Data->TryWallPaper : nullptr;
}

// Swaps currency, order and price between row 0 and row k, while IDs, pictures and items stay put.
// With k = 3, row 3 takes the first row's price and place, and the first row takes those of row 3.
// A second call on the same rows would swap them back, so it belongs after a fresh Load.
void WallPaperModule::ReFreshWallPaperList() {
    const Client* client = Client::Ins();
    const int k = client && client->Config ? client->Config->Background_number : 0;
    // 0 stands for no configured default, and row 0 is already in first place.
    if (k <= 0 || k >= static_cast<int>(Infos.size())) return;
    WallPaperData& a = *Infos[0]->Data;
    WallPaperData& b = *Infos[static_cast<size_t>(k)]->Data;
    std::swap(a.currencyType, b.currencyType);
    std::swap(a.Order, b.Order);
    std::swap(a.CurrencyAmount, b.CurrencyAmount);
    // The player's own choice stands; the default is only where none was made.
    if (chosen_) return;
    nowIndex = b.ID;
    if (Client::IsInited()) Client::Ins()->SaveData();
}

}  // namespace GameClient
