#pragma once
// Scripted play (tiletrio --drive FILE): a text file of lines, played on the running game as a
// player would, one at a time; the run ends with exit code 0 when every line held and 1 naming
// the first that did not. doc/scripted_play.md describes the lines.
//
//   tap MainBoard/BtnPlay      a press at the middle of that node of the open screens
//   tap-tile                   a press on a free tile of the board
//   solve                      free tiles, triples first, until the level ends; holds on a win
//   key back                   the phone's back key
//   wait 1.5                   seconds of play
//   expect MainBoard/BtnPlay   the node is shown (within a few seconds)
//   shot menu.png              a picture of the screen
//   clock +1d                  the game's clock moves on (or back: -2h; d, h, m, s)
//   quit                       the run ends here
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/routine.h"

namespace App {

struct ScriptLine {
    int number = 0;    // in the file, from 1
    std::string text;  // as written, trimmed
    std::string verb;  // "tap", "tap-tile", ...
    std::string arg;   // the rest of the line
};

struct Script {
    std::string file;
    std::vector<ScriptLine> lines;  // blank lines and # comments left out

    // Reads a script; a line it does not know is refused with its number and text in `error`.
    [[nodiscard]] static std::optional<Script> Parse(const std::string& file,
                                                     const std::string& text, std::string& error);
    [[nodiscard]] static std::optional<Script> Load(const std::string& file, std::string& error);
};

// The node a path names on the open screens ("MainBoard/BtnPlay", "MainBoard/levelList#2"; see
// doc/scripted_play.md), or null with why not.
[[nodiscard]] Engine::GameObject* FindNode(const std::string& path, std::string& why);
// Where a press on the node lands: the middle of its rectangle, in reference pixels.
[[nodiscard]] Engine::Vec2 Middle(const Engine::GameObject* node);

// How far a run came; main reads it once the frames have stopped.
struct ScriptRun {
    Script script;
    size_t next = 0;      // the line being played, or the count of lines when all held
    std::string failure;  // why the line `next` did not hold ("" while it may still)
    bool finished = false;

    // "FILE:N: `line`: why" for the line that did not hold, or "" when every line held.
    [[nodiscard]] std::string Report() const;
    // The run ended (the game quit) before every line was played: the next line failed.
    void GameEnded();
};

// Plays a script on the game. Lives in the persistent scene, so a restart of the game's scene
// does not end it; ends the run (App::Quit) with its outcome.
class ScriptDriver final : public Engine::Component {
public:
    std::shared_ptr<ScriptRun> run;
    // How long tap, expect and tap-tile wait for what they need to show.
    float patience = 5;

    void Start() override;
    void OnDestroy() override;

private:
    Engine::Routine Play();
    // Plays one line; "" when it held, else why not.
    Engine::Routine PlayLine(const ScriptLine& line, std::string& why);
    Engine::Routine Tap(const std::string& path, std::string& why);
    Engine::Routine Expect(const std::string& path, std::string& why);
    Engine::Routine TapTile(std::string& why);
    Engine::Routine Solve(std::string& why);
    bool MoveClock(const std::string& arg, std::string& why);

    std::chrono::seconds clockOffset_{0};
    bool clockMoved_ = false;
};

}  // namespace App
