#pragma once
// Game events to the native side's analytics service.
#include <string>

#include "json/json.h"

namespace GameClient {

class AnalytcsModule {
public:
    // Where StatEvent sends its events: the running client's analytics module, or nowhere.
    static void Report(const std::string& id, const CorePlugin::Data::Json::JObjectPtr& param);
};

}  // namespace GameClient
