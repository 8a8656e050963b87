#pragma once
// One device against the real service: a data folder of its own (settings included), an app with
// a small renderer, the desktop native side pointed at the service, the game's whole module list
// started, and every screen registered. Screens are named by their resource path and their
// buttons and fields by their path in the file; presses and typing go through the pointer and
// text injection, as a player's would. (The screens live in a file of their own: the service's
// HTTP header brings OpenSSL's global "UI", which the screens' namespace would clash with.)
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/client.h"
#include "engine/app.h"
#include "platform/desktop_native.h"
#include "services/account_save.h"
#include "services/brpass_login.h"
#include "services/login_module.h"

namespace ServiceTest {

class Device {
public:
    // Starts the game in `dir` (made when missing) against the service at `service`.
    Device(const std::string& dir, const std::string& service);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Frames until `pred` holds or `seconds` of wall time have passed.
    bool PumpUntil(const std::function<bool()>& pred, double seconds = 10);

    // The main menu, the account screen on a view, the about view, the redeem dialog.
    void ShowMenu();
    void ShowAccount(GameClient::BRPassUIType type, GameClient::LoginCallback onLogin);
    void ShowAbout();
    void ShowRedeem();
    // "UI/Menu/MainBoard", "UI/BRPass", "UI/Menu/RestoreProgressDialog",
    // "UI/Menu/RedeemCodeDialog".
    [[nodiscard]] bool IsOpen(const std::string& screen) const;
    // The account screen's view, or -1 while it is closed.
    [[nodiscard]] int AccountView() const;
    // Clicks a node of an open screen (after its pop-in has landed).
    void Press(const std::string& screen, const std::string& node);
    // Clicks a field of an open screen and types into it.
    void Type(const std::string& screen, const std::string& node, const std::string& text);
    // What a field holds, and what it shows.
    [[nodiscard]] std::string FieldText(const std::string& screen, const std::string& node) const;
    [[nodiscard]] std::string FieldShows(const std::string& screen, const std::string& node) const;
    [[nodiscard]] bool Active(const std::string& screen, const std::string& node) const;
    [[nodiscard]] bool Interactable(const std::string& screen, const std::string& node) const;
    // The open restore dialog's offer.
    [[nodiscard]] GameClient::RestoreOffer Offer() const;
    // The text of the tip on screen.
    [[nodiscard]] std::string TipText() const;
    void BackKey();

    GameClient::AccountSave& progress() { return client->Login->progress; }

    std::unique_ptr<Engine::App> app;
    std::unique_ptr<Platform::DesktopNative> native;
    GameClient::Client* client = nullptr;
    std::vector<std::string> tips;  // every tip the modules showed
};

}  // namespace ServiceTest
