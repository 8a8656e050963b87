#pragma once
// Typed opening, the catalogue of every screen, home, and the screen check. The dialog base is
// in ui/dialog.h.
//
//   // A screen's key: its resource path, how it opens and the types of its show arguments.
//   inline constexpr CoreUI::ScreenKey<GameClient::ItemType> kBuyPropDialog{
//       "UI/Menu/BuyPropDialog"};
//   // Opening checks the arguments against the key at compile time:
//   CoreUI::Show(kBuyPropDialog, GameClient::ItemType::PropMagic);
//   // The screen registers under its key with sample arguments for the contact sheet:
//   CoreUI::RegisterScreen<BuyPropDialog>(kBuyPropDialog, {GameClient::ItemType::PropMagic});
//
// Game code opens screens only through their keys. A screen still to come is a key declared to
// come (DeclareToCome): opening it logs once and opens nothing, and the buttons that lead to it
// stay hidden until HasScreen(key) is true. The screen check fails once such a screen is built
// and still declared, so the list only shrinks.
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
    std::set<std::string> toCome;        // declared, still to be built
    std::set<std::string> reportedOnce;  // "not built" already logged
    std::function<void()> openHome;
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

// Whether the key's screen is registered in the running App.
[[nodiscard]] bool HasScreen(const char* path);
template <class... A>
[[nodiscard]] bool HasScreen(const ScreenKey<A...>& key) {
    return HasScreen(key.path);
}

// Whether the key's screen is open in the top group (a button must not open a second copy of
// the dialog it stands in).
[[nodiscard]] bool IsOnTop(const char* path);
template <class... A>
[[nodiscard]] bool IsOnTop(const ScreenKey<A...>& key) {
    return IsOnTop(key.path);
}

// A screen the game opens that is still to be built.
void DeclareToCome(const char* path);
template <class... A>
void DeclareToCome(const ScreenKey<A...>& key) {
    DeclareToCome(key.path);
}

// Home: the first screen, where leaving a level returns. The game says how it opens.
void SetHome(std::function<void()> open);
void OpenHome();
// Closes every open screen, top first (each closing dialog gives back what it held).
void CloseAll();

template <class... A>
std::string Signature() {
    std::string sig = "(";
    ((sig += (sig.size() > 1 ? ", " : "") + TypeName(typeid(A))), ...);
    return sig + ")";
}

// Puts the key in the catalogue with sample arguments (and an optional set-up run before the
// sample opens, and seconds to let it run once open), for a screen whose resource is registered
// some other way (ScreenRegistry).
template <class... A>
void CatalogueScreen(const ScreenKey<A...>& key, std::tuple<A...> sample = {},
                     std::function<void()> prepare = nullptr, float settle = 0) {
    ScreenKey<A...> k = key;
    ScreenCatalogue::Get().Add({key.path, key.mode, key.backdrop ? key.backdrop : "",
                                Signature<A...>(), [k, sample, prepare, settle] {
                                    if (prepare) prepare();
                                    std::apply([&](auto... a) { Show(k, a...); }, sample);
                                    if (settle > 0) Engine::App::Ins().Advance(settle);
                                }});
}

// Registers T's screen file under the key and catalogues it, in one place: the sample
// arguments the contact sheet opens it with, what the sample needs set up first (a dealt
// level...), and how long it runs before the picture.
template <class T, class... A>
void RegisterScreen(const ScreenKey<A...>& key, std::tuple<A...> sample = {},
                    std::function<void()> prepare = nullptr, float settle = 0) {
    RegisterScreenFile<T>(key.path);
    CatalogueScreen(key, std::move(sample), std::move(prepare), settle);
}

// A screen opened by its own code (its resource built in code): `open` shows a sample of it.
void CatalogueOpen(std::string path, ShowMode mode, std::function<void()> open);

// ---- the check -------------------------------------------------------------------------------

struct ScreenCheckOptions {
    // Languages whose tables and file variants are checked.
    std::vector<std::string> languages{"zh", "zht", "en"};
};

struct ScreenCheckReport {
    std::vector<std::string> errors;
    std::vector<std::string> pending;  // declared to come, not built yet
    int filesChecked = 0;
    [[nodiscard]] bool ok() const { return errors.empty(); }
};

// Builds and binds every registered screen file in each language (texts by key must exist in
// that language's tables, sprites in their atlases), and holds the screens declared to come
// against the registered ones: one that is built now fails the check until it is taken off its
// list. Leaves the language and tables as it found them.
ScreenCheckReport CheckScreens(const ScreenCheckOptions& options);

}  // namespace CoreUI
