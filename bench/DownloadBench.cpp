// Download benchmark: a record download of 100,000 lines through the engine, as the window
// drives it (one receive event per arrival, the Form updated for every line), and reports
//  1. the cost per line over the first and the last 10,000 lines: the cost must not grow with
//     the number of lines already held (goal: last block within 1.5 times the first), and
//  2. the time and the size of the single pass that writes the file at EOT.
// Usage: bench_download [LINES] [FILE]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/Engine.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int kBlock = 10000;
constexpr int kLinesPerEvent = 1;  // the logger's pace: one record per receive event
constexpr double kGrowthGoal = 1.5;

// The port of a logger that is already streaming: whatever the benchmark feeds is the input.
class StreamPort : public kv::SerialPort {
public:
    std::string inbuf;
    void setCommPort(int) override {}
    int commPort() const override { return 1; }
    bool open() override { return true; }
    void close() override {}
    bool isOpen() const override { return true; }
    void output(std::string_view) override {}
    std::string input() override { return std::exchange(inbuf, {}); }
    void clearInput() override { inbuf.clear(); }
    void clearOutput() override {}
    void setInputMode(InputMode) override {}
    void setNullDiscard(bool) override {}
    void setRThreshold(int) override {}
    void setSThreshold(int) override {}
    void setHandshakingNone() override {}
    void setRTS(bool) override {}
    bool cts() const override { return true; }
    void setEventHandler(EventHandler h) override { handler = std::move(h); }
    EventHandler handler;
};

class OkDialogs : public kv::Dialogs {
public:
    int boxes = 0;
    Answer messageBox(const std::string&, const std::string&, Buttons, Icon) override {
        ++boxes;
        return Answer::Ok;
    }
    std::optional<std::string> openFile(const std::string&, const std::string&,
                                        const std::string&) override {
        return std::nullopt;
    }
};

class SteadyOnlyClock : public kv::Clock {
public:
    kv::LocalTime now() override { return {}; }
    void pause(std::chrono::milliseconds) override {}
};

std::string recordLine(int n) {
    char buf[80];
    std::snprintf(buf, sizeof buf,
                  "%04d,%02d,05/21/03 08:%02d:%02d,NTU  %9.3fN45 30.125  W122 15.500\r", n % 10000,
                  1 + n % 3, n / 60 % 60, n % 60, n * 0.25);
    return buf;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int lines = argc > 1 ? std::max(2 * kBlock, std::atoi(argv[1])) : 100000;
    const std::string file =
        argc > 2 ? argv[2]
                 : (std::filesystem::temp_directory_path() / "kv-bench-download.txt").string();

    StreamPort port;
    OkDialogs dialogs;
    SteadyOnlyClock clock;
    kv::Engine engine(port, dialogs, clock);
    engine.form.txtfilename.text = file;
    engine.records.download.BeginDownload();

    // Per-line cost in each block of 10,000, as the median of 100-line samples.
    std::vector<std::vector<double>> blocks;
    std::vector<double> samples;
    auto sampleStart = SteadyClock::now();
    for (int i = 0; i < lines; ++i) {
        for (int k = 0; k < kLinesPerEvent; ++k) port.inbuf += recordLine(i);
        port.handler(kv::SerialPort::Event::Receive);
        if ((i + 1) % 100 == 0) {
            const auto now = SteadyClock::now();
            samples.push_back(std::chrono::duration<double, std::micro>(now - sampleStart).count() /
                              100);
            sampleStart = now;
        }
        if ((i + 1) % kBlock == 0) blocks.push_back(std::exchange(samples, {}));
    }

    const auto writeStart = SteadyClock::now();
    port.inbuf.assign(1, kv::kEOT);
    port.handler(kv::SerialPort::Event::Receive);
    const double writeMs =
        std::chrono::duration<double, std::milli>(SteadyClock::now() - writeStart).count();

    const double first = median(blocks.front());
    const double last = median(blocks.back());
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    std::printf(
        "%d lines: %.2f us per line over the first %d, %.2f us over the last %d "
        "(x%.2f, goal under x%.1f)\n",
        lines, first, kBlock, last, kBlock, last / first, kGrowthGoal);
    std::printf("file written in one pass at EOT: %.1f ms, %llu bytes, %zu lines held\n", writeMs,
                static_cast<unsigned long long>(size), engine.records.download.DownloadCount);
    std::filesystem::remove(file, ec);

    const bool complete =
        engine.records.download.DownloadCount == static_cast<std::size_t>(lines) &&
        !engine.DownloadActive;
    const bool met = complete && last / first < kGrowthGoal;
    std::printf("%s\n", met ? "goals met" : "goals NOT met");
    return met ? 0 : 1;
}
