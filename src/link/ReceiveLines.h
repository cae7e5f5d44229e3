#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// No line of the logger's is longer than 64 characters. A device that sends without a CR (a wrong
// device, one at another baud rate) must not fill the memory: of a longer line only this many
// characters are kept, and it is completed cut, at this length and its CR, or dropped unfinished.
inline constexpr std::size_t kLongestReceivedLine = 4096;

// Splits the text of each receive event into completed lines. A line ends at a CR and keeps
// it; the characters after the last CR of an event wait as pending text and begin the first line
// of a later event, so a line split over several events is completed once, whole. The sensor
// stream, the record download and the loader identification all read the same lines.
class ReceiveLines {
public:
    // Splits one event's text. Returns the lines it completed, in order; each CR of the text
    // completes exactly one of them.
    const std::vector<std::string>& Split(std::string_view text);

    // Forgets the pending text and the last complete line (a download starting).
    void Clear();

    // Characters received after the last CR, at most kLongestReceivedLine + 1 of them.
    const std::string& pending() const { return pending_; }
    // The line being received is longer than kLongestReceivedLine: only its start is kept.
    bool pendingCut() const { return pending_.size() > kLongestReceivedLine; }
    // A completed line (CR included) that was longer than kLongestReceivedLine: its text is cut.
    static bool IsCut(const std::string& line) { return line.size() > kLongestReceivedLine + 1; }
    // The lines completed by the latest event.
    const std::vector<std::string>& completed() const { return completed_; }

    // The most recent completed line, CR included. The sensor readings cut it short to mark a
    // reading as used, so it is open to change.
    std::string lastComplete;

private:
    std::string pending_;
    std::vector<std::string> completed_;
};

}  // namespace kv
