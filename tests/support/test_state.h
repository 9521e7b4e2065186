// What one test can change that the next must not meet: the current directory, the
// environment, the settings and hooks (see test_state.cpp for the list), and the files
// the loader, the drives, the tape and the cartridge slot hold open. The tests' main
// saves it before every test and puts it back after, so a fixture need not.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace fixture {

class SavedState {
public:
	SavedState();
	~SavedState();
	SavedState(const SavedState &) = delete;
	SavedState &operator=(const SavedState &) = delete;

private:
	std::string cwd_;
	std::vector<std::string> environment_;
	std::vector<std::vector<unsigned char>> values_;
	std::vector<std::function<void()>> restores_;
};

// More state of a test program's own (the front end's), put back after each test: plain
// values (no pointers to what a test may free), and whatever save returns, called before
// each test.
struct SavedValue {
	void *at;
	size_t size;
};
#define SAVED_VALUE(v) ::fixture::SavedValue{&(v), sizeof(v)}
void save_with_each_test(const std::vector<SavedValue> &values);
void save_with_each_test(std::function<std::function<void()>()> save);

} // namespace fixture
