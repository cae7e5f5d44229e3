// keldervox-sim: a virtual Keldervox on a pseudo-terminal.
//
// Prints the device path as its first line, then serves the logger until SIGTERM or
// SIGINT, or until its standard input (when that is a pipe or a terminal) ends. SIGUSR1
// starts the serial download loader as the logger's button sequence would. Lines typed on
// standard input: "loader", "reset", "off", "on", "solution X", "records N", "nak N",
// "silence N", "status", "quit".

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "sim/RecordLines.h"
#include "sim/SimDefaults.h"
#include "sim/SimPty.h"
#include "sim/VirtualLogger.h"

namespace {

// Set by the SIGTERM and SIGINT handlers, by the "quit" console command and by the end of console
// input. The loop's stop hook polls it, and volatile sig_atomic_t makes a store from a handler
// visible there.
volatile std::sig_atomic_t gStop = 0;
// Set only by the SIGUSR1 handler. It is cleared and acted on in onWake, so enterLoader runs on
// the loop's own path and never inside signal context, where calling into the logger would not be
// async-signal-safe.
volatile std::sig_atomic_t gLoaderRequest = 0;

// The handlers only store a flag; all real work happens later in the loop.
void onStopSignal(int) {
    gStop = 1;
}
void onLoaderSignal(int) {
    gLoaderRequest = 1;
}

// Printed by --help, and after the error for an unknown option.
constexpr const char* kUsage =
    R"(Usage: keldervox-sim [options]
Serves a virtual Keldervox logger on a pseudo-terminal; prints the device path first.

  --firmware V          firmware version text, four characters (default 3.16)
  --prefix 1|2          maker prefix: 1 "Varsko Designs, Inc.; Firmware Ver.",
                        2 "Quendal Instruments ; Firmware Ver." (default 1)
  --serial TEXT         serial number text at column 53 (default "S/N 2900000")
  --solution X          value the sensor sits in (default 0)
  --records N           N sample records stored (default 20)
  --loader              start in the serial download loader
                        (later: kill -USR1 <pid>, or "loader" on standard input)
  --erased              start as a logger whose firmware upgrade was cut short: no
                        firmware, silent to commands, its loader announcing itself
                        (also after "off" and "on") until a download completes
  --loader-version 1|2  loader announcement "ADuC812 ..." or "ADI 8..." (default 1)
  --lose P              probability that a sent character is lost
  --corrupt P           probability that a sent character is garbled
  --silent              send nothing at all
  --short-replies       cut every reply after the echo to half its length
  --nak N               the loader refuses its next N packets with NAK
  --loader-silence N    the loader's next N answers (ACK or NAK) are lost
  --record-period MS    time between record lines of a download (default 125)
  --seed N              seed of the fault generator (default 1)
  --memory FILE         load the logger's memory (64 KiB) from FILE when it exists,
                        save it there at exit
  --blank               start with unprogrammed memory (all FF) instead of factory settings
  --help                this text

Standard input (when a pipe or terminal): loader, reset, off, on, solution X, records N,
nak N, silence N, status, quit. Its end stops the server like SIGTERM.
)";

// Collects the command line before the logger exists. config goes to the constructor, while the
// other fields are applied to the logger after setup.
struct Options {
    kv::sim::LoggerConfig config;
    int records = kv::sim::kDefaultSampleRecords;
    bool loader = false;
    bool erased = false;
    bool blank = false;
    int naks = 0;
    int loaderSilence = 0;
    std::string memoryFile;
};

// Walks argv once. It returns nullopt, and main exits with 2, on a missing value, an unknown
// option, an unparsable number, or an empty or folder --memory name. --help prints and exits 0 at
// once, so options after it are never checked.
std::optional<Options> parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Consumes the next argument by advancing i, so the loop skips it. On the last argument it
        // returns nullopt instead of reading past argv.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        // std::stoi, stod, stoul and stoll throw invalid_argument or out_of_range on unreadable
        // text; the catch turns either into "bad value for".
        try {
            if (arg == "--help" || arg == "-h") {
                std::cout << kUsage;
                std::exit(0);
            } else if (arg == "--loader") {
                o.loader = true;
            } else if (arg == "--erased") {
                o.erased = true;
            } else if (arg == "--silent") {
                o.config.silent = true;
            } else if (arg == "--short-replies") {
                o.config.shortReplies = true;
            } else if (arg == "--blank") {
                o.blank = true;
            } else {
                // Every option not matched above takes a value, and the value is fetched before
                // the name is checked. So an unknown option given last is reported as needing a
                // value, not as unknown.
                const auto v = value();
                if (!v) {
                    std::cerr << "keldervox-sim: " << arg << " needs a value\n";
                    return std::nullopt;
                }
                if (arg == "--firmware") {
                    o.config.firmware = *v;
                } else if (arg == "--prefix") {
                    o.config.prefix = std::stoi(*v);
                } else if (arg == "--serial") {
                    o.config.serial = *v;
                } else if (arg == "--solution") {
                    o.config.solution = std::stod(*v);
                } else if (arg == "--records") {
                    o.records = std::stoi(*v);
                } else if (arg == "--loader-version") {
                    o.config.loaderVersion = std::stoi(*v);
                } else if (arg == "--lose") {
                    o.config.loseProbability = std::stod(*v);
                } else if (arg == "--corrupt") {
                    o.config.corruptProbability = std::stod(*v);
                } else if (arg == "--seed") {
                    // stoul may return more than 32 bits where long is 64 bits; the cast keeps the
                    // low 32, so 4294967297 becomes 1.
                    o.config.seed = static_cast<uint32_t>(std::stoul(*v));
                } else if (arg == "--nak") {
                    o.naks = std::stoi(*v);
                } else if (arg == "--loader-silence") {
                    o.loaderSilence = std::stoi(*v);
                } else if (arg == "--record-period") {
                    o.config.recordPeriodMs = std::stoll(*v);
                } else if (arg == "--memory") {
                    o.memoryFile = *v;
                    // The error_code overload makes is_directory return false instead of throwing
                    // when the check fails. A path that does not exist passes here and is written
                    // at exit.
                    std::error_code error;
                    if (o.memoryFile.empty() ||
                        std::filesystem::is_directory(o.memoryFile, error)) {
                        std::cerr << "keldervox-sim: --memory needs a file name, not a folder: "
                                  << (o.memoryFile.empty() ? "(empty)" : o.memoryFile) << "\n";
                        return std::nullopt;
                    }
                } else {
                    std::cerr << "keldervox-sim: unknown option " << arg << "\n" << kUsage;
                    return std::nullopt;
                }
            }
        } catch (const std::exception&) {
            std::cerr << "keldervox-sim: bad value for " << arg << "\n";
            return std::nullopt;
        }
    }
    return o;
}

// Standard input is a console only when someone can end it on purpose.
bool isConsole(int fd) {
    // A failed fstat means no console. Regular files and character devices other than terminals,
    // such as /dev/null, are not consoles, so their end of input never stops the server.
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    return ::isatty(fd) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

// Used only by the "status" command. The final return covers a value outside the listed
// enumerators.
const char* modeName(kv::sim::VirtualLogger::Mode mode) {
    using Mode = kv::sim::VirtualLogger::Mode;
    switch (mode) {
        case Mode::Command:
            return "taking commands";
        case Mode::Readings:
            return "streaming readings";
        case Mode::AwaitDC1:
            return "waiting for DC1";
        case Mode::Records:
            return "sending records";
        case Mode::Loader:
            return "in the loader";
    }
    return "";
}

// Takes the first word as the command and reads one argument after it. A missing or unparsable
// argument makes the command do nothing, and a blank line leaves word empty and is ignored. For
// example, "records 5" replaces the stored records with 5 sample lines.
void console(kv::sim::VirtualLogger& logger, const std::string& line, int64_t now) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "loader") {
        logger.enterLoader(now);
    } else if (word == "reset") {
        logger.pressResetButtons(now);
    } else if (word == "off") {
        logger.powerOff(now);
    } else if (word == "on") {
        logger.powerOn(now);
    } else if (word == "solution") {
        double x = 0;
        if (in >> x) logger.setSolution(x);
    } else if (word == "records") {
        int n = 0;
        // Builds the lines from the configured seed, so the same --seed gives the same records.
        if (in >> n) logger.setRecords(kv::sim::makeSampleRecordLines(n, logger.config().seed));
    } else if (word == "nak") {
        int n = 0;
        if (in >> n) logger.nakNextPackets(n);
    } else if (word == "silence") {
        int n = 0;
        if (in >> n) logger.silenceNextLoaderAnswers(n);
    } else if (word == "status") {
        std::cerr << "firmware " << logger.firmware() << ", " << (logger.poweredOn() ? "on" : "off")
                  << ", " << modeName(logger.mode()) << ", records " << logger.records().size()
                  << ", solution " << logger.solution() << ", clock " << logger.clock().text(now)
                  << ", loader packets " << logger.loader().packetsAccepted() << " taken "
                  << logger.loader().packetsRejected() << " refused"
                  << (logger.loader().finished() ? ", download finished" : "")
                  << (logger.firmwareErased() ? ", no firmware (upgrade cut short)" : "") << "\n";
    } else if (word == "quit") {
        // Runs on the loop's path, not in a handler. The stop hook sees it at its next check.
        gStop = 1;
    } else if (!word.empty()) {
        std::cerr << "keldervox-sim: unknown console command " << word << "\n";
    }
}

}  // namespace

// Exits with 2 for command-line errors; with 1 when the memory image fails to load, the pty fails
// to open or the save fails; and with 0 otherwise.
int main(int argc, char** argv) {
    const auto options = parse(argc, argv);
    if (!options) return 2;

    kv::sim::VirtualLogger logger(options->config);
    const int64_t start = kv::sim::steadyNowMs();
    // Setup runs first, then --blank overwrites the memory, then an existing --memory file
    // overwrites both. So a present memory file wins over --blank.
    kv::sim::setUpFreshLogger(logger, start, options->records);
    if (options->blank) logger.memory().fill(kv::sim::LoggerMemory::kUnprogrammed);
    // A file that does not exist is no error: memory keeps the setup contents and is written there
    // at exit.
    if (!options->memoryFile.empty() && std::filesystem::exists(options->memoryFile) &&
        !logger.memory().load(options->memoryFile)) {
        std::cerr << "keldervox-sim: " << options->memoryFile
                  << " is not a 65536-byte memory image\n";
        return 1;
    }

    kv::sim::SimPty pty;
    std::string error;
    if (!pty.open(&error)) {
        std::cerr << "keldervox-sim: " << error << "\n";
        return 1;
    }
    // endl flushes, so a parent reading standard output gets the path before the loop starts
    // waiting.
    std::cout << pty.slavePath() << std::endl;

    // Zero-initialised, so sa_flags is 0 and the same struct serves all three signals, with only
    // the handler changed.
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    sa.sa_handler = onLoaderSignal;
    ::sigaction(SIGUSR1, &sa, nullptr);
    // A write to a closed pipe then fails with an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    // The fault counts are set before any loader entry. --erased is applied after --loader when
    // both are given.
    logger.nakNextPackets(options->naks);
    logger.silenceNextLoaderAnswers(options->loaderSilence);
    if (options->loader) logger.enterLoader(kv::sim::steadyNowMs());
    if (options->erased) logger.eraseFirmware(kv::sim::steadyNowMs());

    kv::sim::PtyLoopHooks hooks;
    // Polled by runPtyLoop to decide when to return.
    hooks.stop = [] { return gStop != 0; };
    // Runs on each wake of the loop. The flag is cleared before enterLoader, so a SIGUSR1 arriving
    // during entry is kept for the next wake.
    hooks.onWake = [&](int64_t now) {
        if (gLoaderRequest) {
            gLoaderRequest = 0;
            logger.enterLoader(now);
        }
    };
    // Without a console, the console hooks stay unset and standard input is never read.
    if (isConsole(STDIN_FILENO)) {
        hooks.consoleFd = STDIN_FILENO;
        hooks.onConsoleLine = [&](const std::string& line, int64_t now) {
            console(logger, line, now);
        };
        // The end of console input stops the server just as SIGTERM does.
        hooks.onConsoleEnd = [] { gStop = 1; };
    }
    // Blocks until hooks.stop reports true.
    kv::sim::runPtyLoop(pty, logger, hooks);

    // Saves the memory as the loop left it, whatever ended the loop.
    if (!options->memoryFile.empty() && !logger.memory().save(options->memoryFile)) {
        std::cerr << "keldervox-sim: could not save the memory to " << options->memoryFile << "\n";
        return 1;
    }
    return 0;
}
