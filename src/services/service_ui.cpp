#include "services/service_ui.h"

#include "engine/log.h"

namespace GameClient {

void ServiceUI::ShowTip(const std::string& text) {
    if (tip)
        tip(text);
    else
        Engine::Log::Info("[Tip] {}", text);
}

void ServiceUI::ShowWait(bool shown) {
    if (wait) wait(shown);
}

}  // namespace GameClient
