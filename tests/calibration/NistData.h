#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kv::test {

// The NIST StRD regression data sets kept in the test data: "x y" per line in NAME.txt, the
// certified coefficients c0, c1, ... one per line in NAME.certified.txt.
inline std::filesystem::path NistFile(const std::string& name, const char* suffix = ".txt") {
    return std::filesystem::path(KV_TESTDATA) / "nist" / (name + suffix);
}

struct NistPairs {
    std::vector<double> x;
    std::vector<double> y;
};

inline NistPairs ReadNistPairs(const std::string& name) {
    NistPairs d;
    std::ifstream in(NistFile(name));
    double x = 0;
    double y = 0;
    while (in >> x >> y) {
        d.x.push_back(x);
        d.y.push_back(y);
    }
    return d;
}

inline std::vector<double> ReadNistCertified(const std::string& name) {
    std::vector<double> v;
    std::ifstream in(NistFile(name, ".certified.txt"));
    double value = 0;
    while (in >> value) v.push_back(value);
    return v;
}

}  // namespace kv::test
