/*
 * Checks the report naming helpers: document names built from a prefix, a zero-padded group and
 * the date, the report time text, file-name sanitising, and extracting the serial number and
 * firmware text.
 */
#include <gtest/gtest.h>

#include <string>

#include "calibration/ReportNames.h"

namespace kv::test {
namespace {

TEST(ReportNames, DocumentNamesAreFileNames) {
    LocalTime at;
    at.year = 2026;
    at.month = 12;
    at.day = 13;
    at.hour = 14;
    at.minute = 5;
    EXPECT_EQ(ReportDocumentName("KVcal", 3, at), "KVcal_G03_20261213");
    EXPECT_EQ(ReportDocumentName("KVquickcal", 16, at), "KVquickcal_G16_20261213");
    EXPECT_EQ(ReportTimeText(at), "2026-12-13 14:05");
    // What the print dialog made of the report's title: folders that do not exist.
    EXPECT_EQ(FileSafeName("Keldervox Calibration for Graph: Group # 3: Group 3 12/13/26"),
              "Keldervox_Calibration_for_Graph__Group_#_3__Group_3_12_13_26");
    // Backslash, *, ?, quote, <, >, | and tab each become an underscore, like spaces, colons and
    // slashes above, while # is kept.
    EXPECT_EQ(FileSafeName("a\\b*c?d\"e<f>g|h\ti"), "a_b_c_d_e_f_g_h_i");
}

TEST(ReportNames, SerialNumberAndFirmware) {
    EXPECT_EQ(ReportSerialNumber("Varsko Designs, Inc.; Firmware Ver. 3.16 05/20/09 ; S/N 2900123"),
              "2900123");
    // Empty identity text gives an empty serial number, and firmware 0 gives empty text rather
    // than "0".
    EXPECT_EQ(ReportSerialNumber(""), "");
    EXPECT_EQ(ReportFirmwareText(3.16), "3.16");
    EXPECT_EQ(ReportFirmwareText(0), "");
}

}  // namespace
}  // namespace kv::test
