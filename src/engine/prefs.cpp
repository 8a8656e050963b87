#include "engine/prefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/log.h"
#include "engine/paths.h"
#include "json/json.h"

namespace Engine {
namespace {

using CorePlugin::Data::Json::JObject;
using CorePlugin::Data::Json::JObjectPtr;
using CorePlugin::Data::Json::JTokenPtr;

struct PrefsState {
    bool loaded = false;
    std::string file;
    JObjectPtr doc;
};

PrefsState& S() {
    static PrefsState s;
    return s;
}

JObjectPtr& Doc() {
    auto& s = S();
    if (!s.loaded) {
        s.loaded = true;
        s.file = Paths::ConfigDir() + "/prefs.json";
        std::ifstream in(s.file, std::ios::binary);
        std::string text;
        if (in) {
            std::ostringstream buf;
            buf << in.rdbuf();
            text = buf.str();
        }
        s.doc = JObject::OptParse(text, nullptr);
        if (!s.doc) {
            if (!text.empty())
                Log::Warning("Settings file {} is unreadable; starting empty", s.file);
            s.doc = JObject::New();
        }
    }
    return s.doc;
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Temp file beside the target, flushed to disk, renamed over it.
bool WriteAtomically(const std::string& file, const std::string& text) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target(file);
    fs::create_directories(target.parent_path(), ec);
    std::string tmp = file + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(tmp.c_str(), file.c_str()) == 0;
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

// Applies a change to a copy, writes it, and keeps it only when the write succeeded.
template <class Change>
void Commit(Change change) {
    JObjectPtr next = Doc()->Copy();
    change(next);
    if (!WriteAtomically(S().file, next->ToString()))
        throw std::runtime_error("Could not store preference value");
    S().doc = next;
}

}  // namespace

std::string Prefs::GetString(std::string_view key, std::string_view def) {
    JTokenPtr v = Doc()[key];
    return v->IsString() ? v->AsString() : std::string(def);
}

float Prefs::GetFloat(std::string_view key, float def) {
    JTokenPtr v = Doc()[key];
    return v->IsNumber() ? v->AsFloat() : def;
}

int Prefs::GetInt(std::string_view key, int def) {
    JTokenPtr v = Doc()[key];
    return v->IsNumber() ? v->AsInt() : def;
}

void Prefs::SetString(std::string_view key, std::string_view value) {
    Commit([&](const JObjectPtr& d) { d->Add(key, JTokenPtr(value)); });
}

void Prefs::SetFloat(std::string_view key, float value) {
    Commit([&](const JObjectPtr& d) { d->Add(key, JTokenPtr(value)); });
}

void Prefs::SetInt(std::string_view key, int value) {
    Commit([&](const JObjectPtr& d) { d->Add(key, JTokenPtr(value)); });
}

bool Prefs::HasKey(std::string_view key) {
    return Doc()->ContainsKey(key);
}

void Prefs::DeleteKey(std::string_view key) {
    if (!Doc()->ContainsKey(key)) return;
    Commit([&](const JObjectPtr& d) { d->Remove(key); });
}

void Prefs::ResetForTests() {
    S() = PrefsState{};
}

}  // namespace Engine
