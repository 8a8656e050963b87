#include "ui/screen_registry.h"

namespace CoreUI {

std::string ScreenResource::Name() const {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void ScreenRegistry::Register(std::string path, Builder build) {
    auto& app = Engine::App::Ins();
    auto* reg = app.GetSystem<ScreenRegistry>();
    if (!reg) reg = app.AddSystem<ScreenRegistry>();
    auto& slot = reg->screens_[path];
    // Replacing keeps the address, so pools keyed by it stay valid.
    if (!slot) slot = std::make_unique<ScreenResource>();
    slot->path = std::move(path);
    slot->build = std::move(build);
}

const ScreenResource* ScreenRegistry::Find(std::string_view path) {
    auto* app = Engine::App::TryIns();
    auto* reg = app ? app->GetSystem<ScreenRegistry>() : nullptr;
    if (!reg) return nullptr;
    auto it = reg->screens_.find(path);
    return it != reg->screens_.end() ? it->second.get() : nullptr;
}

Engine::GameObject* ScreenRegistry::Instantiate(const ScreenResource& res,
                                                Engine::GameObject* parent) {
    Engine::GameObject* root = parent->AddChild(res.Name());
    // Built while inactive: Awake and OnEnable come when the pool activates it, by which time
    // the builder has wired every field, as with a loaded resource.
    root->SetActive(false);
    if (res.build) res.build(*root);
    return root;
}

}  // namespace CoreUI
