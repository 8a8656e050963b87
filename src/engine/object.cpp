/*
 * Keeps the tree of objects and components: ownership, activity, transforms and deferred
 * destruction. Each object is owned by its parent's child list or, without a parent, by its
 * scene's root list, and moving it passes that ownership along. Changes to the tree or to activity
 * are stored first, then the app is told that its component or drawing order is stale, and enable
 * or disable notices go out last, so handlers see the finished state. Destroying only marks things
 * and raises a flag on the app; a separate walk sends the final notices.
 */
#include "engine/object.h"

#include <algorithm>

#include "engine/app.h"
#include "engine/scene.h"

namespace Engine {

// --- Component ------------------------------------------------------------------------------

void Component::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    App::ComponentsChanged();
    if (drawRole_ != DrawRole::None) App::DrawOrderChanged();
    // On an inactive object only the flag changes; the notice follows when PropagateActive reaches
    // the component.
    if (!gameObject_ || !gameObject_->activeInHierarchy() || destroying_) return;
    if (value)
        gameObject_->NotifyEnable(this);
    else
        gameObject_->NotifyDisable(this);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroying_ && gameObject_ && gameObject_->activeInHierarchy();
}

RoutineHandle Component::StartCoroutine(Routine routine) {
    if (!isActiveAndEnabled()) return {};  // an inactive owner could never be resumed
    return App::Ins().Routines().Start(this, std::move(routine));
}

void Component::StopCoroutine(RoutineHandle handle) {
    if (auto* app = App::TryIns()) app->Routines().Stop(handle);
}

void Component::StopAllCoroutines() {
    if (auto* app = App::TryIns()) app->Routines().StopAll(this);
}

// --- GameObject -----------------------------------------------------------------------------

GameObject::GameObject(std::string name) : name_(std::move(name)) {}

GameObject::~GameObject() {
    // Children go first so that they still see their parent while being torn down.
    children_.clear();
    // No notices are sent from here, so SendDestroyNotices has to run before the object is freed
    // if its components are to get them.
    components_.clear();
}

GameObject* GameObject::AddChild(std::string name) {
    auto child = std::make_unique<GameObject>(std::move(name));
    GameObject* raw = child.get();
    raw->parent_ = this;
    raw->scene_ = scene_;
    children_.push_back(std::move(child));
    return raw;
}

// Hands ownership to the caller, who must store it in another list or the object dies. The object
// must be in its current list; parent_ and scene_ are left as they were.
std::unique_ptr<GameObject> GameObject::Detach() {
    auto& list = parent_ ? parent_->children_ : scene_->roots_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == this; });
    std::unique_ptr<GameObject> self = std::move(*it);
    list.erase(it);
    return self;
}

void GameObject::SetSceneRecursive(Scene* scene) {
    scene_ = scene;
    for (auto& c : children_) c->SetSceneRecursive(scene);
}

void GameObject::SetParent(GameObject* parent, bool worldPositionStays) {
    // Moving an object under its own descendant would make a loop, and the walks up parent_ would
    // never end.
    if (parent == parent_ || parent == this || (parent && parent->IsChildOf(this))) return;
    // Activity and world placement both follow parent_, so they are read before it changes.
    bool wasActive = activeInHierarchy();
    Affine world = LocalToWorld();
    std::unique_ptr<GameObject> self = Detach();
    parent_ = parent;
    if (parent) {
        SetSceneRecursive(parent->scene_);
        parent->children_.push_back(std::move(self));
    } else {
        // With no parent the object becomes a root of the scene it is already in.
        scene_->roots_.push_back(std::move(self));
    }
    // Only the position is kept: world x 150 under an unrotated, unscaled parent at 100 becomes
    // local 50. Rotation and scale stay local, so their world values may change.
    if (worldPositionStays) {
        Affine parentWorld = parent ? parent->LocalToWorld() : Affine{};
        Vec2 local = parentWorld.Inverse().Apply({world.tx, world.ty});
        localPosition_ = {local.x, local.y, localPosition_.z};
    }
    App::ComponentsChanged();
    App::DrawOrderChanged();
    MarkRedraw(kRedrawTree);  // new ancestors: a new place, and a new trail to the root
    bool nowActive = activeInHierarchy();
    if (wasActive != nowActive) PropagateActive(nowActive);
}

// Walks one name per step: "a/b" looks for a child a, then for b inside it. The first match among
// siblings is taken without backtracking, inactive objects are found too, and an empty path
// returns this object.
GameObject* GameObject::Find(std::string_view path) const {
    const GameObject* current = this;
    while (!path.empty() && current) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (auto& c : current->children_)
            if (c->name_ == part && !c->destroying_) {
                next = c.get();
                break;
            }
        current = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<GameObject*>(current);
}

int GameObject::SiblingIndex() const {
    auto& list = parent_ ? parent_->children_ : scene_->roots_;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return static_cast<int>(i);
    return -1;
}

void GameObject::SetSiblingIndex(int index) {
    auto& list = parent_ ? parent_->children_ : scene_->roots_;
    int current = SiblingIndex();
    // The index is the final place, counted after removal: moving A from 0 to 2 in A, B, C leaves
    // B, C, and inserting at 2 gives B, C, A.
    index = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
    if (current < 0 || current == index) return;
    auto self = std::move(list[current]);
    list.erase(list.begin() + current);
    list.insert(list.begin() + index, std::move(self));
    App::ComponentsChanged();
    App::DrawOrderChanged();
}

void GameObject::SetAsLastSibling() {
    auto& list = parent_ ? parent_->children_ : scene_->roots_;
    SetSiblingIndex(static_cast<int>(list.size()) - 1);
}

// Strict: an object is not its own child, which is why SetParent tests for itself separately.
bool GameObject::IsChildOf(const GameObject* ancestor) const {
    for (const GameObject* o = parent_; o; o = o->parent_)
        if (o == ancestor) return true;
    return false;
}

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->activeSelf_) return false;
    return true;
}

void GameObject::SetActive(bool value) {
    if (activeSelf_ == value) return;
    bool before = activeInHierarchy();
    activeSelf_ = value;
    App::ComponentsChanged();
    App::DrawOrderChanged();
    bool after = activeInHierarchy();
    // Under an inactive ancestor the effective state stays the same, so no notices go out.
    if (before != after) PropagateActive(after);
}

void GameObject::PropagateActive(bool nowActive) {
    // Index loops: a notice may add components or children.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (c->destroying_) continue;
        if (nowActive)
            NotifyEnable(c);
        else
            NotifyDisable(c);
        // The nested change has already sent its own notices; going on would send outdated ones
        // after them.
        if (activeInHierarchy() != nowActive) return;  // a notice flipped us again
    }
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i]->activeSelf_) children_[i]->PropagateActive(nowActive);
}

void GameObject::NotifyEnable(Component* c) {
    // Awake runs once, when the object is first active, even if the component is disabled. The
    // flag is set before the call so that a nested notice cannot run it again.
    if (!c->awoken_) {
        c->awoken_ = true;
        c->Awake();
    }
    // Checked after Awake, which may have disabled or destroyed the component or deactivated the
    // object. enabledNotified_ pairs each OnEnable with one OnDisable.
    if (c->enabled_ && !c->enabledNotified_ && !c->destroying_ && activeInHierarchy()) {
        c->enabledNotified_ = true;
        c->OnEnable();
    }
}

void GameObject::NotifyDisable(Component* c) {
    // A component that never got OnEnable gets no OnDisable.
    if (!c->enabledNotified_) return;
    c->enabledNotified_ = false;
    if (auto* app = App::TryIns()) app->Routines().StopAll(c);
    c->OnDisable();
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->gameObject_ = this;
    if (auto* app = App::TryIns()) c->createdFrame_ = app->clock().frameCount;
    components_.push_back(std::move(component));
    App::ComponentsChanged();
    if (c->drawRole_ != DrawRole::None) App::DrawOrderChanged();
    // A rectangle of its own changes what the children lay out against.
    if (c->drawRole_ == DrawRole::RectTransform) MarkRedraw(kRedrawTree);
    // On an inactive object, Awake and OnEnable wait until it becomes active.
    if (activeInHierarchy() && !destroying_) NotifyEnable(c);
}

Affine GameObject::LocalMatrix() const {
    return Affine::TRS(localPosition_.XY(), localEuler_.z, {localScale_.x, localScale_.y});
}

Affine GameObject::LocalToWorld() const {
    Affine m = LocalMatrix();
    // Each ancestor multiplies from the left, so a point passes through the object's own matrix
    // first and the root's last.
    for (const GameObject* o = parent_; o; o = o->parent_) m = o->LocalMatrix() * m;
    return m;
}

Vec3 GameObject::position() const {
    Affine m = LocalToWorld();
    // Only x and y go through the ancestors; z is the local value as it stands.
    return {m.tx, m.ty, localPosition_.z};
}

void GameObject::SetPosition(Vec3 world) {
    Affine parentWorld = parent_ ? parent_->LocalToWorld() : Affine{};
    Vec2 local = parentWorld.Inverse().Apply(world.XY());
    SetLocalPosition({local.x, local.y, world.z});
}

namespace {
void MarkDestroying(GameObject* o) {
    // Below the top object only components are marked; child objects keep their own flag unset.
    for (auto& c : o->Components()) GameObject::Destroy(c.get());
    for (auto& child : o->Children()) MarkDestroying(child.get());
}
}  // namespace

// The memory stays valid after this call, but the components in the subtree stop counting as
// active at once. A repeated call does nothing.
void GameObject::Destroy(GameObject* object) {
    if (!object || object->destroying_) return;
    object->destroying_ = true;
    MarkDestroying(object);
    App::ComponentsChanged();
    App::DrawOrderChanged();
    if (auto* app = App::TryIns()) app->pendingDestroy_ = true;
}

void GameObject::Destroy(Component* component) {
    if (!component || component->destroying_) return;
    component->destroying_ = true;
    App::ComponentsChanged();
    if (component->drawRole_ != DrawRole::None) App::DrawOrderChanged();
    if (component->drawRole_ == DrawRole::RectTransform && component->gameObject_)
        component->gameObject_->MarkRedraw(kRedrawTree);
    if (auto* app = App::TryIns()) app->pendingDestroy_ = true;
}

void GameObject::DontDestroyOnLoad(GameObject* object) {
    // Only root objects can move; a child is left where it is.
    if (!object || object->parent_) return;
    auto* app = App::TryIns();
    if (!app) return;
    Scene* target = &app->Scenes().Persistent();
    if (object->scene_ == target) return;
    std::unique_ptr<GameObject> self = object->Detach();
    object->SetSceneRecursive(target);
    target->roots_.push_back(std::move(self));
    App::ComponentsChanged();
    App::DrawOrderChanged();
}

void GameObject::SendDestroyNotices() {
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        // Set before the notices, so StartCoroutine refuses new routines from inside them.
        c->destroying_ = true;
        NotifyDisable(c);
        // Needed as well because NotifyDisable returns early, without stopping routines, when no
        // enable notice is outstanding.
        if (auto* app = App::TryIns()) app->Routines().StopAll(c);
        // A component whose Awake never ran gets no OnDestroy.
        if (c->awoken_) c->OnDestroy();
    }
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->SendDestroyNotices();
}

}  // namespace Engine
