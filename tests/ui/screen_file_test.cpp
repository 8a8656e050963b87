// Screen files: building, binding by name, nested files with overrides, layout groups, the
// errors a broken file gives, the dialog base, typed opening, the screen check and reloading.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/app.h"
#include "engine/button.h"
#include "engine/image.h"
#include "engine/input.h"
#include "engine/rect_transform.h"
#include "engine/scene.h"
#include "engine/text.h"
#include "engine/time.h"
#include "ui/dialog.h"
#include "ui/framework_screens.h"
#include "ui/localization.h"
#include "ui/localized_dict.h"
#include "ui/screens.h"
#include "ui/ui_mod.h"
#include "ui_test_support.h"

namespace {

using CoreUI::Bindings;
using Engine::GameObject;
using Engine::Vec2;

// A minimal atlas and text table in the temp tree, so sprites and keys can be checked.
void WriteBasics(const UiTest::TempTree& tree) {
    tree.WriteAsset("UI/Atlas/Common.json",
                    R"({"Image": "Common.png", "Sprites": {"White": {"x": 0, "y": 0, "w": 4,
                       "h": 4}, "Panel": {"x": 0, "y": 0, "w": 4, "h": 4}}})");
    tree.WriteAsset("en/UIPrefabText.json", R"({"Hello": "Hello", "Bye": "Bye"})");
    tree.WriteAsset("zh/UIPrefabText.json", R"({"Hello": "你好", "Bye": "再见"})");
    // This table has no "Bye": TheCheckCoversEveryLanguageAndTheScreensToCome expects exactly that
    // gap, so filling it in breaks that test.
    tree.WriteAsset("zht/UIPrefabText.json", R"({"Hello": "你好"})");
}

// The component most of the files here are bound to. Its fields and the Tap handler are looked up
// by node and handler name, so a file made with it has to supply a node for each of them or the
// load throws.
class Sample : public CoreUI::UIBehaviour {
public:
    Engine::Ref<Engine::Text> title;
    Engine::Ref<GameObject> icon;
    std::vector<Engine::Ref<GameObject>> cells;
    std::array<Engine::Ref<Engine::Image>, 2> marks;
    int clicks = 0;
    void Tap() { ++clicks; }
    static void Bind(Bindings<Sample>& b) {
        // The third argument is the base name of a numbered run of nodes: `cells` takes as many
        // Cell[n] as the file has, while the array needs Mark[0] and Mark[1].
        b.Field("title", &Sample::title)
            .Field("icon", &Sample::icon)
            .Field("cells", &Sample::cells, "Cell")
            .Field("marks", &Sample::marks, "Mark");
        b.On("Tap", &Sample::Tap);
    }
};

// Gives each test a temporary asset tree, a log capture and an app. The app is declared last, so
// it is destroyed first, while the tree and the capture still exist.
class ScreenFileTest : public ::testing::Test {
protected:
    UiTest::TempTree tree;
    UiTest::LogCapture log;
    Engine::App app;
    void SetUp() override {
        // The tables have to be on disk before Load reads them. UnLoad runs first because the
        // dictionary is shared by the whole process and could still hold another test's entries.
        WriteBasics(tree);
        CorePlugin::Localization::Localization::Init(LanguageEnum::en);
        LocalizedDict::Ins().UnLoad();
        LocalizedDict::Ins().Load("UIPrefabText");
    }
    void TearDown() override {
        LocalizedDict::Ins().UnLoad();
        // The language outlives the test as well, so it does not stay on English for the next one.
        CorePlugin::Localization::Localization::Init(LanguageEnum::unkonwn);
    }
    // Builds the file on a new object in the active scene and returns the bound component. A
    // broken file leaves here as a ScreenFileError, which BrokenFilesFailNamingFileNodeAndField
    // catches.
    Sample* Make(const std::string& path) {
        return CoreUI::MakeFromFile<Sample>(path, app.Scenes().Active().CreateObject("Host"));
    }
};

TEST_F(ScreenFileTest, NestedFilesTakeTheirOverridesAndBindByName) {
    tree.WriteAsset("UI/Part.json", R"({"size": [200, 100], "image": {"sprite": "White"},
        "children": [{"name": "Label", "text": {"text": "part"}},
                     {"name": "Deep", "children": [{"name": "Inner", "size": [10, 10]}]}]})");
    // The keys of "set" are paths inside the part. Renaming Label to title and Deep/Inner to icon
    // is what lets Sample's fields find nodes that the part's own file names differently.
    tree.WriteAsset("UI/Sample.json", R"({"children": [
        {"use": "UI/Part", "name": "Btn", "pos": [5, 6], "button": {"onClick": "Tap"},
         "set": {"Label": {"name": "title", "text": {"key": "Hello"}},
                 "Deep/Inner": {"name": "icon", "size": [30, 40]}},
         "children": [{"name": "Mark[]", "repeat": 2, "image": {}}]},
        {"name": "Cell[]", "repeat": 3}]})");
    Sample* s = Make("UI/Sample");
    ASSERT_TRUE(s->title);
    EXPECT_EQ(s->title->text(), "Hello");  // the instance's key over the part's text
    EXPECT_EQ(Engine::RectTransform::Of(s->icon.Get())->sizeDelta(), (Vec2{30, 40}));
    ASSERT_EQ(s->cells.size(), 3u);
    // Repeated nodes are numbered from 0, so "repeat": 3 ends at Cell[2].
    EXPECT_EQ(s->cells[2]->name(), "Cell[2]");
    // The instance's own children come after the part's.
    GameObject* btn = s->gameObject()->Find("Btn");
    ASSERT_NE(btn, nullptr);
    // Two from the part (Label, now called title, and Deep) and the two marks.
    EXPECT_EQ(btn->ChildCount(), 4);
    // The marks lie a level below the screen's root, so binding by name has to search deeper than
    // the root's own children.
    EXPECT_EQ(s->marks[1]->gameObject()->Parent(), btn);
    EXPECT_EQ(Engine::RectTransform::Of(btn)->anchoredPosition(), (Vec2{5, 6}));
    // The button exists only through the instance's members, and its "Tap" resolves to the handler
    // that Sample::Bind registered.
    btn->GetComponent<Engine::Button>()->onClick().Invoke();
    EXPECT_EQ(s->clicks, 1);
}

// Loads one broken file after another under the same path and checks the message of each error.
// The cases for binding a field or a handler carry the other nodes Sample needs, so that the
// intended fault is the one reported. Those with a bad value leave Sample's nodes out and still
// expect the value's error, which means values have to be checked before fields are bound.
TEST_F(ScreenFileTest, BrokenFilesFailNamingFileNodeAndField) {
    struct Case {
        const char* file;
        const char* expected;
    } cases[] = {
        {R"({"children": [{"name": "title", "text": {}}, {"name": "Cell[0]"}]})",
         R"(node "icon", field "icon": no node named "icon")"},
        {R"({"children": [{"name": "title"}, {"name": "icon"}, {"name": "Cell[0]"},
             {"name": "Mark[0]", "image": {}}, {"name": "Mark[1]", "image": {}}]})",
         R"(node "title", field "title": the node has no Engine::Text)"},
        {R"({"children": [{"name": "title", "text": {}}, {"name": "icon"}, {"name": "Cell[0]"},
             {"name": "Mark[0]", "image": {}}, {"name": "Mark[1]", "image": {}},
             {"name": "B", "button": {"onClick": "Tapp"}}]})",
         R"(node "B", field "Tapp": no handler "Tapp" on)"},
        {R"({"children": [{"name": "P", "image": {"sprite": "Whit"}}]})",
         R"(node "P", field "image.sprite": no sprite "Whit")"},
        {R"({"children": [{"name": "L", "text": {"key": "Helo"}}]})",
         R"(node "L", field "text.key": no text "Helo" in the en tables)"},
        {R"({"children": [{"name": "P", "image": {"sprte": "White"}}]})",
         R"(node "P", field "image.sprte": unknown member)"},
        {R"({"children": [{"name": "P", "image": {"color": "Mauve"}}]})",
         R"(field "image.color": "Mauve" is neither a palette colour)"},
        {R"({"children": [{"name": "P", "image": {"color": "#12345G"}}]})",
         R"(field "image.color": "#12345G" is neither a palette colour)"},
        {R"({"children": [{"name": "P", "use": "UI/Bad"}]})",
         R"(field "use": "UI/Bad" uses itself)"},
        {R"({"children": [{"name": "P", "pos": [1]}]})", R"(field "pos": expects [x, y])"},
        {R"({"children": [)", "UI/Bad: JSON parse error"},
    };
    for (auto& c : cases) {
        tree.WriteAsset("UI/Bad.json", c.file);
        CoreUI::ScreenFiles::CheckForChanges();  // drop the cached copy of the last case
        try {
            Make("UI/Bad");
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "loaded: " << c.file;
        } catch (const CoreUI::ScreenFileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos)
                << e.what() << "\n  expected: " << c.expected;
            // Searching backwards from position 0 can match only at the very start, so this asks
            // that the message begin with the file's name.
            EXPECT_EQ(std::string(e.what()).rfind("UI/Bad", 0), 0u) << e.what();
        }
    }
}

TEST_F(ScreenFileTest, LayoutGroupsPlaceChildrenAndFitTheirContent) {
    tree.WriteAsset("UI/Rows.json", R"({"children": [
        {"name": "Row", "size": [400, 100],
         "layout": {"type": "horizontal", "spacing": 10, "padding": [20, 0, 0, 0], "align": "left"},
         "children": [{"name": "A", "size": [50, 40]}, {"name": "B", "size": [70, 40]},
                      {"name": "Gone", "size": [500, 40], "active": false}]},
        {"name": "Fit", "size": [0, 0], "layout": {"type": "vertical", "spacing": 5,
         "padding": 10, "fit": "both"}, "children": [{"name": "C", "size": [60, 30]},
         {"name": "D", "size": [80, 20]}]},
        {"name": "Grid", "size": [300, 300], "layout": {"type": "grid", "columns": 2,
         "cellSize": [100, 50], "spacing": [20, 10], "align": "upperLeft"},
         "children": [{"name": "G[]", "repeat": 3}]}]})");
    GameObject* host = app.Scenes().Active().CreateObject("Host");
    // Built straight onto the host without a component to bind, as the test reads positions and
    // sizes only.
    CoreUI::ScreenFiles::Build("UI/Rows", *host);
    // The positions are measured from the parent's centre with y pointing up, which is why the
    // sums below start from half the parent's width or height.
    auto x = [&](const char* path) { return host->Find(path)->localPosition().x; };
    auto y = [&](const char* path) { return host->Find(path)->localPosition().y; };
    // Row: left edge -200, padding 20: A's centre at -155, B's after 10 px of spacing.
    EXPECT_FLOAT_EQ(x("Row/A"), -155);
    // A is 50 wide and ends at -155 + 25 = -130. Adding the 10 px gap and half of B's 70 puts B's
    // centre at -85.
    EXPECT_FLOAT_EQ(x("Row/B"), -130 + 10 + 35);
    EXPECT_FLOAT_EQ(y("Row/B"), 0);
    // Fit: 80 + 2 * 10 wide, 30 + 5 + 20 + 2 * 10 high.
    EXPECT_EQ(Engine::RectTransform::Of(host->Find("Fit"))->size(), (Vec2{100, 75}));
    // The top edge is at 75 / 2 = 37.5. Less 10 of padding and half of C's height of 30, the
    // centre is at 12.5.
    EXPECT_FLOAT_EQ(y("Fit/C"), 37.5f - 10 - 15);
    // Grid: the third cell starts the second row.
    EXPECT_FLOAT_EQ(x("Grid/G[1]"), -150 + 120 + 50);
    // The grid's top edge is at 150. One row down is 50 + 10 = 60, and half a cell is 25, so the
    // centre is at 65.
    EXPECT_FLOAT_EQ(y("Grid/G[2]"), 150 - 60 - 25);
    // The node gives no size of its own; the group's cellSize sets it.
    EXPECT_EQ(Engine::RectTransform::Of(host->Find("Grid/G[2]"))->sizeDelta(), (Vec2{100, 50}));
}

// ---- the stack: dialogs, typed opening, reloading ---------------------------------------------

class Pausing : public CoreUI::Dialog<Pausing> {
public:
    // With this flag the time scale drops to 0 while the dialog is open and returns when it closes
    // or is destroyed.
    Pausing() { dialog.stopsGameTime = true; }
};
// A dialog opened with a number. BindShowArgs passes the argument of Show on to OnUIShowArgs,
// which keeps it in `shown`, so a test can tell which opening it is looking at.
class Holding : public CoreUI::Dialog<Holding> {
public:
    Holding() {
        dialog.holdsLevelClock = true;
        BindShowArgs(&Holding::OnUIShowArgs);
    }
    void OnUIShowArgs(int n) { shown = n; }
    int shown = 0;
};
// The page beneath the dialogs. It counts back keys and stays open, so a test can see whether a
// key got past the dialogs above it.
class Page : public CoreUI::UIBehaviour {
public:
    int backKeys = 0;
    bool OnBackKey() override {
        ++backKeys;
        return true;
    }
};

constexpr CoreUI::ScreenKey<> kPage = CoreUI::PageKey<>("UI/TestPage");
// Without the backdrop, so the test needs none of the framework's screens.
constexpr CoreUI::ScreenKey<> kPausing{"UI/Pausing", CoreUI::ShowMode::Overlay, nullptr};
// The int in the key's type is the argument Show takes for this screen, as in Show(kHolding, 3).
constexpr CoreUI::ScreenKey<int> kHolding{"UI/Holding", CoreUI::ShowMode::Overlay, nullptr};
// The fixture neither registers this key nor declares it to come, so Show has to refuse it.
constexpr CoreUI::ScreenKey<> kMissing{"UI/Menu/NoSuchDialog", CoreUI::ShowMode::Overlay, nullptr};

// Adds the screen stack to the file fixture: a ModMenu root, one open page and two registered
// dialogs ready to be shown above it. The level clock's hook is replaced by one that records each
// call in `holds`.
class DialogTest : public ScreenFileTest {
protected:
    void SetUp() override {
        ScreenFileTest::SetUp();
        (void)Engine::Input::Get();
        // Both dialogs share this layout. Neither class has a handler named "Close", so the button
        // depends on the one from the dialog base.
        const char* dialog = R"({"children": [{"name": "Content", "size": [400, 300],
            "children": [{"name": "BtnClose", "size": [50, 50], "button": {"onClick": "Close"}}]}]})";
        tree.WriteAsset("UI/Pausing.json", dialog);
        tree.WriteAsset("UI/Holding.json", dialog);
        tree.WriteAsset("UI/TestPage.json", R"({"image": {"sprite": "White"}})");
        UI::CreateRoot<UI::ModMenu>(app.Scenes().Active(), "ModMenu", 0);
        CoreUI::RegisterScreen<Page>(kPage);
        CoreUI::RegisterScreen<Pausing>(kPausing);
        CoreUI::RegisterScreen<Holding>(kHolding, {7});
        CoreUI::DialogHooks::Get().holdLevelClock = [this](bool held) { holds.push_back(held); };
        // Asserted because the tests count on this page being the bottom of the stack.
        ASSERT_TRUE(CoreUI::Show(kPage));
        app.Step();
    }
    void TearDown() override {
        // Dialogs still open give the clock back as the app goes, after `holds` is gone.
        CoreUI::DialogHooks::Get().holdLevelClock = nullptr;
        ScreenFileTest::TearDown();
    }
    std::vector<bool> holds;
    static UI::ModMenu* Menu() { return UI::ModMenu::Ins(); }
};

TEST_F(DialogTest, BackKeyReachesOnlyTheTopScreen) {
    Page* page = Menu()->TopGroup()->items[0]->Instance->GetComponent<Page>();
    // Injected keys are handled during the next Step, so each injection needs one before its
    // effect can be checked.
    Engine::Input::InjectBackKey();
    app.Step();
    EXPECT_EQ(page->backKeys, 1);

    CoreUI::Show(kPausing);
    CoreUI::Show(kHolding, 3);
    EXPECT_EQ(Holding::Ins()->shown, 3);
    Engine::Input::InjectBackKey();
    app.Step();
    EXPECT_EQ(Holding::Ins(), nullptr);  // the top dialog closed
    ASSERT_NE(Pausing::Ins(), nullptr);  // the one below stayed
    // Still 1 from before the dialogs opened: the second key closed Holding and did not reach the
    // page.
    EXPECT_EQ(page->backKeys, 1);
    // A dialog that is not on top does not close what lies above it.
    CoreUI::Show(kHolding, 4);
    Pausing::Ins()->Close();
    EXPECT_NE(Holding::Ins(), nullptr);
    // The close control closes its own dialog, with the click sound's component on it.
    GameObject* close = Holding::Ins()->gameObject()->Find("Content/BtnClose");
    close->GetComponent<Engine::Button>()->onClick().Invoke();
    EXPECT_EQ(Holding::Ins(), nullptr);
    // Pausing's own Close above was dropped, not put off: it stays open even now that it is on
    // top.
    EXPECT_NE(Pausing::Ins(), nullptr);
}

TEST_F(DialogTest, TimeAndLevelClockAreHeldWhileTheirDialogsAreOpen) {
    // The scale is process-wide, so the test starts from a known value, which it also expects back
    // at the end.
    Engine::Time::SetTimeScale(1);
    CoreUI::Show(kPausing);
    EXPECT_EQ(Engine::Time::timeScale(), 0);
    CoreUI::Show(kHolding, 1);
    // The same key opened twice gives two entries on the stack, and it takes two Back calls to
    // close them.
    CoreUI::Show(kHolding, 2);  // a second holder: the hook hears only the first and the last
    EXPECT_EQ(holds, (std::vector<bool>{true}));
    // The first Back closes one of two holders and reports nothing. The second closes the last
    // one, and the hook receives false.
    Menu()->Back(true);
    Menu()->Back(true);
    EXPECT_EQ(holds, (std::vector<bool>{true, false}));
    // Pausing is still open underneath, so game time stays stopped although the level clock runs
    // again.
    EXPECT_EQ(Engine::Time::timeScale(), 0);
    Menu()->Back(true);
    EXPECT_EQ(Engine::Time::timeScale(), 1);
    // Torn down without closing (a restart destroys the scene): time runs again.
    CoreUI::Show(kPausing);
    ASSERT_EQ(Engine::Time::timeScale(), 0);
    Engine::GameObject::Destroy(Pausing::Ins()->gameObject());
    // The destruction is carried through by the Step, and the scale is checked only after it.
    app.Step();
    EXPECT_EQ(Engine::Time::timeScale(), 1);
}

TEST_F(DialogTest, AKeyWithoutItsScreenOpensNothingAndSaysSo) {
    // Taken beforehand, because a refused Show must not leave an empty group on the stack.
    size_t groups = Menu()->TopPage()->groups.size();
    EXPECT_FALSE(CoreUI::Show(kMissing));
    EXPECT_EQ(Menu()->TopPage()->groups.size(), groups);
    EXPECT_EQ(log.Count("[Screens] UI/Menu/NoSuchDialog is not built: nothing opens"), 1);
}

// Opens a dialog, rewrites its file and expects the open screen to be rebuilt from the new
// contents. CheckForChanges notices the change, and the result is checked after a Step.
TEST_F(DialogTest, AnOpenScreenReloadsWhenItsFileChanges) {
    if (!CoreUI::ScreenFiles::ReloadEnabled()) GTEST_SKIP() << "built without screen reloading";
    CoreUI::Show(kHolding, 5);
    GameObject* before = Holding::Ins()->gameObject();
    tree.WriteAsset("UI/Holding.json", R"({"children": [{"name": "Content", "size": [400, 300],
        "children": [{"name": "Added"}]}]})");
    auto file = tree.root / "assets" / "UI" / "Holding.json";
    // The rewrite can fall within the same timestamp tick as the first write. Moving the time two
    // seconds ahead makes the file look changed even where the file system keeps coarse times.
    std::filesystem::last_write_time(
        file, std::filesystem::last_write_time(file) + std::chrono::seconds(2));
    CoreUI::ScreenFiles::CheckForChanges();
    app.Step();
    ASSERT_NE(Holding::Ins(), nullptr);
    // The screen is made anew, so pointers into the old one must not be kept across a reload.
    EXPECT_NE(Holding::Ins()->gameObject(), before);
    EXPECT_NE(Holding::Ins()->gameObject()->Find("Content/Added"), nullptr);
    EXPECT_EQ(Holding::Ins()->shown, 5);  // reopened with its arguments
}

TEST_F(DialogTest, TheCheckCoversEveryLanguageAndTheScreensToCome) {
    // The key is found in the en and zh tables, so a check in the current language alone would
    // miss the fault.
    tree.WriteAsset("UI/Greeting.json", R"({"children": [{"name": "L", "text": {"key": "Bye"}}]})");
    CoreUI::RegisterPartFile("UI/Greeting");
    CoreUI::DeclareToCome("UI/Menu/LaterDialog");
    // SetUp has registered this screen, which makes the declaration outdated; that is the second
    // of the two errors expected below.
    CoreUI::DeclareToCome(kPausing);  // built already
    CoreUI::ScreenCheckReport report = CoreUI::CheckScreens({});
    std::string all;
    for (auto& e : report.errors) all += e + "\n";
    // "Bye" is missing from zht only; a screen to come that exists must leave the list.
    EXPECT_EQ(report.errors.size(), 2u) << all;
    EXPECT_NE(all.find("[zht] UI/Greeting: node \"L\", field \"text.key\": no text \"Bye\""),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("UI/Pausing is built now: take it off the list of screens to come"),
              std::string::npos)
        << all;
    // A screen that is declared and not built is listed as pending and does not count as an error.
    EXPECT_EQ(report.pending, (std::vector<std::string>{"UI/Menu/LaterDialog"}));
    // Checking the other languages must not leave the game switched to one of them.
    EXPECT_EQ(CorePlugin::Localization::Localization::Language(), LanguageEnum::en);
}

// ---- the dialog base's guards, and parts placed from files
// ---------------------------------------

// An event as the game's modules offer them: Subscribe hands out a subscription that ends when
// it is destroyed.
struct FakeEvent {
    // Borrowed pointers: each function belongs to its Sub, which takes the pointer out again when
    // it is destroyed. The event therefore has to outlive its subscriptions.
    std::vector<std::function<void()>*> listeners;
    struct Sub {
        FakeEvent* event = nullptr;
        // Kept on the heap so that its address, which the event stores, stays the same when the
        // Sub is moved.
        std::unique_ptr<std::function<void()>> fn;
        Sub(FakeEvent* e, std::function<void()> f)
            : event(e), fn(std::make_unique<std::function<void()>>(std::move(f))) {
            event->listeners.push_back(fn.get());
        }
        // Moving leaves the source's `fn` null, and the destructor skips such a shell. Without
        // that test, a moved-from Sub would have nothing valid to erase.
        Sub(Sub&&) = default;
        ~Sub() {
            if (fn) std::erase(event->listeners, fn.get());
        }
    };
    // Const, so a dialog can subscribe through a const reference. The cast holds as long as the
    // event itself is not a const object, and Watching::refresh is not.
    Sub Subscribe(std::function<void()> f) const {
        return Sub(const_cast<FakeEvent*>(this), std::move(f));
    }
    void Trigger() const {
        // Walks a copy of the list, so a listener that subscribes another while it runs does not
        // invalidate the loop.
        for (auto* f : std::vector(listeners)) (*f)();
    }
};

// A part with its own component, placed twice in a dialog's file.
class Poker : public Engine::Component {
public:
    Engine::Ref<Engine::Text> label;
    int pokes = 0;
    // The label and the handler are resolved on the part itself, so two copies in one dialog count
    // separately and the dialog needs no entry for their buttons.
    static void Bind(CoreUI::Bindings<Poker>& b) {
        b.Field("label", &Poker::label).On("Poke", &Poker::Poke);
    }
    void Poke() {
        ++pokes;
        label->SetText(std::to_string(pokes));
    }
};

// A dialog that uses the base's guards: a subscription made through Listen, a video started
// through WatchVideo, and two placed parts. Its counters show which calls got through.
class Watching : public CoreUI::Dialog<Watching> {
public:
    // Static, so a test can trigger it and look at its listeners when no dialog is open.
    static inline FakeEvent refresh;
    int goes = 0, rewards = 0, refreshes = 0, backKeys = 0;
    Engine::Ref<Poker> left, right;
    static void Bind(CoreUI::Bindings<Watching>& b) {
        b.Field("left", &Watching::left).Field("right", &Watching::right);
        b.On("Go", &Watching::Go);
    }
    void OnUIShow(const CoreUI::UIShowArgs&) override {
        // Runs on each opening. The base ends the subscription when the dialog closes or is
        // destroyed, so there is nothing to unsubscribe here.
        Listen(refresh, [this] { ++refreshes; });
    }
    // Reached through the base's OnBackKey, which holds the key back while a video runs.
    void BackKey() {
        ++backKeys;
        Close();
    }
    void Go() {
        ++goes;
        // The reward is given only if the video is answered with true while the dialog is still
        // open; Busy() is true until the answer comes.
        WatchVideo([this] { ++rewards; });
    }
};
constexpr CoreUI::ScreenKey<> kWatching{"UI/Watching", CoreUI::ShowMode::Overlay, nullptr};

class DialogGuardTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        tree.WriteAsset("UI/Poker.json", R"({"size": [100, 100], "children": [
            {"name": "label", "text": {"text": "0"}},
            {"name": "PokeBtn", "size": [80, 80], "button": {"onClick": "Poke"}}]})");
        tree.WriteAsset("UI/Watching.json", R"({"children": [{"name": "Content", "children": [
            {"name": "GoBtn", "size": [80, 80], "button": {"onClick": "Go"}},
            {"use": "UI/Poker", "name": "left", "pos": [-200, 0]},
            {"use": "UI/Poker", "name": "right", "pos": [200, 0]}]}]})");
        CoreUI::RegisterPartFile<Poker>("UI/Poker");
        CoreUI::RegisterScreen<Watching>(kWatching);
        // Nothing plays. The answer callback is stored, and the test ends the nth video itself by
        // calling videos[n] with true or false.
        CoreUI::DialogHooks::Get().showVideo = [this](std::function<void(bool)> done) {
            videos.push_back(std::move(done));
        };
    }
    void TearDown() override {
        // The hook captures this fixture and is process-wide, so it is cleared before the fixture
        // goes.
        CoreUI::DialogHooks::Get().showVideo = nullptr;
        DialogTest::TearDown();
    }
    // Invokes the click event directly, without a pointer or hit test. A press that has no effect
    // was therefore refused behind the button, not blocked by something lying over it.
    static void Press(Engine::Component* c, const char* path) {
        c->gameObject()->Find(path)->GetComponent<Engine::Button>()->onClick().Invoke();
    }
    std::vector<std::function<void(bool)>> videos;
};

// Drives one dialog through four videos: watched to the end, stopped early, answered after
// closing, and answered after destruction. Only the first may give a reward.
TEST_F(DialogGuardTest, WhileItsVideoRunsTheDialogAndItsPartsTakeNoPress) {
    CoreUI::Show(kWatching);
    Watching* d = Watching::Ins();
    ASSERT_NE(d, nullptr);
    // Each placed part has its own component and its own nodes; the dialog needs no handler
    // for the parts' buttons.
    ASSERT_NE(d->left.Get(), d->right.Get());
    Press(d, "Content/left/PokeBtn");
    EXPECT_EQ(d->left->pokes, 1);
    EXPECT_EQ(d->right->pokes, 0);
    EXPECT_EQ(d->left->label->text(), "1");

    Press(d, "Content/GoBtn");
    ASSERT_EQ(videos.size(), 1u);
    EXPECT_TRUE(d->Busy());
    Press(d, "Content/GoBtn");          // a second press starts no second video
    Press(d, "Content/right/PokeBtn");  // nor does a part take one
    Engine::Input::InjectBackKey();     // nor the back key
    app.Step();
    // The handler itself was not entered again, so the guard acts before Go and not just inside
    // WatchVideo.
    EXPECT_EQ(d->goes, 1);
    EXPECT_EQ(d->right->pokes, 0);
    EXPECT_EQ(d->backKeys, 0);
    EXPECT_EQ(Watching::Ins(), d);

    videos[0](true);  // watched to the end while open: rewarded, and free again
    EXPECT_EQ(d->rewards, 1);
    EXPECT_FALSE(d->Busy());
    Press(d, "Content/right/PokeBtn");
    EXPECT_EQ(d->right->pokes, 1);

    // Closed early: nothing; an answer for a dialog closed meanwhile: nothing either.
    Press(d, "Content/GoBtn");
    videos[1](false);
    EXPECT_EQ(d->rewards, 1);
    Press(d, "Content/GoBtn");
    // A third video could start, so the false answer freed the dialog just as a true one does.
    ASSERT_EQ(videos.size(), 3u);
    Menu()->Back(true);
    videos[2](true);
    EXPECT_EQ(d->rewards, 1);
    app.Step();
    // Its answer after it was destroyed reaches nobody.
    CoreUI::Show(kWatching);
    Press(Watching::Ins(), "Content/GoBtn");
    Engine::GameObject::Destroy(Watching::Ins()->gameObject());
    app.Step();
    // No check follows. The point is that this late answer runs without touching the destroyed
    // dialog.
    videos[3](true);
}

TEST_F(DialogGuardTest, ItClosesOnceAndListensOnlyWhileOpen) {
    CoreUI::Show(kWatching);
    Watching* d = Watching::Ins();
    Watching::refresh.Trigger();
    EXPECT_EQ(d->refreshes, 1);
    // Closed twice in one frame (the back key as the stack hands it over, then a late press):
    // the page below stays.
    d->OnBackKey();
    d->Close();
    EXPECT_EQ(d->backKeys, 1);
    EXPECT_EQ(Watching::Ins(), nullptr);
    EXPECT_NE(Menu()->TopGroup(), nullptr);
    // Checked before the Step, so the subscription has to end on closing and not wait for the
    // object's destruction.
    EXPECT_TRUE(Watching::refresh.listeners.empty()) << "closing ends its subscriptions";
    app.Step();
    // Destroyed without closing: the subscription ends with it.
    CoreUI::Show(kWatching);
    // Exactly one: reopening subscribes afresh, and nothing is left over from the first opening.
    ASSERT_EQ(Watching::refresh.listeners.size(), 1u);
    Engine::GameObject::Destroy(Watching::Ins()->gameObject());
    app.Step();
    EXPECT_TRUE(Watching::refresh.listeners.empty());
}

TEST_F(DialogTest, AScreenStillToComeSaysSoOnceAndOpensNothing) {
    constexpr CoreUI::ScreenKey<> kLater{"UI/Menu/LaterDialog", CoreUI::ShowMode::Overlay, nullptr};
    CoreUI::DeclareToCome(kLater);
    EXPECT_FALSE(CoreUI::HasScreen(kLater));
    EXPECT_FALSE(CoreUI::Show(kLater));
    // Refused like the first time, but without a second log line, as the count below requires.
    EXPECT_FALSE(CoreUI::Show(kLater));
    // Compares whole log lines, so the text has to match exactly.
    EXPECT_EQ(std::count(log.all.begin(), log.all.end(),
                         "[Screens] UI/Menu/LaterDialog is still to come: nothing opens"),
              1);
    // A screen declared to come gets its own message and not the one for an unknown key, which
    // AKeyWithoutItsScreenOpensNothingAndSaysSo expects.
    EXPECT_EQ(log.Count("[Screens] UI/Menu/LaterDialog is not built: nothing opens"), 0);
}

}  // namespace
