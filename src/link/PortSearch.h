#pragma once

#include <string>
#include <string_view>

namespace kv {

class Engine;

inline constexpr int kLastSearchedPort = 8;  // ports up to here are tried even when absent

// Port search, identification parse, version notices, "UPDATE  Displays" and demo entry.
class PortSearch {
public:
    explicit PortSearch(Engine& engine) : e_(engine) {}

    void FindLogger();
    bool OpenPort();
    void srvSNstring(const std::string& reply);
    void Command4_Click();  // "UPDATE  Displays"
    void EnterDemoMode();

    // Label text for lblKeldervox from an accepted identification text.
    static std::string SerialLabel(const std::string& snString);
    static std::string RequiredUpgradeNotice();
    static std::string RecommendedUpgradeNotice();

private:
    void ShowUpgradeNotice(const std::string& text);
    bool NotFoundPrompt();  // true: search again

    Engine& e_;
};

}  // namespace kv
