/*
 * Drives a menu through short scripts of cover, overlay and back steps and compares what its
 * screens are told with an expected list. The fixture registers recording screens that write into
 * one shared log, and Run empties that log before an operation, so a check afterwards sees just
 * the notices of the last one. Which screens are visible is read separately from the object tree.
 * Later tests cover drawing order, reuse of kept instances, typed arguments and openings that
 * fail.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/canvas.h"
#include "ui/ui_mod.h"
#include "ui_test_support.h"

using CoreUI::ScreenRegistry;
using CoreUI::UIShowArgs;
using UI::ModMenu;

namespace {

using Log = std::vector<std::string>;

// Writes every notice it gets as "<tag>.<notice>".
class Recorder : public CoreUI::UIBehaviour {
public:
    std::string tag;
    // Tag and log are filled in by the registered factory after AddComponent returns, so Awake has
    // to run later than that; inside AddComponent it would write through a null log.
    Log* log = nullptr;

    void Awake() override { Write("Awake"); }
    void OnUISpawned() override { Write("Spawned"); }
    void OnUIDespawn() override { Write("Despawn"); }
    void OnUIShow(const UIShowArgs&) override { Write("Show"); }
    void OnUIClose() override { Write("Close"); }
    // The flag is true when a new page covers this one and false when an overlay opens on the same
    // page; Resume mirrors it.
    void OnUIPause(bool cover) override { Write(cover ? "Pause(true)" : "Pause(false)"); }
    void OnUIResume(bool fromCover) override {
        Write(fromCover ? "Resume(true)" : "Resume(false)");
    }

protected:
    void Write(const std::string& what) { log->push_back(tag + "." + what); }
};

class ArgsDialog : public Recorder {
public:
    ArgsDialog() { BindShowArgs(&ArgsDialog::OnUIShowArgs); }
    void OnUIShowArgs(int level, bool restart, std::string name) {
        Write("Args(" + std::to_string(level) + "," + (restart ? "true" : "false") + "," + name +
              ")");
    }
};

class SingleDialog : public CoreUI::SingleUiBehaviour<SingleDialog> {};

struct StackTest : ::testing::Test {
    Engine::App app;
    UiTest::LogCapture errors;
    Log log;
    ModMenu* menu = nullptr;
    // Not zero, so an order computed without the root's own base would fail the checks.
    static constexpr int kBaseOrder = 5;

    void SetUp() override {
        menu = UI::CreateRoot<ModMenu>(app.Scenes().Active(), "ModMenu", kBaseOrder);
        // The factories capture this fixture, so a test has to register them anew; one kept from
        // an earlier test would write to a log that is gone.
        for (std::string name : {"Board", "Menu", "Blk", "Blk2", "D1", "D2", "D3"}) Screen(name);
        ScreenRegistry::Register("UI/Args", [this](Engine::GameObject& root) {
            auto* r = root.AddComponent<ArgsDialog>();
            r->tag = "Args";
            r->log = &log;
        });
        ScreenRegistry::Register(
            "UI/Single", [](Engine::GameObject& root) { root.AddComponent<SingleDialog>(); });
    }

    void Screen(const std::string& name) {
        ScreenRegistry::Register("UI/" + name, [this, name](Engine::GameObject& root) {
            auto* r = root.AddComponent<Recorder>();
            r->tag = name;
            r->log = &log;
        });
    }

    // "C:A,B" cover, "O:A,B" overlay, "B" back, "K" back keeping the instance, "T:n" back to the
    // n-th group opened.
    void Run(const std::vector<std::string>& ops) {
        for (auto& op : ops) {
            log.clear();
            std::vector<std::string> paths;
            if (op.size() > 2) {
                std::string list = op.substr(2);
                // "Blk,D1" gives UI/Blk from start 0 and comma 3, then UI/D1 from start 4 to the
                // end; start becomes 7, past the size of 6, and the loop stops.
                for (size_t start = 0; start <= list.size();) {
                    size_t comma = list.find(',', start);
                    if (comma == std::string::npos) comma = list.size();
                    paths.push_back("UI/" + list.substr(start, comma - start));
                    start = comma + 1;
                }
            }
            if (op[0] == 'C') groups.push_back(menu->Cover(paths));
            if (op[0] == 'O') groups.push_back(menu->Overlay(paths));
            if (op == "B") menu->Back(true);
            if (op == "K") menu->Back(false);
            // Indexes count from 0: after "C:Board", "O:D1" the op "T:1" goes back to D1's group.
            if (op[0] == 'T') menu->BackTo(groups.at(std::stoi(op.substr(2))), true);
        }
    }

    // The tags of the screen instances that are shown now.
    std::set<std::string> Visible() {
        std::vector<Recorder*> all;
        menu->gameObject()->GetComponentsInChildren(all, true);
        std::set<std::string> out;
        // Objects marked for destruction are skipped, so the result is right directly after
        // Back(true), without stepping a frame.
        for (auto* r : all)
            if (r->gameObject()->activeInHierarchy() && !r->gameObject()->IsDestroying())
                out.insert(r->tag);
        return out;
    }

    // Finds inactive instances too, such as one kept in the pool. Gives null when the tag has no
    // live instance, so callers that use the result directly must have opened the screen first.
    Engine::GameObject* InstanceOf(const std::string& tag) {
        std::vector<Recorder*> all;
        menu->gameObject()->GetComponentsInChildren(all, true);
        for (auto* r : all)
            if (r->tag == tag && !r->gameObject()->IsDestroying()) return r->gameObject();
        return nullptr;
    }

    // In the order of opening. Closed groups stay in the list, so a "T" op must name one that is
    // still open.
    std::vector<CoreUI::UIGroup*> groups;
};

// Shows the order of the notices: the paused screens come first from bottom to top, then the whole
// new group is awakened and spawned before its first Show. Closing tells the whole group Close
// before the first Despawn, and the screens below resume last.
TEST_F(StackTest, NoticesInOrder) {
    struct Case {
        const char* name;
        std::vector<std::string> ops;
        Log lastOpLog;  // notices of the last operation
        std::set<std::string> visible;
    };
    // For "back to a group below a cover" the groups are Board 0, D1 1, Menu 2 and D2 3. T:1
    // closes D2, then Menu; as the whole page was covered, Board and D1 both get Resume(true).
    // Within one page the same op resumes just D1, with false.
    const std::vector<Case> cases = {
        {"cover on empty", {"C:Board"}, {"Board.Awake", "Board.Spawned", "Board.Show"}, {"Board"}},
        {"overlay on empty", {"O:D1"}, {"D1.Awake", "D1.Spawned", "D1.Show"}, {"D1"}},
        {"cover hides the page",
         {"C:Board", "C:Menu"},
         {"Board.Pause(true)", "Menu.Awake", "Menu.Spawned", "Menu.Show"},
         {"Menu"}},
        {"dialog over the board keeps it visible",
         {"C:Board", "O:Blk,D1"},
         {"Board.Pause(false)", "Blk.Awake", "Blk.Spawned", "D1.Awake", "D1.Spawned", "Blk.Show",
          "D1.Show"},
         {"Board", "Blk", "D1"}},
        {"closing the dialog resumes the board",
         {"C:Board", "O:Blk,D1", "B"},
         {"Blk.Close", "D1.Close", "Blk.Despawn", "D1.Despawn", "Board.Resume(false)"},
         {"Board"}},
        {"cover pauses every group of the page",
         {"C:Board", "O:Blk,D1", "C:Menu"},
         {"Board.Pause(true)", "Blk.Pause(true)", "D1.Pause(true)", "Menu.Awake", "Menu.Spawned",
          "Menu.Show"},
         {"Menu"}},
        {"uncovering resumes every group of the page",
         {"C:Board", "O:Blk,D1", "C:Menu", "B"},
         {"Menu.Close", "Menu.Despawn", "Board.Resume(true)", "Blk.Resume(true)",
          "D1.Resume(true)"},
         {"Board", "Blk", "D1"}},
        {"two overlays: only the one below resumes",
         {"C:Board", "O:D1", "O:D2", "B"},
         {"D2.Close", "D2.Despawn", "D1.Resume(false)"},
         {"Board", "D1"}},
        {"second overlay pauses only the first",
         {"C:Board", "O:D1", "O:D2"},
         {"D1.Pause(false)", "D2.Awake", "D2.Spawned", "D2.Show"},
         {"Board", "D1", "D2"}},
        {"back to a group on the same page",
         {"C:Board", "O:D1", "O:D2", "O:D3", "T:1"},
         {"D3.Close", "D3.Despawn", "D2.Close", "D2.Despawn", "D1.Resume(false)"},
         {"Board", "D1"}},
        {"back to a group below a cover",
         {"C:Board", "O:D1", "C:Menu", "O:D2", "T:1"},
         {"D2.Close", "D2.Despawn", "Menu.Close", "Menu.Despawn", "Board.Resume(true)",
          "D1.Resume(true)"},
         {"Board", "D1"}},
        {"back to the top group changes nothing", {"C:Board", "O:D1", "T:1"}, {}, {"Board", "D1"}},
        {"closing the only page", {"C:Board", "B"}, {"Board.Close", "Board.Despawn"}, {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A case has to start without pages and without kept instances, since a reused instance
        // would skip the Awake that the lists expect.
        menu->Clean(true);
        while (!menu->Pages().empty()) menu->Back(true);
        app.Step();
        groups.clear();
        Run(c.ops);
        EXPECT_EQ(log, c.lastOpLog);
        EXPECT_EQ(Visible(), c.visible);
    }
    EXPECT_TRUE(errors.errors.empty());
}

// Active screens of a page are 20 apart, counted through its groups from bottom to top: 5, 25, 45,
// 65 for four of them.
TEST_F(StackTest, DrawingOrderCountsOnlyActiveInstances) {
    auto order = [&](const std::string& tag) {
        return InstanceOf(tag)->GetComponent<Engine::Canvas>()->sortingOrder();
    };
    Run({"C:Board", "O:Blk,D1", "O:Blk2"});
    EXPECT_EQ(order("Board"), kBaseOrder);
    EXPECT_EQ(order("Blk"), kBaseOrder + 20);
    EXPECT_EQ(order("D1"), kBaseOrder + 40);
    EXPECT_EQ(order("Blk2"), kBaseOrder + 60);
    for (auto tag : {"Board", "Blk", "D1", "Blk2"})
        EXPECT_TRUE(InstanceOf(tag)->GetComponent<Engine::Canvas>()->overrideSorting());

    // An inactive screen takes no slot. When D2 opens, D1 moves from 45 to 25 and Blk2 from 65 to
    // 45, and D2 gets the 65 that this frees.
    InstanceOf("Blk")->SetActive(false);
    Run({"O:D2"});
    EXPECT_EQ(order("Board"), kBaseOrder);
    EXPECT_EQ(order("D1"), kBaseOrder + 20);
    EXPECT_EQ(order("Blk2"), kBaseOrder + 40);
    EXPECT_EQ(order("D2"), kBaseOrder + 60);

    // Back re-orders the page below a closed cover, and the order is in place before OnUIShow.
    int seenAtShow = -1;
    ScreenRegistry::Register("UI/Probe", [&](Engine::GameObject& root) {
        struct Probe : CoreUI::UIBehaviour {
            int* out;
            explicit Probe(int* o) : out(o) {}
            void OnUIShow(const UIShowArgs&) override {
                *out = GetComponent<Engine::Canvas>()->sortingOrder();
            }
        };
        root.AddComponent<Probe>(&seenAtShow);
    });
    menu->Overlay({"UI/Probe"});
    // Board, D1, Blk2 and D2 hold the slots 0 to 3, so the probe is at slot 4: 5 + 4 * 20 = 85.
    EXPECT_EQ(seenAtShow, kBaseOrder + 80);
}

TEST_F(StackTest, GroupsLiveInTheirOwnContainer) {
    Run({"C:Board", "O:Blk,D1"});
    auto* group = menu->TopGroup();
    ASSERT_TRUE(group->gameObject);
    EXPECT_EQ(group->gameObject->name(), "Group");
    EXPECT_EQ(InstanceOf("D1")->Parent(), group->gameObject.Get());
    Engine::Ref<Engine::GameObject> container = group->gameObject;
    menu->Back(true);
    app.Step();
    EXPECT_FALSE(container);
}

TEST_F(StackTest, PoolReusesAKeptInstance) {
    Run({"C:Board", "O:D1"});
    Engine::GameObject* first = InstanceOf("D1");
    // Keeping sends the same Close and Despawn as destroying; the difference is that the object
    // stays, inactive, directly under the menu.
    Run({"K"});
    EXPECT_EQ(log, (Log{"D1.Close", "D1.Despawn", "Board.Resume(false)"}));
    EXPECT_FALSE(first->activeSelf());
    EXPECT_EQ(first->Parent(), menu->gameObject());
    Run({"O:D1"});
    EXPECT_EQ(log, (Log{"Board.Pause(false)", "D1.Spawned", "D1.Show"}));  // no new Awake
    EXPECT_EQ(InstanceOf("D1"), first);
    EXPECT_TRUE(first->activeSelf());

    // Destroyed ones are made anew.
    Run({"B", "O:D1"});
    EXPECT_EQ(log, (Log{"Board.Pause(false)", "D1.Awake", "D1.Spawned", "D1.Show"}));
}

TEST_F(StackTest, PooledInstanceDestroyedFromOutsideIsSkipped) {
    Run({"C:D1", "K"});
    // Destroys the pooled object behind the menu's back; after the step the pool holds a reference
    // to nothing.
    Engine::GameObject::Destroy(InstanceOf("D1"));
    app.Step();
    Run({"C:D1"});
    // The dead entry is reported once and skipped, and a fresh instance is made, hence the Awake
    // below.
    EXPECT_EQ(errors.errors,
              (Log{"生成物体:D1时出错，回收池中的一个实例为空，你是否手动的销毁了该物体"}));
    EXPECT_EQ(log, (Log{"D1.Awake", "D1.Spawned", "D1.Show"}));
}

TEST_F(StackTest, BackOnEmptyStackLogsAndChangesNothing) {
    Run({"C:Board", "B"});
    errors.errors.clear();
    Run({"B"});
    EXPECT_EQ(errors.errors, (Log{"没有任何界面可以回退"}));
    EXPECT_TRUE(log.empty());
    menu->BackTo(nullptr, true);
    EXPECT_EQ(errors.errors, (Log{"没有任何界面可以回退", "fail"}));
}

TEST_F(StackTest, TypedShowArgsArriveInOrderAfterShow) {
    menu->Cover({"UI/Board"});
    log.clear();
    menu->Overlay({"UI/Blk", "UI/Args"}, CoreUI::ShowArgs(7, true, std::string("x")));
    // The arguments arrive after the whole group has had its Show. Blk has no typed handler and
    // ignores them.
    EXPECT_EQ(log, (Log{"Board.Pause(false)", "Blk.Awake", "Blk.Spawned", "Args.Awake",
                        "Args.Spawned", "Blk.Show", "Args.Show", "Args.Args(7,true,x)"}));
    menu->Back(true);
    log.clear();
    menu->Overlay({"UI/Args"}, CoreUI::ShowArgs(1, false, "literal"));
    EXPECT_EQ(log.back(), "Args.Args(1,false,literal)");
    // Screens without a typed handler take any arguments.
    menu->Overlay({"UI/D1"}, CoreUI::ShowArgs(1.5f));
    EXPECT_TRUE(errors.errors.empty());
}

TEST_F(StackTest, MismatchedShowArgsFailTheOpening) {
    // No arguments, too few, too many, a long for the int, two swapped, and an int for the bool:
    // the types must match exactly, without the usual number conversions.
    const std::vector<UIShowArgs> bad = {
        {},
        CoreUI::ShowArgs(7, true),
        CoreUI::ShowArgs(7, true, std::string("x"), 1),
        CoreUI::ShowArgs(7L, true, std::string("x")),
        CoreUI::ShowArgs(true, 7, std::string("x")),
        CoreUI::ShowArgs(7, 1, std::string("x")),
    };
    menu->Cover({"UI/Board"});
    CoreUI::UIGroup* board = menu->TopGroup();
    for (auto& args : bad) {
        SCOPED_TRACE(CoreUI::DescribeArgs(args));
        log.clear();
        errors.errors.clear();
        EXPECT_THROW(menu->Overlay({"UI/Blk", "UI/Args"}, args), CoreUI::ShowArgsError);
        ASSERT_EQ(errors.errors.size(), 1u);
        EXPECT_NE(errors.errors[0].find("(int, bool, std::string)"), std::string::npos)
            << errors.errors[0];
        // Nothing was shown, and the board is on top again and resumed.
        EXPECT_EQ(log.front(), "Board.Pause(false)");
        EXPECT_EQ(log.back(), "Board.Resume(false)");
        EXPECT_EQ(std::count(log.begin(), log.end(), "Args.Show"), 0);
        // The same group object as before, so the failed one was taken off and the next round
        // starts from the same stack.
        EXPECT_EQ(menu->TopGroup(), board);
        EXPECT_EQ(Visible(), (std::set<std::string>{"Board"}));
    }
}

TEST_F(StackTest, SingleScreenInsFollowsShowAndClose) {
    EXPECT_EQ(SingleDialog::Ins(), nullptr);
    menu->Overlay({"UI/Single"});
    SingleDialog* first = SingleDialog::Ins();
    ASSERT_NE(first, nullptr);
    // Ins moves to the screen opened last, although the first is still open; closing the second
    // then gives null and not the first again.
    menu->Overlay({"UI/Single"});
    SingleDialog* second = SingleDialog::Ins();
    EXPECT_NE(second, first);
    menu->Back(true);  // closes the second
    EXPECT_EQ(SingleDialog::Ins(), nullptr);
    menu->Back(true);  // the first is no longer Ins: nothing to clear
    EXPECT_EQ(SingleDialog::Ins(), nullptr);
    menu->Overlay({"UI/Single"});
    EXPECT_NE(SingleDialog::Ins(), nullptr);
    menu->Back(true);
    app.Step();
    EXPECT_EQ(SingleDialog::Ins(), nullptr);
}

TEST_F(StackTest, MissingResourceThrowsAndLeavesTheStack) {
    menu->Cover({"UI/Board"});
    log.clear();
    // Blk exists and comes first, yet the log stays empty: the lookup fails before Board is paused
    // or Blk is created.
    EXPECT_THROW(menu->Overlay({"UI/Blk", "UI/Nowhere"}), std::runtime_error);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(menu->Pages().size(), 1u);
    EXPECT_EQ(menu->TopPage()->groups.size(), 1u);
}

TEST_F(StackTest, SpawnWithoutStacking) {
    auto* tip = UI::CreateRoot<UI::ModTip>(app.Scenes().Active(), "ModTip", 1000);
    EXPECT_EQ(UI::ModTip::Ins(), tip);
    // Spawn awakens and spawns the screen but gives it no Show, and no page is added.
    Engine::GameObject* obj = tip->Spawn("UI/D1");
    EXPECT_EQ(log, (Log{"D1.Awake", "D1.Spawned"}));
    EXPECT_TRUE(tip->Pages().empty());
    EXPECT_EQ(obj->Parent(), tip->gameObject());
    tip->Despawn(obj, false);
    EXPECT_EQ(tip->Spawn("UI/D1"), obj);
}

}  // namespace
