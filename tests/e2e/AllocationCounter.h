#pragma once

// Counts every heap allocation in the process (the test, the plug-in module and the
// instrument alike) while counting is on. The test executable replaces malloc and its
// siblings; allocation still goes to the C library.

namespace shimbridge::test::allocations
{

void startCounting();
long stopCounting(); // the number of allocations since startCounting()

} // namespace shimbridge::test::allocations
