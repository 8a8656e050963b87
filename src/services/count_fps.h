#pragma once
// The frame rate of the first launch, measured once and reported once: one sample every tenth of
// a second, one kept per counted second from the 30th to the 60th, and at the 61st counted second
// their average goes to analytics as the user property "FirstOpen_FPS". Flags in the encrypted
// settings ("is_First_Login", "is_Done") keep later launches from measuring again.
#include <vector>

#include "engine/object.h"

namespace GameClient {

class CountFPS final : public Engine::Component {
public:
    static constexpr const char* kDone = "is_Done";
    static constexpr const char* kFirstLogin = "is_First_Login";

    float updateInterval = 0.1f;
    float lastInterval = 0;
    int frames = 0;
    float fps = 0;
    bool isDone = false;
    bool isFirstLogin = false;
    bool isNeedFPS = false;
    int countInterval = 1;
    float curFrame = 0;
    int secondCount = 0;
    std::vector<float> fpslist;

    void Start() override;
    void Update() override;

private:
    void Report();
};

}  // namespace GameClient
