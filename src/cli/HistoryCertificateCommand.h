#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cli/Json.h"
#include "ports/HistoryStore.h"

namespace kv::cli {

// keldervox-cli history certificate ID OUT.pdf: the calibration certificate of entry ID as a
// PDF. Returns the exit code: done (the result names the entry and the file), wrong use (no
// ID or no file name, or an entry that is not a calibration), not found (no such entry, or
// the store cannot be read: its reason is printed), or a file error. Needs a QGuiApplication;
// see GuiPlatformForCertificate().
int HistoryCertificate(HistoryStore& store, const std::string& id, const std::string& path,
                       JsonValue& result, std::ostream& err);

// True when the command line `words` (without the program name) asks for a certificate, which
// needs a QGuiApplication for its fonts. The program then starts one on the "offscreen"
// platform: a PDF needs no display, and a command line may run where there is none.
bool NeedsGuiApplication(const std::vector<std::string>& words);
// Makes the next QGuiApplication start without a display ("offscreen").
void UseOffscreenPlatform();

}  // namespace kv::cli
