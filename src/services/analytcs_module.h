#pragma once
// Game events to the native side's analytics service, and the start of the game-service
// client with the game's identity.
#include <functional>
#include <string>

#include "core/base_module.h"
#include "services/orbit_center.h"

namespace GameClient {

class AnalytcsModule : public BaseModule {
public:
    // What the game-service client asks for.
    class OrbitConfig final : public CorePlugin::OrbitCenter::IOrbitConfig {
    public:
        std::string AppID() override;
        std::string UDID() override;
        std::string PkgType() override;
        std::string PkgVersion() override;
        JObjectPtr DeviceInfo() override;
    };

    void Init(JsonLiteDB& db, const JObjectPtr& json, std::function<void()> cb) override;
    void Ready() override {}
    void Destroy() override {}
    std::string ToJsonKey() override { return {}; }
    JObjectPtr ToJsonValue() override { return nullptr; }

    // Converts the parameters and hands them to the native side.
    void Event(const std::string& id, const std::string& label, const JObjectPtr& param);
    void SetAccount(const std::string& id, const std::string& name);
    void SetValid() { CorePlugin::OrbitCenter::OrbitCenter::SetValid(); }
    void OnStart() {}
    void OnEnd() {}

    // Where StatEvent sends its events: the running client's analytics module, or nowhere.
    static void Report(const std::string& id, const JObjectPtr& param);
    // Text values stay text, numbers stay numbers, everything else becomes its text.
    [[nodiscard]] static JObjectPtr CopyParams(const JObjectPtr& param);
    // The patch version code of the update system; none is installed on desktop builds.
    static inline std::function<int()> PatchVersionCode;

private:
    OrbitConfig orbitConfig_;
};

}  // namespace GameClient
