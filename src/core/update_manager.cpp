#include "core/update_manager.h"

#include "engine/log.h"

namespace CorePlugin::Update {

void UpdateManager::Init(int versionCode, bool enable) {
    versionCode_ = versionCode;
    enabled_ = enable;
}

bool UpdateManager::CheckUpdate(const std::string& /*url*/,
                                const CorePlugin::Data::Json::JObjectPtr& /*customData*/,
                                IUpdateListener* /*listener*/) {
    // Downloading and applying patches is not part of this build; with updating off nothing
    // is requested and no listener operation runs.
    if (!enabled_) return false;
    Engine::Log::Warning("Update checks are not available in this build");
    return false;
}

void UpdateManager::GoToMainUpdate() {}
void UpdateManager::GotoPatchUpdate() {}

}  // namespace CorePlugin::Update
