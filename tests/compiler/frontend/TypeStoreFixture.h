// A fixture for tests that build types: a front end opened on an empty
// source and a type store on its compile pool.
#pragma once

#include <gtest/gtest.h>

#include "FrontendHarness.h"
#include "frontend/ast_type.h"

namespace vorn::test {

class TypeStoreFixture : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(h.open(""));
    ASSERT_TRUE(type_store_init(&store, &h.pool_));
  }

  FrontendHarness h;
  type_store store{};
};

}  // namespace vorn::test
