/*
 * Checks the certificate two ways. CertificateHtml is turned into plain text through a
 * QTextDocument, and WriteCertificatePdf writes a file whose words are read back with the external
 * pdftotext tool. The cases cover how forcing and the calibration method are worded, the values
 * the PDF must carry, the INCOMPLETE marking of a calibration cut short, and the refusal of an
 * entry that is not a calibration. They also check that a failed write creates no file and leaves
 * an existing one unchanged.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QTextDocument>
#include <filesystem>

#include "historyview/Certificate.h"
#include "support/HistoryEntries.h"
#include "support/TempFolder.h"
#include "ui/QtApp.h"

namespace kv {
namespace {

using test::MakeCalibration;

// Returns an empty string when pdftotext has not finished within 30 seconds, so a caller's
// non-empty assertion catches a hung or absent tool; "-" as the output name sends the text to
// standard output rather than to a file.
std::string PdfText(const std::filesystem::path& pdf) {
    QProcess run;
    run.start(
        QStringLiteral("pdftotext"),
        {QStringLiteral("-layout"), QString::fromStdString(pdf.string()), QStringLiteral("-")});
    if (!run.waitForFinished(30000)) return {};
    // Words as a reader finds them, whatever the columns and line breaks.
    return QString::fromUtf8(run.readAllStandardOutput()).simplified().toStdString();
}

class CertificateTest : public ::testing::Test {
protected:
    // Calls test::qtApp() before each test body, ahead of any QTextDocument or PDF being made.
    void SetUp() override { test::qtApp(); }
    // Each test gets its own temporary folder; the read-only case counts every file in it, so
    // nothing else may be left there.
    test::TempFolder dir;
};

// The forcing as the fit made it, in the certificate's own words; a typed coefficient is not
// certified as a calibration; the signature lines close it.
TEST_F(CertificateTest, TheCertificateSaysWhatTheFitDid) {
    history::Entry e = MakeCalibration("id-1", "2026-11-02T09:15:00.000Z", "KV-48213", 3);
    auto& c = std::get<history::Calibration>(e.detail);
    c.units = "\xB5S/cm";
    struct Case {
        bool forced;
        std::optional<history::CalibrationPoint> through;
        std::string method;
        std::string want;
        std::string never;
    };
    // Each case sets forcing, the forced point and the method on the same entry, then requires one
    // phrase and forbids another; the third case shows a write-coefficient entry headed as a
    // record of hand-entered coefficients, never as a calibration certificate.
    const Case cases[] = {
        {true, history::CalibrationPoint{12.5, 100, 0}, "assisted",
         "Forced through the first point (12.5 mV, 100 \u00B5S/cm)", "through zero"},
        {false, std::nullopt, "calibrate", "not forced", "Forced through"},
        {false, std::nullopt, "write-coefficient", "Record of coefficients entered by hand",
         "Calibration certificate"},
    };
    for (const Case& k : cases) {
        c.forced = k.forced;
        c.forcedThrough = k.through;
        c.method = k.method;
        const QString html = CertificateHtml(e);
        // Plain text lets phrases be matched without tags or entities in the way; the thead check
        // below is made on the raw HTML instead.
        const QString text = [&] {
            QTextDocument doc;
            doc.setHtml(html);
            return doc.toPlainText();
        }();
        EXPECT_TRUE(text.contains(QString::fromUtf8(k.want.c_str()))) << k.want << "\n"
                                                                      << text.toStdString();
        EXPECT_FALSE(text.contains(QString::fromUtf8(k.never.c_str()))) << k.never;
        EXPECT_TRUE(text.contains(QStringLiteral("Approved by:")));
        EXPECT_TRUE(html.contains(QStringLiteral("<thead>")));
    }
}

TEST_F(CertificateTest, ThePdfCarriesTheCalibrationsEvidence) {
    history::Entry e = MakeCalibration("0b7f3c1e-5a2d-4c8e-9f00-123456789abc",
                                       "2026-11-02T09:15:00Z", "KV-48213", 3, 2, 100);
    const std::string pdf = dir.name("cert.pdf");
    ASSERT_EQ(WriteCertificatePdf(e, pdf), std::nullopt);
    const std::string text = PdfText(pdf);
    ASSERT_FALSE(text.empty()) << "pdftotext found no text";
    const auto& c = std::get<history::Calibration>(e.detail);
    // Each string must appear somewhere in the simplified PDF text; the id and the hex at index 15
    // of before and after are read from the entry itself, so they follow whatever the helper puts
    // there.
    for (const std::string& want :
         {std::string("Calibration certificate"), std::string("KV-48213"), std::string("3.16"),
          std::string("Conductivity"), std::string("uS/cm"), std::string("assisted"),
          std::string("250.75"), std::string("1900.125"), std::string("1413"), std::string("-0.5"),
          std::string("0.999871"), std::string("0.4375"), std::string("technician"),
          std::string("2026-11-02T09:15:00Z"), e.id, c.before[15].hex, c.after[15].hex,
          std::string("143"), std::string("93")}) {
        EXPECT_NE(text.find(want), std::string::npos) << "missing: " << want << "\n" << text;
    }
    // A complete calibration must carry no INCOMPLETE marking; the next test checks the opposite.
    EXPECT_EQ(text.find("INCOMPLETE"), std::string::npos);
}

TEST_F(CertificateTest, ACalibrationCutShortSaysSoPlainly) {
    history::Entry e = MakeCalibration("id-cut", "2026-11-02T09:15:00Z", "KV-1", 5);
    auto& c = std::get<history::Calibration>(e.detail);
    // Cut short after three accepted lines, the PDF must say both, in the words checked below.
    c.complete = false;
    c.linesAccepted = 3;
    const std::string pdf = dir.name("cut.pdf");
    ASSERT_EQ(WriteCertificatePdf(e, pdf), std::nullopt);
    const std::string text = PdfText(pdf);
    EXPECT_NE(text.find("INCOMPLETE"), std::string::npos) << text;
    EXPECT_NE(text.find("after 3 accepted lines"), std::string::npos) << text;
}

TEST_F(CertificateTest, AnEntryThatIsNoCalibrationIsRefusedAndWritesNothing) {
    const history::Entry e = test::MakeDownload("id-dl", "2026-11-02T09:15:00Z", "KV-1");
    const std::string pdf = dir.name("dl.pdf");
    // A download is refused with an error naming its kind, and no file appears at the target path.
    const std::optional<std::string> error = WriteCertificatePdf(e, pdf);
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("is a download, not a calibration"), std::string::npos) << *error;
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

TEST_F(CertificateTest, AFailingWriteLeavesNoFileAndKeepsTheOldOne) {
    const history::Entry e = MakeCalibration("id-1", "2026-11-02T09:15:00Z", "KV-1", 1);
    // A folder that does not exist: nothing may appear anywhere.
    const std::string missing = dir.name("no-such-folder/cert.pdf");
    // The parent folder is missing, so the write fails and the error must say the file could not
    // be written.
    const std::optional<std::string> error = WriteCertificatePdf(e, missing);
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("could not be written"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(missing));

    // A read-only target: refused, its old content kept, no temporary file left beside it.
    dir.write("old.pdf", "old");
    // With only owner read permission the target cannot be replaced; a value returned here means
    // an error came back.
    std::filesystem::permissions(dir.path("old.pdf"), std::filesystem::perms::owner_read);
    EXPECT_TRUE(WriteCertificatePdf(e, dir.name("old.pdf")));
    EXPECT_EQ(dir.read("old.pdf"), "old");
    // Only old.pdf may remain, so any temporary file made beside the target must be gone after the
    // failure.
    int files = 0;
    for ([[maybe_unused]] const auto& f : std::filesystem::directory_iterator(dir.path("")))
        ++files;
    EXPECT_EQ(files, 1);
}

}  // namespace
}  // namespace kv
