#pragma once

#include <ostream>
#include <string>

namespace kv::cli {

// Progress of a long operation on the error stream, on a line of its own: a bar redrawn in place
// on a terminal, otherwise one "label: N%" line every ten percent (a log stays short).
class Progress {
public:
    Progress(std::ostream& err, bool terminal, std::string label)
        : err_(err), terminal_(terminal), label_(std::move(label)) {}
    ~Progress() { finish(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // `done` of `total` (total 0 counts as nothing to do yet).
    void update(long long done, long long total);
    // A count whose end is not known beforehand (records arriving): on a terminal the count is
    // redrawn in place, otherwise one "label: N unit" line per `kCountStep` of them.
    void count(long long n, const std::string& unit);
    // The count reached at the end, as a last line unless it was just written.
    void finishCount(long long n, const std::string& unit);

    static constexpr long long kCountStep = 100;
    // Ends the bar's line on a terminal; nothing otherwise. Called by the destructor.
    void finish();

private:
    std::ostream& err_;
    bool terminal_;
    std::string label_;
    int shown_ = -1;
    long long written_ = 0;  // the count last written
    bool open_ = false;
};

}  // namespace kv::cli
