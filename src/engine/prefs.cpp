#include "engine/prefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <signal.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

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
    bool readOnly = false;           // the file could neither be read nor moved aside
    std::set<std::string> failures;  // causes of failed writes said since the last good one
    std::string file;
    JObjectPtr doc;
};

PrefsState& S() {
    static PrefsState s;
    return s;
}

// Temporaries left by writers that were killed half-way ("prefs.json.tmp<pid>" of a process
// that is gone).
void RemoveStaleTemporaries(const std::string& file) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target(file);
    const std::string prefix = target.filename().string() + ".tmp";
    for (const auto& e : fs::directory_iterator(target.parent_path(), ec)) {
        std::string name = e.path().filename().string();
        if (name.rfind(prefix, 0) != 0 || name.size() == prefix.size()) continue;
        std::string digits = name.substr(prefix.size());
        if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        pid_t pid = static_cast<pid_t>(std::stol(digits));
        if (pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM) continue;
        fs::remove(e.path(), ec);
    }
}

// A settings file that can't be used is moved aside, never overwritten: the player or a
// developer may still want what is in it.
bool KeepAside(const std::string& file, const std::string& why) {
    std::string aside = file + ".unreadable";
    for (int n = 2; std::filesystem::exists(aside) && n < 100; ++n)
        aside = file + ".unreadable-" + std::to_string(n);
    bool moved = ::rename(file.c_str(), aside.c_str()) == 0;
    if (moved)
        Log::Warning("Settings file {} {}; kept as {}, starting empty", file, why, aside);
    else
        Log::Error("Settings file {} {} and can't be moved aside; settings will not be stored",
                   file, why);
    return moved;
}

JObjectPtr& Doc() {
    auto& s = S();
    if (!s.loaded) {
        s.loaded = true;
        s.file = Paths::ConfigDir() + "/prefs.json";
        RemoveStaleTemporaries(s.file);
        std::string text;
        bool present = false;
        int fd = ::open(s.file.c_str(), O_RDONLY | O_CLOEXEC);
        std::string why;
        if (fd >= 0) {
            present = true;
            char buf[16384];
            for (;;) {
                ssize_t n = ::read(fd, buf, sizeof buf);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) why = std::string("can't be read: ") + std::strerror(errno);
                if (n <= 0) break;
                text.append(buf, static_cast<size_t>(n));
            }
            ::close(fd);
        } else if (errno != ENOENT) {
            present = true;
            why = std::string("can't be read: ") + std::strerror(errno);
        }
        s.doc = why.empty() ? JObject::OptParse(text, nullptr) : nullptr;
        if (!s.doc) {
            if (present && why.empty() && text.empty()) present = false;  // nothing to lose
            if (present && why.empty()) why = "does not parse";
            if (present && !KeepAside(s.file, why)) s.readOnly = true;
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

// Temp file beside the target, flushed to disk, renamed over it. Empty, or why it failed.
std::string WriteAtomically(const std::string& file, const std::string& text) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target(file);
    fs::create_directories(target.parent_path(), ec);
    // One name per process, so two copies writing at once never share a temporary.
    std::string tmp = file + ".tmp" + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return std::strerror(errno);
    std::string error;
    if (!WriteAll(fd, text) || ::fsync(fd) != 0) error = std::strerror(errno ? errno : EIO);
    if (::close(fd) != 0 && error.empty()) error = std::strerror(errno);
    if (error.empty() && ::rename(tmp.c_str(), file.c_str()) != 0) error = std::strerror(errno);
    if (!error.empty()) ::unlink(tmp.c_str());
    return error;
}

// The change holds for this run whatever happens on disk, as a platform store's would; a failed
// write is said once per cause and made good by the next write that succeeds (the whole file is
// written each time).
template <class Change>
void Commit(Change change) {
    auto& s = S();
    JObjectPtr next = Doc()->Copy();
    change(next);
    s.doc = next;
    std::string error = s.readOnly ? std::string("the unreadable file could not be moved aside")
                                   : WriteAtomically(s.file, next->ToString());
    if (error.empty()) {
        if (!s.failures.empty()) Log::Info("Settings file {} is written again", s.file);
        s.failures.clear();
        return;
    }
    if (s.failures.insert(error).second) Log::Error("Settings not stored in {}: {}", s.file, error);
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
