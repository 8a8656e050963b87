/*
 * Creates and finds root objects, and swaps the active scene. LoadScene only records a name;
 * ApplyPendingLoad later looks up its builder, replaces the active scene and has the builder fill
 * the new one. The persistent scene stays outside that swap, and lookups fall back to it.
 */
#include "engine/scene.h"

#include "engine/log.h"

namespace Engine {

Scene::~Scene() {
    // Tear-down at app exit or after a load: every object still gets its notices.
    for (size_t i = 0; i < roots_.size(); ++i) roots_[i]->SendDestroyNotices();
    roots_.clear();
}

GameObject* Scene::CreateObject(std::string name) {
    auto object = std::make_unique<GameObject>(std::move(name));
    GameObject* raw = object.get();
    raw->scene_ = this;
    roots_.push_back(std::move(object));
    return raw;
}

GameObject* Scene::Find(std::string_view path) const {
    // For "A/B/C" a root named "A" is asked for "B/C"; if it has no such child, the next root
    // named "A" is tried.
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (auto& root : roots_) {
        if (root->name() != first || root->IsDestroying()) continue;
        if (slash == std::string_view::npos) return root.get();
        if (auto* found = root->Find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

void Scene::DestroyAllRoots() {
    for (auto& root : roots_) GameObject::Destroy(root.get());
}

SceneManager::SceneManager()
    : active_(std::make_unique<Scene>("Untitled")),
      persistent_(std::make_unique<Scene>("DontDestroyOnLoad")) {}

void SceneManager::Register(std::string name, Builder builder) {
    builders_[std::move(name)] = std::move(builder);
}

void SceneManager::LoadScene(std::string name) {
    pending_ = std::move(name);
    hasPending_ = true;
}

std::vector<Scene*> SceneManager::Loaded() {
    return {active_.get(), persistent_.get()};
}

GameObject* SceneManager::Find(std::string_view path) {
    if (auto* o = active_->Find(path)) return o;
    return persistent_->Find(path);
}

bool SceneManager::ApplyPendingLoad() {
    if (!hasPending_) return false;
    // Cleared before teardown and build code runs, so a LoadScene made from there stays queued for
    // the next call.
    hasPending_ = false;
    auto it = builders_.find(pending_);
    if (it == builders_.end()) {
        Log::Error("Scene '{}' is not registered", pending_);
        return false;
    }
    // unique_ptr stores the new scene before deleting the old one, so destroy notices that ask for
    // Active() get the new, still empty scene.
    active_ = std::make_unique<Scene>(pending_);  // the old scene's destructor tears it down
    it->second(*active_);
    return true;
}

}  // namespace Engine
