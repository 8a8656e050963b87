#include "engine/prefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "engine/atomic_file.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "json/json.h"

namespace Engine {
namespace {

using CorePlugin::Data::Json::JObject;
using CorePlugin::Data::Json::JObjectPtr;
using CorePlugin::Data::Json::JTokenPtr;

// The store holds the account's password and the like: its files are their owner's alone.
constexpr mode_t kFileMode = 0600;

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

// A settings file that can't be used is moved aside, never overwritten: the player or a
// developer may still want what is in it.
bool KeepAside(const std::string& file, const std::string& why) {
    std::string aside = file + ".unreadable";
    for (int n = 2; std::filesystem::exists(aside) && n < 100; ++n)
        aside = file + ".unreadable-" + std::to_string(n);
    bool moved = AtomicFile::Rename(file.c_str(), aside.c_str()) == 0;
    if (moved)
        Log::Warning("Settings file {} {}; kept as {}", file, why, aside);
    else
        Log::Error("Settings file {} {} and can't be moved aside; settings will not be stored",
                   file, why);
    return moved;
}

struct FileText {
    bool present = false;  // there, readable or not
    std::string text;
    std::string why;  // why it could not be read
};

FileText ReadWhole(const std::string& file) {
    FileText out;
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        out.present = errno != ENOENT;
        if (out.present) out.why = std::string("can't be read: ") + std::strerror(errno);
        return out;
    }
    out.present = true;
    char buf[16384];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) out.why = std::string("can't be read: ") + std::strerror(errno);
        if (n <= 0) break;
        out.text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

// Loads prefs.json. The file as a run finds it is copied to prefs.json.bak (once per run, when
// it differs), and a damaged or missing file is restored from that copy: a torn disk block or
// a stray edit costs the settings of one run at most, not all of them.
void Load(PrefsState& s) {
    s.file = Paths::ConfigDir() + "/prefs.json";
    const std::string backup = s.file + ".bak";
    AtomicFile::RemoveStaleTemporaries(Paths::ConfigDir(), 0);
    // Files an earlier version wrote readable by others are closed.
    for (const std::string& f : {s.file, backup}) AtomicFile::MakePrivate(f);
    FileText main = ReadWhole(s.file);
    s.doc = main.why.empty() ? JObject::OptParse(main.text, nullptr) : nullptr;
    if (s.doc) {
        if (ReadWhole(backup).text != main.text) {
            if (std::string error = AtomicFile::Write(backup, main.text, kFileMode); !error.empty())
                Log::Warning("Settings backup not refreshed: {}", error);
        }
        return;
    }
    std::string why = main.why;
    bool present = main.present;
    if (present && why.empty() && main.text.empty()) present = false;  // nothing to lose
    if (present && why.empty()) why = "does not parse";
    if (present && !KeepAside(s.file, why)) s.readOnly = true;
    s.doc = JObject::OptParse(ReadWhole(backup).text, nullptr);
    if (!s.doc) {
        if (present) Log::Warning("Settings start empty: {} holds no usable copy", backup);
        s.doc = JObject::New();
        return;
    }
    Log::Warning("Settings file {} {}; restored from {}", s.file,
                 present ? why : std::string("is missing"), backup);
    // Written back at once, so the next run finds the file whole again.
    if (!s.readOnly) {
        if (std::string error = AtomicFile::Write(s.file, s.doc->ToString(), kFileMode);
            !error.empty())
            Log::Error("Settings not stored in {}: {}", s.file, error);
    }
}

JObjectPtr& Doc() {
    auto& s = S();
    if (!s.loaded) {
        s.loaded = true;
        Load(s);
    }
    return s.doc;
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
                                   : AtomicFile::Write(s.file, next->ToString(), kFileMode);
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
