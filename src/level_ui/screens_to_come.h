#pragma once
// The screens the game opens that are still to be built, in one list. Opening one logs once and
// opens nothing, and the buttons that lead to one stay hidden while !CoreUI::HasScreen(key).
// Whoever builds one gives its class a static Show on the key, moves the key next to the class
// and takes it off this list: the screen check fails until then.
#include "ui/screens.h"

namespace UI {

// (None at the moment: every screen the game opens is built.)

// Declares the keys above to the running App's catalogue (the level screens' registration does).
inline void DeclareScreensToCome() {}

}  // namespace UI
