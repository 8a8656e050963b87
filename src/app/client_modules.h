#pragma once
// The game's module list, the one place that knows every module.
namespace App {

// Makes the list the host's: every Client::Init from now on creates these modules.
void InstallClientModules();

}  // namespace App
