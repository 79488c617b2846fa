// The process-wide values as a run starts them, for every test that touches
// them: the values set for an update list location, the catalogue filled,
// the texts in English, ProxySettings unset, no last proxy entry, and the
// scripted GUI with no answers.
#pragma once

#include <gtest/gtest.h>

#include "platform/platform.h"

void resetProcessValues(const Text& updateListUrl = u"https://example.invalid/update.json");

class ProcessValuesTest : public ::testing::Test {
protected:
    void SetUp() override { resetProcessValues(); }
    void TearDown() override { resetProcessValues(); }
};
