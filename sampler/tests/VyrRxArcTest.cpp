// Placeholder replaced with the arc's tests once the circle calculator lands.
#include <vyr/VyrRxArc.h>

#include <gtest/gtest.h>
