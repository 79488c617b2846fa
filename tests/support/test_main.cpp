// The unit suite's entry on both layers. Every test starts and ends with the
// process-wide values as a run starts them, whatever its fixture: a test
// that sets a proxy or a language cannot leak it into the next one.
#include <gtest/gtest.h>

#include "tests/support/process_values.h"

namespace {

class ProcessValuesReset : public ::testing::EmptyTestEventListener {
    // Called before the fixture is made and after it is gone.
    void OnTestStart(const ::testing::TestInfo&) override { resetProcessValues(); }
    void OnTestEnd(const ::testing::TestInfo&) override { resetProcessValues(); }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProcessValuesReset);
    return RUN_ALL_TESTS();
}
