#include <vyr/VyrProfileChoices.h>

#include <gtest/gtest.h>

// An option given at its default value still sends the path to the profile
// layer; nearest reading alone does not, and gives order 0 unless an order
// is given (which then contradicts it unless it is 0).
TEST(VyrProfileChoices, GivenOptionsAndNearestReading) {
  SVyrProfileChoices none;
  EXPECT_FALSE(none.AnyGiven());
  EXPECT_EQ(none.Resolve(true).order, 0);
  EXPECT_EQ(none.Resolve(false).order, 1);
  EXPECT_FALSE(none.OrderContradicts(true));

  SVyrProfileChoices defaults[5];
  defaults[0].width = 1;
  defaults[1].reduce = VYR_REDUCE_MEAN;
  defaults[2].order = 1;
  defaults[3].mode = VYR_BORDER_CONSTANT;
  defaults[4].cval = 0.0;
  for (const SVyrProfileChoices& c : defaults) {
    EXPECT_TRUE(c.AnyGiven());
  }

  struct {
    int order;
    bool nearest;
    bool contradicts;
  } const cases[] = {{0, true, false}, {1, true, true}, {3, true, true}, {3, false, false}};
  for (const auto& c : cases) {
    SVyrProfileChoices choices;
    choices.order = c.order;
    EXPECT_EQ(choices.OrderContradicts(c.nearest), c.contradicts) << "order " << c.order << ", nearest " << c.nearest;
    EXPECT_EQ(choices.Resolve(c.nearest).order, c.order) << "a given order is kept";
  }
}
