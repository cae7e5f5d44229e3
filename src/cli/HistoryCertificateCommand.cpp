#include "cli/HistoryCertificateCommand.h"

#include <QtGlobal>
#include <algorithm>
#include <optional>

#include "cli/ExitCodes.h"
#include "historyview/Certificate.h"

namespace kv::cli {

namespace {

const char* const kCommand = "keldervox-cli: history certificate: ";

}  // namespace

int HistoryCertificate(HistoryStore& store, const std::string& id, const std::string& path,
                       JsonValue& result, std::ostream& err) {
    if (id.empty() || path.empty()) {
        err << kCommand << "give the entry's id and the PDF file: history certificate ID OUT.pdf"
            << std::endl;
        return kExitUsage;
    }
    const std::optional<history::Entry> entry = store.find(id);
    if (!entry) {
        const std::string why = store.lastError();
        err << kCommand << (why.empty() ? "no history entry " + id + "." : why) << std::endl;
        return kExitNotFound;
    }
    if (const std::optional<std::string> refusal = CertificateRefusal(*entry)) {
        err << kCommand << *refusal << std::endl;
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

bool NeedsGuiApplication(const std::vector<std::string>& words) {
    const auto history = std::find(words.begin(), words.end(), "history");
    return history != words.end() && std::find(history, words.end(), "certificate") != words.end();
}

void UseOffscreenPlatform() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

}  // namespace kv::cli
