#pragma once
// Where an attempt goes when it ends: the result dialogs when they are built, and until then a
// stand-in that keeps the game playable (a win deals the next level, a full store replays).
namespace UI::LevelFlow {

// A won level (after its clear has played).
void ShowWin();
// The store filled without a triple.
void ShowStoreFull();

}  // namespace UI::LevelFlow
