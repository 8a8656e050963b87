#pragma once
// What the contact sheet sets up before it opens a level screen's sample.
namespace UI::LevelSamples {

// A dealt level 6 (every prop unlocked) on the board, its floors flown in: the level dialogs
// stand over it. Nothing when a board is open already.
void OverBoard();
// A freshly dealt level 1 for the board's own sample.
void FirstLevel();

}  // namespace UI::LevelSamples
