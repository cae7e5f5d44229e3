#pragma once

#include <ostream>
#include <streambuf>
#include <string>

namespace kv::cli {

// Passes everything to the error stream and keeps the lines a failure is best told by: the
// program's own first complaint ("keldervox-cli: ...") and the last line written.
class ErrorLines : public std::streambuf {
public:
    explicit ErrorLines(std::ostream& to) : to_(to), stream_(this) {}

    std::ostream& stream() { return stream_; }
    // The program's first complaint, else the last line written; empty when nothing was.
    std::string failureLine() const;

protected:
    int overflow(int c) override;
    int sync() override;

private:
    void endLine();

    std::ostream& to_;
    std::ostream stream_;
    std::string line_;
    std::string complaint_;
    std::string last_;
};

}  // namespace kv::cli
