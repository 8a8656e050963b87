#pragma once
// The home screens in the running App: the main menu with its cells, drawers and dialogs, and
// the launcher's loading screen. The main menu is home: leaving a level returns there.
#include "engine/object.h"
#include "ui/screens.h"

namespace UI {

// What the launcher shows while the client starts: the game's name and a spinner.
inline constexpr CoreUI::ScreenKey<> kLoadingKey = CoreUI::PageKey<>("UI/Brio_Loading");

// Registers the home screens and makes the main menu home.
void RegisterHomeScreens();

// The loading screen on the tip layer, over every screen (the launcher hides it once the first
// screen is up); null without a tip layer.
Engine::GameObject* SpawnLoading();

}  // namespace UI
