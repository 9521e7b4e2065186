// CIO calls made by a cc65 program on a running headless machine (tests/c/host_cio.c):
// the OS's own central I/O and device table lead each call to its handler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/headless_machine.h"

namespace fixture {

struct CioCall {
	int iocb;
	int command;
	std::string buffer;  // a file spec ends in EOL; a read leaves its bytes here
	int aux1, aux2;
};

CioCall cio_open(int iocb, const std::string &spec, int mode, int aux2 = 0);
CioCall cio_close(int iocb);
CioCall cio_get(int iocb, size_t n);  // GET CHARACTERS of n bytes
CioCall cio_xio(int iocb, int command, const std::string &spec, int aux1 = 0, int aux2 = 0);

class CioProgram {
public:
	// Loads the program into the machine and runs it to its first wait.
	explicit CioProgram(HeadlessMachine &machine);
	bool ready() const { return ready_; }
	// One batch of calls: the status of each; empty when the program was not waiting, the
	// buffers do not fit below its stack or the batch did not finish.
	std::vector<int> run(const std::vector<CioCall> &calls);
	// What call i of the last batch left in its buffer.
	std::string buffer(size_t i) const;

private:
	HeadlessMachine &machine_;
	bool ready_;
	std::vector<std::pair<uint16_t, size_t>> buffers_;
};

} // namespace fixture
