#pragma once
// Typed opening, the catalogue of every screen, and the dialog base.
//
//   // A screen's key: its resource path, how it opens and the types of its show arguments.
//   inline constexpr CoreUI::ScreenKey<GameClient::ItemType> kBuyPropDialog{
//       "UI/Menu/BuyPropDialog"};
//   // Opening checks the arguments against the key at compile time:
//   CoreUI::Show(kBuyPropDialog, GameClient::ItemType::PropMagic);
//   // The screen registers under its key with sample arguments for the contact sheet:
//   CoreUI::RegisterScreen<BuyPropDialog>(kBuyPropDialog, {GameClient::ItemType::PropMagic});
//
// A key whose screen is not registered opens nothing and logs an error ("not built"); the
// screen check (CheckScreens) lists every path the sources open and fails on one that no screen
// provides, so a dead button cannot ship unnoticed.
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/app.h"
#include "ui/screen_file.h"
#include "ui/ui_behaviour.h"

namespace CoreUI {

enum class ShowMode { Cover, Overlay };

inline constexpr const char* kBackdrop = "UI/Menu/AlphaBlock";

template <class... A>
struct ScreenKey {
    const char* path;
    ShowMode mode = ShowMode::Overlay;
    const char* backdrop = kBackdrop;  // opened under the screen in the same group; null: none
};

// A page opened by Cover, without a backdrop.
template <class... A>
constexpr ScreenKey<A...> PageKey(const char* path) {
    return {path, ShowMode::Cover, nullptr};
}

// One registered screen, as the catalogue knows it.
struct CatalogueEntry {
    std::string path;
    ShowMode mode;
    std::string backdrop;
    std::string signature;  // "(GameClient::ItemType)"
    // Sets up what the sample needs (a dealt level...), then opens it with its sample arguments.
    std::function<void()> openSample;
};

class ScreenCatalogue : public Engine::AppSystem {
public:
    static ScreenCatalogue& Get();
    std::vector<CatalogueEntry> entries;
    void Add(CatalogueEntry entry);
    [[nodiscard]] const CatalogueEntry* Find(std::string_view path) const;
};

// Opens the paths; false (and an error naming the path) when a screen is not registered.
bool OpenScreen(const std::string& path, ShowMode mode, const char* backdrop,
                const UIShowArgs& args);

template <class... A>
bool Show(const ScreenKey<A...>& key, std::type_identity_t<A>... args) {
    return OpenScreen(key.path, key.mode, key.backdrop, ShowArgs(args...));
}

template <class... A>
std::string Signature() {
    std::string sig = "(";
    ((sig += (sig.size() > 1 ? ", " : "") + TypeName(typeid(A))), ...);
    return sig + ")";
}

// Puts the key in the catalogue with sample arguments (and an optional set-up run before the
// sample opens), for a screen whose resource is registered some other way (ScreenRegistry).
template <class... A>
void CatalogueScreen(const ScreenKey<A...>& key, std::tuple<A...> sample = {},
                     std::function<void()> prepare = nullptr) {
    ScreenKey<A...> k = key;
    ScreenCatalogue::Get().Add({key.path, key.mode, key.backdrop ? key.backdrop : "",
                                Signature<A...>(), [k, sample, prepare] {
                                    if (prepare) prepare();
                                    std::apply([&](auto... a) { Show(k, a...); }, sample);
                                }});
}

// Registers T's screen file under the key, and catalogues it.
template <class T, class... A>
void RegisterScreen(const ScreenKey<A...>& key, std::tuple<A...> sample = {},
                    std::function<void()> prepare = nullptr) {
    RegisterScreenFile<T>(key.path);
    CatalogueScreen(key, std::move(sample), std::move(prepare));
}

// A screen opened by its own code (its resource built in code): `open` shows a sample of it.
void CatalogueOpen(std::string path, ShowMode mode, std::function<void()> open);

// ---- the dialog base -------------------------------------------------------------------------

// What the game side lends the UI framework (the framework includes no game module).
class DialogHooks : public Engine::AppSystem {
public:
    static DialogHooks& Get();
    // Called with true when the first dialog that holds the level clock opens, and with false
    // when the last one closes.
    std::function<void(bool held)> holdLevelClock;

    void StopGameTime(bool stop);
    void HoldLevelClock(bool hold);
    [[nodiscard]] int timeStops() const { return timeStops_; }
    [[nodiscard]] int clockHolds() const { return clockHolds_; }

private:
    int timeStops_ = 0;
    int clockHolds_ = 0;
    float savedScale_ = 1;
};

// Everything a dialog does alike: the pop-in of its "Content" child on show, closing with
// Back(true) (its "Close" handler, which the kit's close button calls, with its click sound),
// the back key while it is on top, and two options set in the constructor:
//   dialog.stopsGameTime    game time stands still while it is open
//   dialog.holdsLevelClock  the level clock does not run while it is open
template <class T>
class Dialog : public SingleUiBehaviour<T> {
public:
    struct Options {
        bool stopsGameTime = false;
        bool holdsLevelClock = false;
        bool popIn = true;
    } dialog;

    // Closes this dialog when it is the top group (a dialog never closes what lies above it).
    void Close();

    bool OnBackKey() override {
        Close();
        return true;
    }
    void AfterUIShow() final;
    void BeforeUIClose() final;
    // Destroyed without closing (the scene torn down for a restart): what it held is given back.
    void OnDestroy() override { BeforeUIClose(); }

    static void BindDialog(Bindings<T>& b) { b.On("Close", &Dialog::Close); }

private:
    bool holding_ = false, stopping_ = false;
};

// Closes the top group when `instance` belongs to it; the pop-in of a dialog's content.
void CloseIfTop(Engine::GameObject* instance);
void PopIn(Engine::GameObject* root);

template <class T>
void Dialog<T>::Close() {
    CloseIfTop(this->gameObject());
}

template <class T>
void Dialog<T>::AfterUIShow() {
    if (dialog.popIn) PopIn(this->gameObject());
    if (dialog.stopsGameTime && !stopping_) DialogHooks::Get().StopGameTime(stopping_ = true);
    if (dialog.holdsLevelClock && !holding_) DialogHooks::Get().HoldLevelClock(holding_ = true);
}

template <class T>
void Dialog<T>::BeforeUIClose() {
    if (stopping_) DialogHooks::Get().StopGameTime(stopping_ = false);
    if (holding_) DialogHooks::Get().HoldLevelClock(holding_ = false);
}

// ---- the check -------------------------------------------------------------------------------

struct ScreenCheckOptions {
    // Languages whose tables and file variants are checked.
    std::vector<std::string> languages{"zh", "zht", "en"};
    // When set, every "UI/..." resource path written in the sources below it must be provided.
    std::string sourceDir;
    // Paths the sources open whose screens are still to be built (reported, not failed).
    std::set<std::string> pending;
};

struct ScreenCheckReport {
    std::vector<std::string> errors;
    std::vector<std::string> pending;  // opened but not built yet
    int filesChecked = 0;
    [[nodiscard]] bool ok() const { return errors.empty(); }
};

// Builds and binds every registered screen file in each language (texts by key must exist in
// that language's tables, sprites in their atlases), and scans the sources for opened paths.
// Leaves the language and tables as it found them.
ScreenCheckReport CheckScreens(const ScreenCheckOptions& options);

}  // namespace CoreUI
