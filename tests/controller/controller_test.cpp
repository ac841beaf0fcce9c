/*
 * A new register knows its operator and has no session open.
 */
#include "pos/controller.h"

#include <gtest/gtest.h>

TEST(PosController, StartsEmpty) {
    PosController pos("Ana");
    EXPECT_EQ(pos.operatorName(), "Ana");
    EXPECT_FALSE(pos.session());
}
