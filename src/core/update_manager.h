#pragma once
// The update manager the launcher talks to. Updating is switched off in this build: Init is
// called with enable = false, so CheckUpdate returns at once, sends nothing and calls no
// listener operation.
#include <cstdint>
#include <string>

#include "json/json.h"

namespace CorePlugin::Update {

enum class UpdateType { NoUpdate = 0, MainPak = 1, Patch = 2 };

struct IUpdateListener {
    virtual ~IUpdateListener() = default;
    virtual void OnPassUpdate() = 0;
    virtual void OnFindMainUpdate(const std::string& info) = 0;
    virtual void OnFindPatchUpdate(const std::string& info, int64_t size) = 0;
    virtual void OnPatchDownloadProgress(const std::string& patchName, float currentProgress,
                                         int currentPatch, int totalPatch) = 0;
    virtual void OnPatchDownloadFail(const std::string& error) = 0;
    virtual void OnPatchDownloadFinish() = 0;
    virtual void OnVerifyStart() = 0;
    virtual void OnVerifyFail() = 0;
    virtual void OnVerifySuccess() = 0;
    virtual void OnError(const std::string& error) = 0;
};

class UpdateManager {
public:
    static void Init(int versionCode, bool enable);
    [[nodiscard]] static bool Enabled() { return enabled_; }
    [[nodiscard]] static int VersionCode() { return versionCode_; }
    // Returns whether a check was started (never while updating is off).
    static bool CheckUpdate(const std::string& url,
                            const CorePlugin::Data::Json::JObjectPtr& customData,
                            IUpdateListener* listener);
    static void GoToMainUpdate();
    static void GotoPatchUpdate();

private:
    static inline int versionCode_ = 0;
    static inline bool enabled_ = false;
};

}  // namespace CorePlugin::Update
