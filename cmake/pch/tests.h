// Precompiled for the test programs: GoogleTest and gMock on top of a Qt set. QTest is
// left out on purpose: its headers depend on per-target macros (QT_WIDGETS_LIB,
// QT_TESTCASE_BUILDDIR, …) that would make one shared header invalid for some tests.
#pragma once
#include <gmock/gmock.h>
#include <gtest/gtest.h>
