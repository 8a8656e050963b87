#pragma once
// The composition root's view of the screens: every folder's screens registered in one place,
// the screen check (tiletrio --check-screens SRC) and the contact sheet (--contact-sheet DIR).
#include <string>

namespace App {

// Registers every screen of the game and the developer screens in the running App.
void RegisterScreens();

// Checks every screen file in zh, zht and en and the screens declared still to come; prints
// the report. Returns the exit code.
int RunScreenCheck();

// Writes DIR/<lang>/<screen>.png for every catalogued screen with its sample arguments, and
// DIR/<lang>.png with all of them side by side. Call once the client has started. Returns the
// exit code.
int WriteContactSheet(const std::string& dir);

}  // namespace App
