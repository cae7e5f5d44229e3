#include <gtest/gtest.h>

#include <cstdlib>

// Every test program starts here, also when run by hand or by a bare `ctest`: the calibration
// history that the programs under test keep goes to a folder of the build, never into the
// developer's own history or to a lab's server named in the environment.
int main(int argc, char** argv) {
    ::setenv("XDG_DATA_HOME", KV_TEST_DATA_HOME, 1);
    ::unsetenv("KELDERVOX_DATABASE");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
