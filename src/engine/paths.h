#pragma once
// Where the game reads its packaged assets and keeps the player's files.
//
// Assets: --assets DIR, else $TILETRIO_ASSETS, else "assets" beside the executable, else the
// build tree's asset folder.
// Data (save file, logs, analytics): --data-dir DIR, else $TILETRIO_DATA_DIR, else
// $XDG_DATA_HOME/TileTrio, else ~/.local/share/TileTrio.
// Settings store: $TILETRIO_CONFIG_DIR, else DIR/config when a data dir was given (so one
// option isolates a test run completely), else $XDG_CONFIG_HOME/TileTrio, else
// ~/.config/TileTrio.
#include <string>

namespace Engine {

class Paths {
public:
    // Explicit choices from the command line; empty means "use the defaults".
    static void Configure(const std::string& assetsDir, const std::string& dataDir);
    [[nodiscard]] static const std::string& AssetsDir();
    [[nodiscard]] static const std::string& DataDir();  // ends without "/"
    [[nodiscard]] static const std::string& ConfigDir();
};

}  // namespace Engine
