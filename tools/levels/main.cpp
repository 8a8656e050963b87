// tiletrio-levels: builds the "Data" asset from the level sources, checks an asset, and plays the
// levels with the bot to report their win rates.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "core/json_lite_db.h"
#include "engine/log.h"
#include "engine/random.h"
#include "level/level_bot.h"
#include "level/level_module.h"
#include "level_check.h"
#include "level_source.h"

namespace {

// Returns 2, so bad arguments can be told from a failed command, which returns 1.
int Usage() {
    std::fprintf(stderr,
                 "usage: tiletrio-levels build SOURCES_DIR OUT\n"
                 "       tiletrio-levels check FILE\n"
                 "       tiletrio-levels bot [FILE] [--deals N] [--levels A-B] [--seed S] [--jobs "
                 "N] [--markdown]\n");
    return 2;
}

// Binary mode keeps the bytes as they are on every platform. When the file cannot be opened, out
// is left unchanged; an empty file gives an empty text and true.
bool ReadText(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

// Prints the report (with the notes when asked); true when the asset passes.
bool Report(const LevelTool::CheckReport& r, const std::string& what, bool notes) {
    // Findings go to stderr and notes to stdout, so the two can be redirected separately.
    for (const std::string& e : r.errors) std::fprintf(stderr, "error: %s\n", e.c_str());
    for (const std::string& w : r.warnings) std::fprintf(stderr, "warning: %s\n", w.c_str());
    if (notes)
        for (const std::string& n : r.notes) std::printf("note: %s\n", n.c_str());
    // Warnings refuse the asset just as errors do; notes have no say in the result.
    if (!r.errors.empty() || !r.warnings.empty()) {
        std::fprintf(stderr, "%s: %zu errors, %zu layouts to avoid\n", what.c_str(),
                     r.errors.size(), r.warnings.size());
        return false;
    }
    return true;
}

// Parses the sources, checks the resulting text and only then touches the disk, so a rejected
// build leaves an earlier asset at out as it was.
int Build(const std::string& dir, const std::string& out) {
    LevelTool::Sources src;
    try {
        src.ParseDir(dir);
        src.Finish();
    } catch (const LevelTool::SourceError& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    const std::string text = src.ToAsset()->ToJsonText();
    // Checks the very text that is written below, rather than the sources it came from.
    if (!Report(LevelTool::CheckAsset(text), out, false)) return 1;
    // A bare file name has no folder to make.
    const std::filesystem::path folder = std::filesystem::path(out).parent_path();
    // Stays clear when there is no folder to make, so the test below passes in that case too. With
    // it, create_directories reports a failure here instead of throwing.
    std::error_code ec;
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "error: cannot make %s: %s\n", folder.string().c_str(),
                     ec.message().c_str());
        return 1;
    }
    // Written beside the target and renamed over it, so the earlier asset stays in place while the
    // new text is being written.
    const std::string tmp = out + ".tmp";
    {
        // The enclosing block closes the stream, which flushes its buffer, before the rename moves
        // the file.
        std::ofstream f(tmp, std::ios::binary);
        f << text;
        if (!f) {
            std::fprintf(stderr, "error: cannot write %s\n", tmp.c_str());
            return 1;
        }
    }
    std::filesystem::rename(tmp, out);
    std::printf("%s: %zu levels\n", out.c_str(), src.levels.size());
    return 0;
}

int Check(const std::string& file) {
    std::string text;
    if (!ReadText(file, text)) {
        std::fprintf(stderr, "error: cannot read %s\n", file.c_str());
        return 1;
    }
    if (!Report(LevelTool::CheckAsset(text), file, true)) return 1;
    std::printf("%s: ok\n", file.c_str());
    return 0;
}

// Plays each level of the range `deals` times with the bot and prints the share of wins. The
// result depends on the seed and the range, not on the number of threads.
int Bot(int argc, char** argv) {
    std::string file;
#ifdef TT_DEFAULT_DATA
    // A build-time default; a file named on the command line replaces it.
    file = TT_DEFAULT_DATA;
#endif
    // The huge upper end means "to the last level" and is cut to the level count once the tables
    // are loaded.
    int deals = 200, from = 1, to = 1 << 30;
    uint64_t seed = 20261223;
    int threads = 0;  // all cores
    bool markdown = false;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that lacks its value fails this kind of test, falls through to the last branch
        // and prints the usage.
        if (a == "--deals" && i + 1 < argc) {
            // atoi gives 0 for text that is no number; the minimum of 1 also keeps the division by
            // deals valid.
            deals = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--levels" && i + 1 < argc) {
            const std::string r = argv[++i];
            // "5-20" gives 5 and 20. Without a dash, substr takes the whole text and both ends are
            // the same, so "7" plays level 7 alone.
            const size_t dash = r.find('-');
            from = std::atoi(r.substr(0, dash).c_str());
            to = dash == std::string::npos ? from : std::atoi(r.substr(dash + 1).c_str());
        } else if (a == "--seed" && i + 1 < argc) {
            seed = std::strtoull(argv[++i], nullptr, 10);
        } else if (a == "--jobs" && i + 1 < argc) {
            threads = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--markdown") {
            markdown = true;
        } else if (!a.empty() && a[0] != '-') {
            file = a;
        } else {
            return Usage();
        }
    }
    std::string text;
    if (file.empty() || !ReadText(file, text)) {
        std::fprintf(stderr, "error: cannot read the asset \"%s\"\n", file.c_str());
        return 1;
    }
    CorePlugin::Data::JsonLiteDB db;
    try {
        db.Load(text);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    Engine::Log::SetLevel(Engine::LogLevel::Error);
    GameClient::LevelModule level;
    level.LoadTables(db);
    Engine::Random::Seed(seed);
    to = std::min(to, level.LevelCount());
    const auto start = std::chrono::steady_clock::now();

    // Only the deals draw from the generator (the bot's choices do not), so dealing every
    // attempt without playing it finds where each level's part of the sequence starts. That
    // pass runs ahead on this thread while the others play each level from its own start: the
    // table is the one a single thread playing the levels in order would make.
    struct Job {
        int level = 0;
        const GameClient::LevelData* data = nullptr;
        std::string random;  // the generator at the level's first deal
        int wins = 0;
    };
    // Complete before any thread starts and not resized afterwards, so references into it stay
    // valid. Each job is played by one thread, so its wins need no lock.
    std::vector<Job> jobs;
    for (int l = from; l <= to; ++l) jobs.push_back({l, level.GetLevelData(l), {}, 0});
    // hardware_concurrency may return 0 when the count is unknown, hence the minimum of 1. More
    // threads than jobs would have nothing to do.
    if (threads <= 0) threads = int(std::max(1u, std::thread::hardware_concurrency()));
    threads = std::min<int>(threads, int(std::max<size_t>(1, jobs.size())));
    // dealt is the number of jobs whose starting state is ready; next is the first job nobody has
    // claimed.
    std::atomic<size_t> dealt{0}, next{0};
    auto play = [&] {
        GameClient::LevelModule own;  // every thread plays on tables of its own
        own.LoadTables(db);
        GameClient::LevelBot bot(own);
        // The increment hands each index to exactly one thread. The thread then waits until dealt
        // exceeds it: job 3 may start once dealt is 4. The acquire load pairs with the release
        // store in the dealing loop, which makes the saved state visible here.
        for (size_t i = next++; i < jobs.size(); i = next++) {
            while (dealt.load(std::memory_order_acquire) <= i) std::this_thread::yield();
            Job& job = jobs[i];
            if (!job.data || !job.data->IsValid) continue;
            Engine::Random::LoadState(job.random);
            job.wins = bot.Play(job.level, deals);
        }
    };
    std::vector<std::thread> pool;
    // Starts at 1 because this thread is a worker as well: with 4 threads, the pool holds 3.
    for (int t = 1; t < threads; ++t) pool.emplace_back(play);
    for (size_t i = 0; i < jobs.size(); ++i) {
        Job& job = jobs[i];
        if (job.data && job.data->IsValid) {
            job.random = Engine::Random::SaveState();
            // These deals are thrown away; they only move the generator on to where the next level
            // starts. Their number must match what the bot plays.
            for (int d = 0; d < deals; ++d) level.InitLevel(job.level);
        }
        // Done for unplayable levels too, or a thread that claimed one would wait forever.
        dealt.store(i + 1, std::memory_order_release);
    }
    // By now every job is dealt, so this thread helps with the rest without waiting.
    play();
    // The wins may be read only after all threads have finished.
    for (std::thread& t : pool) t.join();

    long long attempts = 0;
    std::vector<double> rates;
    if (markdown)
        std::printf(
            "| level | floors | tiles | kinds | bot win rate |\n|---:|---:|---:|---:|---:|\n");
    else
        std::printf("%6s %6s %6s %6s %9s\n", "level", "floors", "tiles", "kinds", "win rate");
    for (const Job& job : jobs) {
        const GameClient::LevelData* data = job.data;
        if (!data || !data->IsValid) {
            std::printf("%6d   (not playable)\n", job.level);
            continue;
        }
        attempts += deals;
        const double rate = 100.0 * job.wins / deals;
        rates.push_back(rate);
        if (markdown)
            std::printf("| %d | %zu | %d | %d | %.1f %% |\n", job.level, data->Blocks.size(),
                        data->TotalNum, data->BlockTypeNum, rate);
        else
            std::printf("%6d %6zu %6d %6d %8.1f%%\n", job.level, data->Blocks.size(),
                        data->TotalNum, data->BlockTypeNum, rate);
    }
    // Wall-clock time from before the dealing pass, so it covers dealing as well as play.
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("\n%s%lld attempts in %.2f s (%.0f per second)\n", markdown ? "\n" : "", attempts,
                secs, secs > 0 ? attempts / secs : 0.0);
    if (from == 1 && !rates.empty()) {
        std::printf("%s", markdown ? "\n| levels | average win rate | lowest |\n|---|---:|---:|\n"
                                   : "\nblock averages:\n");
        // Averages in blocks of ten, with the last one possibly shorter: 23 rates give 1-10, 11-20
        // and 21-23, the last divided by 3. The starting low of 101 is above any percentage, so
        // the first rate replaces it.
        for (size_t b = 0; b < rates.size(); b += 10) {
            double sum = 0, low = 101;
            const size_t e = std::min(rates.size(), b + 10);
            for (size_t i = b; i < e; ++i) {
                sum += rates[i];
                low = std::min(low, rates[i]);
            }
            if (markdown)
                std::printf("| %zu-%zu | %.1f %% | %.1f %% |\n", b + 1, e, sum / (e - b), low);
            else
                std::printf("  %3zu-%-3zu avg %5.1f%%  low %5.1f%%\n", b + 1, e, sum / (e - b),
                            low);
        }
    }
    return 0;
}

}  // namespace

// The exact argument counts send a missing or extra argument to the usage text. Bot gets the
// arguments after its own name, so its index 0 is the first option.
int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string cmd = argv[1];
    if (cmd == "build" && argc == 4) return Build(argv[2], argv[3]);
    if (cmd == "check" && argc == 3) return Check(argv[2]);
    if (cmd == "bot") return Bot(argc - 2, argv + 2);
    return Usage();
}
