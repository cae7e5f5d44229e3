/*
 * Makes the calibration certificate PDF of one history entry, refusing it at the first failed
 * check: both arguments given, the entry found, a kind the certificate takes, the logger's chain
 * readable, and the entry passing its hash check against that chain. Each refusal writes one line
 * to `err` and returns its exit code, leaving `result` untouched. Two helpers let the program
 * start a windowless QGuiApplication before such a command runs.
 */
#include "cli/HistoryCertificateCommand.h"

#include <QtGlobal>
#include <algorithm>
#include <optional>

#include "cli/ExitCodes.h"
#include "history/EntryHash.h"
#include "historyview/Certificate.h"

namespace kv::cli {

namespace {

const char* const kCommand = "keldervox-cli: history certificate: ";

}  // namespace

// The checks run cheapest first, so a missing argument never opens or reads the store; only
// success fills "id" and "certificate".
int HistoryCertificate(HistoryStore& store, const std::string& id, const std::string& path,
                       JsonValue& result, std::ostream& err) {
    if (id.empty() || path.empty()) {
        err << kCommand << "give the entry's id and the PDF file: history certificate ID OUT.pdf"
            << std::endl;
        return kExitUsage;
    }
    const std::optional<history::Entry> entry = store.find(id);
    if (!entry) {
        // The store's own reason is preferred; without one the line reads "no history entry ID.",
        // and both give kExitNotFound.
        const std::string why = store.lastError();
        err << kCommand << (why.empty() ? "no history entry " + id + "." : why) << std::endl;
        return kExitNotFound;
    }
    if (const std::optional<std::string> refusal = CertificateRefusal(*entry)) {
        err << kCommand << *refusal << std::endl;
        return kExitUsage;
    }
    // A certificate vouches for the entry: one that no longer matches its hash, or whose chain
    // lacks the entry before it, gets none.
    const auto hashes = store.chainHashes(entry->serial);
    if (!hashes) {
        err << kCommand << store.lastError() << std::endl;
        return kExitFile;
    }
    // The lambda lets EntryFailure look a hash up in the set of all hashes of that logger's chain.
    if (const auto failure = history::EntryFailure(
            *entry, [&hashes](const std::string& h) { return hashes->contains(h); })) {
        err << kCommand << "entry " << id << " fails verification: " << *failure
            << ". No certificate is made for it." << std::endl;
        return kExitUsage;
    }
    if (const std::optional<std::string> error = WriteCertificatePdf(*entry, path)) {
        err << kCommand << *error << std::endl;
        return kExitFile;
    }
    result.set("id", entry->id);
    result.set("certificate", path);
    return kExitDone;
}

// "certificate" is looked for anywhere from the first "history" on, so "history certificate"
// matches and "certificate history" does not.
bool NeedsGuiApplication(const std::vector<std::string>& words) {
    const auto history = std::find(words.begin(), words.end(), "history");
    return history != words.end() && std::find(history, words.end(), "certificate") != words.end();
}

void UseOffscreenPlatform() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

}  // namespace kv::cli
