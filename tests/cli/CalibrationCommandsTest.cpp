// keldervox-cli's calibration commands in-process on virtual time: the fit alone from a points
// file, and a whole calibration programmed into the virtual logger.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "CliHarness.h"

namespace kv::test {
namespace {

class CalibrationCli : public ::testing::Test {
protected:
    std::string file(const std::string& name, const std::string& text) {
        vcli.folder.write(name, text);
        return vcli.folder.name(name);
    }
    CliResult cli(const std::vector<std::string>& args) { return vcli.run(args); }
    // The four numbers of "coefficients": [...] in a JSON result.
    static std::vector<double> coefficients(const std::string& out) {
        return numbers(out, "coefficients");
    }
    // The numbers of the list "key": [...] in a JSON result.
    static std::vector<double> numbers(const std::string& out, const std::string& key) {
        const std::regex list("\"" + key + R"(": \[([^\]]*)\])");
        std::smatch m;
        std::vector<double> c;
        if (!std::regex_search(out, m, list)) return c;
        std::string items = m[1].str();
        for (size_t at = 0; at < items.size();) {
            char* end = nullptr;
            c.push_back(std::strtod(items.c_str() + at, &end));
            at = static_cast<size_t>(end - items.c_str());
            while (at < items.size() && (items[at] == ',' || items[at] == ' ')) ++at;
        }
        return c;
    }

    VirtualCli vcli;
};

TEST_F(CalibrationCli, FitSortsThePointsAndForcesThroughTheSmallestReading) {
    const std::string points =
        file("kv-fit-points.csv", "mV,ppm\r\n300,100\r\n100,0\r\n\r\n200,52\r\n400,150\r\n");
    const CliResult forced = cli({"fit", points, "--order", "1", "--json"});
    EXPECT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_EQ(forced.out.substr(0, 31), R"({"order": 1, "forced": true, "c)") << forced.out;
    const std::vector<double> c = coefficients(forced.out);
    ASSERT_EQ(c.size(), 4u) << forced.out;
    EXPECT_NEAR(c[0] + c[1] * 100, 0, 1e-9);  // through (100, 0)
    EXPECT_EQ(c[2], 0);
    EXPECT_EQ(c[3], 0);

    const CliResult plain = cli({"fit", points, "--order", "1", "--force", "no", "--json"});
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_NE(plain.out.find(R"("forced": false)"), std::string::npos);
    const std::vector<double> p = coefficients(plain.out);
    ASSERT_EQ(p.size(), 4u);
    EXPECT_NEAR(p[1], 0.498, 1e-12);  // least squares of the four points
    EXPECT_NEAR(p[0], -49, 1e-9);
}

// Beside the coefficients: R², the standard error and each point's residual; null where the curve
// passes through every point and cannot show its error.
TEST_F(CalibrationCli, FitPrintsTheEvidence) {
    const std::string points = file("kv-fit-evidence.csv", "100,0\n200,52\n300,100\n400,150\n");
    const CliResult r = cli({"fit", points, "--order", "1", "--force", "no", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Least squares y = 0.498 x - 49: residuals -0.8, 1.4, -0.4, -0.2 (2.8 in squares) on 2
    // degrees of freedom; 12403 in squares about the mean of 75.5.
    const std::vector<double> residuals = numbers(r.out, "residuals");
    const std::vector<double> expected = {-0.8, 1.4, -0.4, -0.2};
    ASSERT_EQ(residuals.size(), expected.size()) << r.out;
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(residuals[i], expected[i], 1e-9);
    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(r.out, m,
                          std::regex(R"("r2": ([-0-9.eE+]+), "standardError": ([-0-9.eE+]+), )"
                                     R"("degreesOfFreedom": 2)")))
        << r.out;
    EXPECT_NEAR(std::stod(m[1].str()), 1 - 2.8 / 12403, 1e-12);
    EXPECT_NEAR(std::stod(m[2].str()), std::sqrt(1.4), 1e-12);

    const std::string two = file("kv-fit-exact.csv", "100,1\n200,2\n");
    const CliResult exact = cli({"fit", two, "--order", "1", "--json"});
    ASSERT_EQ(exact.exitCode, 0) << exact.err;
    EXPECT_NE(exact.out.find(R"("r2": null, "standardError": null)"), std::string::npos)
        << exact.out;
}

TEST_F(CalibrationCli, FitRefusesWhatGivesNoEquation) {
    const std::string two = file("kv-fit-two.csv", "100,1\n200,2\n");
    const std::string bad = file("kv-fit-bad.csv", "100,1\n200;2\n");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    };
    for (const Case& c :
         {Case{{"fit", two, "--order", "2"}, 2}, Case{{"fit", two, "--order", "4"}, 2},
          Case{{"fit", two}, 2}, Case{{"fit", two, "--order", "1", "--force", "maybe"}, 2},
          Case{{"fit", bad, "--order", "1"}, 2},
          Case{{"fit", vcli.folder.name("kv-no-such.csv"), "--order", "1"}, 4}}) {
        const CliResult r = cli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.back() << ": " << r.err;
        EXPECT_NE(r.err, "");
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(CalibrationCli, CalibrateProgramsTheAcceptedEquation) {
    const std::string points = file("kv-cal-points.csv", "100,0\n300,100\n200,40\n");
    const CliResult r = cli({"calibrate", "2", "--gain", "1", points, "--order", "2", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<double> c = coefficients(r.out);
    ASSERT_EQ(c.size(), 4u) << r.out;
    // Three points and a second order: the parabola through all three.
    EXPECT_NEAR(c[2], 0.001, 1e-9);
    EXPECT_NEAR(c[1], 0.1, 1e-9);
    EXPECT_NEAR(c[0], -20, 1e-6);
    EXPECT_EQ(c[3], 0);
    const std::regex sent(
        R"("sent": \["SCV 13 0000000000", "SCV 12 [0-9A-F]{10}", "SCV 11 [0-9A-F]{10}", )"
        R"("SCV 10 [0-9A-F]{10}", "STT 1 .*"\])");
    EXPECT_TRUE(std::regex_search(r.out, sent)) << r.out;
    // What the command says it sent is what the logger took, in order.
    const auto& accepted = vcli.logger.acceptedLines();
    ASSERT_GE(accepted.size(), 5u);
    EXPECT_EQ(accepted[accepted.size() - 5], "SCV 13 0000000000");
    EXPECT_TRUE(accepted.back().starts_with("STT 1 ")) << accepted.back();

    // The group now holds the equation: read-group shows the hex the command sent.
    const CliResult read = cli({"read-group", "2", "--json"});
    ASSERT_EQ(read.exitCode, 0) << read.err;
    const std::regex line(R"re("SCV 1([0-3]) ([0-9A-F]{10})")re");
    int found = 0;
    for (std::sregex_iterator it(r.out.begin(), r.out.end(), line), end; it != end; ++it) {
        const std::string coefficient =
            R"({"gain": 1, "order": )" + (*it)[1].str() + R"(, "hex": ")" + (*it)[2].str() + "\"";
        EXPECT_NE(read.out.find(coefficient), std::string::npos) << coefficient << "\n" << read.out;
        ++found;
    }
    EXPECT_EQ(found, 4);
}

// A slope beyond what the logger can hold is a refused entry (2), not a logger that gave up (3).
TEST_F(CalibrationCli, CalibrateRefusesACoefficientBeyondTheLoggersRange) {
    const std::string points = file("kv-cal-steep.csv", "0,0\n1,40000\n");
    const CliResult r = cli({"calibrate", "2", "--gain", "1", points, "--order", "1", "--json"});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("32767.9999999"), std::string::npos) << r.err;
    for (const std::string& line : vcli.logger.acceptedLines()) {
        EXPECT_FALSE(line.starts_with("SCV")) << line;
    }
}

}  // namespace
}  // namespace kv::test
