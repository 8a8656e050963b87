/*
 * Brings the client's level data into a known state, and puts a board on screen where the sample
 * needs one beneath it.
 */
#include "level_ui/level_samples.h"

#include "core/client.h"
#include "engine/app.h"
#include "level/level_module.h"
#include "level_ui/game_board.h"

namespace UI::LevelSamples {

void OverBoard() {
    auto* c = GameClient::Client::Ins();
    if (!c || !c->Level || GameBoard::Ins()) return;
    // Raised to 6 but never lowered, so further progress is kept.
    if (c->Level->UnlockMaxLevel < 6) c->Level->UnlockMaxLevel = 6;
    if (c->Level->InitLevel(6)) GameBoard::Show();
    Engine::App::Ins().Advance(2.5f);  // the floors have flown in
}

void FirstLevel() {
    if (auto* c = GameClient::Client::Ins(); c && c->Level) c->Level->InitLevel(1);
}

}  // namespace UI::LevelSamples
