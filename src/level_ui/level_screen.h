#pragma once
// Starting the game straight into a level (until the main menu exists).
namespace UI {

// Registers the level screens ("UI/Menu/GameBoard") in the running App.
void RegisterLevelScreens();

// Call once the client has been created (the launcher does): makes only what the scene lacks
// (level screens, text tables, UI roots, the level engine's frame hook) and, once the client
// has started, deals `level` (0 or less: the highest unlocked level) and opens the board.
void StartLevelScreen(int level);

}  // namespace UI
