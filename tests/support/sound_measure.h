// Frequency of a tone in captured samples, by its rising crossings of a level.
#pragma once

#include <cstddef>
#include <vector>

namespace fixture {

struct Crossings {
	int count;         // rising crossings after the first one
	double frequency;  // 0 when there were none
};

template <class Sample>
Crossings rising_crossings(const std::vector<Sample> &s, double level, int rate, size_t from = 1)
{
	int first = -1, last = -1, count = 0;
	for (size_t i = from < 1 ? 1 : from; i < s.size(); i++)
		if (s[i - 1] < level && s[i] >= level) {
			if (first < 0)
				first = (int)i;
			else
				count++;
			last = (int)i;
		}
	return {count, count == 0 ? 0.0 : (double)count * rate / (last - first)};
}

} // namespace fixture
