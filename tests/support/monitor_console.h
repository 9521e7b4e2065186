// The monitor's console on files: a script as its input, its output collected.
#pragma once

#include <cstdio>
#include <string>

namespace fixture {

class MonitorConsole {
public:
	explicit MonitorConsole(const std::string &script);
	~MonitorConsole();
	MonitorConsole(const MonitorConsole &) = delete;
	MonitorConsole &operator=(const MonitorConsole &) = delete;
	std::string output() const;  // everything written so far
	bool script_used_up() const;  // the monitor has read to the end of the script

private:
	FILE *in_, *out_;
};

// One call of monitor_run over the script.
struct MonitorSession {
	int result;
	std::string output;
};
MonitorSession monitor_session(const std::string &script);

} // namespace fixture
