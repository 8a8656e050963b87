#include "services/count_fps.h"

#include <numeric>
#include <string>

#include "core/settings_store.h"
#include "engine/time.h"
#include "services/stat_event.h"

namespace GameClient {

using CorePlugin::Security::PlayerPrefsAES;

void CountFPS::Start() {
    isDone = PlayerPrefsAES::GetBool(kDone, false);
    if (isDone) return;
    if (PlayerPrefsAES::GetInt(kFirstLogin, 0) != 0) return;  // not the first launch
    PlayerPrefsAES::SetInt(kFirstLogin, 1);
    isFirstLogin = true;
    isNeedFPS = true;
    lastInterval = Engine::Time::realtimeSinceStartup();
}

void CountFPS::Update() {
    if (isDone || !isFirstLogin || !isNeedFPS) return;
    ++frames;
    const float now = Engine::Time::realtimeSinceStartup();
    if (now > lastInterval + updateInterval) {
        fps = static_cast<float>(frames) / (now - lastInterval);
        frames = 0;
        lastInterval = now;
    }
    curFrame += Engine::Time::unscaledDeltaTime();
    if (curFrame < static_cast<float>(countInterval)) return;
    curFrame = 0;
    const int s = secondCount++;
    if (s >= 29 && s <= 59)
        fpslist.push_back(fps);
    else if (s >= 60)
        Report();
}

void CountFPS::Report() {
    isNeedFPS = false;
    const float sum = std::accumulate(fpslist.begin(), fpslist.end(), 0.0f);
    const int average = fpslist.empty() ? 0 : static_cast<int>(sum / fpslist.size());
    StatEvent::UserProperty.Trigger("FirstOpen_FPS", std::to_string(average));
    PlayerPrefsAES::SetBool(kDone, true);
    isDone = true;
}

}  // namespace GameClient
