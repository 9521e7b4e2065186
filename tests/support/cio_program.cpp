/*
 * Passes batches of CIO calls to a 6502 program through fixed addresses in the machine's RAM. The
 * constructor starts the program and waits for its ready byte. run() writes the request table and
 * the data, raises GO, runs frames until the program waits again and collects one status per call.
 * buffer() then reads RAM at the places the last run() noted.
 */
#include "tests/support/cio_program.h"

#include "io/binload.h"

namespace fixture {

namespace {

constexpr uint16_t STATE = 0x0600;    // 0xA5: the program waits
constexpr uint16_t GO = 0x0601;
constexpr uint16_t RESULTS = 0x0680;  // one status per call
constexpr uint16_t REQUESTS = 0x8000;  // 8 bytes per call, then a command of 0
constexpr uint16_t DATA = 0x8100;
constexpr uint16_t DATA_END = 0xA000;  // below the program's stack
// (0x8100 - 0x8000) / 8 gives 32 slots; one is kept for the closing command of 0, which leaves 31
// calls.
constexpr size_t MAX_CALLS = (DATA - REQUESTS) / 8 - 1;

std::string spec(const std::string &s)
{
	return s + '\x9B';
}

} // namespace

CioCall cio_open(int iocb, const std::string &s, int mode, int aux2)
{
	return {iocb, 3, spec(s), mode, aux2};
}

CioCall cio_close(int iocb)
{
	return {iocb, 12, "", 0, 0};
}

CioCall cio_get(int iocb, size_t n)
{
	return {iocb, 7, std::string(n, '\0'), 0, 0};
}

CioCall cio_xio(int iocb, int command, const std::string &s, int aux1, int aux2)
{
	return {iocb, command, spec(s), aux1, aux2};
}

CioProgram::CioProgram(HeadlessMachine &machine) : machine_(machine)
{
	ready_ = binload_load_file(c_program_path("host_cio").c_str()) &&
	         machine_.run_until([&] { return machine_.peek(STATE) == 0xA5; }, 600);
}

std::vector<int> CioProgram::run(const std::vector<CioCall> &calls)
{
	buffers_.clear();
	if (!ready_ || calls.size() > MAX_CALLS)
		return {};
	uint16_t request = REQUESTS, data = DATA;
	for (const CioCall &c : calls) {
		if (data + c.buffer.size() > DATA_END)
			return {};
		machine_.load(data, std::vector<uint8_t>(c.buffer.begin(), c.buffer.end()));
		machine_.load(request, {(uint8_t)(c.iocb * 16), (uint8_t)c.command, (uint8_t)data, (uint8_t)(data >> 8),
		                        (uint8_t)c.buffer.size(), (uint8_t)(c.buffer.size() >> 8), (uint8_t)c.aux1,
		                        (uint8_t)c.aux2});
		buffers_.emplace_back(data, c.buffer.size());
		request = (uint16_t)(request + 8);
		data = (uint16_t)(data + c.buffer.size());
	}
	machine_.poke((uint16_t)(request + 1), 0);
	// STATE goes to 0 before GO is raised, so a leftover 0xA5 cannot pass for the end of this
	// batch.
	machine_.poke(STATE, 0);
	machine_.poke(GO, 1);
	if (!machine_.run_until([&] { return machine_.peek(STATE) == 0xA5 && machine_.peek(GO) == 0; }, 600)) {
		// After a batch that did not finish, the program's state is unknown, so later calls of
		// run() return empty at once.
		ready_ = false;
		return {};
	}
	std::vector<int> statuses;
	for (size_t i = 0; i < calls.size(); i++)
		statuses.push_back(machine_.peek((uint16_t)(RESULTS + i)));
	return statuses;
}

std::string CioProgram::buffer(size_t i) const
{
	std::string out;
	if (i < buffers_.size())
		for (size_t k = 0; k < buffers_[i].second; k++)
			out += (char)machine_.peek((uint16_t)(buffers_[i].first + k));
	return out;
}

} // namespace fixture
