/*
 * Plays a text script against the running game and reports the first line that fails. Parsing
 * checks the form of every line before anything is played; a coroutine then takes the lines one by
 * one, while ScriptRun keeps the position and the failure text. Nodes are found by path among the
 * open screens and scene roots, and a press is injected only where a raycast shows it would land
 * on its target. A step reports failure by leaving `why` non-empty. Play ends by quitting the app,
 * with 0 when it got through the script and 1 on a failed line.
 */
#include "app/script_driver.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>

#include <fmt/format.h>

#include "core/client.h"
#include "engine/app.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/rect_transform.h"
#include "engine/renderer.h"
#include "engine/scroll_list.h"
#include "engine/wall_clock.h"
#include "level/level_module.h"
#include "level_ui/block_item.h"
#include "level_ui/game_board.h"
#include "level_ui/level_dialogs.h"
#include "ui/ui_mod.h"

namespace App {

namespace {

using Engine::GameObject;
using Engine::Vec2;

// A new verb also needs a branch in PlayLine, where a verb without one does nothing and so counts
// as held. It belongs in the message in Parse as well, and in TakesArg if it has an argument.
// "quit" has no branch because Play handles it.
const char* const kVerbs[] = {"tap",    "tap-tile", "solve", "key", "wait",
                              "expect", "shot",     "clock", "quit"};
// The verbs that take an argument.
bool TakesArg(const std::string& verb) {
    return verb == "tap" || verb == "key" || verb == "wait" || verb == "expect" || verb == "shot" ||
           verb == "clock";
}

std::string Trim(std::string_view s) {
    // The \r in the set lets files with Windows line ends parse like any others.
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string_view::npos) return {};
    const size_t b = s.find_last_not_of(" \t\r");
    return std::string(s.substr(a, b - a + 1));
}

bool ParseSeconds(const std::string& text, float& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // from_chars also reads "nan" and "inf": NaN fails out >= 0 and infinity fails the upper
    // limit. `out` may have been written even when the result is false.
    return ec == std::errc() && end == text.data() + text.size() && out >= 0 && out <= 3600;
}

constexpr const char* kClockForm =
    "the clock moves by +N or -N days (d), hours (h), minutes (m) or seconds (s)";

// "+1d", "-2h", "+30m", "+5s": the seconds the clock moves by (up to a century either way).
bool ClockOffset(const std::string& arg, int64_t& seconds) {
    // The shortest valid form has three characters: sign, digit, unit.
    if (arg.size() < 3 || (arg[0] != '+' && arg[0] != '-')) return false;
    int64_t n = 0;
    // Reads what stands between the sign and the unit, 30 in "+30m"; it has to use up all of it,
    // so "+1.5h" is refused.
    auto [end, ec] = std::from_chars(arg.data() + 1, arg.data() + arg.size() - 1, n);
    if (ec != std::errc() || end != arg.data() + arg.size() - 1) return false;
    int64_t unit = 0;
    switch (arg.back()) {
        case 'd':
            unit = 86400;
            break;
        case 'h':
            unit = 3600;
            break;
        case 'm':
            unit = 60;
            break;
        case 's':
            unit = 1;
            break;
        default:
            return false;
    }
    constexpr int64_t kCentury = int64_t{36500} * 86400;
    // Dividing the limit tests n before it is multiplied. For hours the limit is 36500 * 86400 /
    // 3600 = 876000, so "+876001h" is refused.
    if (n > kCentury / unit) return false;
    seconds = (arg[0] == '-' ? -n : n) * unit;
    return true;
}

// The first node named `name` below `from`, nearest first, a shown one before a hidden one.
GameObject* Descendant(GameObject* from, std::string_view name) {
    GameObject* hidden = nullptr;
    // First in, first out makes the search go level by level, which is what puts nearer nodes
    // first. `from` itself is not compared, only what lies below it.
    std::deque<GameObject*> queue{from};
    while (!queue.empty()) {
        GameObject* at = queue.front();
        queue.pop_front();
        for (auto& child : at->Children()) {
            if (child->name() == name) {
                if (child->activeInHierarchy()) return child.get();
                // Only remembered, as a shown node of the same name further down still wins. It is
                // returned when the whole tree holds no shown one.
                if (!hidden) hidden = child.get();
            }
            queue.push_back(child.get());
        }
    }
    return hidden;
}

// The screens open now, the top page's latest first, then the scene's other roots.
std::vector<GameObject*> OpenRoots() {
    // The order decides which screen a path means: among shown roots of the same name FindNode
    // keeps the first, so the latest dialog hides an older one from the script.
    std::vector<GameObject*> out;
    if (auto* menu = UI::ModMenu::Ins())
        if (CoreUI::UIPage* page = menu->TopPage())
            for (auto g = page->groups.rbegin(); g != page->groups.rend(); ++g)
                for (auto i = (*g)->items.rbegin(); i != (*g)->items.rend(); ++i)
                    if (GameObject* instance = (*i)->Instance.Get()) out.push_back(instance);
    if (auto* tip = UI::ModTip::Ins())
        for (auto& child : tip->gameObject()->Children()) out.push_back(child.get());
    auto& scenes = Engine::App::Ins().Scenes();
    for (Engine::Scene* scene : {&scenes.Active(), &scenes.Persistent()})
        for (auto& root : scene->Roots()) out.push_back(root.get());
    return out;
}

// The open screens' names, the top one last.
std::string OpenScreens() {
    std::string out;
    if (auto* menu = UI::ModMenu::Ins())
        if (CoreUI::UIPage* page = menu->TopPage())
            for (auto& g : page->groups)
                for (auto& i : g->items)
                    if (GameObject* instance = i->Instance.Get())
                        out += (out.empty() ? "" : ", ") + instance->name();
    return out.empty() ? "nothing" : out;
}

std::string PathOf(const GameObject* go) {
    std::string out;
    // Climbs to the root and puts each parent in front, giving for example "Root/Panel/Button".
    for (; go; go = go->Parent()) out = go->name() + (out.empty() ? "" : "/" + out);
    return out;
}

// Whether a press at `p` reaches `node` (or something inside it); else what takes it.
bool Reaches(Vec2 p, const GameObject* node, std::string& why) {
    GameObject* hit = Engine::Input::Raycast(p);
    // A hit on a child counts, such as a label inside a button; a hit on a parent or on something
    // lying over the node does not.
    if (hit && (hit == node || hit->IsChildOf(node))) return true;
    why = hit ? fmt::format("a press there lands on {}", PathOf(hit))
              : std::string("nothing there takes a press");
    return false;
}

void Press(Vec2 p) {
    Engine::Input::InjectPointerMove(p);
    Engine::Input::InjectClick(p);
}

GameClient::LevelModule* Level() {
    GameClient::Client* c = GameClient::Client::Ins();
    // Null while there is no client, so callers test the result before use.
    return c ? c->Level : nullptr;
}

// A point of a tile's face where a press reaches that tile, if any.
bool TilePoint(const UI::BlockItem* tile, Vec2& out) {
    if (!tile->trsImg) return false;
    const Engine::Vec3 c = tile->trsImg->position();
    // The search starts at the centre and works outwards in steps of 18, up to 72 each way,
    // mirrored into all four quadrants. A tile whose middle is covered can still be pressed at a
    // corner that shows.
    constexpr float kStep = 18;
    for (int dy = 0; dy <= 4; ++dy)
        for (int dx = 0; dx <= 4; ++dx)
            for (int sy : {1, -1})
                for (int sx : {1, -1}) {
                    const Vec2 p{c.x + sx * dx * kStep, c.y + sy * dy * kStep};
                    // The hit has to be this tile's own image, so a point under another tile is
                    // passed over.
                    if (Engine::Input::Raycast(p) == tile->trsImg.Get()) {
                        out = p;
                        return true;
                    }
                }
    return false;
}

// The free tile to press: one that completes a triple in the tray, then one of a kind already
// there, then one of the kind with the most free tiles; a kind that would crowd a nearly full
// tray comes last. Null when no free tile can be pressed now.
UI::BlockItem* PickTile(Vec2& at) {
    UI::GameBoard* board = UI::GameBoard::Ins();
    GameClient::LevelModule* level = Level();
    // Nothing is picked until the level reports that all flying tiles have landed. TapTile asks
    // again each frame, which also spaces out the taps of Solve.
    if (!board || !level || !level->isAllBlocksFlyEnd()) return nullptr;
    // Tiles per kind: `held` counts those in the tray, `free` those on the board that can be
    // clicked.
    std::map<int, int> held, free;
    for (const auto* d : level->listStoreBlockData) ++held[GameClient::ToInt(d->Type)];
    for (const UI::BlockItem* t : board->listBlocks)
        if (t->IsCanClick && t->blockData) ++free[GameClient::ToInt(t->blockData->Type)];
    // Places left in the tray.
    const int room = level->maxStoreNum - static_cast<int>(level->listStoreBlockData.size());
    UI::BlockItem* best = nullptr;
    int bestScore = -1000000;
    for (UI::BlockItem* t : board->listBlocks) {
        if (!t->IsCanClick || !t->blockData) continue;
        const int kind = GameClient::ToInt(t->blockData->Type);
        const int have = held[kind];
        // Tiles in the tray outweigh free ones: 2 held and 1 free give 2010, 1 held and 5 free
        // give 1050, none held and 6 free give 60.
        int score = have * 1000 + free[kind] * 10;
        // With three places or fewer left, starting a kind that has fewer than three free tiles
        // can't be finished from what is free now. Two free tiles give 20 - 5000 = -4980, still
        // above the starting score, so such a tile is taken when nothing better can be pressed.
        if (have == 0 && free[kind] + 0 < 3 && room <= 3) score -= 5000;
        Vec2 p;
        // The raycasts run only for a tile that would take the lead, and one that can't be pressed
        // doesn't replace the best so far. On equal scores the earlier tile stays, and `at`
        // changes only together with `best`.
        if (score > bestScore && TilePoint(t, p)) {
            bestScore = score;
            best = t;
            at = p;
        }
    }
    return best;
}

}  // namespace

// ---- finding nodes -----------------------------------------------------------------------------

// Its first name is an open screen or a root of the scene, each further name the first node of
// that name below the last; "list#N" is the cell of the scroll list `list` that shows entry N
// (while it is in view).
GameObject* FindNode(const std::string& path, std::string& why) {
    std::vector<std::string> names;
    std::stringstream in(path);
    for (std::string part; std::getline(in, part, '/');)
        if (!part.empty()) names.push_back(part);
    if (names.empty()) {
        why = "no node named";
        return nullptr;
    }
    GameObject* at = nullptr;
    // A later root replaces the current one only when that is hidden and the later one is shown;
    // otherwise the order of OpenRoots stands.
    for (GameObject* root : OpenRoots())
        if (root->name() == names[0] &&
            (!at || (!at->activeInHierarchy() && root->activeInHierarchy())))
            at = root;
    if (!at) {
        why = fmt::format("\"{}\" is not open", names[0]);
        return nullptr;
    }
    for (size_t i = 1; i < names.size(); ++i) {
        std::string name = names[i];
        // -1 means the name carries no entry number.
        int cell = -1;
        // "list#3" becomes the name "list" and cell 3, while "list#" and "list#x" are refused.
        // Only names after the first are split, so a list can't be addressed as the root of a
        // path.
        if (size_t hash = name.find('#'); hash != std::string::npos) {
            const std::string index = name.substr(hash + 1);
            auto [end, ec] = std::from_chars(index.data(), index.data() + index.size(), cell);
            if (ec != std::errc() || end != index.data() + index.size() || cell < 0) {
                why = fmt::format("\"{}\": an entry is a number from 0", name);
                return nullptr;
            }
            // Cut only now, because the message above quotes the name with its number.
            name.resize(hash);
        }
        GameObject* next = Descendant(at, name);
        if (!next) {
            why = fmt::format("no \"{}\" below \"{}\"", name, at->name());
            return nullptr;
        }
        if (cell >= 0) {
            auto* list = next->GetComponent<Engine::ScrollList>();
            if (!list) {
                why = fmt::format("\"{}\" is not a list", name);
                return nullptr;
            }
            next = list->CellFor(cell);
            if (!next) {
                why = fmt::format("entry {} of \"{}\" is not in view", cell, name);
                return nullptr;
            }
        }
        at = next;
    }
    return at;
}

// Its position, for a node without a rectangle.
Vec2 Middle(const GameObject* go) {
    if (auto* rt = go->GetComponent<Engine::RectTransform>()) {
        const Engine::Rect r = rt->WorldRect();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    const Engine::Vec3 p = go->position();
    return {p.x, p.y};
}

// ---- the script ---------------------------------------------------------------------------------

std::optional<Script> Script::Parse(const std::string& file, const std::string& text,
                                    std::string& error) {
    Script script;
    script.file = file;
    std::stringstream in(text);
    int number = 0;
    for (std::string raw; std::getline(in, raw);) {
        // Blank lines and comments count too, so reported numbers match the file as an editor
        // shows it.
        ++number;
        const std::string line = Trim(raw);
        if (line.empty() || line[0] == '#') continue;
        const size_t space = line.find_first_of(" \t");
        // The verb ends at the first blank and the rest is the argument, which may contain spaces
        // itself. When there is no blank, substr(0, npos) takes the whole line as the verb.
        ScriptLine l{number, line, line.substr(0, space),
                     space == std::string::npos ? std::string() : Trim(line.substr(space))};
        auto fail = [&](const std::string& why) {
            error = fmt::format("{}:{}: `{}`: {}", file, number, line, why);
            return std::nullopt;
        };
        if (std::find(std::begin(kVerbs), std::end(kVerbs), l.verb) == std::end(kVerbs))
            return fail(
                "unknown line (tap, tap-tile, solve, key, wait, expect, shot, clock, quit)");
        if (TakesArg(l.verb) && l.arg.empty()) return fail(l.verb + " needs an argument");
        if (!TakesArg(l.verb) && !l.arg.empty()) return fail(l.verb + " takes no argument");
        // This value and the clock offset below serve only to check the form and are then dropped.
        // ScriptLine keeps the text, and PlayLine parses it again when the line's turn comes.
        float seconds = 0;
        if (l.verb == "wait" && !ParseSeconds(l.arg, seconds))
            return fail("wait takes seconds from 0 to 3600");
        if (l.verb == "key" && l.arg != "back") return fail("the one key is \"back\"");
        int64_t offset = 0;
        if (l.verb == "clock" && !ClockOffset(l.arg, offset)) return fail(kClockForm);
        script.lines.push_back(std::move(l));
    }
    return script;
}

std::optional<Script> Script::Load(const std::string& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = fmt::format("{}: can't be read", file);
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    return Parse(file, text.str(), error);
}

std::string ScriptRun::Report() const {
    // Empty while nothing has failed. Otherwise `next` must still stand on the failed line, which
    // is why Play returns on failure without advancing it.
    if (failure.empty() || next >= script.lines.size()) return {};
    const ScriptLine& l = script.lines[next];
    return fmt::format("{}:{}: `{}`: {}", script.file, l.number, l.text, failure);
}

void ScriptRun::GameEnded() {
    // A run that is already finished keeps its result, as when Play has set it and then asked the
    // app to quit.
    if (finished) return;
    finished = true;
    if (failure.empty() && next < script.lines.size()) failure = "the game ended before this line";
}

// ---- playing ------------------------------------------------------------------------------------

void ScriptDriver::Start() {
    StartCoroutine(Play());
}

void ScriptDriver::OnDestroy() {
    // The clock override lives outside this object and would outlast it, so it is taken off here,
    // but only if this driver installed it.
    if (clockMoved_) Engine::WallClock::SetForTests(nullptr);
}

Engine::Routine ScriptDriver::Play() {
    ScriptRun& r = *run;
    // `next` moves on only after a line is done. While a line plays, it names that line for Report
    // and GameEnded.
    for (; r.next < r.script.lines.size(); ++r.next) {
        const ScriptLine& line = r.script.lines[r.next];
        Engine::Log::Info("[Drive] line {}: {}", line.number, line.text);
        // Ends the script early as a success: the lines after it are not played and the exit code
        // is 0.
        if (line.verb == "quit") break;
        std::string why;
        // `why` lives in this coroutine's frame, so the reference stays valid while the step is
        // suspended.
        co_await PlayLine(line, why);
        if (!why.empty()) {
            // The list of open screens is taken at the moment of failure, before the app is told
            // to quit.
            r.failure = why + " (open: " + OpenScreens() + ")";
            r.finished = true;
            Engine::Log::Error("[Drive] {}", r.Report());
            Engine::App::Ins().Quit(1);
            co_return;
        }
    }
    // After "quit" the position is still on that line; moving it to the end marks the rest as
    // done.
    r.next = r.script.lines.size();
    r.finished = true;
    Engine::Log::Info("[Drive] every line of {} held", r.script.file);
    Engine::App::Ins().Quit(0);
}

Engine::Routine ScriptDriver::PlayLine(const ScriptLine& line, std::string& why) {
    if (line.verb == "tap") {
        co_await Tap(line.arg, why);
    } else if (line.verb == "expect") {
        co_await Expect(line.arg, why);
    } else if (line.verb == "tap-tile") {
        co_await TapTile(why);
    } else if (line.verb == "solve") {
        co_await Solve(why);
    } else if (line.verb == "key") {
        // Reported during the next frame; the screens answer in it.
        Engine::Input::InjectBackKey();
        co_await Engine::WaitForNextFrame();
        co_await Engine::WaitForNextFrame();
    } else if (line.verb == "wait") {
        float seconds = 0;
        // The result can be ignored because Parse has already accepted this text with the same
        // function.
        ParseSeconds(line.arg, seconds);
        co_await Engine::WaitForSecondsRealtime(seconds);
    } else if (line.verb == "shot") {
        // The picture is taken at the end of the frame, once its drawing is done.
        co_await Engine::WaitForEndOfFrame();
        auto* renderer = Engine::Renderer::Ins();
        if (!renderer || !renderer->WriteScreenshot(line.arg))
            why = fmt::format("{} could not be written", line.arg);
    } else if (line.verb == "clock") {
        // The returned bool isn't needed, as `why` carries the failure. The frame after it lets
        // the game run once with the new time before the next line.
        MoveClock(line.arg, why);
        co_await Engine::WaitForNextFrame();
    }
}

Engine::Routine ScriptDriver::Expect(const std::string& path, std::string& why) {
    const double until = Engine::Time::realtimeSinceStartup() + patience;
    for (;;) {
        why.clear();
        GameObject* node = FindNode(path, why);
        if (node && node->activeInHierarchy()) {
            why.clear();
            co_return;
        }
        if (node) why = "it is hidden";
        // Tested after the attempt, so even a patience of 0 gives one try. On timeout `why` still
        // holds the reason from the last attempt, and that is what gets reported.
        if (Engine::Time::realtimeSinceStartup() >= until) co_return;
        co_await Engine::WaitForNextFrame();
    }
}

Engine::Routine ScriptDriver::Tap(const std::string& path, std::string& why) {
    const double until = Engine::Time::realtimeSinceStartup() + patience;
    for (;;) {
        why.clear();
        GameObject* node = FindNode(path, why);
        if (node && !node->activeInHierarchy()) why = "it is hidden";
        if (node && why.empty()) {
            // Pressed once it stands still (a dialog's pop-in, a drawer on its way).
            const Vec2 p = Middle(node);
            co_await Engine::WaitForNextFrame();
            // The node may be gone after a frame, so the path is looked up again and the old
            // pointer is only compared until it proves to be current. The order of the tests
            // matters: Middle and Reaches read the node and must come after that comparison.
            if (node == FindNode(path, why) && Middle(node) == p && Reaches(p, node, why)) {
                // Delivered at once: the line holds even when the press ends the game.
                Press(p);
                why.clear();
                co_return;
            }
        }
        if (Engine::Time::realtimeSinceStartup() >= until) co_return;
        co_await Engine::WaitForNextFrame();
    }
}

Engine::Routine ScriptDriver::TapTile(std::string& why) {
    const double until = Engine::Time::realtimeSinceStartup() + patience;
    for (;;) {
        Vec2 p;
        GameClient::LevelModule* level = Level();
        // PickTile fills p only when it returns a tile, so the press below has a valid point.
        if (level && level->IsLevelStart() && PickTile(p)) {
            Press(p);
            // Returns without waiting for the tile to reach the tray; the next pick does that
            // waiting.
            co_return;
        }
        if (Engine::Time::realtimeSinceStartup() >= until) {
            why = UI::GameBoard::Ins() ? "no free tile can be pressed" : "no board is open";
            co_return;
        }
        co_await Engine::WaitForNextFrame();
    }
}

Engine::Routine ScriptDriver::Solve(std::string& why) {
    GameClient::LevelModule* level = Level();
    if (!level || !UI::GameBoard::Ins()) {
        why = "no board is open";
        co_return;
    }
    // A level has at most a few hundred tiles; each tap lands within a second.
    for (int taps = 0; taps < 1000; ++taps) {
        // Both outcomes are looked for before each tap, so no further tile is pressed once a
        // result dialog is up.
        if (UI::GameWinDialog::Ins()) co_return;
        if (UI::GameFailedProDialog::Ins()) {
            why = "the tray filled up";
            co_return;
        }
        // The board is empty but the win dialog isn't up yet. These waits use up rounds of the
        // same loop, so it gives up after at most 1000 * 0.1 = 100 seconds of them.
        if (level->BlocksNum() == 0) {
            co_await Engine::WaitForSecondsRealtime(0.1f);
            continue;
        }
        // Allows `patience` for each tile, not for the whole level.
        co_await TapTile(why);
        if (!why.empty()) co_return;
    }
    why = "the level did not end";
}

bool ScriptDriver::MoveClock(const std::string& arg, std::string& why) {
    int64_t seconds = 0;
    if (!ClockOffset(arg, seconds)) {
        why = kClockForm;
        return false;
    }
    // Moves add up: "+1d" and then "-2h" leave the clock 86400 - 7200 = 79200 seconds ahead.
    clockOffset_ += std::chrono::seconds(seconds);
    // A local copy, so the installed function holds the number itself and no pointer to this
    // driver. The clock keeps running from the moved time, and each further move installs a new
    // function with the new total.
    const auto offset = clockOffset_;
    Engine::WallClock::SetForTests([offset] { return std::chrono::system_clock::now() + offset; });
    // Tells OnDestroy that there is an override to take off.
    clockMoved_ = true;
    Engine::Log::Info("[Drive] the clock now reads {} s off", offset.count());
    return true;
}

}  // namespace App
