#pragma once
// Starting the game straight into a level (until the main menu exists).
namespace UI {

// Registers the level screens ("UI/Menu/GameBoard") in the running App.
void RegisterLevelScreens();

// Call while building the start scene, after the client has been created: makes the screen
// roots when missing and, once the client has started, deals `level` (0 or less: the highest
// unlocked level) and opens the board.
void StartLevelScreen(int level);

}  // namespace UI
