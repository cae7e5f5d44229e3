#pragma once

namespace kv {

class Engine;

// Group fields on the calibration tab. Only the locking and clearing the link engine relies on
// lives here so far; fetching and sending groups come with the group features.
class Groups {
public:
    explicit Groups(Engine& engine) : e_(engine) {}

    void InitialiseLists();
    void ModifyCurves(bool enable);

private:
    Engine& e_;
};

}  // namespace kv
