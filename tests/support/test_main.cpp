// The tests' main: every test starts from the state the test before it found.
#include <gtest/gtest.h>

#include "tests/support/test_state.h"

namespace {

// Outside the listener, which the test program deletes on its way out: a death test's
// child leaves through exit() in the middle of its test and must not put anything back.
fixture::SavedState *saved_state;

class RestoreAfterEachTest : public ::testing::EmptyTestEventListener {
	void OnTestStart(const ::testing::TestInfo &) override { saved_state = new fixture::SavedState; }
	void OnTestEnd(const ::testing::TestInfo &) override
	{
		delete saved_state;
		saved_state = nullptr;
	}
};

} // namespace

int main(int argc, char **argv)
{
	::testing::InitGoogleTest(&argc, argv);
	::testing::UnitTest::GetInstance()->listeners().Append(new RestoreAfterEachTest);
	return RUN_ALL_TESTS();
}
