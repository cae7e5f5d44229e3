#pragma once

#include <string>
#include <vector>

#include "support/EngineFixture.h"
#include "support/ScriptedLogger.h"
#include "support/TempFolder.h"

namespace kv::test {

// An identified logger on the fake port that accepts every line, and a folder for data files.
class RecordsFixture : public EngineFixture {
protected:
    void SetUp() override {
        loggerIdentified();
        engine.records.InitialiseLists();
        engine.form.cmbCURVE.listIndex = 0;
        engine.form.txtfilename.text = tmp.name("data.txt");
        // DC1 starts the stream; the logger takes it as no part of a line and does not echo it.
        port.responder = [this, line = port.responder](std::string_view bytes) {
            if (bytes != "\x11") line(bytes);
        };
    }

    // Ticks the transmitter until the line in flight has been answered and dispatched.
    void untilIdle() {
        for (int i = 0; i < 1000 && engine.xmt.busy(); ++i) tick2();
        ASSERT_FALSE(engine.xmt.busy());
    }
    // "DOWNLOAD" pressed and the DLD line accepted.
    void startDownload() {
        engine.records.download.DOWNLOAD_Click();
        untilIdle();
        ASSERT_TRUE(engine.DownloadActive);
    }
    // One receive event bringing `text`.
    void receive(const std::string& text) {
        port.feed(text);
        port.raise(SerialPort::Event::Receive);
    }
    // A record line as the logger sends it, CR included.
    static std::string record(int n, int group = 1) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%04d,%02d,05/21/03 08:%02d:00,NTU     12.500\r", n % 10000,
                      group, n % 60);
        return buf;
    }
    // The data file's lines as written, each ended by CR LF.
    static std::string fileOf(const std::vector<std::string>& lines) {
        std::string out;
        for (const auto& l : lines) out += l + "\r\n";
        return out;
    }

    TempFolder tmp;
    ScriptedLogger logger{port};
    RecordDownload& download = engine.records.download;
    Form& f = engine.form;
};

}  // namespace kv::test
