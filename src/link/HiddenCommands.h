#pragma once

#include <string>

namespace kv {

class Engine;

// Service words typed into the logging-interval box, and the debug window's view button.
class HiddenCommands {
public:
    explicit HiddenCommands(Engine& engine) : e_(engine) {}

    // True when the text was a hidden command (and has been carried out).
    bool Handle(const std::string& text);
    void btnView_Click();

    // Debug window helpers used by the transmitter.
    void DebugAppend(const std::string& text);
    void DebugSet(const std::string& text);

private:
    Engine& e_;
};

}  // namespace kv
