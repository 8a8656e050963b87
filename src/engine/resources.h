#pragma once
// Packaged resources by path below the assets folder, as in "Data" or "UI/Atlas/Icon".
// A path names a file with or without its extension; text assets are tried as given, then
// with ".txt", ".json" and ".bytes".
//
// Some files may come after the start: a web page brings the large pictures, the music and the
// other languages' fonts in the background. Such a file is "arriving" until it is there; the
// loaders then show a stand-in (a picture's average colour, silence, the font's first cut) and
// look again when Arrivals() changes. On the desktop every file is there from the start.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

class Resources {
public:
    [[nodiscard]] static std::optional<std::string> LoadText(std::string_view path);
    [[nodiscard]] static bool Exists(std::string_view path);
    // The file that a path names (first of the tried extensions that exists or is arriving),
    // or "".
    [[nodiscard]] static std::string Resolve(std::string_view path,
                                             std::initializer_list<std::string_view> extensions);

    // What is known of a file on its way.
    struct Arriving {
        int width = 0, height = 0;  // a picture's size in pixels (0: unknown)
        uint32_t rgb = 0x808080;    // a picture's average colour
    };
    // How soon a file on its way is wanted: Now for what the screen shows, Soon for what can
    // wait for the page's background stream (sound, a font that has a first cut).
    enum class Need { Now, Soon };
    // Whether `file` (as Resolve gives it) is not there yet but on its way; asking puts it
    // first in line (Now: fetched at once).
    [[nodiscard]] static std::optional<Arriving> ArrivingFile(const std::string& file,
                                                              Need need = Need::Now);
    // Counts the files that arrived so far: a change is the time to look again.
    [[nodiscard]] static int Arrivals();

    // Where files on their way come from: a web page's stream (the browser build's own, when
    // none is set), or a test's stand-in. The caller keeps it alive while it is set.
    class ArrivingSource {
    public:
        virtual ~ArrivingSource() = default;
        virtual std::optional<Arriving> Want(const std::string& file, Need need) = 0;
        virtual int Arrivals() = 0;
    };
    static void SetArrivingSource(ArrivingSource* source);
};

}  // namespace Engine
