#pragma once
// The game-service client: a session log (open, close, login) kept in files under "orbit/" and
// uploaded in batches, a heartbeat, the remote configuration and a generic request call.
// Everything runs on the main loop; web replies arrive through the engine's HTTP poll.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/object.h"
#include "json/json.h"

namespace CorePlugin::OrbitCenter {

using Data::Json::JArrayPtr;
using Data::Json::JObjectPtr;
using Data::Json::JTokenPtr;

// What the client asks the game for.
class IOrbitConfig {
public:
    virtual ~IOrbitConfig() = default;
    virtual std::string AppID() = 0;
    virtual std::string UDID() = 0;
    virtual std::string PkgType() = 0;
    virtual std::string PkgVersion() = 0;
    virtual JObjectPtr DeviceInfo() = 0;
};

// Drives the timers from the persistent scene object "OrbitCenter".
class OrbitCenterBehaviour final : public Engine::Component {
public:
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

    float heartbeatTimer = 0;
    float checkSendLogTimer = 0;
    float setAliveTimer = 0;
};

class OrbitCenter {
public:
    // (transport error, service error, payload): exactly one of the first two is set on failure.
    using ApiCallback =
        std::function<void(const std::optional<std::string>& netErr,
                           const std::optional<std::string>& err, const JTokenPtr& ret)>;

    static constexpr int64_t SESSION_INTERVAL = 30;
    static constexpr int LOG_BATCH_LIMIT = 50;
    static constexpr int64_t LOG_SEND_INTERVAL = 5;
    // Event files older than this many seconds are dropped at rotation.
    static constexpr int64_t LOG_RETENTION = 14 * 24 * 3600;

    static void Init(IOrbitConfig* config);
    static void SetAccount(const std::string& id, const std::string& name);
    static void SetValid() {}
    static void RequestAPI(const std::string& api, const JTokenPtr& params, ApiCallback callback);
    static void AddLog(const JObjectPtr& entry);
    // One upload attempt (nothing when one runs or no event file exists).
    static void SendLogs();
    static void SendHeartbeat();

    [[nodiscard]] static std::string CheckUpdateURL();
    [[nodiscard]] static std::string FeedBackURL();
    // "/api/" + api in lower case with '.' as '/'.
    [[nodiscard]] static std::string ApiPath(const std::string& api);

    // Settings: the service's base address ("" = no network traffic at all) and the Log switch.
    static inline std::string ServerURL;
    static inline bool LogEnabled = false;
    static inline float RequestTimeout = 15.0f;

    static inline std::function<void(const JObjectPtr&)> OnConfigInited;
    static inline JObjectPtr Config;
    static inline IOrbitConfig* AppConfig = nullptr;
    static inline std::string CurUid;

    static inline bool isValid = false;
    static inline std::string sessionID;
    static inline int64_t sessionStart = 0;
    static inline int hbInterval = 0;
    static inline bool isSendingLog = false;
    static inline JArrayPtr pendingList;
    static inline JArrayPtr logList;
    static inline std::string curLogFile;
    static inline int64_t lastSendLog = 0;
    static inline bool appIdMissingSaid = false;

    // Unix seconds on the wall clock.
    [[nodiscard]] static int64_t Now();
    // The event files' ids in ascending order.
    [[nodiscard]] static std::vector<int64_t> EventFileIds();
    [[nodiscard]] static std::string EventFile(int64_t id);
    // Saves the time last alive and the session (background, quit, destruction).
    static void MarkAlive();
    // Forgets all state (a new process); files stay.
    static void Reset();

private:
    friend class OrbitCenterBehaviour;
    static void LoadSaved();
    static void NewSession();
    static void WriteSession(int64_t last);
    static void CheckLogFull();
    static void MergePendingLog();
    static std::string GetNextLogFileName();
    static void WriteList(const std::string& file, const JArrayPtr& list);
    static void Debug(const std::string& text);
    static void OnUploadReply(const std::string& file, int64_t id, JArrayPtr remainder,
                              const std::optional<std::string>& netErr,
                              const std::optional<std::string>& err, const JTokenPtr& ret);
    static inline Engine::Ref<OrbitCenterBehaviour> behaviour_;
};

}  // namespace CorePlugin::OrbitCenter
