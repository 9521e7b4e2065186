/*
 * Runs the monitor on two temporary files in place of a terminal. The script is written to the
 * input file, the monitor's global streams are pointed at both files for the object's lifetime,
 * and the output is read back from the second.
 */
#include "tests/support/monitor_console.h"

#include <cstdlib>

#include "textui/monitor.h"

namespace fixture {

MonitorConsole::MonitorConsole(const std::string &script) : in_(tmpfile()), out_(tmpfile())
{
	if (in_ == nullptr || out_ == nullptr || fwrite(script.data(), 1, script.size(), in_) != script.size()) {
		fprintf(stderr, "cannot make the monitor's console files\n");
		abort();
	}
	// Writing left the position at the end, where the monitor would read nothing.
	rewind(in_);
	monitor_console_in = in_;
	monitor_console_out = out_;
}

MonitorConsole::~MonitorConsole()
{
	monitor_console_in = nullptr;
	monitor_console_out = nullptr;
	fclose(in_);
	fclose(out_);
}

std::string MonitorConsole::output() const
{
	fflush(out_);
	long end = ftell(out_);
	std::string text((size_t)end, '\0');
	rewind(out_);
	size_t got = fread(text.data(), 1, text.size(), out_);
	text.resize(got);
	// Back to the end, so that output written after this call is appended.
	fseek(out_, 0, SEEK_END);
	return text;
}

bool MonitorConsole::script_used_up() const
{
	int c = getc(in_);
	if (c == EOF)
		return true;
	ungetc(c, in_);
	return false;
}

MonitorSession monitor_session(const std::string &script)
{
	MonitorConsole console(script);
	int result = monitor_run();
	return {result, console.output()};
}

} // namespace fixture
