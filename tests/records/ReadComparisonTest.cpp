// The comparison of a verified download's reads: which lines two reads agree on, where a fault
// in one read (a digit changed, a line end lost or added, a read cut short) puts each line, and
// what is written where the reads do not agree.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "records/ReadComparison.h"

namespace kv::test {
namespace {

struct Read {
    std::vector<std::string> lines;
    bool complete = true;
};

// A line of the expected file: its text and whether two reads gave it.
struct Out {
    std::string text;
    bool settled = true;
    bool operator==(const Out&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Out& o) {
    return os << '"' << o.text << '"' << (o.settled ? "" : " (unsettled)");
}

std::vector<Out> settle(const std::vector<Read>& given) {
    std::vector<ReadLines> reads(given.size());
    std::vector<const ReadLines*> pointers;
    for (std::size_t r = 0; r < given.size(); ++r) {
        for (const auto& line : given[r].lines) reads[r].add(line);
        reads[r].complete = given[r].complete;
        pointers.push_back(&reads[r]);
    }
    std::vector<Out> out;
    const Settlement settlement = SettleReads(pointers);
    for (const SettledLine& l : settlement.lines) out.push_back({std::string(l.text), l.settled});
    return out;
}

const std::vector<std::string> kTrue{"0001 404.182", "0002 404.190", "0003 404.201", "0004 404.215",
                                     "0005 404.230"};

// kTrue with line `at` replaced by `text`.
std::vector<std::string> with(std::size_t at, const std::string& text) {
    auto lines = kTrue;
    lines[at] = text;
    return lines;
}

std::vector<Out> allSettled(const std::vector<std::string>& lines) {
    std::vector<Out> out;
    for (const auto& l : lines) out.push_back({l, true});
    return out;
}

TEST(ReadComparison, EachPlaceTakesTheLineTwoReadsAgreeOn) {
    auto merged = kTrue;  // the line end after line 2 lost: two lines read as one
    merged[1] += merged[2];
    merged.erase(merged.begin() + 2);
    auto split = kTrue;  // a line end added inside line 4
    split[3] = "0004 40";
    split.insert(split.begin() + 4, "4.215");
    auto added = kTrue;  // a record logged between the reads
    added.push_back("0006 404.251");
    auto twoDamaged = with(1, "0002 404.790");
    twoDamaged[3] = "0004 404.315";

    struct Case {
        const char* what;
        std::vector<Read> reads;
        std::vector<Out> expected;
    };
    const Case cases[] = {
        {"two equal reads", {{kTrue}, {kTrue}}, allSettled(kTrue)},
        {"a digit changed in the first read",
         {{with(0, "0001 504.182")}, {kTrue}, {kTrue}},
         allSettled(kTrue)},
        {"a digit changed in the second read",
         {{kTrue}, {with(4, "0005 404.236")}, {kTrue}},
         allSettled(kTrue)},
        {"another line changed in the third read",
         {{kTrue}, {with(1, "0002 404.100")}, {with(3, "0004 404.515")}},
         allSettled(kTrue)},
        {"neighbouring lines damaged in two reads",
         {{with(1, "0002 404.180")}, {with(2, "0008 404.201")}, {kTrue}},
         allSettled(kTrue)},
        {"two lines of one read and one of another",
         {{twoDamaged}, {with(2, "0003 404.101")}, {kTrue}},
         allSettled(kTrue)},
        {"a line end lost in one read", {{merged}, {kTrue}, {kTrue}}, allSettled(kTrue)},
        {"a line end added in one read", {{kTrue}, {split}, {kTrue}}, allSettled(kTrue)},
        {"a line end lost in one read and added in another",
         {{merged}, {split}, {kTrue}},
         allSettled(kTrue)},
        {"a record logged between the reads", {{kTrue}, {added}, {added}}, allSettled(added)},
        {"three readings of a line, each damaged in another place",
         {{with(2, "0003 504.201")}, {with(2, "0003 404.291")}, {with(2, "0003 404.209")}},
         allSettled(kTrue)},
        {"three readings of a line: one short of a character, one with one more",
         {{with(2, "0003 44.201")}, {with(2, "0003 404.2011")}, {with(2, "0003 404.200")}},
         allSettled(kTrue)},
        {"a line read three ways",
         {{with(2, "0003 404.211")}, {with(2, "0003 404.221")}, {with(2, "0003 404.231")}},
         {{kTrue[0]}, {kTrue[1]}, {"0003 404.231", false}, {kTrue[3]}, {kTrue[4]}}},
        {"blank and repeated lines",
         {{{"a", "", "", "b", "", "b"}}, {{"a", "", "b", "", "b"}}, {{"a", "", "", "b", "", "b"}}},
         {{"a"}, {""}, {""}, {"b"}, {""}, {"b"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(settle(c.reads), c.expected);
    }
}

// A read cut short (the line lost, a time-out, a signal) says nothing after its last line: the
// lines after it keep what the reads that reached them say, unsettled where only one did.
TEST(ReadComparison, ACutReadSettlesOnlyTheLinesItReached) {
    const std::vector<std::string> firstThree(kTrue.begin(), kTrue.begin() + 3);
    struct Case {
        const char* what;
        std::vector<Read> reads;
        std::vector<Out> expected;
    };
    const Case cases[] = {
        {"only a cut first read",
         {{firstThree, false}},
         {{kTrue[0], false}, {kTrue[1], false}, {kTrue[2], false}}},
        {"one read alone",
         {{kTrue}},
         {{kTrue[0], false},
          {kTrue[1], false},
          {kTrue[2], false},
          {kTrue[3], false},
          {kTrue[4], false}}},
        {"the second read cut after three lines",
         {{kTrue}, {firstThree, false}},
         {{kTrue[0]}, {kTrue[1]}, {kTrue[2]}, {kTrue[3], false}, {kTrue[4], false}}},
        {"the second read cut, a line it reached damaged",
         {{kTrue}, {{kTrue[0], "0002 404.199"}, false}},
         {{kTrue[0]},
          {"0002 404.199", false},
          {kTrue[2], false},
          {kTrue[3], false},
          {kTrue[4], false}}},
        {"the third read cut before the line the first two differ on",
         {{kTrue}, {with(4, "0005 404.237")}, {firstThree, false}},
         {{kTrue[0]}, {kTrue[1]}, {kTrue[2]}, {kTrue[3]}, {"0005 404.237", false}}},
        {"the third read cut after the line the first two differ on",
         {{with(1, "0002 404.191")}, {kTrue}, {firstThree, false}},
         allSettled(kTrue)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(settle(c.reads), c.expected);
    }
}

// Reads of 2,000 lines, each line of each read damaged with a chance of 1 %, as a noisy line
// damages them: mostly a character changed (a digit into another digit among them) or lost,
// sometimes the line end lost (two lines read as one) or added (one read as two). Whenever every
// line settles, the file is exactly the logger's lines; and nearly always every line does. (Two
// reads damaged alike at the same line agree on it, and no comparison can tell; the runs where
// that happens are left out of the check.)
TEST(ReadComparison, SettledFilesAreNeverWrongOverManyFaultyReads) {
    std::mt19937 random(33);
    std::vector<std::string> truth;
    for (int n = 1; n <= 2000; ++n) {
        char line[48];
        std::snprintf(line, sizeof line, "%04d,%02d,05/21/03 08:00:00,NTU  %9.3f", n,
                      1 + int(random() % 3), (random() % 1000000) / 1000.0);
        truth.push_back(line);
    }
    auto damagedRead = [&random](const std::vector<std::string>& lines) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::string line = lines[i];
            if (random() % 100 != 0) {
                out.push_back(line);
                continue;
            }
            const std::size_t at = random() % line.size();
            const unsigned kind = random() % 100;
            if (kind < 40) {  // a digit becomes another digit
                std::size_t d = at;
                while (!std::isdigit(static_cast<unsigned char>(line[d])))
                    d = (d + 1) % line.size();
                line[d] = char('0' + (line[d] - '0' + 1 + random() % 9) % 10);
            } else if (kind < 80) {  // any character changed
                line[at] = char(line[at] ^ (1 << (random() % 7)));
            } else if (kind < 95) {  // a character lost
                line.erase(at, 1);
            } else if (kind < 99) {  // the line end lost
                if (i + 1 < lines.size()) line += lines[++i];
            } else {  // a line end added
                out.push_back(line.substr(0, at));
                line = line.substr(at);
            }
            out.push_back(line);
        }
        return out;
    };
    // A damaged line that two reads hold alike.
    const std::unordered_set<std::string> good(truth.begin(), truth.end());
    auto damagedAlikeTwice = [&good](const std::vector<Read>& reads) {
        std::unordered_map<std::string, std::size_t> readOf;
        for (std::size_t r = 0; r < reads.size(); ++r) {
            for (const auto& l : reads[r].lines) {
                if (good.count(l)) continue;
                const auto [at, added] = readOf.try_emplace(l, r);
                if (!added && at->second != r) return true;
            }
        }
        return false;
    };
    constexpr int kRuns = 100;
    int settledRuns = 0;
    for (int run = 0; run < kRuns; ++run) {
        const std::vector<Read> reads{
            {damagedRead(truth)}, {damagedRead(truth)}, {damagedRead(truth)}};
        const auto lines = settle(reads);
        bool all = true;
        for (const Out& o : lines) all = all && o.settled;
        if (!all) continue;
        ++settledRuns;
        if (damagedAlikeTwice(reads)) continue;
        ASSERT_EQ(lines, allSettled(truth)) << "run " << run;
    }
    EXPECT_GE(settledRuns, kRuns * 9 / 10);
}

TEST(ReadComparison, CharacterMajority) {
    struct Case {
        const char* a;
        const char* b;
        const char* c;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"404.182", "404.182", "504.182", "404.182"},
        {"504.182", "404.183", "404.782", "404.182"},
        {"04.182", "404.182", "404.18", "404.182"},         // a character lost in two readings
        {"4044.182", "404.182", "4044.182", "4044.182"},    // the majority may add one
        {"404.182", "404.1822", "404.1823", std::nullopt},  // nothing, 2 or 3 at the end
        {"404.182", "404.282", "404.382", std::nullopt},    // three digits at one place
        {"", "", "x", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " " + c.b + " " + c.c);
        EXPECT_EQ(CharacterMajority(c.a, c.b, c.c), c.expected);
    }
    EXPECT_EQ(CharacterMajority(std::string(300, 'x'), std::string(300, 'x'), "x"), std::nullopt);
}

// Matches keep their order, and a line lost or added on one side does not shift the others.
TEST(ReadComparison, MatchesSurviveALostAndAnAddedLine) {
    const std::vector<std::string_view> x{"a", "b", "c", "d", "e", "f"};
    const std::vector<std::string_view> y{"a", "c", "d", "x", "e", "f", "g"};
    EXPECT_EQ(MatchLines(x, y), (std::vector<long>{0, kUnmatched, 1, 2, 4, 5}));
    EXPECT_EQ(MatchLines({}, y), std::vector<long>{});
    EXPECT_EQ(MatchLines(x, {}), std::vector<long>(6, kUnmatched));
}

}  // namespace
}  // namespace kv::test
