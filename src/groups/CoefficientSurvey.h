#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "groups/BlockVote.h"

namespace kv {

class Engine;

// Before a chain writes a group's equation, reads the coefficient sets of that group that the
// history does not know yet, so that the calibration is recorded with the logger's whole memory
// before and after it. The window reads only the gain range it shows; without this, the other
// twelve coefficients of a calibration made there would be recorded as unknown.
//
// Two reads of a gain set cover its four orders (order 0 and 1 at its start, 2 and 3 sixteen
// bytes on). Each read is kept once two of its reads agree, as a settings save keeps its blocks:
// the record is kept for good, and the block has no checksum. Nothing of the window changes.
class CoefficientSurvey {
public:
    explicit CoefficientSurvey(Engine& engine) : e_(engine) {}

    // How the survey ended: `lineWorks` false when the transmitter gave up on a read (the user
    // was told); a read that never agreed leaves its coefficients unknown and is no failure.
    using Then = std::function<void(bool lineWorks)>;

    // Starts reading what is missing of the group (0..15) and calls `then` once done; false (and
    // `then` not called) when nothing is missing or nothing can be read. The caller holds the
    // line (the equation's chain, the quick calibration's results) and acts for it.
    bool Start(int group, Then then);
    bool Running() const { return group_ >= 0; }
    // The group being read; -1 when none.
    int Group() const { return group_; }
    // Blocks read and to read, for the status line.
    size_t readsDone() const { return next_; }
    size_t readsTotal() const { return reads_.size(); }
    // A "GED XA6" reply while running.
    void Reply(const std::string& reply);
    // Each main tick: a read the transmitter gave up on ends the survey.
    void Tick();
    // The chain it was reading for ended under it (the line was lost): nothing is called back.
    void Abandon();

private:
    struct Read {
        int gainIndex = 0;
        int step = 0;  // the group fetch's step whose address this read uses
    };
    void SendRead();
    void Finish(bool lineWorks);

    Engine& e_;
    int group_ = -1;
    std::vector<Read> reads_;
    size_t next_ = 0;
    BlockVote vote_;
    Then then_;
};

}  // namespace kv
