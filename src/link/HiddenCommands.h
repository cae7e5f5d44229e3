#pragma once

#include <string>

namespace kv {

class Engine;

// Service words typed into the logging-interval box, and the debug window's view button.
class HiddenCommands {
public:
    explicit HiddenCommands(Engine& engine) : e_(engine) {}

    // True when the text was a hidden command (and has been carried out). Words are compared
    // exactly, case included: anything else is a logging interval.
    bool Handle(const std::string& text);
    // True when Handle would take the text as a service word rather than an interval.
    static bool IsHiddenCommand(const std::string& text);
    void btnView_Click();

    // Debug window helpers used by the transmitter.
    void DebugAppend(const std::string& text);
    void DebugSet(const std::string& text);

    static std::string HelpText();
    // The transmitter's state as the view button shows it.
    std::string StateText() const;

private:
    void DebugOn();
    void DebugOff();
    void Reset();
    void NewKVOS();

    Engine& e_;
};

}  // namespace kv
