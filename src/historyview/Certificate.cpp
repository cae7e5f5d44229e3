/*
 * Builds a calibration certificate as HTML from a history entry and prints it into a PDF.
 * CertificateHtml puts the sections together in order: heading, identity table, points, fit,
 * coefficients and signature lines. Each section comes from a helper in the anonymous namespace.
 * Text from the logger goes through bytes() as Latin-1 and the program's own text through esc();
 * both are HTML-escaped. WriteCertificatePdf refuses a non-calibration through CertificateRefusal,
 * needs a QGuiApplication, lays the HTML out in a QTextDocument and leaves the file handling to
 * WritePdfFile.
 */
#include "historyview/Certificate.h"

#include <QFont>
#include <QGuiApplication>
#include <QPagedPaintDevice>
#include <QTextDocument>

#include "historyview/PdfFile.h"

namespace kv {

namespace {

// Significant digits for 'g' formatting: points and coefficients get 10, R² and standard error get
// 6. kOrders is checked against the coefficient array's size at the end of CertificateHtml.
constexpr int kCoefficientDigits = 10;
constexpr int kPointDigits = 10;
constexpr int kFitDigits = 6;
constexpr int kOrders = 4;

// The program's own text is read as UTF-8 and escaped, so a '<' or '&' in an id or method cannot
// break the table markup.
QString esc(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped();
}

// The logger's bytes (title, units, serial number) are Latin-1.
QString bytes(const std::string& text) {
    // Latin-1 maps each byte to one character, so a byte above 0x7F shows as its Latin-1 letter
    // instead of being decoded as UTF-8.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())).toHtmlEscaped();
}

// Operator, computer and program are optional in an entry; an empty one reads "not recorded"
// instead of leaving a blank cell.
QString orNotRecorded(const std::string& text) {
    return text.empty() ? QStringLiteral("not recorded") : esc(text);
}

// The 'g' format drops trailing zeros, so num(2.5, 10) gives "2.5", and very large or small
// magnitudes switch to exponent notation.
QString num(double value, int digits) {
    return QString::number(value, 'g', digits);
}

// The two-argument arg() substitutes both in one pass, so a '%1' inside `value` is not replaced a
// second time.
QString row(const QString& name, const QString& value) {
    return QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>").arg(name, value);
}

// An absent R² or standard error prints as "none (no fit)" rather than as a number.
QString optionalNumber(const std::optional<double>& value) {
    return value ? num(*value, kFitDigits) : QStringLiteral("none (no fit)");
}

// Without points the coefficients were written directly, so a sentence replaces the table;
// otherwise there is one row per point in stored order.
QString pointsTable(const history::Calibration& c) {
    if (c.points.empty())
        return QStringLiteral(
            "<p>No standards were read (coefficients "
            "written directly).</p>");
    QString html =
        QStringLiteral(
            "<table border='1' cellspacing='0' cellpadding='3'><thead>"
            "<tr><th>Point</th><th>Reading (mV)</th><th>Standard (%1)</th><th>Residual</th></tr>"
            "</thead>")
            .arg(bytes(c.units));
    // Pre-incremented in the row, so the first point is numbered 1.
    int n = 0;
    for (const history::CalibrationPoint& p : c.points) {
        html += QStringLiteral(
                    "<tr><td align='right'>%1</td><td align='right'>%2</td>"
                    "<td align='right'>%3</td><td align='right'>%4</td></tr>")
                    .arg(++n)
                    .arg(num(p.reading, kPointDigits), num(p.value, kPointDigits),
                         num(p.residual, kPointDigits));
    }
    return html + QStringLiteral("</table>");
}

// Pairs before[i] with after[i] by position; `after` must be at least as long as `before`. Gain
// and order are taken from the after coefficient.
QString coefficientsTable(const history::Calibration& c) {
    QString html = QStringLiteral(
        "<table border='1' cellspacing='0' cellpadding='3'><thead>"
        "<tr><th>Gain</th><th>Order</th><th>Before (hex)</th><th>Before</th>"
        "<th>After (hex)</th><th>After</th></tr></thead>");
    for (size_t i = 0; i < c.before.size(); ++i) {
        const history::Coefficient& b = c.before[i];
        const history::Coefficient& a = c.after[i];
        // Compared as hex text, so a coefficient whose stored form changed is marked even when
        // both values print alike at 10 digits.
        const bool written = b.hex != a.hex;
        // One template bolds both After cells of a changed row and leaves unchanged rows plain.
        const QString mark = written ? QStringLiteral("<b>%1</b>") : QStringLiteral("%1");
        html += QStringLiteral(
                    "<tr><td align='center'>%1</td><td align='center'>%2</td>"
                    "<td><tt>%3</tt></td><td align='right'>%4</td>"
                    "<td><tt>%5</tt></td><td align='right'>%6</td></tr>")
                    .arg(a.gain)
                    .arg(a.order)
                    .arg(esc(b.hex), num(b.value, kCoefficientDigits), mark.arg(esc(a.hex)),
                         mark.arg(num(a.value, kCoefficientDigits)));
    }
    return html + QStringLiteral("</table>");
}

// As the fit was made: a forced fit passes through the point of the smallest reading, not
// through zero.
QString forcing(const history::Calibration& c) {
    // Order 0 means no fit, so forcing does not apply. A forced fit without a recorded point gets
    // the plain wording; otherwise that point's reading and value follow with the units.
    if (c.order == 0) return QStringLiteral("not applicable");
    if (!c.forced) return QStringLiteral("not forced");
    if (!c.forcedThrough) return QStringLiteral("Forced through the first point");
    return QStringLiteral("Forced through the first point (%1 mV, %2 %3)")
        .arg(num(c.forcedThrough->reading, kPointDigits), num(c.forcedThrough->value, kPointDigits),
             bytes(c.units));
}

QString signatureLines() {
    return QStringLiteral(
        "<h3>Signature and approval</h3><table cellspacing='0' cellpadding='8'>"
        "<tr><td>Performed by: ______________________</td><td>Date: ____________</td>"
        "<td>Signature: ______________________</td></tr>"
        "<tr><td>Approved by: ______________________</td><td>Date: ____________</td>"
        "<td>Signature: ______________________</td></tr></table>");
}

}  // namespace

// The switch returns for every enumerator; the trailing "entry" covers a value outside them.
std::string KindInWords(history::Kind kind) {
    switch (kind) {
        case history::Kind::Calibration:
            return "calibration";
        case history::Kind::Download:
            return "download";
        case history::Kind::Upgrade:
            return "firmware upgrade";
        case history::Kind::SettingsLoad:
            return "settings load";
    }
    return "entry";
}

// For example, a download with id "42" gives "Entry 42 is a download, not a calibration:
// certificates are made for calibrations only."
std::optional<std::string> CertificateRefusal(const history::Entry& entry) {
    if (entry.kind() == history::Kind::Calibration) return std::nullopt;
    return "Entry " + entry.id + " is a " + KindInWords(entry.kind()) +
           ", not a calibration: certificates are made for calibrations only.";
}

// std::get throws std::bad_variant_access if the detail is not a Calibration, hence the
// precondition. A method that IsFittedMethod rejects gets a heading that disclaims being a
// calibration.
QString CertificateHtml(const history::Entry& entry) {
    const auto& c = std::get<history::Calibration>(entry.detail);
    const bool fitted = history::IsFittedMethod(c.method);
    QString html = fitted ? QStringLiteral("<h2>Calibration certificate</h2>")
                          : QStringLiteral(
                                "<h2>Record of coefficients entered by hand</h2>"
                                "<p><b>Not a calibration: no standards were read and "
                                "no fit was made.</b></p>");
    // A cut-short calibration gets a red warning with the count of accepted lines, because its
    // After column is what the logger took, not the intended equation.
    if (!c.complete) {
        html += QStringLiteral(
                    "<p style='color:#b00000'><b>INCOMPLETE: the chain of lines to the logger "
                    "was cut short after %1 accepted lines. \"After\" shows what the logger "
                    "accepted, not the intended equation.</b></p>")
                    .arg(c.linesAccepted);
    }
    // Identity table: serial, title and units come from the logger and go through bytes();
    // firmware, method, time, id and hash are escaped as UTF-8.
    html += QStringLiteral("<table cellspacing='0' cellpadding='2'>");
    html += row(QStringLiteral("Logger serial number"), bytes(entry.serial));
    html += row(QStringLiteral("Firmware"), esc(entry.firmware));
    html += row(QStringLiteral("Group"), QString::number(c.group));
    html += row(QStringLiteral("Title"), bytes(c.title));
    html += row(QStringLiteral("Units"), bytes(c.units));
    html += row(QStringLiteral("Gain set"), QString::number(c.gain));
    html += row(QStringLiteral("Method"), esc(c.method));
    html += row(QStringLiteral("Time (UTC)"), esc(entry.time));
    html += row(QStringLiteral("Operator"), orNotRecorded(entry.operatorName));
    html += row(QStringLiteral("Computer"), orNotRecorded(entry.host));
    html += row(QStringLiteral("Program"), orNotRecorded(entry.program));
    html += row(QStringLiteral("Program version"), esc(entry.programVersion));
    html += row(QStringLiteral("Entry"), esc(entry.id));
    html += row(QStringLiteral("Entry hash (SHA-256)"),
                QStringLiteral("<tt>%1</tt>").arg(esc(entry.hash)));
    html += row(QStringLiteral("Complete"),
                c.complete ? QStringLiteral("yes") : QStringLiteral("no (incomplete)"));
    html += QStringLiteral("</table>");

    // Sections follow the fixed order points, fit, coefficients, signatures.
    html += QStringLiteral("<h3>Standards and points</h3>") + pointsTable(c);
    html += QStringLiteral("<h3>Fit</h3><table cellspacing='0' cellpadding='2'>");
    html += row(QStringLiteral("Order"),
                c.order == 0 ? QStringLiteral("no fit") : QString::number(c.order));
    html += row(QStringLiteral("Forcing"), forcing(c));
    html += row(QStringLiteral("R\u00B2"), optionalNumber(c.r2));
    html += row(QStringLiteral("Standard error"), optionalNumber(c.standardError));
    html += QStringLiteral("</table>");
    html += QStringLiteral("<h3>Coefficients before and after</h3>") + coefficientsTable(c);
    html += signatureLines();
    // Stops the build unless the coefficient array holds 4 × kOrders = 16 entries.
    static_assert(std::tuple_size_v<history::Coefficients> == 4 * kOrders);
    return html;
}

std::optional<std::string> WriteCertificatePdf(const history::Entry& entry,
                                               const std::string& path) {
    // The refusal comes first, so neither CertificateHtml nor the title below calls std::get on a
    // non-calibration.
    if (std::optional<std::string> refusal = CertificateRefusal(entry)) return refusal;
    // Fonts come from the platform: without a QGuiApplication the writer would abort.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return std::string("The certificate cannot be made: no graphics system was started.");
    }
    QTextDocument document;
    // No ligatures: a PDF reader's search and copy must find "certificate" and "coefficients"
    // letter by letter, as an auditor types them.
    QFont font = document.defaultFont();
    font.setStyleStrategy(QFont::PreferNoShaping);
    document.setDefaultFont(font);
    document.setHtml(CertificateHtml(entry));
    // Gives a PDF title such as "Calibration certificate 12345 group 3".
    const QString title = QStringLiteral("Calibration certificate %1 group %2")
                              .arg(QString::fromStdString(entry.serial))
                              .arg(std::get<history::Calibration>(entry.detail).group);
    const std::optional<std::string> error =
        WritePdfFile(path, title, [&document](QPagedPaintDevice& device) {
            document.print(&device);
            return true;
        });
    // An empty error text adds nothing to the sentence; otherwise the writer's reason follows, as
    // in "The PDF file out.pdf could not be written. <reason>".
    if (!error) return std::nullopt;
    std::string text = "The PDF file " + path + " could not be written.";
    if (!error->empty()) text += " " + *error;
    return text;
}

}  // namespace kv
