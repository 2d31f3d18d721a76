// GoogleTest entry point for the test programs without Qt (NOQT) in the Windows build.
#include "test_exit.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return corvane::test::endTests(RUN_ALL_TESTS());
}
