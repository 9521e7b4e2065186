// The tests' main: every test starts from the state the test before it found, and a
// test that ends the process (the emulator's ways out call exit) fails the run instead
// of passing it with every later test unrun.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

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

// Set while the tests run in the test program's own process; a death test's child is
// another process (forked, or started again with the death test's flag) and may exit.
pid_t running_tests = -1;

void refuse_early_exit(void)
{
	if (running_tests != getpid())
		return;
	const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
	fprintf(stderr, "\nThe test program ended in the middle of its run, in %s%s%s; the tests after it did not run.\n",
	        test != nullptr ? test->test_suite_name() : "no test", test != nullptr ? "." : "",
	        test != nullptr ? test->name() : "");
	fflush(stderr);
	_exit(1);
}

} // namespace

int main(int argc, char **argv)
{
	bool death_test_child = false;
	for (int i = 1; i < argc; i++)
		death_test_child |= strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0;
	::testing::InitGoogleTest(&argc, argv);
	::testing::UnitTest::GetInstance()->listeners().Append(new RestoreAfterEachTest);
	if (!death_test_child) {
		running_tests = getpid();
		atexit(refuse_early_exit);
	}
	int status = RUN_ALL_TESTS();
	running_tests = -1;
	return status;
}
