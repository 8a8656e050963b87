/*
 * Switches objects on or off in Awake by looking up the current language in a list.
 */
#include "ui/show_by_lang.h"

#include <algorithm>

void ShowByLang::Awake() {
    auto current = CorePlugin::Localization::Localization::Language();
    bool matches = std::find(langs.begin(), langs.end(), current) != langs.end();
    // An empty langs never matches, so show alone decides.
    bool active = show ? matches : !matches;
    if (Targets.empty()) {
        gameObject()->SetActive(active);
        return;
    }
    for (auto& target : Targets)
        if (target) target->SetActive(active);
}
