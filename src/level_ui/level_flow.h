#pragma once
// Where an attempt goes when it ends: the result dialog after a win, the store-full dialog when
// a tile lands in a full store.
namespace UI::LevelFlow {

// A won level (after its clear has played).
void ShowWin();
// The store filled without a triple.
void ShowStoreFull();

}  // namespace UI::LevelFlow
