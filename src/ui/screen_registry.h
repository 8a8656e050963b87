#pragma once
// How screens are made.
//
// A screen resource ("UI/Menu/GameBoard") is a layout builder registered in code under its
// resource path. Opening the screen makes a fresh object tree: the pool creates an empty object
// and hands it to the builder, which adds the children and components (rectangles, images, texts,
// buttons, the screen's own UIBehaviour) and wires the screen's fields. The layout numbers of a
// screen live in its builder file only.
//
//   void RegisterGameBoard() {
//       CoreUI::ScreenRegistry::Register("UI/Menu/GameBoard", [](Engine::GameObject& root) {
//           ... root.AddComponent<Engine::RectTransform>() ... root.AddComponent<UI::GameBoard>();
//       });
//   }
//
// Screens are found through LResources::LoadScreen, so the language folder rule holds: a builder
// registered as "zht/UI/Menu/ShopDialog" is used instead of "UI/Menu/ShopDialog" while the
// language is zht. Registrations belong to the running App (a fresh App starts empty), so every
// folder of screens offers one Register...() function that the scene set-up calls.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/app.h"
#include "engine/object.h"

namespace CoreUI {

// One loadable screen. Its address identifies the resource to the pool.
struct ScreenResource {
    std::string path;
    std::function<void(Engine::GameObject& root)> build;
    // The last path segment: the name of the made objects.
    [[nodiscard]] std::string Name() const;
};

class ScreenRegistry : public Engine::AppSystem {
public:
    using Builder = std::function<void(Engine::GameObject& root)>;

    // Registers (or replaces) the builder of a path in the running App.
    static void Register(std::string path, Builder build);
    // Exactly this path, or null. Does not add the registry when none exists yet, so it is safe
    // to call from any phase of the frame.
    [[nodiscard]] static const ScreenResource* Find(std::string_view path);
    [[nodiscard]] static bool Has(std::string_view path) { return Find(path) != nullptr; }

    // Makes an instance of a resource under `parent`: an object named after the resource, built.
    static Engine::GameObject* Instantiate(const ScreenResource& res, Engine::GameObject* parent);

private:
    std::map<std::string, std::unique_ptr<ScreenResource>, std::less<>> screens_;
};

}  // namespace CoreUI
