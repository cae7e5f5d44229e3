#include "records/ReadComparison.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace kv {

namespace {

using Lines = std::vector<std::string_view>;

// Stretches without an anchor are matched by a table of common-subsequence lengths when it is
// this small (cells); larger ones stay unmatched. Between two anchors of a download the stretch
// is the few lines a fault touched.
constexpr std::size_t kLargestTable = 1u << 20;
// Anchors inside anchors: far deeper than any real pair of reads needs, and a stop for a
// contrived one.
constexpr int kDeepestNesting = 64;
constexpr std::size_t kMostReads = 3;

class Matcher {
public:
    Matcher(const Lines& x, const Lines& y, std::vector<long>& match) : x_(x), y_(y), m_(match) {}

    void range(std::size_t x0, std::size_t x1, std::size_t y0, std::size_t y1, int depth) {
        // 1. Equal lines at both ends match each other.
        while (x0 < x1 && y0 < y1 && x_[x0] == y_[y0]) m_[x0++] = static_cast<long>(y0++);
        while (x0 < x1 && y0 < y1 && x_[x1 - 1] == y_[y1 - 1]) {
            m_[--x1] = static_cast<long>(--y1);
        }
        if (x0 == x1 || y0 == y1) return;

        // 2. Lines that occur once on each side, in an order both sides keep, are anchors.
        const auto anchors = depth < kDeepestNesting
                                 ? uniqueAnchors(x0, x1, y0, y1)
                                 : std::vector<std::pair<std::size_t, std::size_t>>{};
        if (anchors.empty()) {
            table(x0, x1, y0, y1);
            return;
        }

        // 3. The stretches between anchors are matched the same way.
        std::size_t px = x0, py = y0;
        for (const auto& [ax, ay] : anchors) {
            range(px, ax, py, ay, depth + 1);
            m_[ax] = static_cast<long>(ay);
            px = ax + 1;
            py = ay + 1;
        }
        range(px, x1, py, y1, depth + 1);
    }

private:
    struct Count {
        int inX = 0;
        int inY = 0;
        std::size_t atY = 0;
    };

    std::vector<std::pair<std::size_t, std::size_t>> uniqueAnchors(std::size_t x0, std::size_t x1,
                                                                   std::size_t y0,
                                                                   std::size_t y1) const {
        std::unordered_map<std::string_view, Count> counts;
        counts.reserve(x1 - x0);
        for (std::size_t i = x0; i < x1; ++i) ++counts[x_[i]].inX;
        for (std::size_t j = y0; j < y1; ++j) {
            const auto it = counts.find(y_[j]);
            if (it == counts.end()) continue;
            ++it->second.inY;
            it->second.atY = j;
        }
        std::vector<std::pair<std::size_t, std::size_t>> pairs;
        for (std::size_t i = x0; i < x1; ++i) {
            const Count& c = counts[x_[i]];
            if (c.inX == 1 && c.inY == 1) pairs.emplace_back(i, c.atY);
        }
        return longestIncreasing(pairs);
    }

    // The longest run of pairs whose y also increases (patience sorting), in x order.
    static std::vector<std::pair<std::size_t, std::size_t>> longestIncreasing(
        const std::vector<std::pair<std::size_t, std::size_t>>& pairs) {
        std::vector<std::size_t> tails;          // index into pairs of each pile's top
        std::vector<long> before(pairs.size());  // the pair under each pair in its chain
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            const auto pile = std::lower_bound(
                tails.begin(), tails.end(), pairs[k].second,
                [&pairs](std::size_t t, std::size_t y) { return pairs[t].second < y; });
            before[k] = pile == tails.begin() ? kUnmatched : static_cast<long>(*(pile - 1));
            if (pile == tails.end()) {
                tails.push_back(k);
            } else {
                *pile = k;
            }
        }
        std::vector<std::pair<std::size_t, std::size_t>> chain;
        for (long k = tails.empty() ? kUnmatched : static_cast<long>(tails.back()); k != kUnmatched;
             k = before[static_cast<std::size_t>(k)]) {
            chain.push_back(pairs[static_cast<std::size_t>(k)]);
        }
        std::reverse(chain.begin(), chain.end());
        return chain;
    }

    // The longest common subsequence of a short stretch.
    void table(std::size_t x0, std::size_t x1, std::size_t y0, std::size_t y1) {
        const std::size_t n = x1 - x0, m = y1 - y0;
        if ((n + 1) * (m + 1) > kLargestTable) return;
        std::vector<uint32_t> len((n + 1) * (m + 1), 0);
        auto at = [m](std::size_t i, std::size_t j) { return i * (m + 1) + j; };
        for (std::size_t i = n; i-- > 0;) {
            for (std::size_t j = m; j-- > 0;) {
                len[at(i, j)] = x_[x0 + i] == y_[y0 + j]
                                    ? len[at(i + 1, j + 1)] + 1
                                    : std::max(len[at(i + 1, j)], len[at(i, j + 1)]);
            }
        }
        std::size_t i = 0, j = 0;
        while (i < n && j < m) {
            if (x_[x0 + i] == y_[y0 + j]) {
                m_[x0 + i] = static_cast<long>(y0 + j);
                ++i;
                ++j;
            } else if (len[at(i + 1, j)] >= len[at(i, j + 1)]) {
                ++i;
            } else {
                ++j;
            }
        }
    }

    const Lines& x_;
    const Lines& y_;
    std::vector<long>& m_;
};

// One place of the alignment: the line each read has there, or kUnmatched.
using Column = std::array<long, kMostReads>;

// How alike two readings of a line are: the characters they share at the start and at the end.
// A changed digit leaves all but one; a line joined with the next, or split in two, keeps one
// of its ends whole.
std::size_t likeness(std::string_view a, std::string_view b) {
    const std::size_t shorter = std::min(a.size(), b.size());
    std::size_t front = 0;
    while (front < shorter && a[front] == b[front]) ++front;
    std::size_t back = 0;
    while (back < shorter - front && a[a.size() - 1 - back] == b[b.size() - 1 - back]) ++back;
    return front + back;
}

// Pairs the n lines of one side of a stretch with the m lines of the other, in order, so that
// the pairs are as alike as possible (each line faces its own reading in the other read); the
// others are left alone. A stretch too long for the table pairs in plain order.
template <typename Likeness>
std::vector<std::pair<long, long>> pairAlike(std::size_t n, std::size_t m, Likeness&& like) {
    std::vector<std::pair<long, long>> out;
    if ((n + 1) * (m + 1) > kLargestTable) {
        for (std::size_t k = 0; k < std::max(n, m); ++k) {
            out.emplace_back(k < n ? long(k) : kUnmatched, k < m ? long(k) : kUnmatched);
        }
        return out;
    }
    std::vector<std::size_t> best((n + 1) * (m + 1), 0);
    auto at = [m](std::size_t i, std::size_t j) { return i * (m + 1) + j; };
    for (std::size_t i = n; i-- > 0;) {
        for (std::size_t j = m; j-- > 0;) {
            best[at(i, j)] = std::max(
                {best[at(i + 1, j)], best[at(i, j + 1)], best[at(i + 1, j + 1)] + like(i, j)});
        }
    }
    std::size_t i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && best[at(i, j)] == best[at(i + 1, j + 1)] + like(i, j)) {
            out.emplace_back(long(i++), long(j++));
        } else if (i < n && (j == m || best[at(i, j)] == best[at(i + 1, j)])) {
            out.emplace_back(long(i++), kUnmatched);
        } else {
            out.emplace_back(kUnmatched, long(j++));
        }
    }
    return out;
}

// Columns of the first two reads: matched lines share a column; between matches, each line of
// one side faces its most alike line of the other (pairAlike), and what is left has a column of
// its own.
std::vector<Column> alignTwo(const Lines& a, const Lines& b) {
    const std::vector<long> match = MatchLines(a, b);
    std::vector<Column> columns;
    columns.reserve(std::max(a.size(), b.size()));
    auto stretch = [&](std::size_t i0, std::size_t i1, std::size_t j0, std::size_t j1) {
        const auto pairs = pairAlike(i1 - i0, j1 - j0, [&](std::size_t i, std::size_t j) {
            return likeness(a[i0 + i], b[j0 + j]);
        });
        for (const auto& [i, j] : pairs) {
            columns.push_back({i == kUnmatched ? kUnmatched : long(i0) + i,
                               j == kUnmatched ? kUnmatched : long(j0) + j, kUnmatched});
        }
    };
    std::size_t i = 0, j = 0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (match[k] == kUnmatched) continue;
        const auto mk = static_cast<std::size_t>(match[k]);
        stretch(i, k, j, mk);
        columns.push_back({static_cast<long>(k), match[k], kUnmatched});
        i = k + 1;
        j = mk + 1;
    }
    stretch(i, a.size(), j, b.size());
    return columns;
}

// The third read joins the columns: each of its lines goes to the column of the line it matches
// in the first or the second read; the lines between those face the columns between them as
// alike as possible (pairAlike), and the rest get columns of their own.
std::vector<Column> addThird(std::vector<Column> columns, const Lines& a, const Lines& b,
                             const Lines& c) {
    std::vector<long> columnOfA(a.size(), kUnmatched), columnOfB(b.size(), kUnmatched);
    for (std::size_t t = 0; t < columns.size(); ++t) {
        if (columns[t][0] != kUnmatched) columnOfA[std::size_t(columns[t][0])] = long(t);
        if (columns[t][1] != kUnmatched) columnOfB[std::size_t(columns[t][1])] = long(t);
    }
    const std::vector<long> toA = MatchLines(c, a), toB = MatchLines(c, b);

    std::vector<Column> out;
    out.reserve(columns.size() + 1);
    std::size_t nextColumn = 0, nextLine = 0;
    // Columns [nextColumn, upTo) and lines [nextLine, lineEnd).
    auto between = [&](std::size_t upTo, std::size_t lineEnd) {
        const auto pairs =
            pairAlike(upTo - nextColumn, lineEnd - nextLine, [&](std::size_t t, std::size_t k) {
                const Column& col = columns[nextColumn + t];
                const std::string_view line = c[nextLine + k];
                return std::max(col[0] == kUnmatched ? 0 : likeness(a[std::size_t(col[0])], line),
                                col[1] == kUnmatched ? 0 : likeness(b[std::size_t(col[1])], line));
            });
        for (const auto& [t, k] : pairs) {
            Column col = t == kUnmatched ? Column{kUnmatched, kUnmatched, kUnmatched}
                                         : columns[nextColumn + std::size_t(t)];
            if (k != kUnmatched) col[2] = long(nextLine) + k;
            out.push_back(col);
        }
        nextColumn = upTo;
        nextLine = lineEnd;
    };
    for (std::size_t k = 0; k < c.size(); ++k) {
        // The column of the matched line that keeps the order; a line matched in neither read
        // waits for the next anchor.
        long target = kUnmatched;
        for (const long candidate : {toA[k] == kUnmatched ? kUnmatched : columnOfA[toA[k]],
                                     toB[k] == kUnmatched ? kUnmatched : columnOfB[toB[k]]}) {
            if (candidate >= static_cast<long>(nextColumn) &&
                (target == kUnmatched || candidate < target)) {
                target = candidate;
            }
        }
        if (target == kUnmatched) continue;
        between(static_cast<std::size_t>(target), k);
        Column col = columns[nextColumn++];
        col[2] = static_cast<long>(k);
        out.push_back(col);
        nextLine = k + 1;
    }
    between(columns.size(), c.size());
    return out;
}

// What the reads that cover a column say about it.
struct Verdict {
    enum class Kind { Line, NoLine, Unsettled } kind = Kind::Unsettled;
    std::string_view text;  // the settled line, or the last read's where unsettled
};

// The vote over the aligned columns.
class Vote {
public:
    Vote(const std::vector<const ReadLines*>& reads, std::vector<Column> columns)
        : reads_(reads),
          columns_(std::move(columns)),
          coveredUpTo_(reads.size(), 0),
          linesAt_(reads.size()) {
        for (std::size_t t = 0; t < columns_.size(); ++t) {
            for (std::size_t r = 0; r < reads_.size(); ++r) {
                if (columns_[t][r] != kUnmatched) linesAt_[r].push_back(t);
            }
        }
        // A read covers every column up to its last line, and all of them when complete.
        for (std::size_t r = 0; r < reads_.size(); ++r) {
            coveredUpTo_[r] = reads_[r]->complete   ? columns_.size()
                              : linesAt_[r].empty() ? 0
                                                    : linesAt_[r].back() + 1;
        }
    }

    Settlement settle() const {
        Settlement out;
        std::vector<Verdict> verdicts(columns_.size());
        for (std::size_t t = 0; t < columns_.size(); ++t) {
            verdicts[t] = vote(t, [](std::size_t) { return true; });
            if (verdicts[t].kind != Verdict::Kind::Unsettled) continue;
            if (auto rebuilt = byCharacter(t)) {
                out.rebuilt.push_back(std::move(*rebuilt));
                verdicts[t] = {Verdict::Kind::Line, out.rebuilt.back()};
            }
        }
        out.lines.reserve(columns_.size());
        for (std::size_t t = 0; t < columns_.size(); ++t) {
            Verdict verdict = verdicts[t];
            // A read without a line here says there is none only where its lines on both sides
            // are whole: a line joined with its neighbour leaves a place empty too.
            if (verdict.kind == Verdict::Kind::NoLine) {
                verdict = vote(t, [&](std::size_t r) { return intactAround(r, t, verdicts); });
            }
            if (verdict.kind == Verdict::Kind::NoLine) continue;
            out.lines.push_back({verdict.text, verdict.kind == Verdict::Kind::Line});
        }
        return out;
    }

private:
    // Three complete readings of the place, no two alike: their characters vote.
    std::optional<std::string> byCharacter(std::size_t t) const {
        if (reads_.size() != kMostReads) return std::nullopt;
        for (std::size_t r = 0; r < kMostReads; ++r) {
            if (columns_[t][r] == kUnmatched || t >= coveredUpTo_[r]) return std::nullopt;
        }
        return CharacterMajority(line(0, t), line(1, t), line(2, t));
    }

    template <typename Trusted>
    Verdict vote(std::size_t t, Trusted&& absenceTrusted) const {
        struct Voice {
            bool hasLine = false;
            std::string_view text;
        };
        std::array<Voice, kMostReads> voices{};
        std::size_t n = 0;
        std::string_view lastGiven;
        const Column& col = columns_[t];
        for (std::size_t r = 0; r < reads_.size(); ++r) {
            if (col[r] != kUnmatched) lastGiven = line(r, t);
            if (t >= coveredUpTo_[r]) continue;
            if (col[r] != kUnmatched) {
                voices[n++] = Voice{true, lastGiven};
            } else if (absenceTrusted(r)) {
                voices[n++] = Voice{};
            }
        }
        for (std::size_t v = 0; v < n; ++v) {
            for (std::size_t w = v + 1; w < n; ++w) {
                if (voices[v].hasLine != voices[w].hasLine) continue;
                if (!voices[v].hasLine) return {Verdict::Kind::NoLine, {}};
                if (voices[v].text == voices[w].text) return {Verdict::Kind::Line, voices[v].text};
            }
        }
        return {Verdict::Kind::Unsettled, lastGiven};
    }

    // Read r's nearest lines before and after column t are the lines settled there.
    bool intactAround(std::size_t r, std::size_t t, const std::vector<Verdict>& verdicts) const {
        const std::vector<std::size_t>& at = linesAt_[r];
        const auto after = std::upper_bound(at.begin(), at.end(), t);
        auto intact = [&](std::size_t u) {
            return verdicts[u].kind == Verdict::Kind::Line && verdicts[u].text == line(r, u);
        };
        if (after != at.end() && !intact(*after)) return false;
        return after == at.begin() || intact(*(after - 1));
    }

    std::string_view line(std::size_t r, std::size_t t) const {
        return (*reads_[r])[std::size_t(columns_[t][r])];
    }

    const std::vector<const ReadLines*>& reads_;
    std::vector<Column> columns_;
    std::vector<std::size_t> coveredUpTo_;
    std::vector<std::vector<std::size_t>> linesAt_;  // per read, the columns of its lines
};

}  // namespace

std::vector<std::string_view> ReadLines::lines() const {
    std::vector<std::string_view> out;
    out.reserve(size());
    for (std::size_t i = 0; i < size(); ++i) out.push_back((*this)[i]);
    return out;
}

std::vector<long> MatchLines(const Lines& x, const Lines& y) {
    std::vector<long> match(x.size(), kUnmatched);
    Matcher(x, y, match).range(0, x.size(), 0, y.size(), 0);
    return match;
}

Settlement SettleReads(const std::vector<const ReadLines*>& reads) {
    if (reads.empty() || reads.size() > kMostReads) return {};
    const Lines a = reads[0]->lines();
    const Lines b = reads.size() > 1 ? reads[1]->lines() : Lines{};
    std::vector<Column> columns = alignTwo(a, b);
    if (reads.size() > 2) columns = addThird(std::move(columns), a, b, reads[2]->lines());
    return Vote(reads, std::move(columns)).settle();
}

bool Settlement::allSettled() const {
    return std::all_of(lines.begin(), lines.end(), [](const SettledLine& l) { return l.settled; });
}

namespace {

// What one reading `x` of a line has at each place of the reading `c` it is aligned to.
struct AlignedReading {
    std::vector<int> at;                // the character facing c[i], or kNoCharacter
    std::vector<std::string> inserted;  // what x has before c[i] (and, last, after c's end)
};
constexpr int kNoCharacter = -1;

// Which of equally good alignments to take: a reading one character short of a run ("7" against
// "77") may face either character of the run.
enum class Ties { Last, First };

// The alignment of fewest changes, its ties broken towards the end or the start of the line.
AlignedReading alignReading(std::string_view x, std::string_view c, Ties ties) {
    if (ties == Ties::First) {
        // The first-most alignment is the last-most one of the reversed texts, reversed.
        const std::string rx(x.rbegin(), x.rend()), rc(c.rbegin(), c.rend());
        AlignedReading r = alignReading(rx, rc, Ties::Last);
        std::reverse(r.at.begin(), r.at.end());
        std::reverse(r.inserted.begin(), r.inserted.end());
        for (std::string& s : r.inserted) std::reverse(s.begin(), s.end());
        return r;
    }
    const std::size_t n = x.size(), m = c.size();
    std::vector<uint32_t> d((n + 1) * (m + 1));
    auto at = [m](std::size_t i, std::size_t j) { return i * (m + 1) + j; };
    for (std::size_t i = 0; i <= n; ++i) d[at(i, 0)] = uint32_t(i);
    for (std::size_t j = 0; j <= m; ++j) d[at(0, j)] = uint32_t(j);
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j) {
            d[at(i, j)] = std::min({d[at(i - 1, j - 1)] + (x[i - 1] == c[j - 1] ? 0u : 1u),
                                    d[at(i - 1, j)] + 1, d[at(i, j - 1)] + 1});
        }
    }
    AlignedReading out{std::vector<int>(m, kNoCharacter), std::vector<std::string>(m + 1)};
    std::size_t i = n, j = m;
    while (i > 0 || j > 0) {
        const bool both = i > 0 && j > 0;
        if (both && x[i - 1] == c[j - 1] && d[at(i, j)] == d[at(i - 1, j - 1)]) {
            out.at[--j] = static_cast<unsigned char>(x[--i]);
        } else if (both && d[at(i, j)] == d[at(i - 1, j - 1)] + 1) {
            out.at[--j] = static_cast<unsigned char>(x[--i]);
        } else if (i > 0 && d[at(i, j)] == d[at(i - 1, j)] + 1) {
            out.inserted[j].insert(out.inserted[j].begin(), x[--i]);
        } else {
            --j;  // c[j] has nothing facing it in x
        }
    }
    return out;
}

// The majority of a and b aligned to the reading c, with the ties broken one way.
std::optional<std::string> majorityAgainst(std::string_view a, std::string_view b,
                                           std::string_view c, Ties ties) {
    const AlignedReading x = alignReading(a, c, ties), y = alignReading(b, c, ties);
    std::string out;
    for (std::size_t j = 0; j <= c.size(); ++j) {
        // What a and b have before c[j], where c has nothing.
        const std::string& sx = x.inserted[j];
        const std::string& sy = y.inserted[j];
        if (sx == sy) {
            out += sx;
        } else if (!sx.empty() && !sy.empty()) {
            return std::nullopt;
        }
        if (j == c.size()) break;
        const int cc = static_cast<unsigned char>(c[j]);
        if (x.at[j] == cc || y.at[j] == cc) {
            out += c[j];
        } else if (x.at[j] == y.at[j]) {
            if (x.at[j] != kNoCharacter) out += static_cast<char>(x.at[j]);
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// Readings longer than this are no record line; their table would be large for nothing.
constexpr std::size_t kLongestVotedLine = 256;

}  // namespace

std::optional<std::string> CharacterMajority(std::string_view a, std::string_view b,
                                             std::string_view c) {
    if (std::max({a.size(), b.size(), c.size()}) > kLongestVotedLine) return std::nullopt;
    // Where two readings could be aligned in more than one way (a character lost from a run of
    // equal ones), the ways may disagree on which character was damaged. The majority is taken
    // only when it is the same whichever reading the others are aligned to and whichever way
    // ties go: a majority that depends on such a choice is no majority.
    std::optional<std::string> agreed;
    const std::string_view readings[] = {a, b, c};
    for (std::size_t ref = 0; ref < std::size(readings); ++ref) {
        const std::string_view x = readings[(ref + 1) % 3], y = readings[(ref + 2) % 3];
        for (const Ties ties : {Ties::Last, Ties::First}) {
            auto majority = majorityAgainst(x, y, readings[ref], ties);
            if (!majority || (agreed && *agreed != *majority)) return std::nullopt;
            agreed = std::move(majority);
        }
    }
    return agreed;
}

}  // namespace kv
