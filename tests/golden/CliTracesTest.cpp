// The command line's exchanges with the logger, kept byte for byte with their times: each
// scenario runs keldervox-cli commands in-process on virtual time against the virtual logger and
// compares what crossed the line with its golden file.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "WireTrace.h"
#include "cli/CliHarness.h"
#include "e2e/LoggerImage.h"
#include "sim/RecordLines.h"

namespace kv::test {
namespace {

// One scenario per golden file, named as that file. The commands run in order, each as its own
// invocation of keldervox-cli. `arrange` runs once before any of them, and `meanwhile` is handed
// to the harness as its `everyStep` callback. Either may be null.
struct CliScenario {
    std::string name;
    // The trace shows only the bare name after the prefix, while the command receives the full
    // path in the test's folder. The golden file therefore does not depend on where the temporary
    // folder was made.
    std::vector<std::vector<std::string>> commands;  // FILE in a word: a file of the test's folder
    std::function<void(VirtualCli&)> arrange;        // the logger's state or faults beforehand
    std::function<void(VirtualCli&)> meanwhile;      // what happens while the commands run
};

// A logger whose clock and records are the same in every run.
void deterministic(VirtualCli& cli) {
    // A fixed date and time, pinned at the harness's current virtual moment.
    cli.logger.clock().set({2024, 2, 3, 9, 5, 7}, cli.nowMs);
}

// Once standard error holds `text`, `then` runs once.
std::function<void(VirtualCli&)> once(std::string text, std::function<void(VirtualCli&)> then) {
    // `done` lives in the lambda's own copy and is mutable. Once `text` has appeared in standard
    // error it stays there, so without `done` the action would run again on every later step. The
    // search covers all of standard error so far, so the text may arrive in any step.
    return [text, then, done = false](VirtualCli& c) mutable {
        if (done || c.errSoFar().find(text) == std::string::npos) return;
        done = true;
        then(c);
    };
}

// Each name also becomes the test's name through ScenarioTestName, with dashes turned to
// underscores.
std::vector<CliScenario> Scenarios() {
    return {
        {"cli-identify", {{"identify"}}, nullptr, nullptr},
        {"cli-get-setup", {{"get-setup"}}, nullptr, nullptr},
        {"cli-set-interval", {{"set-interval", "01:02:03"}}, nullptr, nullptr},
        {"cli-set-clock-manual",
         {{"set-clock", "--time", "12:30:45", "--date", "05/21/03"}},
         nullptr,
         nullptr},
        {"cli-set-clock-pc", {{"set-clock"}}, nullptr, nullptr},
        {"cli-read-group", {{"read-group", "3"}}, nullptr, nullptr},
        {"cli-read-group-damaged",
         {{"read-group", "3"}},
         [](VirtualCli& c) { c.logger.addLineFault("GED XA6", sim::LineFault::ShortReply, 3); },
         nullptr},
        {"cli-write-coefficient",
         {{"write-coefficient", "1", "--gain", "1", "--order", "0", "-0.5"}},
         nullptr,
         nullptr},
        {"cli-calibrate",
         {{"calibrate", "4", "--gain", "1", "FILE:points.csv", "--order", "2"}},
         nullptr,
         nullptr},
        {"cli-download-all", {{"download", "FILE:all.txt"}}, nullptr, nullptr},
        {"cli-download-sequential",
         {{"download", "FILE:seq.txt", "--sequential"}},
         nullptr,
         nullptr},
        {"cli-download-group", {{"download", "FILE:g2.txt", "--group", "2"}}, nullptr, nullptr},
        {"cli-download-signal",
         {{"download", "FILE:cut.txt"}},
         [](VirtualCli& c) { c.logger.setRecords(sim::makeSampleRecordLines(150, 1)); },
         once(" lines\n", [](VirtualCli& c) { c.raiseSignal(); })},
        {"cli-download-unplugged",
         {{"download", "FILE:cut.txt"}},
         [](VirtualCli& c) { c.logger.setRecords(sim::makeSampleRecordLines(150, 1)); },
         once(" lines\n", [](VirtualCli& c) { c.unplug(); })},
        {"cli-delete-records", {{"delete-records", "--yes"}}, nullptr, nullptr},
        {"cli-save-settings",
         {{"save-settings", "FILE:kv.txt", "--groups", "2-1"}},
         nullptr,
         nullptr},
        {"cli-save-then-load",
         {{"save-settings", "FILE:kv.txt", "--groups", "3"}, {"load-settings", "FILE:kv.txt"}},
         nullptr,
         nullptr},
        {"cli-set-interval-silent",
         {{"set-interval", "00:05:00"}},
         [](VirtualCli& c) { c.logger.addLineFault("TBW", sim::LineFault::Silent, 100); },
         nullptr},
        {"cli-flash",
         {{"flash", "FILE:KV316.HEX", "--yes"}},
         [](VirtualCli& c) { c.logger.nakNextPackets(3); },
         nullptr},
        {"cli-flash-timeouts",
         {{"flash", "FILE:KV316.HEX", "--yes"}},
         [](VirtualCli& c) { c.logger.silenceNextLoaderAnswers(2); },
         nullptr},
        {"cli-flash-recover",
         {{"flash", "FILE:KV316.HEX", "--recover", "--yes"}},
         [](VirtualCli& c) { c.logger.eraseFirmware(c.nowMs); },
         nullptr},
    };
}

class CliTraces : public ::testing::TestWithParam<CliScenario> {};

TEST_P(CliTraces, TheExchangeIsAsRecorded) {
    const CliScenario& s = GetParam();
    // Flash scenarios need the sample logger image, and they are skipped rather than failed when
    // it is absent.
    if (std::string(s.name).starts_with("cli-flash") && !SampleImagePresent()) {
        GTEST_SKIP() << kNoSampleImages;
    }
    VirtualCli cli({}, 12);
    deterministic(cli);
    // Both files are written in every scenario, not only where they are used, so every run starts
    // from the same folder. points.csv holds three calibration points for cli-calibrate; KV316.HEX
    // is read by the flash scenarios.
    cli.folder.write("points.csv", "100,0\n300,100\n200,40\n");
    cli.folder.write("KV316.HEX", smallLoggerImage());
    if (s.arrange) s.arrange(cli);
    cli.everyStep = s.meanwhile;
    WireTrace trace;
    // The tap is attached only after the folder and logger are prepared. The trace therefore opens
    // with the first command's note.
    cli.wireTap = trace.tap();
    // `words` is a copy, so replacing FILE: words with full paths leaves the scenario untouched.
    // For example, "FILE:all.txt" is noted as " all.txt" but passed as folder.name("all.txt").
    for (std::vector<std::string> words : s.commands) {
        std::string shown;
        for (std::string& w : words) {
            if (w.starts_with("FILE:")) {
                shown += " " + w.substr(5);
                w = cli.folder.name(w.substr(5));
            } else {
                shown += " " + w;
            }
        }
        trace.note("keldervox-cli" + shown);
        const CliResult r = cli.run(words);
        // The exit code is noted after each command, so a changed outcome shows in the golden file
        // even when the bytes on the line stay the same.
        trace.note("exit " + std::to_string(r.exitCode));
    }
    ExpectGolden(s.name, trace);
}

// ValuesIn takes the scenario list once, when the suite is instantiated.
INSTANTIATE_TEST_SUITE_P(Scenarios, CliTraces, ::testing::ValuesIn(Scenarios()),
                         ScenarioTestName());

}  // namespace
}  // namespace kv::test
