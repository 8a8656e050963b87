#pragma once
// Where the player goes between attempts, kept out of the screens: playing a level, replaying
// it, the next level, the continue after a full tray, giving up, leaving for home, and what a
// win or a loss leads to. The dialogs' buttons and the board call these; the screens only show
// what the flow asks for, through the hooks below (src/level knows no screen).
//
//   void GamePauseDialog::BtnRePlay() { Close(); GameClient::LevelFlow::Replay(true); }
//
// The level clock (LevelClock, in level_module.h) has one owner, the level engine: the board's
// fly-in and the start card start it, a win and a reset stop it, open dialogs hold it.
#include <functional>

#include "engine/app.h"

namespace GameClient::LevelFlow {

// What the screens do when the flow asks (filled where the level screens are registered).
struct Screens : public Engine::AppSystem {
    static Screens& Get();
    // Covers the screen with the board; it brings the dealt level in as it opens.
    std::function<void()> openBoard;
    // The open board brings the dealt level in; false when no board is open.
    std::function<bool()> bringIn;
    // The open board lets go of the last attempt's tiles.
    std::function<void()> clearBoard;
    // The level-start card: openBoard when no board is open yet, restart before a replay.
    std::function<void(bool openBoard, bool restart)> startCard;
    // The result dialog (won, or given up) and the store-full dialog.
    std::function<void(bool won)> result;
    std::function<void()> storeFull;
    // Leaving for home: every screen closes, then (once the attempt is reset) the first screen
    // opens.
    std::function<void()> closeAll;
    std::function<void()> openHome;
};

// Whether the level-start card stands before the next attempt: daily free cells are left and
// the player has reached level 4.
[[nodiscard]] bool WantsStartCard();

// A level chosen outside the board (the main menu, the level list): dealt, then the start card
// or the board. False for a level that can't be played.
bool Play(int level);
// Another attempt at the level on the board: through the start card when offerCard and the
// card is wanted, else at once (the board flies out and in again).
void Replay(bool offerCard);
// The next level (the last one replays itself), through the start card when it is wanted.
void NextLevel();
// The start card's buttons: the attempt starts, taking the day's extra tray cell or not.
void StartFromCard(bool openBoard, bool restart, bool takeCell);

// How the player pays for a continue after a full tray.
enum class ContinueBy { Free, Video, Coins };
// The newest tiles go back to the board (up to three); false when it can't be paid or taken
// back now (the free continue used up, too few coins, tiles still flying after a video).
bool Continue(ContinueBy by);
// The result without stars, after a full tray.
void GiveUp();
// Leaves the level for the first screen.
void Home();

// What the last landing of an attempt leads to (the engine has recorded it already).
void Won();
void Lost();
// After a win's stars have shown: the store rating prompt, once in the game's life, when the
// configuration asks for it on this level.
void AskForRatingIfDue();
// A triple cleared: it feeds the piggy bank a little.
void TripleCleared();

}  // namespace GameClient::LevelFlow
