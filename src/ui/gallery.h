#pragma once
// The widget gallery, a developer aid (tiletrio --gallery): every framework widget on one page,
// a dialog with its backdrop over it, the tip, the waiting indicator, a few texts in the three
// languages side by side, and (its Play button) a recycling list of 200 cells bound by index.
#include <string>

namespace UI {

// Registers the scene "Gallery" and its screens in the running App.
void RegisterGallery();
// Registers only the gallery's screens (the page and its sample dialog).
void RegisterGalleryScreens();

// Runs the gallery in the running App (adding a renderer when there is none). With a screenshot
// path, it draws four pictures and returns: the page at `path`, the dialog with its backdrop and
// the tip at "<path>_dialog", the waiting indicator at "<path>_wait", the list with a cell
// pressed at "<path>_list" (before the extension). Without one, it runs until the window is
// closed. Returns the exit code.
int RunGallery(const std::string& screenshotPath = "");

}  // namespace UI
