#pragma once

#include <ostream>
#include <streambuf>
#include <string>

namespace kv::cli {

// Passes everything to the error stream and keeps the message a failure is best told by. A
// message is what is written between two flushes (a `std::endl` ends it), however many lines it
// has: the driver's reason under a history error stays with it. Kept: the program's own first
// complaint (a message that starts "keldervox-cli: "), and the last message written.
class ErrorLines : public std::streambuf {
public:
    explicit ErrorLines(std::ostream& to) : to_(to), stream_(this) {}

    std::ostream& stream() { return stream_; }
    // The program's first complaint, else the last message written, whole; empty when nothing
    // was written.
    std::string failureLine() const;

protected:
    int overflow(int c) override;
    int sync() override;

private:
    void endMessage();

    std::ostream& to_;
    std::ostream stream_;
    std::string message_;
    std::string complaint_;
    std::string last_;
};

}  // namespace kv::cli
