#pragma once
// Keys of the dialogs the board opens that are still to be built. Until one is registered,
// opening it logs "not built" and the screen check lists it as pending (App::PendingScreens).
// Whoever builds one gives its class a static Show on this key and moves the key next to it.
#include "ui/screens.h"

namespace UI {

inline constexpr CoreUI::ScreenKey<> kPiggyBankDialog{"UI/Menu/PiggyBankDialog"};

}  // namespace UI
