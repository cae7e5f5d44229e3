#pragma once

#include <string>
#include <vector>

#include "ports/ReportPrinter.h"

namespace kv::test {

// Keeps every report it is asked to print or save, and answers with a scripted outcome.
class FakeReportPrinter : public ReportPrinter {
public:
    struct Job {
        CalibrationReport report;
        std::string pdfPath;  // empty for a printer
    };

    PrintOutcome printReport(const CalibrationReport& report) override {
        jobs.push_back({report, ""});
        return outcome;
    }
    PrintOutcome saveReportPdf(const CalibrationReport& report, const std::string& path) override {
        jobs.push_back({report, path});
        return outcome;
    }

    std::vector<Job> jobs;
    PrintOutcome outcome;
};

}  // namespace kv::test
