/*
 * Tests for how the command line is split into positionals, options and option values against one
 * fixed flag table. They cover which words starting with a minus count as negative numbers, which
 * mistakes are refused with which message, and how CommandFirst moves the command name to the
 * front. Each word list is parsed afresh, so no state carries from one test to the next.
 */
#include <gtest/gtest.h>

#include "cli/Arguments.h"

namespace kv::cli {
namespace {

// The middle field names the value a flag takes and appears in the error text ("--gain needs G");
// an empty middle field, as for --json, makes a flag that refuses a value.
const std::vector<FlagSpec> kFlags{
    {"--gain", "G", ""}, {"--order", "K", ""}, {"--json", "", ""}, {"--time", "HH:MM:SS", ""}};

// On a refused list this records a failure but still returns empty Arguments, so the caller's own
// expectations also run and show what is missing.
Arguments parse(const std::vector<std::string>& words) {
    auto parsed = ParseArguments(words, kFlags);
    if (auto* error = std::get_if<std::string>(&parsed)) {
        ADD_FAILURE() << *error;
        return {};
    }
    return std::get<Arguments>(parsed);
}

// Returns "(parsed)" when the words are accepted, so an expected message compared against it fails
// and shows that parsing succeeded.
std::string error(const std::vector<std::string>& words) {
    auto parsed = ParseArguments(words, kFlags);
    if (auto* e = std::get_if<std::string>(&parsed)) return *e;
    return "(parsed)";
}

TEST(IsNegativeNumber, TellsValuesFromOptions) {
    // Accepted forms are a minus, then digits with an optional point and fraction (either side may
    // be empty but not both), then an optional exponent with its own digits.
    for (const char* value : {"-0.5", "-3", "-.5", "-1e-3", "-2.5E+4", "-7."}) {
        EXPECT_TRUE(IsNegativeNumber(value)) << value;
    }
    // "-1e" has an exponent without digits, "-." has no digits at all, "-1:00:00" is not a number,
    // and "0.5" lacks the minus.
    for (const char* option :
         {"-", "--", "-x", "--json", "-1e", "-1:00:00", "-.", "-1.2.3", "0.5"}) {
        EXPECT_FALSE(IsNegativeNumber(option)) << option;
    }
}

TEST(ParseArguments, NegativeNumbersAreValuesWherevertheyStand) {
    // Traced: "1" is positional, --gain and --order each take the "1" after them, "-0.5" is
    // positional because it reads as a number, and --json is a plain flag.
    const Arguments a = parse({"1", "--gain", "1", "--order", "1", "-0.5", "--json"});
    EXPECT_EQ(a.positionals, (std::vector<std::string>{"1", "-0.5"}));
    EXPECT_EQ(a.value("--gain"), "1");
    EXPECT_EQ(a.value("--order"), "1");
    EXPECT_TRUE(a.has("--json"));
}

TEST(ParseArguments, AFlagTakesTheNextWordWhateverItLooksLike) {
    // "-1:00:00" is refused when it stands alone as an option, but here it is taken as --time's
    // value; a bare "--" makes every later word positional.
    EXPECT_EQ(parse({"--time", "-1:00:00"}).value("--time"), "-1:00:00");
    EXPECT_EQ(parse({"--time=12:00:00"}).value("--time"), "12:00:00");
    EXPECT_EQ(parse({"--", "--json", "-x"}).positionals,
              (std::vector<std::string>{"--json", "-x"}));
    EXPECT_FALSE(parse({"--time", "1"}).has("--json"));
}

TEST(ParseArguments, RefusesWhatItDoesNotKnow) {
    EXPECT_EQ(error({"--fast"}), "unknown option --fast");
    EXPECT_EQ(error({"-x"}), "unknown option -x");
    EXPECT_EQ(error({"-1:00:00"}), "unknown option -1:00:00");
    EXPECT_EQ(error({"--gain"}), "--gain needs G");
    // An option where the value belongs is a forgotten value, not the value.
    EXPECT_EQ(error({"--time", "--json"}), "--time needs HH:MM:SS before --json");
    EXPECT_EQ(error({"--gain", "--order=2"}), "--gain needs G before --order=2");
    EXPECT_EQ(error({"--gain", "--"}), "--gain needs G before --");
    EXPECT_EQ(error({"--json=yes"}), "--json takes no value");
    // Repeating a flag is refused even when the two values differ.
    EXPECT_EQ(error({"--gain", "1", "--gain", "2"}), "--gain given twice");
}

}  // namespace
}  // namespace kv::cli

#include "cli/CommandTable.h"

namespace kv::cli {
namespace {

// The first known command name moves to the front and the other words keep their order; with no
// known command the words are left unchanged.
TEST(CommandFirst, OptionsMayStandBeforeTheCommand) {
    using Words = std::vector<std::string>;
    const struct {
        Words given;
        Words expected;
    } cases[] = {
        {{"--simulate", "calibrate", "3", "p.csv"}, {"calibrate", "--simulate", "3", "p.csv"}},
        {{"--port", "/dev/ttyS0", "--json", "identify"},
         {"identify", "--port", "/dev/ttyS0", "--json"}},
        // A flag's value that happens to be a command's name stays the value.
        {{"--port", "identify", "get-setup"}, {"get-setup", "--port", "identify"}},
        {{"identify", "--simulate"}, {"identify", "--simulate"}},
        {{"--help"}, {"--help"}},
        {{"--simulate", "no-such-command"}, {"--simulate", "no-such-command"}},
    };
    for (const auto& c : cases) EXPECT_EQ(CommandFirst(c.given), c.expected) << c.given[0];
}

}  // namespace
}  // namespace kv::cli
