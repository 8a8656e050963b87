#pragma once
// What the level engine asks of the rest of the client. Without a host (tests, the level tool)
// the configuration defaults apply and nothing is saved or consumed.
namespace GameClient::LevelHost {

[[nodiscard]] int BackRuneUnlock();       // "back_rune_unlock", default 3
[[nodiscard]] int SeekRuneUnlock();       // "seek_rune_unlock", default 5
[[nodiscard]] int TransformRuneUnlock();  // "transform_rune_unlock", default 8
// Takes one prop of that item kind out of the bag.
void ConsumeProp(int itemType);
// Saves the game when the client has finished starting.
void SaveGame();
// Clears the game module's extra-cell flag and announces it.
void ClearCellFlag();

}  // namespace GameClient::LevelHost
