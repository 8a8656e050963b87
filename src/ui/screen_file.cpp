/*
 * Turns JSON screen files into trees of game objects. Build loads the parsed document through a
 * per-App cache and lets Builder walk it: nested files are merged first, then a node gets its
 * rectangle and graphics, its children, its controls, its components and its part binding, in that
 * order. Names and wished-for signal connections are only collected in the ScreenTree, for the
 * code that binds the screen to use. Any mistake in a file is thrown as a ScreenFileError naming
 * file, node and field. In reloading builds a periodic scan drops changed files from the cache and
 * records them under a rising generation number.
 */
#include "ui/screen_file.h"

#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/button.h"
#include "engine/canvas.h"
#include "engine/canvas_group.h"
#include "engine/image.h"
#include "engine/input_field.h"
#include "engine/layout_group.h"
#include "engine/log.h"
#include "engine/raw_image.h"
#include "engine/rect_mask.h"
#include "engine/rect_transform.h"
#include "engine/renderer.h"
#include "engine/resources.h"
#include "engine/scroll_list.h"
#include "engine/shapes.h"
#include "engine/slider.h"
#include "engine/sprite.h"
#include "engine/text.h"
#include "engine/toggle.h"
#include "ui/audio_manager.h"
#include "ui/cell_list.h"
#include "ui/localization.h"
#include "ui/localized_dict.h"
#include "ui/text_helper.h"
#include "ui/ui_button_feedback.h"
#include "ui/ui_kit.h"

namespace CoreUI {

using CorePlugin::Data::Json::JArrayPtr;
using CorePlugin::Data::Json::JObject;
using CorePlugin::Data::Json::JObjectPtr;
using CorePlugin::Data::Json::JToken;
using CorePlugin::Data::Json::JTokenPtr;
using Engine::GameObject;
using Engine::Vec2;
namespace fs = std::filesystem;

// Null when the name is absent. When several nodes share the name, one of them is returned without
// complaint; One is the strict lookup.
const ScreenTree::Node* ScreenTree::Find(std::string_view name) const {
    auto it = named.find(name);
    return it == named.end() ? nullptr : &it->second;
}

// The name must belong to exactly one node. Fail throws, so the iterators are dereferenced only
// when a match exists, and the message for a duplicate gives the paths of two of the nodes.
const ScreenTree::Node& ScreenTree::One(std::string_view name, std::string_view field) const {
    auto [lo, hi] = named.equal_range(name);
    if (lo == hi) Fail(name, field, "no node named \"" + std::string(name) + "\"");
    if (std::next(lo) != hi)
        Fail(lo->second.path, field,
             "more than one node is named \"" + std::string(name) + "\" (also " +
                 std::next(lo)->second.path + ")");
    return lo->second;
}

// Always throws, which lets callers go on after it without testing their value again.
void ScreenTree::Fail(std::string_view node, std::string_view field,
                      const std::string& what) const {
    throw ScreenFileError(file + ": node \"" + std::string(node) + "\", field \"" +
                          std::string(field) + "\": " + what);
}

namespace {

// The files a built instance came from.
class ScreenFileInfo final : public Engine::Component {
public:
    // Resource paths without the language prefix. Build adds to this set and does not replace it,
    // so building a second file onto the same root keeps the first one's entries.
    std::set<std::string> files;
};

// Per running App: parsed files, atlas indexes, custom components, the registered files.
class ScreenFileSystem final : public Engine::AppSystem {
public:
    ScreenFileSystem() {
        // The engine's own: a subtree drawn from a kept picture while it stands still.
        components["RenderCache"] = [](Engine::GameObject& node, auto&, auto&, auto&) {
            node.AddComponent<Engine::RenderCache>();
        };
    }
    // Creates the system on first use, so registering a component or loading a file needs a
    // running App, and the caches belong to that App.
    static ScreenFileSystem& Get() {
        auto& app = Engine::App::Ins();
        auto* sys = app.GetSystem<ScreenFileSystem>();
        return sys ? *sys : *app.AddSystem<ScreenFileSystem>();
    }

    struct Doc {
        // The object handed out to each caller of Load; builders copy it before they alter
        // anything.
        JObjectPtr root;
        // The file's write time when it was read. Scan tests for inequality, so a file replaced by
        // an older copy counts as changed too.
        fs::file_time_type stamp;
        // The path the file was first asked for under, without the language folder; this is the
        // name that ends up in changes.
        std::string resource;
    };
    std::map<std::string, Doc> docs;              // by file on disk
    std::map<std::string, std::string> resolved;  // "<lang>/<path>" -> file on disk
    // Sprite names by atlas, read from the atlas's index text and not from its picture, so names
    // can be checked without a renderer.
    std::map<std::string, std::set<std::string>, std::less<>> atlases;
    // Set as soon as an atlas has been looked for, found or not, so a missing one is not searched
    // for again.
    std::map<std::string, bool, std::less<>> atlasLoaded;
    std::map<std::string, ComponentFactory, std::less<>> components;
    std::map<std::string, PartBinder, std::less<>> parts;  // by the part file's path
    // At most one entry per path, in the order of first registration; AddEntry keeps it so.
    std::vector<ScreenFiles::Entry> entries;
    std::vector<std::pair<long, std::string>> changes;  // (generation, resource path)
    // The number of the latest change, 0 while there has been none. Callers of ChangedSince
    // remember it to ask for later ones.
    long generation = 0;
    std::chrono::steady_clock::time_point lastScan = std::chrono::steady_clock::now();

    // Looks at the disk no more than twice a second, and only in builds that reload screens.
    void Update() override {
        if (!ScreenFiles::ReloadEnabled() || docs.empty()) return;
        auto now = std::chrono::steady_clock::now();
        if (now - lastScan < std::chrono::milliseconds(500)) return;
        lastScan = now;
        Scan();
    }

    // Forgets each file whose write time moved or can no longer be read; the next Load reads it
    // afresh. Nothing is rebuilt here: users of the screens learn of it through ChangedSince.
    void Scan() {
        for (auto it = docs.begin(); it != docs.end();) {
            std::error_code ec;
            auto stamp = fs::last_write_time(it->first, ec);
            if (ec || stamp != it->second.stamp) {
                Engine::Log::Info("[Screens] {} changed, reloading", it->second.resource);
                changes.push_back({++generation, it->second.resource});
                // The remembered locations all go, because a deleted language file must now give
                // way to the shared one and an entry would still point at the old place.
                resolved.clear();
                it = docs.erase(it);
            } else {
                ++it;
            }
        }
    }
};

std::string LanguagePrefix() {
    return CorePlugin::Localization::Localization::CurrentPath();
}

// The file of a resource path: the language's own, else the shared one. Builds that reload
// screens read the source tree's copy when there is one, so an edit shows without a rebuild.
std::string ResolveFile(std::string_view path) {
#if defined(TT_SCREEN_RELOAD) && defined(TT_SOURCE_ASSETS)
    // For "UI/Gallery" with the prefix "zh/" this tries "zh/UI/Gallery.json" and then
    // "UI/Gallery.json". With neither in the source tree, the packaged lookup below decides.
    for (const std::string& p : {LanguagePrefix() + std::string(path), std::string(path)}) {
        fs::path f = fs::path(TT_SOURCE_ASSETS) / "res" / (p + ".json");
        std::error_code ec;
        if (fs::is_regular_file(f, ec)) return f.string();
    }
#endif
    return CorePlugin::Localization::LResources::ResolveFile(path, {".json"});
}

// Lays `over` on top of `base` in a new object, leaving both inputs unchanged; `base` is often the
// cached document, and a change there would leak into later builds. Objects merge member by
// member: {"image": {"sprite": "a", "ppu": 2}} under {"image": {"ppu": 3}} keeps sprite "a" and
// takes ppu 3. Everything else, lists included, is replaced whole.
JObjectPtr MergeNode(const JObjectPtr& base, const JObjectPtr& over) {
    JObjectPtr out = JObject::New();
    for (const auto& [k, v] : *base) out->Add(k, v);
    for (const auto& [k, v] : *over) {
        JTokenPtr old = (*base)[k];
        // "set" is kept out of the merging: an override that brings its own "set" replaces the
        // earlier one entirely.
        if (old->IsObject() && v->IsObject() && k != "set")
            out->Add(k, MergeNode(old->AsObject(), v->AsObject()));
        else
            out->Add(k, v);
    }
    return out;
}

struct Builder {
    // Filled in while building; the Builder only borrows it, so the tree has to outlive the
    // Builder.
    ScreenTree& tree;
    std::vector<std::string> fileStack;  // nested files being built, for cycles and messages

    // Names the innermost file being built, since the faulty line is there, and adds the screen's
    // own file when the two differ in depth: "UI/Kit/Tab (in UI/Shop): node ...".
    [[noreturn]] void Fail(const std::string& node, const std::string& field,
                           const std::string& what) {
        std::string file = fileStack.empty() ? tree.file : fileStack.back();
        std::string via = fileStack.size() > 1 ? " (in " + tree.file + ")" : "";
        throw ScreenFileError(file + via + ": node \"" + node + "\", field \"" + field +
                              "\": " + what);
    }

    // --- values ---------------------------------------------------------------------------
    Vec2 V2(const JTokenPtr& t, const std::string& node, const std::string& field) {
        // A single number serves for both axes, so "scale": 2 means [2, 2].
        if (t->IsNumber()) return {t->AsFloat(), t->AsFloat()};
        if (!t->IsArray() || t->Count() != 2 || !(*t)[0]->IsNumber() || !(*t)[1]->IsNumber())
            Fail(node, field, "expects [x, y]");
        return {(*t)[0]->AsFloat(), (*t)[1]->AsFloat()};
    }
    float Num(const JTokenPtr& t, const std::string& node, const std::string& field) {
        if (!t->IsNumber()) Fail(node, field, "expects a number");
        return t->AsFloat();
    }
    bool Bool(const JTokenPtr& t, const std::string& node, const std::string& field) {
        if (!t->IsBool()) Fail(node, field, "expects true or false");
        return t->AsBool();
    }
    std::string Str(const JTokenPtr& t, const std::string& node, const std::string& field) {
        if (!t->IsString()) Fail(node, field, "expects a text");
        return t->AsString();
    }
    // Accepts "#RRGGBB", "#RRGGBBAA" or a palette name. A malformed hex text falls through to the
    // palette lookup and is refused there with the same message as an unknown name.
    Engine::Color Colour(const JTokenPtr& t, const std::string& node, const std::string& field) {
        std::string s = Str(t, node, field);
        if (!s.empty() && s[0] == '#' && (s.size() == 7 || s.size() == 9)) {
            unsigned v = 0;
            const char* end = s.data() + s.size();
            auto [at, ec] = std::from_chars(s.data() + 1, end, v, 16);
            if (ec == std::errc() && at == end) {  // every digit hexadecimal, "#12345G" is not
                if (s.size() == 7) return Engine::Color::Hex(v);
                // The last two digits are the alpha: "#FF800080" splits into colour FF8000 and
                // alpha 128 / 255, about 0.5. Eight hex digits just fit the 32 bits of v.
                return Engine::Color::Hex(v >> 8, static_cast<float>(v & 0xFF) / 255.f);
            }
        }
        if (auto c = Kit::PaletteColor(s)) return *c;
        Fail(node, field, "\"" + s + "\" is neither a palette colour nor #RRGGBB(AA)");
    }
    // Refuses members that are not listed, so a misspelt one is reported and not silently ignored.
    // A new member of a section must be added to its list as well as to the code that reads it.
    void Known(const JObjectPtr& obj, std::initializer_list<std::string_view> names,
               const std::string& node, const std::string& what) {
        for (const auto& [k, v] : *obj) {
            bool ok = false;
            for (auto n : names) ok = ok || n == k;
            if (!ok) Fail(node, what + "." + k, "unknown member");
        }
    }
    // Plain true stands for an object with no members, so "button": true makes a button with the
    // defaults; false is refused like any other value.
    JObjectPtr Obj(const JTokenPtr& t, const std::string& node, const std::string& field) {
        if (t->IsBool() && t->AsBool()) return JObject::New();
        if (!t->IsObject()) Fail(node, field, "expects an object");
        return t->AsObject();
    }
    Engine::TextAnchor Align(const std::string& s, const std::string& node,
                             const std::string& field) {
        static constexpr std::pair<std::string_view, Engine::TextAnchor> kNames[] = {
            {"upperLeft", Engine::TextAnchor::UpperLeft},
            {"upper", Engine::TextAnchor::UpperCenter},
            {"upperRight", Engine::TextAnchor::UpperRight},
            {"left", Engine::TextAnchor::MiddleLeft},
            {"center", Engine::TextAnchor::MiddleCenter},
            {"right", Engine::TextAnchor::MiddleRight},
            {"lowerLeft", Engine::TextAnchor::LowerLeft},
            {"lower", Engine::TextAnchor::LowerCenter},
            {"lowerRight", Engine::TextAnchor::LowerRight}};
        for (auto& [n, a] : kNames)
            if (n == s) return a;
        Fail(node, field, "unknown alignment \"" + s + "\"");
    }

    // --- components -----------------------------------------------------------------------
    void Rect(GameObject* obj, const JObjectPtr& d, const std::string& node) {
        // The order counts: anchors and pivot come first, then size and position, and the offsets
        // last, so they have the final word when a node gives both.
        auto* rt = Engine::RectTransform::Of(obj);
        // A node without "size" gets a size delta of zero and not the value a fresh RectTransform
        // holds.
        rt->SetSizeDelta({0, 0});
        if (d->ContainsKey("anchor")) {
            JTokenPtr a = (*d)["anchor"];
            // Three forms are accepted: "stretch", four numbers for the lower-left and upper-right
            // anchors, or a single point used for both.
            if (a->IsString() && a->AsString() == "stretch") {
                rt->SetAnchors({0, 0}, {1, 1});
            } else if (a->IsArray() && a->Count() == 4) {
                rt->SetAnchors({Num((*a)[0], node, "anchor"), Num((*a)[1], node, "anchor")},
                               {Num((*a)[2], node, "anchor"), Num((*a)[3], node, "anchor")});
            } else {
                Vec2 v = V2(a, node, "anchor");
                rt->SetAnchors(v, v);
            }
        }
        if (d->ContainsKey("pivot")) rt->SetPivot(V2((*d)["pivot"], node, "pivot"));
        if (d->ContainsKey("size")) rt->SetSizeDelta(V2((*d)["size"], node, "size"));
        rt->SetAnchoredPosition(d->ContainsKey("pos") ? V2((*d)["pos"], node, "pos") : Vec2{0, 0});
        if (d->ContainsKey("offsets")) {
            // Insets from the anchors: [left, bottom, right, top].
            JTokenPtr o = (*d)["offsets"];
            if (!o->IsArray() || o->Count() != 4) Fail(node, "offsets", "expects [l, b, r, t]");
            rt->SetOffsetMin({Num((*o)[0], node, "offsets"), Num((*o)[1], node, "offsets")});
            // Right and top are written as positive insets and negated here: [10, 20, 30, 40]
            // gives a minimum of (10, 20) and a maximum of (-30, -40).
            rt->SetOffsetMax({-Num((*o)[2], node, "offsets"), -Num((*o)[3], node, "offsets")});
        }
        if (d->ContainsKey("scale")) {
            Vec2 s = V2((*d)["scale"], node, "scale");
            obj->SetLocalScale({s.x, s.y, 1});
        }
        if (d->ContainsKey("rotation"))
            obj->SetLocalEulerAngles({0, 0, Num((*d)["rotation"], node, "rotation")});
    }

    Engine::SpritePtr Sprite(const std::string& name, const std::string& node) {
        // "rounded:24" asks for a generated panel with radius 24 in place of an atlas picture.
        // atoi yields 0 for a text that does not start with a number, which the test below
        // refuses.
        if (name.rfind("rounded:", 0) == 0) {
            int r = std::atoi(name.c_str() + 8);
            if (r <= 0) Fail(node, "image.sprite", "bad rounded radius in \"" + name + "\"");
            return Engine::Renderer::Ins() ? Engine::RoundedPanelSprite(r) : nullptr;
        }
        // Checked before the renderer is asked for, so a wrong name fails in windowless runs too.
        if (!ScreenFiles::SpriteExists(name))
            Fail(node, "image.sprite", "no sprite \"" + name + "\" in its atlas");
        if (!Engine::Renderer::Ins()) return nullptr;  // windowless: flat rectangles
        // Splits as SpriteExists does: "Icon/Icon_Lock" is sprite Icon_Lock in atlas Icon, while a
        // name without a slash belongs to atlas Common.
        size_t slash = name.find('/');
        std::string atlas = slash == std::string::npos ? "Common" : name.substr(0, slash);
        std::string sprite = slash == std::string::npos ? name : name.substr(slash + 1);
        return Engine::LoadSprite("UI/Atlas/" + atlas, sprite);
    }

    // Settings run from the general to the explicit: the sprite suggests a drawing type, "type"
    // overrides that, and "fill" overrides both.
    void ImageOf(GameObject* obj, const JObjectPtr& d, const std::string& node, bool selectable) {
        Known(d,
              {"sprite", "color", "type", "raycast", "grey", "preserveAspect", "ppu", "fill",
               "fillAmount", "fillOrigin"},
              node, "image");
        auto* img = obj->AddComponent<Engine::Image>();
        // Only nodes that are buttons, toggles or inputs catch taps by default, so decoration does
        // not block what lies behind it. "raycast" further down changes that either way.
        img->SetRaycastTarget(selectable);
        if (d->ContainsKey("sprite")) {
            Engine::SpritePtr s = Sprite(Str((*d)["sprite"], node, "image.sprite"), node);
            // Sprites with a border are drawn sliced without the file having to say so. In a
            // windowless run s is null and the type stays as it was.
            if (s && s->HasBorder()) img->SetType(Engine::Image::Type::Sliced);
            if (s && Str((*d)["sprite"], node, "image.sprite").rfind("rounded:", 0) == 0)
                img->SetType(Engine::Image::Type::Sliced);
            // s is moved from here, so tests on the sprite have to stay above this line.
            img->SetSprite(std::move(s));
        }
        if (d->ContainsKey("color")) img->SetColor(Colour((*d)["color"], node, "image.color"));
        if (d->ContainsKey("type")) {
            std::string t = Str((*d)["type"], node, "image.type");
            if (t == "simple")
                img->SetType(Engine::Image::Type::Simple);
            else if (t == "sliced")
                img->SetType(Engine::Image::Type::Sliced);
            else if (t == "filled")
                img->SetType(Engine::Image::Type::Filled);
            else
                Fail(node, "image.type", "expects simple, sliced or filled");
        }
        // Naming a fill direction is enough to get a filled image; "type": "filled" need not be
        // given as well.
        if (d->ContainsKey("fill")) {
            std::string m = Str((*d)["fill"], node, "image.fill");
            if (m != "horizontal" && m != "vertical")
                Fail(node, "image.fill", "expects horizontal or vertical");
            img->SetType(Engine::Image::Type::Filled);
            img->SetFillMethod(m == "vertical" ? Engine::Image::FillMethod::Vertical
                                               : Engine::Image::FillMethod::Horizontal);
        }
        if (d->ContainsKey("fillAmount"))
            img->SetFillAmount(Num((*d)["fillAmount"], node, "image.fillAmount"));
        if (d->ContainsKey("fillOrigin"))
            img->SetFillOrigin(static_cast<int>(Num((*d)["fillOrigin"], node, "image.fillOrigin")));
        if (d->ContainsKey("raycast"))
            img->SetRaycastTarget(Bool((*d)["raycast"], node, "raycast"));
        if (d->ContainsKey("grey")) img->SetGrey(Bool((*d)["grey"], node, "image.grey"));
        if (d->ContainsKey("preserveAspect"))
            img->SetPreserveAspect(Bool((*d)["preserveAspect"], node, "image.preserveAspect"));
        if (d->ContainsKey("ppu"))
            img->SetPixelsPerUnitMultiplier(Num((*d)["ppu"], node, "image.ppu"));
    }

    void TextOf(GameObject* obj, const JObjectPtr& d, const std::string& node) {
        Known(d,
              {"key", "text", "style", "size", "bold", "color", "align", "wrap", "rich",
               "lineSpacing", "outline", "shadow", "raycast"},
              node, "text");
        auto* text = obj->AddComponent<Engine::Text>();
        // Labels let taps through to the control they lie on, unless "raycast" asks otherwise.
        text->SetRaycastTarget(false);
        // The base style for texts that name none. The result is dereferenced untested, so the
        // kit's type scale must contain "Body".
        Kit::TextStyle style = *Kit::TypeStyle("Body");
        if (d->ContainsKey("style")) {
            std::string s = Str((*d)["style"], node, "text.style");
            auto st = Kit::TypeStyle(s);
            if (!st) Fail(node, "text.style", "no text style \"" + s + "\" in the type scale");
            style = *st;
        }
        // The style comes first and the node's own members after it, so "style" with "size" keeps
        // the style's weight and colour and changes only the size.
        text->SetFontSize(style.size);
        text->SetBold(style.bold);
        text->SetColor(style.color);
        if (d->ContainsKey("size"))
            text->SetFontSize(static_cast<int>(Num((*d)["size"], node, "text.size")));
        if (d->ContainsKey("bold")) text->SetBold(Bool((*d)["bold"], node, "text.bold"));
        if (d->ContainsKey("color")) text->SetColor(Colour((*d)["color"], node, "text.color"));
        if (d->ContainsKey("align"))
            text->SetAlignment(Align(Str((*d)["align"], node, "text.align"), node, "text.align"));
        if (d->ContainsKey("wrap")) text->SetWrap(Bool((*d)["wrap"], node, "text.wrap"));
        if (d->ContainsKey("rich")) text->SetSupportRichText(Bool((*d)["rich"], node, "text.rich"));
        if (d->ContainsKey("lineSpacing"))
            text->SetLineSpacing(Num((*d)["lineSpacing"], node, "text.lineSpacing"));
        if (d->ContainsKey("raycast"))
            text->SetRaycastTarget(Bool((*d)["raycast"], node, "text.raycast"));
        // "outline": true gives the defaults, the palette's brown at width 2; an object may
        // replace either one.
        if (d->ContainsKey("outline")) {
            JObjectPtr o = Obj((*d)["outline"], node, "text.outline");
            text->SetOutline(o->ContainsKey("color") ? Colour((*o)["color"], node, "outline.color")
                                                     : Kit::Palette::Brown,
                             static_cast<int>((*o)["width"]->OptFloat(2)));
        }
        // By default a black shadow at 35% opacity, offset by -3 vertically.
        if (d->ContainsKey("shadow")) {
            JObjectPtr o = Obj((*d)["shadow"], node, "text.shadow");
            text->SetShadow(
                o->ContainsKey("color") ? Colour((*o)["color"], node, "shadow.color")
                                        : Engine::Color::Hex(0, 0.35f),
                o->ContainsKey("offset") ? V2((*o)["offset"], node, "shadow.offset") : Vec2{0, -3});
        }
        if (CorePlugin::Localization::Localization::Language() == LanguageEnum::zht)
            text->SetScript(Engine::TextScript::Traditional);
        // "key" takes precedence: a "text" beside it is ignored. An unknown key stops the build,
        // so a missing translation shows up as an error naming the node.
        if (d->ContainsKey("key")) {
            std::string key = Str((*d)["key"], node, "text.key");
            const auto& dict = LocalizedDict::Ins().Dict();
            // Without loaded tables (some tests) keys cannot be checked; the check loads them.
            if (!dict.empty() && !dict.count(key))
                Fail(node, "text.key",
                     "no text \"" + key + "\" in the " +
                         std::string(CorePlugin::Localization::LanguageName(
                             CorePlugin::Localization::Localization::Language())) +
                         " tables");
            // The helper holds the key on the object, which ties the text to the tables and not to
            // the string set now.
            auto* helper = obj->AddComponent<CoreLocalization::TextHelper>();
            helper->Key = key;
            // Shown now as well: objects made under an active parent had their Awake already.
            text->SetText(dict.empty() ? key : LocalizedUtil::T(key));
        } else if (d->ContainsKey("text")) {
            text->SetText(Str((*d)["text"], node, "text.text"));
        }
    }

    // Shared by buttons and toggles. Without any members a control gets the scaling feedback and
    // the click sound; "feedback": "none" and "sound": "" switch them off separately.
    void Feedback(GameObject* obj, const JObjectPtr& d, const std::string& node,
                  const std::string& what) {
        std::string fb =
            d->ContainsKey("feedback") ? Str((*d)["feedback"], node, what + ".feedback") : "scale";
        if (fb == "scale")
            obj->AddComponent<UIButtonScale>();
        else if (fb != "none")
            Fail(node, what + ".feedback", "expects scale or none");
        std::string sound =
            d->ContainsKey("sound") ? Str((*d)["sound"], node, what + ".sound") : "Audio/click";
        if (!sound.empty()) obj->AddComponent<AutoAudioBtn>()->AudioClipPath = sound;
    }

    // Looks up a node that a control names as one of its parts. A member left out gives null,
    // which callers treat as "no such part"; a member that names nothing is an error. ".." means
    // the parent, which lets toggles side by side share a group there.
    GameObject* Child(GameObject* obj, const JObjectPtr& d, const char* member,
                      const std::string& node, const std::string& what) {
        if (!d->ContainsKey(member)) return nullptr;
        std::string p = Str((*d)[member], node, what + "." + member);
        GameObject* c = p == ".." ? obj->Parent() : obj->Find(p);
        if (!c) Fail(node, what + "." + member, "no child \"" + p + "\"");
        return c;
    }

    // Only notes the handler's name beside the control. Nothing is attached here, because the
    // object owning the handlers is not known to the builder; BindPart or the user of the tree
    // does it later.
    void Connect(const JObjectPtr& d, const char* member, const std::string& node,
                 ScreenTree::Signal sig, Engine::Component* control) {
        if (d->ContainsKey(member))
            tree.connections.push_back({node, Str((*d)[member], node, member), sig, control});
    }

    // Controls whose parts are children: wired after the children exist.
    void Controls(GameObject* obj, const JObjectPtr& d, const std::string& node) {
        // The image made earlier from this same node, or null when the node has none. Controls
        // then go without a target graphic and without the enlarged hit area.
        auto* img = obj->GetComponent<Engine::Image>();
        if (d->ContainsKey("button")) {
            JObjectPtr b = Obj((*d)["button"], node, "button");
            Known(b, {"onClick", "feedback", "sound", "interactable"}, node, "button");
            auto* button = obj->AddComponent<Engine::Button>();
            if (img) button->SetTargetGraphic(img);
            // Small pictures still get a touch area of at least the kit's size on both axes.
            if (img) img->SetMinHitSize({Kit::kMinHitSize, Kit::kMinHitSize});
            if (b->ContainsKey("interactable"))
                button->SetInteractable(Bool((*b)["interactable"], node, "button.interactable"));
            Feedback(obj, b, node, "button");
            Connect(b, "onClick", node, ScreenTree::Signal::Click, button);
        }
        if (d->ContainsKey("toggle")) {
            JObjectPtr t = Obj((*d)["toggle"], node, "toggle");
            Known(t, {"on", "graphic", "onChanged", "feedback", "sound", "group"}, node, "toggle");
            auto* toggle = obj->AddComponent<Engine::Toggle>();
            if (img) toggle->SetTargetGraphic(img);
            if (img) img->SetMinHitSize({Kit::kMinHitSize, Kit::kMinHitSize});
            if (GameObject* g = Child(obj, t, "graphic", node, "toggle")) {
                auto* graphic = g->GetComponent<Engine::Graphic>();
                if (!graphic) Fail(node, "toggle.graphic", "the child draws nothing");
                toggle->SetGraphic(graphic);
            }
            // Off unless the file says otherwise, and set without notifying, since a starting
            // state is not a change made by the user.
            toggle->SetIsOnWithoutNotify(t->ContainsKey("on") &&
                                         Bool((*t)["on"], node, "toggle.on"));
            if (GameObject* g = Child(obj, t, "group", node, "toggle")) {
                auto* group = g->GetComponent<Engine::ToggleGroup>();
                // The first toggle to name a node as its group creates the ToggleGroup there; the
                // following ones find it and join.
                if (!group) group = g->AddComponent<Engine::ToggleGroup>();
                toggle->SetGroup(group);
            }
            Feedback(obj, t, node, "toggle");
            Connect(t, "onChanged", node, ScreenTree::Signal::Bool, toggle);
        }
        if (d->ContainsKey("slider")) {
            JObjectPtr s = Obj((*d)["slider"], node, "slider");
            Known(s,
                  {"fill", "handle", "value", "min", "max", "whole", "interactable", "onChanged"},
                  node, "slider");
            auto* slider = obj->AddComponent<Engine::Slider>();
            if (GameObject* f = Child(obj, s, "fill", node, "slider"))
                slider->SetFillRect(Engine::RectTransform::Of(f));
            if (GameObject* h = Child(obj, s, "handle", node, "slider")) {
                slider->SetHandleRect(Engine::RectTransform::Of(h));
                // The handle becomes the target graphic only if it draws something; a bare node
                // can still serve as the handle's rectangle.
                if (auto* g = h->GetComponent<Engine::Graphic>()) slider->SetTargetGraphic(g);
            }
            // Either end may be given alone: "max": 10 makes the range 0 to 10, "min": -1 makes it
            // -1 to 1.
            if (s->ContainsKey("min") || s->ContainsKey("max"))
                slider->SetRange((*s)["min"]->OptFloat(0), (*s)["max"]->OptFloat(1));
            if (s->ContainsKey("whole"))
                slider->SetWholeNumbers(Bool((*s)["whole"], node, "slider.whole"));
            if (s->ContainsKey("interactable"))
                slider->SetInteractable(Bool((*s)["interactable"], node, "slider.interactable"));
            // Set once the range and the whole-number rule are in place. Without "value" the
            // slider starts at its lower end.
            slider->SetValueWithoutNotify(s->ContainsKey("value")
                                              ? Num((*s)["value"], node, "slider.value")
                                              : slider->minValue());
            Connect(s, "onChanged", node, ScreenTree::Signal::Float, slider);
        }
        if (d->ContainsKey("input")) {
            JObjectPtr in = Obj((*d)["input"], node, "input");
            Known(in, {"text", "placeholder", "limit", "value", "content"}, node, "input");
            auto* field = obj->AddComponent<Engine::InputField>();
            if (img) field->SetTargetGraphic(img);
            if (GameObject* t = Child(obj, in, "text", node, "input")) {
                auto* text = t->GetComponent<Engine::Text>();
                if (!text) Fail(node, "input.text", "the child has no text");
                field->SetTextComponent(text);
            }
            if (GameObject* p = Child(obj, in, "placeholder", node, "input")) {
                auto* g = p->GetComponent<Engine::Graphic>();
                if (!g) Fail(node, "input.placeholder", "the child draws nothing");
                field->SetPlaceholder(g);
            }
            if (in->ContainsKey("limit"))
                field->SetCharacterLimit(
                    static_cast<int>(Num((*in)["limit"], node, "input.limit")));
            if (in->ContainsKey("content")) {
                using Content = Engine::InputField::ContentType;
                // Built once and shared by all inputs; a new content type has to be added both
                // here and to the message below.
                static const std::map<std::string, Content, std::less<>> kinds = {
                    {"standard", Content::Standard},
                    {"digits", Content::Digits},
                    {"code", Content::Code},
                    {"name", Content::Name},
                    {"password", Content::Password}};
                std::string kind = Str((*in)["content"], node, "input.content");
                auto it = kinds.find(kind);
                if (it == kinds.end())
                    Fail(node, "input.content",
                         "\"" + kind + "\" is none of standard, digits, code, name, password");
                field->SetContentType(it->second);
            }
            if (in->ContainsKey("value"))
                field->SetTextWithoutNotify(Str((*in)["value"], node, "input.value"));
        }
        if (d->ContainsKey("scrollList")) {
            JObjectPtr s = Obj((*d)["scrollList"], node, "scrollList");
            Known(s,
                  {"cell", "cellSize", "spacing", "spacingAcross", "columns", "horizontal",
                   "padding", "count"},
                  node, "scrollList");
            auto* list = obj->AddComponent<Engine::ScrollList>();
            // Only "horizontal": true changes the scrolling direction, and it turns the vertical
            // one off at the same time.
            if (s->ContainsKey("horizontal") &&
                Bool((*s)["horizontal"], node, "scrollList.horizontal")) {
                list->SetHorizontal(true);
                list->SetVertical(false);
            }
            if (s->ContainsKey("cellSize"))
                list->SetCellSize(V2((*s)["cellSize"], node, "scrollList.cellSize"));
            list->SetSpacing((*s)["spacing"]->OptFloat(0), (*s)["spacingAcross"]->OptFloat(0));
            if (s->ContainsKey("columns"))
                list->SetConstraintCount(
                    static_cast<int>(Num((*s)["columns"], node, "scrollList.columns")));
            if (s->ContainsKey("padding")) {
                Vec2 p = V2((*s)["padding"], node, "scrollList.padding");
                list->SetPadding(p.x, p.y);
            }
            if (s->ContainsKey("cell")) {
                std::string cell = Str((*s)["cell"], node, "scrollList.cell");
                // A broken or missing cell file is thus reported against this list while the
                // screen is built, not when a first cell is needed.
                Load(cell, node, "scrollList.cell");  // checked now, built per cell later
                // Counted among the screen's files, so FilesOf lists it and an edit to the cell
                // can be traced to this screen.
                tree.files.insert(cell);
                UseCellFile(*list, cell);
                // Read only together with "cell", and after the cell file is in place.
                if (s->ContainsKey("count"))
                    list->SetCount(static_cast<int>(Num((*s)["count"], node, "scrollList.count")));
            }
        }
    }

    // Fills the LayoutGroup's settings but does not place anything; Node calls its Layout once the
    // node is finished.
    void Layout(GameObject* obj, const JObjectPtr& l, const std::string& node) {
        Known(l, {"type", "padding", "spacing", "align", "cellSize", "columns", "fit"}, node,
              "layout");
        auto* g = obj->AddComponent<Engine::LayoutGroup>();
        std::string type =
            l->ContainsKey("type") ? Str((*l)["type"], node, "layout.type") : "horizontal";
        if (type == "horizontal")
            g->kind = Engine::LayoutGroup::Kind::Horizontal;
        else if (type == "vertical")
            g->kind = Engine::LayoutGroup::Kind::Vertical;
        else if (type == "grid")
            g->kind = Engine::LayoutGroup::Kind::Grid;
        else
            Fail(node, "layout.type", "expects horizontal, vertical or grid");
        if (l->ContainsKey("padding")) {
            JTokenPtr p = (*l)["padding"];
            if (p->IsNumber()) {
                float v = p->AsFloat();
                g->padding = {v, v, v, v};
            } else if (p->IsArray() && p->Count() == 4) {
                // The order here is left, right, top, bottom, unlike "offsets" in Rect, which
                // reads left, bottom, right, top.
                g->padding = {
                    Num((*p)[0], node, "layout.padding"), Num((*p)[1], node, "layout.padding"),
                    Num((*p)[2], node, "layout.padding"), Num((*p)[3], node, "layout.padding")};
            } else {
                Fail(node, "layout.padding", "expects a number or [left, right, top, bottom]");
            }
        }
        if (l->ContainsKey("spacing")) g->spacing = V2((*l)["spacing"], node, "layout.spacing");
        if (l->ContainsKey("align"))
            g->childAlignment =
                Align(Str((*l)["align"], node, "layout.align"), node, "layout.align");
        if (l->ContainsKey("cellSize")) g->cellSize = V2((*l)["cellSize"], node, "layout.cellSize");
        if (l->ContainsKey("columns"))
            g->columns = static_cast<int>(Num((*l)["columns"], node, "layout.columns"));
        if (l->ContainsKey("fit")) {
            std::string f = Str((*l)["fit"], node, "layout.fit");
            if (f != "width" && f != "height" && f != "both")
                Fail(node, "layout.fit", "expects width, height or both");
            // Phrased by exclusion so that "both" sets the two flags: "width" is not "height", so
            // fitWidth holds, and fitHeight does not.
            g->fitWidth = f != "height";
            g->fitHeight = f != "width";
        }
    }

    // Adds the place of use to whatever goes wrong. A file already on the stack would be building
    // itself inside itself without end, so it is refused; using one file twice side by side is
    // fine, as Node takes it off the stack when that subtree is done.
    JObjectPtr Load(const std::string& path, const std::string& node, const std::string& field) {
        for (auto& f : fileStack)
            if (f == path) Fail(node, field, "\"" + path + "\" uses itself");
        try {
            return ScreenFiles::Load(path);
        } catch (const ScreenFileError& e) {
            Fail(node, field, e.what());
        }
    }

    // --- nodes ----------------------------------------------------------------------------
    using Overrides = std::vector<std::pair<std::string, JObjectPtr>>;

    // Builds `desc` into `obj`; `rel` is the node's path inside its own file (for "set"),
    // `path` its path below the tree's root (for messages and binding).
    void Node(GameObject* obj, JObjectPtr desc, const std::string& rel, const std::string& path,
              const Overrides& overrides, bool isRoot) {
        // A nested file: its root, with this node's members over it. A file's root may itself
        // use another file (a colour of the kit's button), so this repeats.
        bool nested = desc->ContainsKey("use");
        // How many files this node pushed onto fileStack; the same number must come off at the
        // end.
        int depth = 0;
        // The first file of the chain that is a part with a component binds this subtree.
        const PartBinder* part = nullptr;
        std::string partFile;
        // Connections from this position on belong to this node's subtree, which is how BindPart
        // later tells them from those made before.
        const size_t firstConnection = tree.connections.size();
        Overrides inner;
        if (nested) {
            // Overrides from the files above that reach into this one.
            std::string prefix = rel + "/";
            for (auto& [p, o] : overrides)
                if (p.rfind(prefix, 0) == 0) inner.push_back({p.substr(prefix.size()), o});
        }
        // Each turn replaces desc with the used file's root under this node's members. That root's
        // own "use" and "set" survive the merge, so the loop carries on until a file uses no
        // other.
        while (desc->ContainsKey("use")) {
            std::string use = Str((*desc)["use"], path, "use");
            JObjectPtr base = Load(use, path.empty() ? "<root>" : path, "use");
            // Only the outermost part in the chain binds the subtree; parts deeper in the same
            // chain are passed over. The pointer stays good while the build runs, since entries of
            // a std::map do not move.
            if (!part)
                if (auto it = ScreenFileSystem::Get().parts.find(use);
                    it != ScreenFileSystem::Get().parts.end()) {
                    part = &it->second;
                    partFile = use;
                }
            // This level's "set" is weaker than the ones already collected from above.
            Overrides mine;
            if (desc->ContainsKey("set"))
                for (const auto& [k, v] : *Obj((*desc)["set"], path, "set"))
                    mine.push_back({k, Obj(v, path, "set." + k)});
            // Overrides are applied front to back and the last one wins, so each deeper file's
            // "set" goes to the front and the outermost user keeps the final say.
            inner.insert(inner.begin(), mine.begin(), mine.end());
            // "use" and "set" are dealt with by now; left in, the same "use" would come up again
            // on the next turn.
            JObjectPtr own = JObject::New();
            for (const auto& [k, v] : *desc)
                if (k != "use" && k != "set") own->Add(k, v);
            // The instance's children come after the file's own (a panel's content).
            JTokenPtr baseKids = (*base)["children"], ownKids = (*own)["children"];
            desc = MergeNode(base, own);
            // The merge alone would have let the instance's list replace the file's. A file with
            // [Title, Close] and an instance with [Body] becomes [Title, Close, Body].
            if (baseKids->IsArray() && ownKids->IsArray()) {
                auto all = CorePlugin::Data::Json::JArray::New();
                for (const JTokenPtr& k : baseKids->AsArray()->Nodes()) all->Add(k);
                for (const JTokenPtr& k : ownKids->AsArray()->Nodes()) all->Add(k);
                desc->Add("children", all);
            }
            // Pushed only after a successful Load, so the file is not mistaken for using itself;
            // from here on messages name it.
            fileStack.push_back(use);
            tree.files.insert(use);
            // A limit on one chain of "use" in a single node; children start counting again from
            // zero.
            if (++depth > 16) Fail(path, "use", "files use each other more than 16 deep");
        }
        // Inside a nested file only the re-addressed overrides apply and paths restart at its
        // root. An ordinary node passes on the list and the path it was given.
        const Overrides& here = nested ? inner : overrides;
        const std::string& relHere = nested ? std::string() : rel;

        // "use" and "set" can no longer occur here for a nested node; "repeat" was taken out by
        // the parent, and "comment" is accepted and ignored.
        Known(desc,
              {"name",     "use",        "set",          "repeat",      "active", "anchor",
               "pivot",    "size",       "pos",          "offsets",     "scale",  "rotation",
               "image",    "rawImage",   "text",         "button",      "toggle", "slider",
               "input",    "scrollList", "mask",         "canvasGroup", "layout", "components",
               "children", "raycast",    "ignoreLayout", "comment"},
              path.empty() ? "<root>" : path, "");
        std::string shown = path.empty() ? "<root>" : path;
        if (!isRoot || desc->ContainsKey("name")) {
            if (desc->ContainsKey("name")) obj->SetName(Str((*desc)["name"], shown, "name"));
        }
        // Entered before children, controls and components, so those may look it up. A repeated
        // name is kept as well, which is what lets One report it.
        if (!path.empty() || isRoot) tree.named.insert({obj->name(), {obj, shown}});

        // On this branch Rect does not run, so a root's pivot, pos, offsets, scale and rotation
        // count only when it also gives an anchor or a size.
        if (isRoot && !desc->ContainsKey("anchor") && !desc->ContainsKey("size"))
            Engine::RectTransform::Of(obj)->Stretch();  // a screen covers its parent by default
        else
            Rect(obj, desc, shown);

        // A slider is not counted, so its node's image catches taps only if the file says
        // "raycast": true.
        bool selectable = desc->ContainsKey("button") || desc->ContainsKey("toggle") ||
                          desc->ContainsKey("input");
        if (desc->ContainsKey("image"))
            ImageOf(obj, Obj((*desc)["image"], shown, "image"), shown, selectable);
        if (desc->ContainsKey("rawImage")) {
            JObjectPtr r = Obj((*desc)["rawImage"], shown, "rawImage");
            Known(r, {"color", "raycast"}, shown, "rawImage");
            auto* raw = obj->AddComponent<Engine::RawImage>();
            raw->SetRaycastTarget(r->ContainsKey("raycast") &&
                                  Bool((*r)["raycast"], shown, "rawImage.raycast"));
            if (r->ContainsKey("color"))
                raw->SetColor(Colour((*r)["color"], shown, "rawImage.color"));
        }
        if (desc->ContainsKey("text")) TextOf(obj, Obj((*desc)["text"], shown, "text"), shown);
        // Comes after the image and text sections and therefore overrides the raycast setting of
        // the graphic it finds.
        if (desc->ContainsKey("raycast"))
            if (auto* g = obj->GetComponent<Engine::Graphic>())
                g->SetRaycastTarget(Bool((*desc)["raycast"], shown, "raycast"));
        if (desc->ContainsKey("ignoreLayout") &&
            Bool((*desc)["ignoreLayout"], shown, "ignoreLayout"))
            obj->AddComponent<Engine::LayoutElement>();
        if (desc->ContainsKey("mask") && Bool((*desc)["mask"], shown, "mask"))
            obj->AddComponent<Engine::RectMask>();
        if (desc->ContainsKey("canvasGroup")) {
            JObjectPtr c = Obj((*desc)["canvasGroup"], shown, "canvasGroup");
            Known(c, {"alpha", "interactable", "blocksRaycasts"}, shown, "canvasGroup");
            auto* g = obj->AddComponent<Engine::CanvasGroup>();
            g->SetAlpha((*c)["alpha"]->OptFloat(1));
            g->SetInteractable((*c)["interactable"]->OptBool(true));
            g->SetBlocksRaycasts((*c)["blocksRaycasts"]->OptBool(true));
        }

        // Children, with repeats and the overrides aimed at them.
        if (desc->ContainsKey("children")) {
            JTokenPtr kids = (*desc)["children"];
            if (!kids->IsArray()) Fail(shown, "children", "expects a list of nodes");
            for (const JTokenPtr& k : kids->AsArray()->Nodes()) {
                JObjectPtr kd = Obj(k, shown, "children");
                int repeat = 1;
                // A repeat of 0 builds no child at all, and fractions are cut off.
                if (kd->ContainsKey("repeat"))
                    repeat = static_cast<int>(Num((*kd)["repeat"], shown, "children.repeat"));
                std::string baseName = (*kd)["name"]->OptString("");
                if (baseName.empty() && kd->ContainsKey("use")) {
                    std::string use = (*kd)["use"]->OptString("");
                    // "UI/Kit/Tab" gives "Tab". Without a slash rfind returns npos, and npos + 1
                    // wraps to 0, so the whole text is taken.
                    baseName = use.substr(use.rfind('/') + 1);
                }
                if (baseName.empty()) baseName = "Node";
                for (int i = 0; i < repeat; ++i) {
                    std::string name = baseName;
                    // "Star[]" repeated three times gives "Star[0]", "Star[1]" and "Star[2]".
                    // Without the brackets the copies share one name, and looking that name up
                    // with One fails.
                    if (size_t b = name.find("[]"); b != std::string::npos)
                        name =
                            name.substr(0, b) + "[" + std::to_string(i) + "]" + name.substr(b + 2);
                    std::string childRel = relHere.empty() ? name : relHere + "/" + name;
                    // The path with its brackets still empty. An override for "Row/Star[]" reaches
                    // all the copies, one for "Row/Star[2]" only the third.
                    std::string origRel = relHere.empty() ? baseName : relHere + "/" + baseName;
                    // Each copy gets its own description, because kd belongs to the cached file or
                    // a merged node and must not pick up one copy's name or overrides.
                    JObjectPtr cd = JObject::New();
                    for (const auto& [m, v] : *kd)
                        if (m != "repeat") cd->Add(m, v);
                    cd->Add("name", JTokenPtr(name));
                    // Matching overrides are merged in list order, so a later entry wins even over
                    // a more specific earlier one. This happens before the child opens its own
                    // "use", so an override also beats the members of the file used there.
                    for (auto& [p, o] : here)
                        if (p == childRel || (p == origRel && origRel != childRel))
                            cd = MergeNode(cd, o);
                    GameObject* child = obj->AddChild(name);
                    Node(child, cd, childRel, path.empty() ? name : path + "/" + name, here, false);
                }
            }
        }

        // Needs the children, since a toggle's graphic or a slider's handle is found by its path
        // below this node.
        Controls(obj, desc, shown);
        if (desc->ContainsKey("layout"))
            Layout(obj, Obj((*desc)["layout"], shown, "layout"), shown);
        // Factories run after the controls, so a component may rely on the toggle or button of its
        // node being there. They see the nodes built so far, not those that follow in the file.
        if (desc->ContainsKey("components")) {
            JTokenPtr list = (*desc)["components"];
            if (!list->IsArray()) Fail(shown, "components", "expects a list");
            auto& sys = ScreenFileSystem::Get();
            for (const JTokenPtr& c : list->AsArray()->Nodes()) {
                JObjectPtr cd = Obj(c, shown, "components");
                std::string type = (*cd)["type"]->OptString("");
                auto it = sys.components.find(type);
                if (it == sys.components.end())
                    Fail(shown, "components", "no component type \"" + type + "\" is registered");
                it->second(*obj, cd, tree, shown);
            }
        }
        // The children are complete at this point, and nested groups have been laid out already
        // because their Node calls returned earlier.
        if (auto* g = obj->GetComponent<Engine::LayoutGroup>()) g->Layout();
        if (part) BindPart(obj, *part, partFile, shown, firstConnection);
        // Applied after children, components and the part's binding are set up, so an inactive
        // node is still built in full.
        if (desc->ContainsKey("active")) obj->SetActive(Bool((*desc)["active"], shown, "active"));
        // Takes off what this node pushed, so that the next sibling may use the same files and
        // messages name the right one.
        for (int i = 0; i < depth; ++i) fileStack.pop_back();
    }

    // The part's component takes the nodes below `obj` and the controls built since
    // `firstConnection`; those controls are no longer the screen's to connect.
    void BindPart(GameObject* obj, const PartBinder& bind, const std::string& file,
                  const std::string& shown, size_t firstConnection) {
        // A tree of its own for the part, alive only during the call to bind; a binder must not
        // keep references into it.
        ScreenTree sub;
        sub.file = tree.file + " (part " + file + ")";
        sub.root = obj;
        sub.files.insert(file);
        // Climbs from each named node towards the root and takes those that pass obj, obj itself
        // included. The entries stay in the screen's tree too, so the screen can still look them
        // up.
        for (auto& [name, node] : tree.named)
            for (const GameObject* o = node.object; o; o = o->Parent())
                if (o == obj) {
                    sub.named.insert({name, node});
                    break;
                }
        // Lets the part's bindings refer to its own root by "." whatever name the instance was
        // given.
        sub.named.insert({".", {obj, shown}});
        // Parts nested further in have finished and removed their connections, so what remains
        // belongs to this part. The copy has to come before the erase, which invalidates the
        // iterators.
        auto from = tree.connections.begin() + static_cast<std::ptrdiff_t>(firstConnection);
        sub.connections.assign(from, tree.connections.end());
        tree.connections.erase(from, tree.connections.end());
        bind(*obj, sub);
    }
};

}  // namespace

namespace ScreenFiles {

// Fixed when the program is compiled. It governs the regular scan in Update; CheckForChanges works
// regardless of it.
bool ReloadEnabled() {
#ifdef TT_SCREEN_RELOAD
    return true;
#else
    return false;
#endif
}

// Returns the parsed document, reading each file on disk once until Scan drops it. The object is
// the cached one, so callers must not change it. A file that cannot be found, read or parsed, or
// that is not an object, throws a ScreenFileError naming the path.
JObjectPtr Load(std::string_view path) {
    auto& sys = ScreenFileSystem::Get();
    // Resolved once per language and path: a board builds its tiles from one file many times.
    std::string key = LanguagePrefix() + std::string(path);
    auto found = sys.resolved.find(key);
    std::string file = found != sys.resolved.end() ? found->second : ResolveFile(path);
    // Only hits are remembered, so a file that was missing can be found by a later call.
    if (found == sys.resolved.end() && !file.empty()) sys.resolved.emplace(key, file);
    if (file.empty())
        throw ScreenFileError(std::string(path) + ": no screen file (looked for " +
                              LanguagePrefix() + std::string(path) + ".json and " +
                              std::string(path) + ".json)");
    // Keyed by the file and not by the request, so languages that fall back to one shared file
    // also share its document.
    if (auto it = sys.docs.find(file); it != sys.docs.end()) return it->second.root;
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Tested after the read, so this one check covers a file that does not open.
    if (!in) throw ScreenFileError(std::string(path) + ": cannot read " + file);
    JTokenPtr doc;
    try {
        doc = JToken::Parse(text.str());
    } catch (const CorePlugin::Data::Json::JException& e) {
        throw ScreenFileError(std::string(path) + ": " + e.what());
    }
    if (!doc || !doc->IsObject()) throw ScreenFileError(std::string(path) + ": not a JSON object");
    std::error_code ec;
    // If the write time cannot be read, the stamp is the smallest time value; once the time can be
    // read, Scan sees a difference and has the file loaded again.
    sys.docs[file] = {doc->AsObject(), fs::last_write_time(file, ec), std::string(path)};
    return doc->AsObject();
}

// Builds the file at `path` into an existing root and returns what a binder needs. If something
// fails part-way the exception passes through and the objects made so far stay under the root;
// clearing them is up to the caller.
ScreenTree Build(std::string_view path, GameObject& root) {
    ScreenTree tree;
    tree.file = std::string(path);
    tree.root = &root;
    tree.files.insert(tree.file);
    JObjectPtr doc = Load(path);
    // The stack starts with the screen's own file, so a nested file that uses the screen again is
    // caught as a cycle.
    Builder b{tree, {tree.file}};
    b.Node(&root, doc, "", "", {}, true);
    // Added after the walk, so component factories do not yet find "." in the screen's tree.
    tree.named.insert({".", {&root, "<root>"}});
    auto* info = root.GetComponent<ScreenFileInfo>();
    // A root may be built onto more than once; it keeps a single record of its files.
    if (!info) info = root.AddComponent<ScreenFileInfo>();
    info->files.insert(tree.files.begin(), tree.files.end());
    return tree;
}

// Registering a type again replaces its factory. It must be known before a file naming it is
// built, or Node refuses that file.
void RegisterComponent(std::string type, ComponentFactory factory) {
    ScreenFileSystem::Get().components[std::move(type)] = std::move(factory);
}

// Takes effect for builds that follow; screens already built keep the binding they got. A second
// binder for the same path replaces the first.
void RegisterPart(std::string path, PartBinder binder) {
    ScreenFileSystem::Get().parts[std::move(path)] = std::move(binder);
}

// Checks a sprite's name against its atlas's index. The index is read at the first question about
// that atlas and kept; Scan does not refresh it, so sprites added later are not seen in the same
// run.
bool SpriteExists(std::string_view sprite) {
    size_t slash = sprite.find('/');
    std::string atlas(slash == std::string_view::npos ? "Common" : sprite.substr(0, slash));
    std::string_view name = slash == std::string_view::npos ? sprite : sprite.substr(slash + 1);
    auto& sys = ScreenFileSystem::Get();
    if (!sys.atlasLoaded.count(atlas)) {
        // Marked before the read, so an atlas without an index costs one attempt and then answers
        // false for each name.
        sys.atlasLoaded[atlas] = true;
        auto text = Engine::Resources::LoadText("UI/Atlas/" + atlas);
        auto doc = JObject::OptParse(text ? *text : std::string());
        auto& names = sys.atlases[atlas];
        // Held here: for a missing atlas the accessor hands out a fresh empty object that the
        // loop would otherwise outlive.
        const auto sprites = (*doc)["Sprites"]->OptObject();
        for (const auto& [k, v] : *sprites) names.insert(k);
    }
    auto it = sys.atlases.find(atlas);
    return it != sys.atlases.end() && it->second.count(std::string(name));
}

// Scans at once, without the half-second wait of Update.
void CheckForChanges() {
    ScreenFileSystem::Get().Scan();
}

// The pointer leads into a vector, so it holds only until AddEntry next adds an entry; Registered
// gives a copy to keep.
const Entry* FindEntry(std::string_view path) {
    for (auto& e : ScreenFileSystem::Get().entries)
        if (e.path == path) return &e;
    return nullptr;
}

std::vector<Entry> Registered() {
    return ScreenFileSystem::Get().entries;
}

// An entry with a known path is replaced where it stands, so registering again neither duplicates
// it nor changes the order.
void AddEntry(Entry entry) {
    auto& entries = ScreenFileSystem::Get().entries;
    for (auto& e : entries)
        if (e.path == entry.path) {
            e = std::move(entry);
            return;
        }
    entries.push_back(std::move(entry));
}

// Returns the paths that changed after the caller's generation and moves that number up to date,
// so the next call reports only newer ones. From 3, with changes 4 and 5 recorded, both paths come
// back and the number becomes 5; a file changed twice appears once.
std::set<std::string> ChangedSince(long& generation) {
    auto& sys = ScreenFileSystem::Get();
    std::set<std::string> out;
    for (auto& [g, path] : sys.changes)
        if (g > generation) out.insert(path);
    generation = sys.generation;
    return out;
}

// Null for a null instance and for an object no file was built onto. The set belongs to the
// instance's component, so the pointer must not be kept longer than the instance.
const std::set<std::string>* FilesOf(const GameObject* instance) {
    auto* info = instance ? instance->GetComponent<ScreenFileInfo>() : nullptr;
    return info ? &info->files : nullptr;
}

}  // namespace ScreenFiles

// The cast gives null for a control of another kind, or for none, and the handler is then dropped
// without a message. ConnectBool and ConnectFloat do the same for toggles and sliders.
void ConnectClick(Engine::Component* control, std::function<void()> fn) {
    if (auto* b = dynamic_cast<Engine::Button*>(control)) b->onClick().AddListener(std::move(fn));
}
void ConnectBool(Engine::Component* control, std::function<void(bool)> fn) {
    if (auto* t = dynamic_cast<Engine::Toggle*>(control))
        t->onValueChanged().AddListener(std::move(fn));
}
void ConnectFloat(Engine::Component* control, std::function<void(float)> fn) {
    if (auto* s = dynamic_cast<Engine::Slider*>(control))
        s->onValueChanged().AddListener(std::move(fn));
}

}  // namespace CoreUI
