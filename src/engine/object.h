#pragma once
// Scene objects and components.
//
//   Ref<T>       a non-owning reference that reads null once its object is destroyed
//   Object       base of everything a Ref can point at
//   GameObject   a named node: transform, children and components, owned by its parent or scene
//   Component    behaviour attached to a GameObject, with the usual lifecycle notices
//
// Destruction is deferred to the end of the frame; the tree is never freed while it is walked.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/math.h"
#include "engine/routine.h"

namespace Engine {

class GameObject;
class Component;
class Scene;

class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    [[nodiscard]] std::weak_ptr<char> Life() const { return life_; }

private:
    std::shared_ptr<char> life_ = std::make_shared<char>(0);
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : ptr_(object) {
        if (object) life_ = object->Life();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.Get()) {}

    [[nodiscard]] T* Get() const { return life_.expired() ? nullptr : ptr_; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(const T* o) const { return Get() == o; }
    void Reset() { *this = Ref(); }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<char> life_;
};

// What a component adds to the drawing. The engine's drawing components say so when they are
// made, so the renderer finds them without a cast, and adding, enabling or removing one tells the
// renderer that the drawing order must be gathered again.
enum class DrawRole : unsigned char {
    None,
    Graphic,
    Canvas,
    CanvasGroup,
    RectMask,
    Raycaster,
    RenderCache,
    RectTransform,
};

class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    [[nodiscard]] DrawRole drawRole() const { return drawRole_; }

    [[nodiscard]] GameObject* gameObject() const { return gameObject_; }
    [[nodiscard]] bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    // Destroyed, and gone at the end of the frame.
    [[nodiscard]] bool IsDestroying() const { return destroying_; }
    [[nodiscard]] bool isActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;

    // Starts a routine owned by this component. It runs at once up to its first wait; it is
    // cancelled when the component is disabled or destroyed, or by StopCoroutine.
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(RoutineHandle handle);
    void StopAllCoroutines();

    // Lifecycle notices, in the order a component sees them.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // The app went to the background (true) or came back (false).
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}

protected:
    explicit Component(DrawRole role) : drawRole_(role) {}

private:
    friend class GameObject;
    friend class App;
    GameObject* gameObject_ = nullptr;
    DrawRole drawRole_ = DrawRole::None;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledNotified_ = false;  // OnEnable sent without a matching OnDisable
    bool destroying_ = false;
    long createdFrame_ = 0;
};

class GameObject final : public Object {
public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject() override;

    [[nodiscard]] const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // --- hierarchy -------------------------------------------------------------------------
    [[nodiscard]] GameObject* Parent() const { return parent_; }
    [[nodiscard]] Scene* GetScene() const { return scene_; }
    [[nodiscard]] int ChildCount() const { return static_cast<int>(children_.size()); }
    [[nodiscard]] GameObject* Child(int index) const { return children_[index].get(); }
    [[nodiscard]] const std::vector<std::unique_ptr<GameObject>>& Children() const {
        return children_;
    }
    GameObject* AddChild(std::string name);
    // Moves this object (and its ownership) under `parent`, or to the scene's roots when null.
    void SetParent(GameObject* parent, bool worldPositionStays = false);
    // "A/B/C": a path of child names below this object.
    [[nodiscard]] GameObject* Find(std::string_view path) const;
    [[nodiscard]] int SiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    [[nodiscard]] bool IsChildOf(const GameObject* ancestor) const;

    // --- activity --------------------------------------------------------------------------
    [[nodiscard]] bool activeSelf() const { return activeSelf_; }
    [[nodiscard]] bool activeInHierarchy() const;
    void SetActive(bool value);

    // --- transform (positions in reference pixels, y up; rotation in degrees about z) -----
    [[nodiscard]] Vec3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p) {
        if (p == localPosition_) return;
        localPosition_ = p;
        MarkRedraw(kRedrawTree);
    }
    [[nodiscard]] Vec3 localEulerAngles() const { return localEuler_; }
    void SetLocalEulerAngles(Vec3 e) {
        if (e == localEuler_) return;
        localEuler_ = e;
        MarkRedraw(kRedrawTree);
    }
    [[nodiscard]] Vec3 localScale() const { return localScale_; }
    void SetLocalScale(Vec3 s) {
        if (s == localScale_) return;
        localScale_ = s;
        MarkRedraw(kRedrawTree);
    }
    [[nodiscard]] Affine LocalMatrix() const;
    [[nodiscard]] Affine LocalToWorld() const;
    [[nodiscard]] Vec3 position() const;
    void SetPosition(Vec3 world);

    // --- components ------------------------------------------------------------------------
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        Attach(std::move(owned));
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroying_) return t;
        return nullptr;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroying_) out.push_back(t);
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto& child : children_)
            if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return;
        GetComponents(out);
        for (auto& child : children_) child->GetComponentsInChildren(out, includeInactive);
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* o = this; o; o = o->parent_)
            if (auto* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    [[nodiscard]] const std::vector<std::unique_ptr<Component>>& Components() const {
        return components_;
    }

    // --- redrawing -------------------------------------------------------------------------
    // A still screen costs nothing because the renderer only looks at what was marked: a
    // graphic whose look changed marks its object (self), a transform or rectangle that
    // changed marks its object's whole subtree (tree), and either leaves a trail (below) up to
    // the scene root so the renderer finds the marks without walking the rest.
    static constexpr unsigned char kRedrawSelf = 1, kRedrawTree = 2, kRedrawBelow = 4;
    void MarkRedraw(unsigned char what) {
        redraw_ |= what;
        // Every object above a trail has the trail: stop where one already does.
        for (GameObject* o = parent_; o && !(o->redraw_ & kRedrawBelow); o = o->parent_)
            o->redraw_ |= kRedrawBelow;
    }
    [[nodiscard]] unsigned char redrawMarks() const { return redraw_; }

    // --- destruction -----------------------------------------------------------------------
    // Both take effect at the end of the frame; the object reads as destroying until then.
    static void Destroy(GameObject* object);
    static void Destroy(Component* component);
    [[nodiscard]] bool IsDestroying() const { return destroying_; }
    // Moves a root object to the scene that survives scene loads.
    static void DontDestroyOnLoad(GameObject* object);

private:
    friend class Scene;
    friend class App;
    friend class Component;
    friend struct DrawList;

    void Attach(std::unique_ptr<Component> component);
    void SetSceneRecursive(Scene* scene);
    std::unique_ptr<GameObject> Detach();
    // Sends Awake/OnEnable or OnDisable to the subtree after an activity change.
    void PropagateActive(bool nowActive);
    void NotifyEnable(Component* c);
    void NotifyDisable(Component* c);
    // Called when the object is finally freed: notices to every component below.
    void SendDestroyNotices();

    std::string name_;
    GameObject* parent_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool destroying_ = false;
    unsigned char redraw_ = 0;  // kRedraw* marks the renderer has not taken yet
    Vec3 localPosition_{};
    Vec3 localEuler_{};
    Vec3 localScale_ = Vec3::One();
};

template <class T>
T* Component::GetComponent() const {
    return gameObject_ ? gameObject_->GetComponent<T>() : nullptr;
}

}  // namespace Engine
