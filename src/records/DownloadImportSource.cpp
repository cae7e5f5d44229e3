/*
 * Builds an import source from the engine's last download, but only if it saved a file, whole or
 * cut, outside demo mode and for a valid logger serial.
 */
#include "records/DownloadImportSource.h"

#include "engine/Engine.h"
#include "link/IdentificationFields.h"
#include "records/DownloadedTitles.h"

namespace kv {

std::optional<RecordImportSource> DownloadImportSource(const Engine& e) {
    const RecordDownload& download = e.records.download;
    using State = RecordDownload::State;
    const State state = download.state();
    if ((state != State::Saved && state != State::Partial) || download.writtenTo().empty()) {
        return std::nullopt;
    }
    const std::string serial = LoggerSerial(e.SNstring);
    if (e.DemoMode || !IsLoggerSerial(serial)) return std::nullopt;
    RecordImportSource source;
    source.serial = serial;
    source.file = download.writtenTo();
    // The Partial state marks the file as cut; Saved leaves it whole.
    source.cut = state == State::Partial;
    if (e.SetupLoaded) source.loggingInterval = intervalOf(e.setup.LastInterval);
    source.titles = DownloadedTitles(e, download.writtenTo());
    return source;
}

}  // namespace kv
