#include "cli/GroupCommands.h"

#include <QString>
#include <algorithm>
#include <regex>

#include "cli/ExitCodes.h"
#include "cli/Session.h"
#include "groups/CoefficientCodec.h"
#include "groups/GroupFetch.h"
#include "link/FirmwareVersion.h"

namespace kv::cli {

namespace {

struct StoredCoefficient {
    int gain = 0;  // gain set 1 to 4
    int order = 0;
    std::string hex;
    std::string value;  // as the order's box shows it
};

TextBox& OrderBox(Form& f, int order) {
    switch (order) {
        case 0:
            return f.txtOrder0;
        case 1:
            return f.txtOrder1;
        case 2:
            return f.txtOrder2;
        default:
            return f.txtOrder3;
    }
}

// No group read or coefficient line of the group is under way.
bool GroupSettled(Session& s) {
    const Engine& e = s.engine();
    return e.FetchNum == 0 && !e.CurveLoad && e.SaveGroup == 0 && s.idle();
}

// What a user types into a coefficient box and means as a number: the box itself would read
// "abc" as 0 and "1,5" as 1, which a script's wrong variable must not send to the logger.
bool IsNumberText(const std::string& text) {
    static const std::regex number(R"([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)");
    return std::regex_match(text, number);
}

}  // namespace

int ChooseGroup(Session& s, int index) {
    Engine& e = s.engine();
    if (const int code = s.act([&e, index] {
            e.form.cmbCurveNum.listIndex = index;
            e.groups.cmbCurveNum_Click();
        })) {
        return code;
    }
    return s.runUntil([&s] { return GroupSettled(s); });
}

int ReadAllGainSets(Session& s, int index) {
    Engine& e = s.engine();
    const int code = s.act([&e, index] { e.groups.StartGainSetWalk(index); });
    return code != 0 ? code : s.runUntil([&s] { return GroupSettled(s); });
}

int SendEquation(CommandContext& c, const std::string& command, const std::function<void()>& action,
                 std::vector<std::string>& sent) {
    Session& s = *c.session;
    Groups& groups = s.engine().groups;
    bool interrupted = false;
    s.onInterrupt = [&](int signals) {
        interrupted = true;
        groups.StopEquation();
        // A second signal does not wait for the line in flight.
        return signals > 1 ? kExitInterrupted : 0;
    };
    const int code = s.send(action, sent);
    s.onInterrupt = nullptr;
    if (!interrupted) return code;
    c.err << "keldervox-cli: " << command << ": interrupted: the Keldervox holds "
          << groups.EquationProgress() << std::endl;
    return kExitInterrupted;
}

int RunReadGroup(CommandContext& c) {
    Session& s = *c.session;
    Engine& e = s.engine();
    const auto group = WholeNumber(c.args.positionals.at(0), 1, kGroupCount);
    if (!group) return WrongUse(c, "read-group", "the group is a number from 1 to 16");
    const int index = *group - 1;

    if (!HasSetupBlock(e.FirmwareVersion)) {
        // Choosing the group, as a user would, shows why nothing can be read.
        const int code = ChooseGroup(s, index);
        return code != 0 ? code : kExitNoLogger;
    }

    // The form is chosen before the group is read, so every box is written in it as it is read.
    Form& f = e.form;
    const bool decimal = c.args.has("--decimal");
    f.optDec.value = decimal;
    f.optSN.value = !decimal;

    // The settings save's walk reads the title, the information record and all four gain sets;
    // each coefficient is taken from its box just after the block was decoded into it.
    std::vector<StoredCoefficient> coefficients;
    std::string sampling;
    e.groups.onBlockDecoded = [&](const GroupBlock& block) {
        if (block.step == 2) {
            sampling = block.digits(8, 1);
            return;
        }
        if (block.step < 3) return;
        const int order = kFetchSteps - block.step;
        coefficients.push_back({block.gainSet, order, block.digits(0, 5), OrderBox(f, order).text});
    };
    const int code = ReadAllGainSets(s, index);
    e.groups.onBlockDecoded = nullptr;
    if (code != 0) return code;
    if (coefficients.size() != kGainSets * kOrders) return kExitNoLogger;

    std::stable_sort(coefficients.begin(), coefficients.end(), [](const auto& a, const auto& b) {
        return a.gain != b.gain ? a.gain < b.gain : a.order < b.order;
    });
    JsonValue::Array gains;
    for (const int16_t gain : e.groups.GainValue) gains.emplace_back(static_cast<int>(gain));
    JsonValue::Array items;
    for (const StoredCoefficient& k : coefficients) {
        JsonValue item = JsonValue::object();
        item.set("gain", k.gain);
        item.set("order", k.order);
        item.set("hex", k.hex);
        item.set("value", k.value);
        items.push_back(std::move(item));
    }
    c.result.set("group", *group);
    // The logger's Latin-1 bytes, as text a script reads (UTF-8).
    c.result.set("title", QString::fromLatin1(f.txtTitle.text.c_str()).toStdString());
    c.result.set("units", QString::fromLatin1(f.txtEngUnits.text.c_str()).toStdString());
    c.result.set("sampling", sampling);
    c.result.set("gains", std::move(gains));
    c.result.set("reversed", f.OptionRvrsGain.value);
    c.result.set("coefficients", std::move(items));
    return kExitDone;
}

int RunWriteCoefficient(CommandContext& c) {
    const std::string command = "write-coefficient";
    Session& s = *c.session;
    Engine& e = s.engine();
    e.history.commandMethod = command;
    Form& f = e.form;
    const auto group = WholeNumber(c.args.positionals.at(0), 1, kGroupCount);
    if (!group) return WrongUse(c, command, "the group is a number from 1 to 16");
    const auto gain = WholeNumber(c.args.value("--gain").value_or(""), 1, kGainSets);
    if (!gain) return WrongUse(c, command, "--gain is a gain set from 1 to 4");
    const auto order = WholeNumber(c.args.value("--order").value_or(""), 0, kOrders - 1);
    if (!order) return WrongUse(c, command, "--order is an order from 0 to 3");
    const std::string value = c.args.positionals.at(1);
    if (!IsNumberText(value)) return WrongUse(c, command, value + " is not a number");

    // 1. The group is read first, so that the title line that follows the coefficient carries
    // the group's own title and units.
    if (HasSetupBlock(e.FirmwareVersion)) {
        if (const int code = ReadAllGainSets(s, *group - 1)) return code;
    }
    if (const int code = ChooseGroup(s, *group - 1)) return code;

    // 2. Another gain range reads the group again with that range's coefficients.
    if (*gain > 1) {
        if (*gain > f.cmbGain.listCount()) {
            return WrongUse(c, command,
                            "group " + std::to_string(*group) + " has no gain range " +
                                std::to_string(*gain) + " in use (" +
                                std::to_string(f.cmbGain.listCount()) + " in use)");
        }
        if (const int code = s.act([&e, &f, &gain] {
                f.cmbGain.listIndex = *gain - 1;
                e.groups.cmbGain_Click();
            })) {
            return code;
        }
        if (const int code = s.runUntil([&s] { return GroupSettled(s); })) return code;
    }

    // 3. The milliamp view.
    if (c.args.has("--mA")) {
        if (const int code = s.act([&e, &f] {
                f.optmA.value = true;
                f.optmV.value = false;
                e.groups.optmA_Click();
            })) {
            return code;
        }
    }

    // 4. Typed and entered: SCV, then the title line once the logger has the coefficient.
    TextBox& box = OrderBox(f, *order);
    std::vector<std::string> sent;
    const int code = SendEquation(
        c, command,
        [&] {
            box.text = value;
            e.groups.txtOrder_Change(*order);
            e.groups.txtOrder_Enter(*order);
        },
        sent);
    if (code != 0) return code;
    const auto scv = std::find_if(sent.begin(), sent.end(),
                                  [](const std::string& l) { return l.starts_with("SCV "); });
    if (scv == sent.end()) return kExitNoLogger;
    const bool titleFollowed =
        std::any_of(scv, sent.end(), [](const std::string& l) { return l.starts_with("STT "); });
    // Firmware that cannot be read has no title to send back: the logger keeps its own, and
    // the line that would record the date of the change is left out.
    const bool titleUnread = !e.groups.titleKnown || !e.groups.unitsKnown;
    if (!titleFollowed && !titleUnread) return kExitNoLogger;
    c.result.set("sent", *scv);
    if (titleUnread) c.result.set("title", "not sent: the group's title could not be read");
    return kExitDone;
}

}  // namespace kv::cli
