#pragma once

#include <QString>
#include <optional>
#include <string>

#include "history/HistoryEntry.h"

namespace kv {

// The calibration certificate: the logger, the group, the standards and points, the fit, the
// sixteen coefficients before and after, who and when. One text for the PDF and the History
// window's details, so the two never differ.

// Why no certificate is made for `entry` (it is not a calibration), in the user's words;
// nothing for a calibration.
std::optional<std::string> CertificateRefusal(const history::Entry& entry);

// The certificate as rich text. `entry` must be a calibration.
QString CertificateHtml(const history::Entry& entry);

// Writes the certificate of `entry` to `path` as a PDF, whole or not at all. Needs a
// QGuiApplication (the fonts); the "offscreen" platform is enough. Nothing when written;
// otherwise what went wrong, for the user.
std::optional<std::string> WriteCertificatePdf(const history::Entry& entry,
                                               const std::string& path);

// The user's word for an entry's kind: "calibration", "download", "upgrade", "settings load".
std::string KindInWords(history::Kind kind);

}  // namespace kv
