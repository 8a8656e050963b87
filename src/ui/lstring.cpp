/*
 * Feeds three text tables into LocalizedDict, continuing when one cannot be read.
 */
#include "ui/lstring.h"

#include "ui/localized_dict.h"

void LString::LoadTables() {
    auto& dict = LocalizedDict::Ins();
    dict.Load("BrioText");
    dict.Load("ScriptText");
    dict.Load("UIPrefabText");
}
