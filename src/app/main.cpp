#include "engine/app.h"
#include "engine/log.h"

int main() {
    Engine::App app;
    Engine::Log::Info("Tile Trio");
    return 0;
}
