#include "groups/CoefficientSurvey.h"

#include "engine/Engine.h"
#include "groups/CoefficientCodec.h"
#include "groups/GroupFetch.h"
#include "link/FirmwareVersion.h"

namespace kv {

namespace {

// The fetch steps whose reads start at a gain set's order 0 and order 2: each read of sixteen
// bytes holds that order at its byte 0 and the next one at its byte 8.
constexpr int kLowOrdersStep = 6;
constexpr int kHighOrdersStep = 4;
constexpr size_t kSecondOrderByte = 8;
constexpr size_t kCoefficientBytes = 5;

int FirstOrderOf(int step) {
    return step == kLowOrdersStep ? 0 : 2;
}

}  // namespace

bool CoefficientSurvey::Start(int group, Then then) {
    if (Running() || group < 0 || group >= kGroupCount || e_.DemoMode) return false;
    // Nothing is recorded without a store: nothing to read for.
    if (e_.history.store == nullptr) return false;
    // Firmware that cannot read its memory leaves the coefficients unknown.
    if (e_.FirmwareVersion > 0 && !HasSetupBlock(e_.FirmwareVersion)) return false;
    const history::Coefficients known = e_.history.Known(group);
    reads_.clear();
    for (int gain = 0; gain < kGainSets; ++gain) {
        for (const int step : {kLowOrdersStep, kHighOrdersStep}) {
            const int first = gain * kOrders + FirstOrderOf(step);
            if (known[static_cast<size_t>(first)].hex.empty() ||
                known[static_cast<size_t>(first + 1)].hex.empty()) {
                reads_.push_back({gain, step});
            }
        }
    }
    if (reads_.empty()) return false;
    group_ = group;
    then_ = std::move(then);
    next_ = 0;
    vote_.clear();
    SendRead();
    return true;
}

void CoefficientSurvey::SendRead() {
    const Read& read = reads_[next_];
    if (!e_.xmt.SendCommand(MakeFetchRequest(group_, read.step, read.gainIndex).command)) {
        Finish(false);
    }
}

void CoefficientSurvey::Reply(const std::string& reply) {
    if (!Running()) return;
    const std::optional<GroupBlock> block = ParseGroupBlock(reply);
    const bool agreed = vote_.add(block ? block->hex : std::string());
    if (agreed) {
        const Read& read = reads_[next_];
        const int first = read.gainIndex * kOrders + FirstOrderOf(read.step);
        e_.history.CoefficientRead(group_, first, block->digits(0, kCoefficientBytes));
        e_.history.CoefficientRead(group_, first + 1,
                                   block->digits(kSecondOrderByte, kCoefficientBytes));
    }
    if (agreed || vote_.exhausted()) {
        // A block that never read the same twice stays unknown in the record.
        ++next_;
        vote_.clear();
    }
    if (next_ >= reads_.size()) {
        Finish(true);
        return;
    }
    SendRead();
}

void CoefficientSurvey::Tick() {
    // Every reply sends the next read at once: an idle transmitter means it gave up.
    if (Running() && !e_.xmt.busy()) Finish(false);
}

void CoefficientSurvey::Abandon() {
    if (!Running()) return;
    then_ = nullptr;
    Finish(false);
}

void CoefficientSurvey::Finish(bool lineWorks) {
    group_ = -1;
    reads_.clear();
    vote_.clear();
    Then then = std::move(then_);
    then_ = nullptr;
    if (then) then(lineWorks);
}

}  // namespace kv
