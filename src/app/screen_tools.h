#pragma once
// The composition root's view of the screens: every folder's screens registered in one place,
// the screen check (tiletrio --check-screens SRC) and the contact sheet (--contact-sheet DIR).
#include <set>
#include <string>

namespace App {

// Registers every screen of the game and the developer screens in the running App.
void RegisterScreens();

// Paths the game opens whose screens are still to be built: each is a button that does nothing
// yet. The check lists them and fails once one is built (so the list only shrinks).
const std::set<std::string>& PendingScreens();

// Checks every screen file in zh, zht and en and the paths opened under SRC/src; prints the
// report. Returns the exit code.
int RunScreenCheck(const std::string& sourceRoot);

// Writes DIR/<lang>/<screen>.png for every catalogued screen with its sample arguments, and
// DIR/<lang>.png with all of them side by side. Call once the client has started. Returns the
// exit code.
int WriteContactSheet(const std::string& dir);

}  // namespace App
