/*
 * Sends each call to its hook if set, else to CoreUI, where a missing WaitTip makes ShowWait do
 * nothing.
 */
#include "services/service_ui.h"

#include "ui/ui_helpers.h"

namespace GameClient {

void ServiceUI::ShowTip(const std::string& text) {
    if (tip)
        tip(text);
    else
        CoreUI::CommonTip::Show(text);
}

void ServiceUI::ShowWait(bool shown) {
    if (wait) {
        wait(shown);
        return;
    }
    if (auto* w = CoreUI::WaitTip::Ins()) shown ? w->Show() : w->Hide();
}

}  // namespace GameClient
