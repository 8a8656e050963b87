/*
 * Sets up, runs and removes one private database server within the lifetime of an object. The
 * constructor does the whole start: it finds the binaries, makes the folder, runs initdb and then
 * pg_ctl. A step that fails leaves its text in error_ and started_ false, so ask ok() before using
 * ConnInfo(). The destructor undoes as much as was done.
 */
#pragma once
// A throw-away PostgreSQL server in a temporary folder, for the tests and the load generator.
// PostgreSQL refuses to run as root, so under root the server runs as the "postgres" user.
// Without a TCP port it listens on a socket in its folder only; with one, on 127.0.0.1 too.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace Service {

class PgScratch {
public:
    explicit PgScratch(int tcpPort = 0) {
        std::string bin = FindBin();
        if (bin.empty()) {
            error_ = "no PostgreSQL server binaries under /usr/lib/postgresql";
            return;
        }
        // mkdtemp overwrites the X characters in place, so the template has to be a writable array
        // and not a literal.
        char tmpl[] = "/tmp/ttpg-XXXXXX";
        if (!mkdtemp(tmpl)) {
            error_ = "cannot make a temporary folder";
            return;
        }
        // Set as soon as the folder exists: the later failures return normally from the
        // constructor, so the destructor still runs and removes it.
        dir_ = tmpl;
        std::string as;
        if (geteuid() == 0) {
            passwd* pw = getpwnam("postgres");
            if (!pw) {
                error_ = "running as root and there is no postgres user to run the server as";
                return;
            }
            // mkdtemp makes the folder for its owner alone; without the change of owner the
            // postgres user could not create the data folder in it.
            if (chown(dir_.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
                error_ = "cannot hand the folder to postgres";
                return;
            }
            as = "runuser -u postgres -- ";
        }
        // The server writes its own log; the tools' output goes to a file of ours.
        std::string data = dir_ + "/data", log = dir_ + "/tools.log",
                    serverLog = dir_ + "/server.log";
        std::string init = as + bin + "/initdb -D " + data +
                           " -U postgres -A trust -E UTF8 --no-sync >" + log + " 2>&1";
        if (std::system(init.c_str()) != 0) {
            error_ = "initdb failed: " + Tail(log);
            return;
        }
        std::string listen = tcpPort ? "127.0.0.1" : "";
        port_ = tcpPort ? tcpPort : 5432;
        // -w makes pg_ctl wait up to 30 seconds until the server accepts connections, so a zero
        // result means that ConnInfo() can be used. Turning fsync off gives up crash recovery,
        // which data deleted at the end does not need.
        std::string start = as + bin + "/pg_ctl -D " + data + " -l " + serverLog +
                            " -w -t 30 -o \"" + "-c listen_addresses='" + listen + "' -k " + dir_ +
                            " -p " + std::to_string(port_) +
                            " -c fsync=off -c synchronous_commit=off -c max_connections=100\"" +
                            " start >>" + log + " 2>&1";
        if (std::system(start.c_str()) != 0) {
            error_ = "the server did not start: " + Tail(log) + Tail(serverLog);
            return;
        }
        as_ = as;
        bin_ = bin;
        started_ = true;
    }
    ~PgScratch() {
        if (started_) {
            // An immediate stop skips the shutdown checkpoint, and -w waits for the end of the
            // server before its folder is deleted below.
            std::string stop = as_ + bin_ + "/pg_ctl -D " + dir_ + "/data -m immediate -w stop" +
                               " >/dev/null 2>&1";
            [[maybe_unused]] int rc = std::system(stop.c_str());
        }
        if (!dir_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
        }
    }
    PgScratch(const PgScratch&) = delete;
    PgScratch& operator=(const PgScratch&) = delete;

    [[nodiscard]] bool ok() const { return started_; }
    [[nodiscard]] const std::string& error() const { return error_; }
    [[nodiscard]] std::string ConnInfo() const {
        return "host=" + dir_ + " port=" + std::to_string(port_) + " user=postgres dbname=postgres";
    }

private:
    // Keeps the last 400 bytes, where a failing tool prints its reason; a file that cannot be
    // opened gives an empty text.
    static std::string Tail(const std::string& path) {
        std::ifstream in(path);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return text.size() > 400 ? text.substr(text.size() - 400) : text;
    }
    static std::string FindBin() {
        std::error_code ec;
        std::string best;
        // A missing folder sets ec and yields no entries, so the result stays empty and the
        // constructor reports it. Paths compare as text: of 14 and 16, 16 wins.
        for (const auto& e : std::filesystem::directory_iterator("/usr/lib/postgresql", ec))
            if (std::filesystem::exists(e.path() / "bin" / "initdb"))
                best = std::max(best, (e.path() / "bin").string());
        return best;
    }
    std::string dir_, as_, bin_, error_;
    int port_ = 5432;
    bool started_ = false;
};

}  // namespace Service
