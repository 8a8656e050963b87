#include "services/analytcs_module.h"

#include "engine/log.h"

namespace GameClient {

void AnalytcsModule::Report(const std::string& id,
                            const CorePlugin::Data::Json::JObjectPtr& param) {
    Engine::Log::Debug("[Analytcs] {} {}", id, param ? param->ToString() : std::string("{}"));
}

}  // namespace GameClient
