#pragma once
// Screen files: a screen's layout as data (JSON), built into an object tree and bound to the
// screen's component by name. The format is described in doc/screens.md.
//
//   // The component names its fields and handlers once:
//   void GameBoard::Bind(CoreUI::Bindings<GameBoard>& b) {
//       b.Field("sliTime", &GameBoard::sliTime).Field("trsFloor", &GameBoard::trsFloor);
//       b.On("BtnPause", &GameBoard::BtnPause);
//   }
//   // and is registered under its resource path; the file "UI/Menu/GameBoard.json" is read
//   // through LResources, so "zht/UI/Menu/GameBoard.json" wins while the language is zht.
//   CoreUI::RegisterScreenFile<GameBoard>("UI/Menu/GameBoard");
//
// Loading fails with a ScreenFileError naming the file, the node and the field when a bound
// field has no node (or a node of the wrong kind), a control names a handler the component
// lacks, a sprite is not in its atlas, or a text key is missing from the loaded tables.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <variant>
#include <vector>

#include "engine/app.h"
#include "engine/object.h"
#include "json/json.h"
#include "ui/screen_registry.h"
#include "ui/ui_behaviour.h"

namespace CoreUI {

class ScreenFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a built tree offers for binding.
class ScreenTree {
public:
    std::string file;  // the resource path of the file ("UI/Menu/GameBoard")
    Engine::GameObject* root = nullptr;
    // Every node by its name, in document order, with its path below the root for messages.
    struct Node {
        Engine::GameObject* object;
        std::string path;
    };
    std::multimap<std::string, Node, std::less<>> named;
    // Controls that name a handler of the component ("onClick": "BtnPause").
    enum class Signal { Click, Bool, Float };
    struct Connection {
        std::string node;
        std::string handler;
        Signal signal;
        Engine::Component* control;
    };
    std::vector<Connection> connections;
    // Every file the tree was made from (the root's and the nested ones), for reloading.
    std::set<std::string> files;

    // The one node with this name ("." is the root); throws when there is none or more than one.
    [[nodiscard]] const Node& One(std::string_view name, std::string_view field) const;
    [[nodiscard]] const Node* Find(std::string_view name) const;
    [[noreturn]] void Fail(std::string_view node, std::string_view field,
                           const std::string& what) const;
};

// A custom component that files may name in "components": [{"type": "Name", ...}].
using ComponentFactory =
    std::function<void(Engine::GameObject& node, const CorePlugin::Data::Json::JObjectPtr& props,
                       const ScreenTree& tree, const std::string& nodePath)>;
// Puts a part's component on a node made from the part's file ("use") and binds it to the
// nodes and controls of that node's subtree.
using PartBinder = std::function<void(Engine::GameObject& node, const ScreenTree& subtree)>;

// Whether a press on `node` is to be ignored: the dialog it lies in is busy or closing
// (dialog.cpp). Every handler a file connects asks this first.
[[nodiscard]] bool PressBlocked(const Engine::GameObject* node);

// The fields and handlers of a component type, by name.
template <class T>
class Bindings {
public:
    // The field takes the node of its own name, or of `node` when given (two fields on one
    // node: its object and its image).
    template <class M, class B>
    Bindings& Field(std::string name, M B::*member, std::string node = {}) {
        static_assert(std::is_base_of_v<B, T>);
        if (node.empty()) node = name;
        fields_.push_back({name, [node, member](T* self, const ScreenTree& tree) {
                               AssignField(self->*member, node, tree);
                           }});
        return *this;
    }
    template <class B>
    Bindings& On(std::string name, void (B::*fn)()) {
        handlers_[std::move(name)] = Click{fn};
        return *this;
    }
    template <class B>
    Bindings& On(std::string name, void (B::*fn)(bool)) {
        handlers_[std::move(name)] = OnBool{fn};
        return *this;
    }
    template <class B>
    Bindings& On(std::string name, void (B::*fn)(float)) {
        handlers_[std::move(name)] = OnFloat{fn};
        return *this;
    }

    // Runs after the fields are set (wiring that is not a node: templates made from files).
    Bindings& Then(std::function<void(T*)> fn) {
        then_.push_back(std::move(fn));
        return *this;
    }

    // Sets every field and connects every control; throws ScreenFileError.
    void Apply(T* self, const ScreenTree& tree) const;

    [[nodiscard]] bool HasHandler(std::string_view name) const {
        return handlers_.count(std::string(name)) > 0;
    }

private:
    struct FieldEntry {
        std::string name;
        std::function<void(T*, const ScreenTree&)> assign;
    };
    using Click = void (T::*)();
    using OnBool = void (T::*)(bool);
    using OnFloat = void (T::*)(float);

    template <class M>
    static void AssignField(M& field, const std::string& name, const ScreenTree& tree);
    template <class X>
    static void AssignOne(X& field, const ScreenTree::Node& node, const std::string& name,
                          const ScreenTree& tree);
    // Field types that bind themselves (CellList).
    template <class X>
    requires requires(X& x, const ScreenTree::Node& n, const std::string& s, const ScreenTree& t) {
        x.BindNode(n, s, t);
    }
    static void AssignOne(X& field, const ScreenTree::Node& node, const std::string& name,
                          const ScreenTree& tree) {
        field.BindNode(node, name, tree);
    }

    std::vector<FieldEntry> fields_;
    std::vector<std::function<void(T*)>> then_;
    std::map<std::string, std::variant<Click, OnBool, OnFloat>> handlers_;
};

// Reading and building files.
namespace ScreenFiles {

// The parsed file of a resource path in the current language (cached; reloaded when the file
// changes in builds with screen reloading). Throws ScreenFileError when it is missing or bad.
CorePlugin::Data::Json::JObjectPtr Load(std::string_view path);
// Builds the file's tree into `root` (the root node's own members apply to it).
ScreenTree Build(std::string_view path, Engine::GameObject& root);
// Registers a custom component type for "components" entries (per running App).
void RegisterComponent(std::string type, ComponentFactory factory);
// Registers the component of a part file: a node that uses the file gets it, bound to the
// node's subtree; the part's controls connect to it, not to the screen around it.
void RegisterPart(std::string path, PartBinder binder);

// Whether `sprite` ("Atlas/Name", or "Name" in the common atlas) exists.
[[nodiscard]] bool SpriteExists(std::string_view sprite);

// Every resource path registered as a screen file, and the component type of each.
struct Entry {
    std::string path;
    std::string component;  // "" for files without a component (kit parts, backdrops)
    // Builds the file under a scratch object and binds it; throws ScreenFileError.
    std::function<void(Engine::GameObject& scratch)> verify;
    // Parts with a component (list cells): builds the file into `root`, adds the component and
    // binds it. Null for files without one.
    std::function<Engine::Component*(Engine::GameObject& root)> make;
    const std::type_info* type = nullptr;  // the component's
};
[[nodiscard]] std::vector<Entry> Registered();
void AddEntry(Entry entry);
// The entry of a registered path, or null.
[[nodiscard]] const Entry* FindEntry(std::string_view path);

// Files that changed since `generation` (screen reloading; the cache has dropped them);
// advances `generation`. Start from 0.
[[nodiscard]] std::set<std::string> ChangedSince(long& generation);
// The files an instance was built from.
[[nodiscard]] const std::set<std::string>* FilesOf(const Engine::GameObject* instance);
// Looks at the files read so far now (the frame loop does it twice a second).
void CheckForChanges();
// Whether screen files are watched for changes in this build.
[[nodiscard]] bool ReloadEnabled();

}  // namespace ScreenFiles

template <class T>
using BindFn = void (*)(Bindings<T>&);

// How a component type is bound: T::Bind(Bindings<T>&) when T declares it, or `bind`.
template <class T>
void BindComponent(T* self, const ScreenTree& tree, BindFn<T> bind = nullptr) {
    Bindings<T> b;
    if constexpr (requires { T::BindDialog(b); }) T::BindDialog(b);
    if constexpr (requires { T::Bind(b); }) T::Bind(b);
    if (bind) bind(b);
    b.Apply(self, tree);
}

// Builds a file under `parent` as a new child named after the file, adds T to its root and
// binds it. The object is built inactive and activated at the end (unless the file's root says
// "active": false), so T's Awake sees its fields set.
template <class T>
T* MakeFromFile(std::string_view path, Engine::GameObject* parent, BindFn<T> bind = nullptr) {
    std::string name(
        path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1));
    Engine::GameObject* obj = parent->AddChild(name);
    bool was = obj->activeSelf();
    obj->SetActive(false);
    ScreenTree tree = ScreenFiles::Build(path, *obj);
    bool active = obj->activeSelf() || was;
    T* c = obj->AddComponent<T>();
    BindComponent(c, tree, bind);
    obj->SetActive(active);
    return c;
}

// Registers a screen resource made from its file: the tree, then T on the root, bound.
template <class T>
void RegisterScreenFile(const std::string& path,
                        BindFn<std::conditional_t<std::is_void_v<T>, int, T>> bind = nullptr) {
    auto build = [path, bind](Engine::GameObject& root) {
        ScreenTree tree = ScreenFiles::Build(path, root);
        if constexpr (!std::is_void_v<T>)
            BindComponent(root.AddComponent<T>(), tree, bind);
        else
            (void)bind;
    };
    ScreenRegistry::Register(path, build);
    std::string component;
    if constexpr (!std::is_void_v<T>) component = TypeName(typeid(T));
    ScreenFiles::AddEntry({path, component, build});
}

// A part that is not itself a screen (a kit control, a list cell, a tile): known to the check.
// With a component T, every node that uses the file gets T, bound to the part's own nodes, and
// so does every cell of a list whose "cell" is the file (cell_list.h).
template <class T = void>
void RegisterPartFile(const std::string& path,
                      BindFn<std::conditional_t<std::is_void_v<T>, int, T>> bind = nullptr) {
    ScreenFiles::Entry entry;
    entry.path = path;
    if constexpr (!std::is_void_v<T>) {
        ScreenFiles::RegisterPart(path, [bind](Engine::GameObject& node, const ScreenTree& sub) {
            BindComponent(node.AddComponent<T>(), sub, bind);
        });
        entry.component = TypeName(typeid(T));
        entry.type = &typeid(T);
        entry.make = [path, bind](Engine::GameObject& root) -> Engine::Component* {
            ScreenTree tree = ScreenFiles::Build(path, root);
            T* c = root.AddComponent<T>();
            BindComponent(c, tree, bind);
            return c;
        };
        entry.verify = [make = entry.make](Engine::GameObject& scratch) { make(scratch); };
    } else {
        (void)bind;
        entry.verify = [path](Engine::GameObject& scratch) { ScreenFiles::Build(path, scratch); };
    }
    ScreenFiles::AddEntry(std::move(entry));
}

// ---- template bodies ---------------------------------------------------------------------------

namespace detail {
template <class X>
struct IsRef : std::false_type {};
template <class X>
struct IsRef<Engine::Ref<X>> : std::true_type {
    using type = X;
};
template <class X>
struct IsVector : std::false_type {};
template <class X>
struct IsVector<std::vector<X>> : std::true_type {
    using type = X;
};
template <class X>
struct IsArray : std::false_type {};
template <class X, size_t N>
struct IsArray<std::array<X, N>> : std::true_type {
    using type = X;
    static constexpr size_t size = N;
};
}  // namespace detail

template <class T>
template <class X>
void Bindings<T>::AssignOne(X& field, const ScreenTree::Node& node, const std::string& name,
                            const ScreenTree& tree) {
    static_assert(detail::IsRef<X>::value, "bound fields are Ref<GameObject> or Ref<Component>");
    using C = typename detail::IsRef<X>::type;
    if constexpr (std::is_same_v<C, Engine::GameObject>) {
        field = node.object;
    } else {
        C* c = node.object->template GetComponent<C>();
        if (!c) tree.Fail(node.path, name, "the node has no " + TypeName(typeid(C)));
        field = c;
    }
}

template <class T>
template <class M>
void Bindings<T>::AssignField(M& field, const std::string& name, const ScreenTree& tree) {
    if constexpr (detail::IsVector<M>::value || detail::IsArray<M>::value) {
        // "name[0]", "name[1]", ... in order.
        std::vector<const ScreenTree::Node*> nodes;
        for (size_t i = 0;; ++i) {
            const ScreenTree::Node* n = tree.Find(name + "[" + std::to_string(i) + "]");
            if (!n) break;
            nodes.push_back(&tree.One(name + "[" + std::to_string(i) + "]", name));
        }
        if constexpr (detail::IsArray<M>::value) {
            if (nodes.size() != detail::IsArray<M>::size)
                tree.Fail(name + "[]", name,
                          "needs " + std::to_string(detail::IsArray<M>::size) + " nodes named " +
                              name + "[0].., found " + std::to_string(nodes.size()));
            for (size_t i = 0; i < nodes.size(); ++i) AssignOne(field[i], *nodes[i], name, tree);
        } else {
            if (nodes.empty()) tree.Fail(name + "[0]", name, "no node named " + name + "[0]");
            field.clear();
            field.resize(nodes.size());
            for (size_t i = 0; i < nodes.size(); ++i) AssignOne(field[i], *nodes[i], name, tree);
        }
    } else {
        AssignOne(field, tree.One(name, name), name, tree);
    }
}

// Connects one control to a handler (defined in screen_file.cpp for the engine's controls).
void ConnectClick(Engine::Component* control, std::function<void()> fn);
void ConnectBool(Engine::Component* control, std::function<void(bool)> fn);
void ConnectFloat(Engine::Component* control, std::function<void(float)> fn);

template <class T>
void Bindings<T>::Apply(T* self, const ScreenTree& tree) const {
    for (auto& f : fields_) f.assign(self, tree);
    Engine::Ref<T> ref(self);
    for (auto& c : tree.connections) {
        auto it = handlers_.find(c.handler);
        if (it == handlers_.end())
            tree.Fail(c.node, c.handler,
                      "no handler \"" + c.handler + "\" on " + TypeName(typeid(T)));
        bool ok = std::visit(
            [&](auto fn) {
                using F = decltype(fn);
                if constexpr (std::is_same_v<F, Click>) {
                    if (c.signal != ScreenTree::Signal::Click) return false;
                    ConnectClick(c.control, [ref, fn] {
                        T* t = ref.Get();
                        if (t && !PressBlocked(t->gameObject())) (t->*fn)();
                    });
                } else if constexpr (std::is_same_v<F, OnBool>) {
                    if (c.signal != ScreenTree::Signal::Bool) return false;
                    ConnectBool(c.control, [ref, fn](bool v) {
                        if (T* t = ref.Get()) (t->*fn)(v);
                    });
                } else {
                    if (c.signal != ScreenTree::Signal::Float) return false;
                    ConnectFloat(c.control, [ref, fn](float v) {
                        if (T* t = ref.Get()) (t->*fn)(v);
                    });
                }
                return true;
            },
            it->second);
        if (!ok) tree.Fail(c.node, c.handler, "the handler takes other arguments than the control");
    }
    for (auto& fn : then_) fn(self);
}

}  // namespace CoreUI
