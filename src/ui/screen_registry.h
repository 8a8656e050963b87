#pragma once
// The screen resources of the running App, by resource path.
//
// A resource makes a screen's object tree: the pool creates an empty, inactive object and hands
// it to the resource's builder. Almost every builder comes from a screen file
// (CoreUI::RegisterScreen / RegisterScreenFile in ui/screens.h, format in doc/screens.md); a few
// framework screens are still built in code (ui/framework_screens.cpp).
//
// Screens are found through LResources::LoadScreen, so a builder registered under
// "zht/<path>" is used instead of "<path>" while the language is zht; screen files get their
// language variants from the file lookup instead. Registrations belong to the running App (a
// fresh App starts empty), so every folder of screens offers one Register...() function that the
// composition root calls.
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
