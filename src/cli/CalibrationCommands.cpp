/*
 * Runs the fit and calibrate commands. Both read --order and --force through ReadFitFlags, and a
 * comma-separated points file through ReadPoints and ParsePoints. fit fits the points itself and
 * reports the coefficients with their quality. calibrate drives the session's engine as the window
 * would: it reads the group's gain sets when the firmware has a setup block, then chooses the
 * group, gain range and unit, waiting after each change until the engine is idle. Last it accepts
 * the equation and checks the lines that went to the logger.
 */
#include "cli/CalibrationCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "calibration/FitQuality.h"
#include "cli/ExitCodes.h"
#include "cli/GroupCommands.h"
#include "cli/Session.h"
#include "groups/NumberText.h"
#include "link/FirmwareVersion.h"

namespace kv::cli {

namespace {

// The whole text is one finite number (blanks around it allowed).
std::optional<double> Number(std::string text) {
    const auto first = text.find_first_not_of(" \t");
    const auto last = text.find_last_not_of(" \t");
    // A blank text fails here, so find_last_not_of also finds a character and the substring below
    // is never empty.
    if (first == std::string::npos) return std::nullopt;
    text = text.substr(first, last - first + 1);
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // Trailing text fails: "1.5x" stops strtod at the x. Overflow to infinity and "nan" fail the
    // finite test.
    if (end != text.c_str() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// The order and forcing flags shared by both commands; 0 when they are right.
int ReadFitFlags(CommandContext& c, const std::string& command, int& order, bool& force) {
    // A missing --order reads as the empty text, which WholeNumber rejects, so the order is
    // required. --force defaults to yes.
    const std::optional<int> k = WholeNumber(c.args.value("--order").value_or(""), 1, 3);
    if (!k) return WrongUse(c, command, "--order must be 1, 2 or 3");
    order = *k;
    const std::string forcing = c.args.value("--force").value_or("yes");
    if (forcing != "yes" && forcing != "no") {
        return WrongUse(c, command, "--force must be yes or no");
    }
    force = forcing == "yes";
    return 0;
}

int ReadPoints(CommandContext& c, const std::string& command, const std::string& path,
               std::vector<FitPoint>& points) {
    // Binary mode keeps the CR that ends each line, and ParsePoints strips it itself.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        c.err << "File Error: " << path << " cannot be read." << std::endl;
        return kExitFile;
    }
    std::ostringstream text;
    text << in.rdbuf();
    PointsFile file = ParsePoints(text.str());
    // A file that cannot be opened is a file error (exit 4); a line that does not parse is wrong
    // use (exit 2).
    if (!file.error.empty()) return WrongUse(c, command, path + ": " + file.error);
    points = std::move(file.points);
    return 0;
}

JsonValue Coefficients(const std::array<double, 4>& c) {
    JsonValue::Array items;
    for (const double v : c) items.emplace_back(v);
    return items;
}

}  // namespace

PointsFile ParsePoints(const std::string& text) {
    PointsFile file;
    std::istringstream lines(text);
    std::string line;
    // number counts every line, blank ones too, so the error names a line as an editor numbers it.
    // It also means a header is allowed only on the very first line.
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        const auto comma = line.find(',');
        const std::optional<double> x =
            comma == std::string::npos ? std::nullopt : Number(line.substr(0, comma));
        const std::optional<double> y =
            comma == std::string::npos ? std::nullopt : Number(line.substr(comma + 1));
        if (x && y) {
            file.points.push_back({*x, *y});
            continue;
        }
        // The points read before a bad line are still returned with the error, but ReadPoints
        // looks at the error first and stops.
        if (number == 1) continue;  // a header
        file.error = "line " + std::to_string(number) + " is not a reading and a concentration";
        return file;
    }
    return file;
}

int RunFit(CommandContext& c) {
    int order = 0;
    bool force = true;
    if (const int code = ReadFitFlags(c, "fit", order, force)) return code;
    std::vector<FitPoint> points;
    if (const int code = ReadPoints(c, "fit", c.args.positionals.at(0), points)) return code;
    // As the window keeps them: by reading, points of equal reading in the order given.
    std::stable_sort(points.begin(), points.end(),
                     [](const FitPoint& a, const FitPoint& b) { return a.x < b.x; });
    const PolynomialFit fit = FitPoints(points, order, force);
    if (!fit.ok()) return WrongUse(c, "fit", FitStatusText(fit.status, order));
    c.result.set("order", order);
    c.result.set("forced", force);
    c.result.set("coefficients", Coefficients(fit.c));
    // The evidence beside the equation, as the graph page shows it: with no more points than
    // the order plus one the curve passes through every point, and R² and the standard error
    // are null rather than a 1 and a 0 that would look like a perfect calibration.
    std::vector<double> x;
    std::vector<double> y;
    for (const FitPoint& p : points) {
        x.push_back(p.x);
        y.push_back(p.y);
    }
    const FitQuality quality = AssessFit(x, y, fit.c, order, force);
    c.result.set("r2", quality.exact ? JsonValue() : JsonValue(quality.r2));
    c.result.set("standardError", quality.exact ? JsonValue() : JsonValue(quality.standardError));
    c.result.set("degreesOfFreedom", quality.degreesOfFreedom);
    JsonValue::Array residuals;
    for (const double r : quality.residuals) residuals.emplace_back(r);
    c.result.set("residuals", residuals);
    return kExitDone;
}

int RunCalibrate(CommandContext& c) {
    Session& s = *c.session;
    Engine& e = s.engine();
    e.history.commandMethod = "calibrate";
    Form& f = e.form;
    int order = 0;
    bool force = true;
    if (const int code = ReadFitFlags(c, "calibrate", order, force)) return code;
    // Checked as 1 to 16 here and handed on zero-based: group 3 is index 2.
    const std::optional<int> group = WholeNumber(c.args.positionals.at(0), 1, 16);
    if (!group) return WrongUse(c, "calibrate", "the group is a number from 1 to 16");
    const std::optional<int> gain = WholeNumber(c.args.value("--gain").value_or(""), 1, 4);
    if (!gain) return WrongUse(c, "calibrate", "--gain must be 1 to 4");
    std::vector<FitPoint> points;
    if (const int code = ReadPoints(c, "calibrate", c.args.positionals.at(1), points)) {
        return code;
    }

    // The group, as the user chooses it, and its data read.
    const auto loaded = [&e] { return !e.CurveLoad && e.FetchNum == 0 && !e.xmt.busy(); };
    // Firmware without the setup block skips the gain-set read and goes straight to ChooseGroup. A
    // failing code from either step ends the command.
    int code = HasSetupBlock(e.FirmwareVersion) ? ReadAllGainSets(s, *group - 1) : 0;
    if (code == 0) code = ChooseGroup(s, *group - 1);
    if (code != 0) return code;
    // The gain range, from the group's gain list.
    int entry = -1;
    for (int i = 0; i < f.cmbGain.listCount(); ++i) {
        // The loop does not stop at a match, so if two entries held the same gain value the last
        // one would be chosen.
        if (f.cmbGain.items[static_cast<size_t>(i)].value == *gain) entry = i;
    }
    if (entry < 0) {
        return WrongUse(
            c, "calibrate",
            "group " + std::to_string(*group) + " has no gain range " + std::to_string(*gain));
    }
    // The click and the wait happen only when the range changes. The wait ends once loaded holds:
    // no curve load, no pending fetch and the transmitter not busy.
    if (f.cmbGain.listIndex != entry) {
        code = s.act([&] {
            f.cmbGain.listIndex = entry;
            e.groups.cmbGain_Click();
        });
        if (code == 0) code = s.runUntil(loaded);
        if (code != 0) return code;
    }
    // The unit the readings are in.
    const bool milliamp = c.args.has("--mA");
    // Both option values are set before the click handler runs, as with two option buttons, so the
    // handler sees the new choice.
    if (f.optmA.value != milliamp) {
        code = s.act([&] {
            f.optmA.value = milliamp;
            f.optmV.value = !milliamp;
            if (milliamp) {
                e.groups.optmA_Click();
            } else {
                e.groups.optmV_Click();
            }
        });
        if (code == 0) code = s.runUntil(loaded);
        if (code != 0) return code;
    }

    // The window's graph page and its "Accept Equation".
    bool accepted = false;
    std::vector<std::string> sent;
    code = SendEquation(
        c, "calibrate", [&] { accepted = e.assisted.AcceptPoints(points, order, force); }, sent);
    // A refused point set is wrong use even when SendEquation also returned a code, so this check
    // comes first.
    if (!accepted) return kExitUsage;
    if (code != 0) return code;
    const size_t coefficientLines = static_cast<size_t>(std::count_if(
        sent.begin(), sent.end(), [](const auto& l) { return l.starts_with("SCV "); }));
    const bool titleSent = !sent.empty() && sent.back().starts_with("STT ");
    // Exactly four "SCV " lines and a last line starting "STT " are required. Anything short of
    // that returns exit 3.
    if (coefficientLines != 4 || !titleSent) return kExitNoLogger;
    // Read back from the four order boxes, so these are the values the window shows, not fit.c as
    // in RunFit.
    c.result.set("coefficients",
                 Coefficients({BoxNumber(f.txtOrder0.text), BoxNumber(f.txtOrder1.text),
                               BoxNumber(f.txtOrder2.text), BoxNumber(f.txtOrder3.text)}));
    JsonValue::Array lines;
    for (const std::string& line : sent) lines.emplace_back(line);
    c.result.set("sent", lines);
    return kExitDone;
}

}  // namespace kv::cli
