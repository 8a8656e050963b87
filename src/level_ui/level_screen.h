#pragma once
// The level screens in the running App, and what they lend the modules: the level flow's
// screens, the dialogs' rewarded video and level clock, and the modules' tips and sounds.
namespace UI {

// Registers the level screens ("UI/Menu/GameBoard", the level dialogs and their parts) and
// connects the hooks below.
void RegisterLevelScreens();

// Fills the hooks through which the flow, the dialogs and the modules reach the screens: they
// include no screen themselves.
void ConnectLevelScreens();

// Call once the client has been created (the launcher does): makes only what the scene lacks
// (level screens, text tables, UI roots, the level engine's frame hook) and, once the client
// has started, deals `level` (0 or less: the highest unlocked level) and opens the board.
void StartLevelScreen(int level);

}  // namespace UI
