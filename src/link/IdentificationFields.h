#pragma once

#include <string>

namespace kv {

// The three things a script wants from an accepted identification text, each on its own.
struct IdentificationFields {
    std::string maker;     // "Varsko Designs, Inc." or "Quendal Instruments"
    std::string firmware;  // "3.16"
    std::string serial;    // "2900000", "A1234": the number after "S/N "
};

// From `SNstring` (the text from its prefix on); empty fields where the text has none.
IdentificationFields SplitIdentification(const std::string& snString);

// The logger's serial number ("2900000"), which names it in the calibration history; the whole
// text when it carries none.
std::string LoggerSerial(const std::string& snString);

}  // namespace kv
