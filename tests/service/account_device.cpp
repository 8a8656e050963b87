/*
 * Runs a whole game inside the test process and drives it frame by frame. The constructor points
 * process-wide state (paths, settings, login, native side, localization) at one data folder and
 * service, then builds the app, screens and client on top; the destructor takes them down in
 * dependency order so that another device can follow. Because that state is shared, only one
 * device may exist at a time. Input and queries take the same path: a screen's path gives its open
 * component, a node path gives an object under it, and that object is clicked or read.
 */
#include "account_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/client_modules.h"
#include "app/screen_tools.h"
#include "core/timers.h"
#include "engine/input.h"
#include "engine/input_field.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/prefs.h"
#include "engine/renderer.h"
#include "level_ui/account_screens.h"
#include "level_ui/main_board.h"
#include "level_ui/small_dialogs.h"
#include "services/login_module.h"
#include "services/native_module.h"
#include "services/orbit_center.h"
#include "services/service_ui.h"
#include "ui/framework_screens.h"
#include "ui/localization.h"
#include "ui/localized_dict.h"
#include "ui/screens.h"
#include "ui/ui_helpers.h"
#include "ui/ui_mod.h"

namespace ServiceTest {

namespace {

// The open one: a screen closed this frame is still there until the frame ends.
template <class T>
T* OpenOf() {
    auto* menu = UI::ModMenu::Ins();
    if (!menu) return nullptr;
    std::vector<T*> all;
    menu->gameObject()->GetComponentsInChildren(all);
    for (T* t : all)
        if (!t->gameObject()->IsDestroying() && !t->Closing()) return t;
    return nullptr;
}

// A known screen that isn't open gives null quietly, while an unknown path also fails the test. A
// new screen has to be added both here and in IsOpen.
Engine::Component* Screen(const std::string& path) {
    if (path == UI::MainBoard::kKey.path) return UI::MainBoard::Ins();
    if (path == UI::BRPassUI::ITEM_NAME) return OpenOf<UI::BRPassUI>();
    if (path == UI::RestoreProgressDialog::kKey.path) return OpenOf<UI::RestoreProgressDialog>();
    if (path == UI::RedeemCodeDialog::kKey.path) return OpenOf<UI::RedeemCodeDialog>();
    ADD_FAILURE() << "no such screen in the test: " << path;
    return nullptr;
}

// The failure recorded here doesn't stop the test, so callers still have to handle null. Reading a
// node of a closed screen therefore fails the test as well as giving an empty or false answer.
Engine::GameObject* Node(const std::string& screen, const std::string& node) {
    Engine::Component* s = Screen(screen);
    Engine::GameObject* go = s ? s->gameObject()->Find(node) : nullptr;
    EXPECT_NE(go, nullptr) << screen << ": " << node;
    return go;
}

// The click goes to a point on the screen, not to the object, so whatever lies on top there
// receives it. Callers step the app afterwards to have the input processed.
void ClickAt(Engine::GameObject* go) {
    const Engine::Vec3 p = go->position();
    Engine::Input::InjectPointerMove({p.x, p.y});
    Engine::Input::InjectClick({p.x, p.y});
}

}  // namespace

Device::Device(const std::string& dir, const std::string& service) {
    std::filesystem::create_directories(dir);
    Engine::Paths::Configure("", dir);
    // These caches outlive a device; without the resets, the new one could start with the previous
    // folder's settings, device id or login.
    Engine::Prefs::ResetForTests();
    GameClient::NativeModule::ResetDeviceIdCache();
    GameClient::BRPassLogin::Reset();
    CorePlugin::OrbitCenter::OrbitCenter::Reset();
    app = std::make_unique<Engine::App>();
    Engine::RendererOptions small;
    // 270 by 480 is a 9:16 portrait screen.
    small.width = 270;
    small.height = 480;
    app->AddSystem<Engine::Renderer>(small);
    (void)Engine::Input::Get();
    Platform::DesktopOptions options;
    options.serviceUrl = service;
    options.browser = "true";  // stands in for the browser: exits at once
    native = std::make_unique<Platform::DesktopNative>(options);
    // Installed as a plain pointer while `native` keeps ownership, so the destructor uninstalls it
    // before freeing it.
    GameClient::NativeModule::Install(native.get());
    CorePlugin::Localization::Localization::Init(CorePlugin::Localization::LanguageEnum::en);
    LocalizedDict::Ins().Load("ScriptText");
    LocalizedDict::Ins().Load("UIPrefabText");
    LocalizedDict::Ins().Load("BrioText");  // the game's name on the main menu
    Engine::Scene& scene = app->Scenes().Active();
    scene.CreateObject("Utility")->AddComponent<GameClient::Utility>();
    ::App::RegisterScreens();
    UI::CreateUiRoots(scene);
    // Records each tip and still shows it, so both `tips` and TipText work. The lambda holds
    // `this`, which is why the destructor clears it.
    GameClient::ServiceUI::tip = [this](const std::string& t) {
        tips.push_back(t);
        CoreUI::CommonTip::Show(t);
    };
    ::App::InstallClientModules();
    client = GameClient::Client::Create();
    client->Init();
    // Start-up needs frames to finish. A timeout is recorded as a failure, but the constructor
    // still completes.
    EXPECT_TRUE(PumpUntil([] { return GameClient::Client::IsInited(); }));
}

Device::~Device() {
    // The screens go before the modules they show (a red dot holds its module's mark), as in
    // the game's restart.
    CoreUI::CloseAll();
    // Closed screens exist until their frame ends, so this frame removes them while the client's
    // modules are still alive.
    app->Step();
    if (GameClient::Client::Ins()) GameClient::Client::Ins()->Destroy();
    app->Step();
    GameClient::ServiceUI::tip = nullptr;
    GameClient::NativeModule::Install(nullptr);
    native.reset();
    app.reset();
    LocalizedDict::Ins().UnLoad();
    GameClient::BRPassLogin::Reset();
    CorePlugin::OrbitCenter::OrbitCenter::Reset();
    CorePlugin::OrbitCenter::OrbitCenter::ServerURL.clear();
    GameClient::NativeModule::ResetDeviceIdCache();
    Engine::Prefs::ResetForTests();
}

// The condition is tested before the first frame and again after each one, so one that already
// holds costs no frame, and one met by the last frame counts even past the deadline. The short
// sleep leaves time for the service's replies. With a condition that is never true, this simply
// runs frames for `seconds`.
bool Device::PumpUntil(const std::function<bool()>& pred, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        app->Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void Device::ShowMenu() {
    UI::MainBoard::Show();
    app->Advance(0.5f);
}
void Device::ShowAccount(GameClient::BRPassUIType type, GameClient::LoginCallback onLogin) {
    UI::BRPassUI::Show("tiletrio", std::move(onLogin), type);
}
void Device::ShowAbout() {
    UI::BRPassUI::ShowAbout();
}
void Device::ShowRedeem() {
    UI::RedeemCodeDialog::Show();
}

// Doesn't go through Screen, because being closed is a normal answer here; an unknown path also
// reads as closed, without a failure.
bool Device::IsOpen(const std::string& screen) const {
    if (screen == UI::MainBoard::kKey.path) return UI::MainBoard::Ins() != nullptr;
    if (screen == UI::BRPassUI::ITEM_NAME) return OpenOf<UI::BRPassUI>() != nullptr;
    if (screen == UI::RestoreProgressDialog::kKey.path)
        return OpenOf<UI::RestoreProgressDialog>() != nullptr;
    if (screen == UI::RedeemCodeDialog::kKey.path) return OpenOf<UI::RedeemCodeDialog>() != nullptr;
    return false;
}

int Device::AccountView() const {
    auto* ui = OpenOf<UI::BRPassUI>();
    return ui ? static_cast<int>(ui->shownType()) : -1;
}

// Time moves on before the lookup, so the click uses the node's settled position. A failed ASSERT
// leaves only this method, and the calling test carries on.
void Device::Press(const std::string& screen, const std::string& node) {
    app->Advance(0.5f);
    Engine::GameObject* go = Node(screen, node);
    ASSERT_NE(go, nullptr);
    ASSERT_TRUE(go->activeInHierarchy()) << node << " is hidden";
    ClickAt(go);
    app->Step(2);
}

void Device::Type(const std::string& screen, const std::string& node, const std::string& text) {
    Engine::GameObject* go = Node(screen, node);
    ASSERT_NE(go, nullptr);
    auto* field = go->GetComponent<Engine::InputField>();
    ASSERT_NE(field, nullptr) << node;
    ClickAt(go);
    // The click has to be processed first so that the field has focus when the text arrives.
    // Clearing it then makes the typed text replace a prefilled value instead of adding to it.
    app->Step();
    field->SetTextWithoutNotify("");
    Engine::Input::InjectText(text);
    app->Step();
}

std::string Device::FieldText(const std::string& screen, const std::string& node) const {
    Engine::GameObject* go = Node(screen, node);
    auto* field = go ? go->GetComponent<Engine::InputField>() : nullptr;
    return field ? field->text() : std::string();
}

// Differs from FieldText for a password: with "secret1" typed, FieldText gives "secret1" and this
// gives seven asterisks.
std::string Device::FieldShows(const std::string& screen, const std::string& node) const {
    Engine::GameObject* go = Node(screen, node);
    auto* field = go ? go->GetComponent<Engine::InputField>() : nullptr;
    return field && field->textComponent() ? field->textComponent()->text() : std::string();
}

// Also false when the node itself is on but one of its parents is hidden.
bool Device::Active(const std::string& screen, const std::string& node) const {
    Engine::GameObject* go = Node(screen, node);
    return go && go->activeInHierarchy();
}

bool Device::Interactable(const std::string& screen, const std::string& node) const {
    Engine::GameObject* go = Node(screen, node);
    auto* button = go ? go->GetComponent<Engine::Button>() : nullptr;
    return button && button->interactable();
}

// Returned by value, so it stays valid after the dialog closes; with no dialog open it is a
// default offer.
GameClient::RestoreOffer Device::Offer() const {
    auto* d = OpenOf<UI::RestoreProgressDialog>();
    return d ? d->offer : GameClient::RestoreOffer{};
}

std::string Device::TipText() const {
    auto* tip = CoreUI::CommonTip::Ins();
    return tip && tip->text ? tip->text->text() : std::string();
}

void Device::BackKey() {
    Engine::Input::InjectBackKey();
    app->Step(3);
}

}  // namespace ServiceTest
