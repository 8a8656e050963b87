#pragma once
// Scenes own their root objects. Scenes are built by registered builders and loaded by name;
// objects moved to the persistent scene survive loads.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object.h"

namespace Engine {

class Scene {
public:
    explicit Scene(std::string name) : name_(std::move(name)) {}
    ~Scene();

    [[nodiscard]] const std::string& name() const { return name_; }
    GameObject* CreateObject(std::string name);
    [[nodiscard]] const std::vector<std::unique_ptr<GameObject>>& Roots() const { return roots_; }
    // "Root/Child/..." from this scene's roots.
    [[nodiscard]] GameObject* Find(std::string_view path) const;
    // Destroys (deferred) every root object.
    void DestroyAllRoots();

private:
    friend class GameObject;
    friend class App;
    std::string name_;
    std::vector<std::unique_ptr<GameObject>> roots_;
};

class SceneManager {
public:
    using Builder = std::function<void(Scene&)>;

    SceneManager();
    void Register(std::string name, Builder builder);
    // The load happens at the end of the current frame: the old scene's roots are destroyed
    // and the builder fills the new one.
    void LoadScene(std::string name);
    [[nodiscard]] Scene& Active() { return *active_; }
    [[nodiscard]] Scene& Persistent() { return *persistent_; }
    [[nodiscard]] std::vector<Scene*> Loaded();
    // Finds an object by path in the active scene, then in the persistent one.
    [[nodiscard]] GameObject* Find(std::string_view path);

private:
    friend class App;
    // True when a scene was loaded.
    bool ApplyPendingLoad();

    std::map<std::string, Builder, std::less<>> builders_;
    std::unique_ptr<Scene> active_;
    std::unique_ptr<Scene> persistent_;
    std::string pending_;
    bool hasPending_ = false;
};

}  // namespace Engine
