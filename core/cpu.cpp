/*
 * Executes 6502 code in slices timed by the horizontal beam position. cpu_run copies the register
 * globals into locals, runs opcodes through one switch until the position reaches the slice's
 * limit, and copies the locals back. The macros are the building blocks of the opcode cases and
 * work directly on those locals. Code called from the loop that needs the registers must be
 * wrapped in SAVE_REGS and RELOAD_REGS, and hardware accesses in HW_OUT and HW_IN. cpu_nmi and
 * cpu_reset change the globals, so they belong between slices.
 */
#include "core/cpu.h"

#include <cstdlib>

#include "core/escape.h"
#include "core/machine.h"
#include "core/memory.h"
#include "display/antic.h"
#include "textui/monitor.h"
#include "textui/ui.h"

// The status starts as 0x34: interrupts disabled, with bits 4 and 5 set. The stack pointer is an
// offset into page one.
uint8_t cpu_reg_a, cpu_reg_x, cpu_reg_y, cpu_reg_s = 0xFF, cpu_reg_p = 0x34;
uint16_t cpu_reg_pc;
// Flags are kept unpacked: N is bit 7 of its byte, V is set when nonzero, Z is set when its byte
// is zero, and C must be exactly 0 or 1 because it is added into sums. An instruction can thus
// store its result in both N and Z without computing either flag.
uint8_t cpu_flag_n, cpu_flag_v, cpu_flag_z, cpu_flag_c;
uint8_t cpu_irq;
// Called once, after the next RTS, and cleared just before the call so that the hook may install a
// new one.
CpuRtsHook cpu_rts_hook;

// A ring of executed addresses with their beam positions. The index names the next slot to write,
// which is also the oldest entry once the ring is full. It wraps with a mask, so the size must be
// a power of two.
uint16_t cpu_pc_history[CPU_PC_HISTORY];
int32_t cpu_pc_history_pos[CPU_PC_HISTORY];
int cpu_pc_history_index;
uint16_t cpu_jump_history[CPU_JUMP_HISTORY];
int cpu_jump_history_index;

uint16_t cpu_crash_addr;
uint16_t cpu_crash_next_addr;
// Holds the opcode that jammed the processor; -1 means none has.
int32_t cpu_crash_code = -1;

namespace {

inline void nesting_add(int delta)
{
	// wrapping: a runaway program must not overflow a signed counter
	monitor_ret_nesting = (int)((unsigned)monitor_ret_nesting + (unsigned)delta);
}

// Interrupt entry from the register globals (NMI, and the warm start's call).
void interrupt_from_globals(uint16_t vector)
{
	// The pushed status must carry the current flags, which live outside cpu_reg_p between slices.
	cpu_pack_status();
	uint8_t *stack = &mem_ram[0x100];
	// The high byte goes first, so that RTI pulls the low byte first. cpu_reg_s is 8 bits wide, so
	// a push at 0x00 continues at 0xFF within page one.
	stack[cpu_reg_s] = (uint8_t)(cpu_reg_pc >> 8);
	cpu_reg_s--;
	stack[cpu_reg_s] = (uint8_t)cpu_reg_pc;
	cpu_reg_s--;
	stack[cpu_reg_s] = (uint8_t)(cpu_reg_p & 0xEF);
	cpu_reg_s--;
	cpu_reg_p |= 0x04;
	cpu_reg_pc = (uint16_t)(mem_ram[vector] | mem_ram[vector + 1] << 8);
	antic_xpos += 7;
	nesting_add(1);
}

} // namespace

// Register file to and from the loop's locals around every call out of the loop.
#define SAVE_REGS()                                   \
	do {                                              \
		cpu_reg_a = (uint8_t)a;                       \
		cpu_reg_x = (uint8_t)x;                       \
		cpu_reg_y = (uint8_t)y;                       \
		cpu_reg_s = (uint8_t)s;                       \
		cpu_reg_pc = pc;                              \
		cpu_reg_p = (uint8_t)p;                       \
		cpu_flag_n = (uint8_t)fn;                     \
		cpu_flag_z = (uint8_t)fz;                     \
		cpu_flag_v = (uint8_t)(fv != 0 ? 0x40 : 0);   \
		cpu_flag_c = (uint8_t)fc;                     \
		cpu_pc_history_index = hidx;                  \
		antic_xpos = xpos;                            \
		cpu_pack_status();                            \
	} while (0)

// The flag bytes are authoritative between runs; after a call out the callee's
// packed status is unpacked first (RELOAD_REGS).
#define LOAD_REGS()                                                         \
	do {                                                                    \
		a = cpu_reg_a;                                                      \
		x = cpu_reg_x;                                                      \
		y = cpu_reg_y;                                                      \
		s = cpu_reg_s;                                                      \
		pc = cpu_reg_pc;                                                    \
		p = cpu_reg_p;                                                      \
		fn = cpu_flag_n;                                                    \
		fz = cpu_flag_z;                                                    \
		fv = cpu_flag_v;                                                    \
		fc = cpu_flag_c;                                                    \
		hidx = cpu_pc_history_index & (CPU_PC_HISTORY - 1);                 \
		xpos = antic_xpos;                                                  \
		limit = antic_xpos_limit;                                           \
		hmap = antic_drawn_x == ANTIC_NO_LINE ? nullptr : antic_cpu2antic_map; \
		ybase = antic_ypos << 8;                                            \
		break_addr = monitor_break_addr;                                    \
		break_line = antic_ypos == monitor_break_line;                      \
		step = monitor_break_step;                                          \
	} while (0)

// Unpacks first, so a callee that changed cpu_reg_p has its flags taken over. This relies on
// SAVE_REGS having packed the status before the call; otherwise stale bits would replace the
// flags.
#define RELOAD_REGS()         \
	do {                      \
		cpu_unpack_status();  \
		LOAD_REGS();          \
	} while (0)

// Enter the monitor through the platform exit; a monitor that quits ends the process.
#define MONITOR_BREAK()              \
	do {                             \
		SAVE_REGS();                 \
		if (machine_exit(1) == 0)    \
			exit(0);                 \
		RELOAD_REGS();                 \
	} while (0)

// The beam goes out before and comes back after every hardware access: the chips
// time their effects by it, and WSYNC or DMACTL may move it and the slice's end.
#define HW_OUT()                                                   \
	do {                                                           \
		antic_xpos = xpos;                                         \
		antic_xpos_published.store(xpos, std::memory_order_relaxed); \
	} while (0)
// Takes back only the beam position, the limit and the cycle map. Register globals changed by a
// hardware handler are not picked up and get overwritten later. The map pointer is refreshed
// because an access can switch maps in the middle of a line; null stays null.
#define HW_IN()                                  \
	do {                                         \
		xpos = antic_xpos;                       \
		limit = antic_xpos_limit;                \
		if (hmap != nullptr)                     \
			hmap = antic_cpu2antic_map;          \
	} while (0)

// Leaves the byte in v. The address is evaluated more than once, so it must have no side effects.
// Everything that is not hardware, ROM included, is read straight from the memory array.
#define READ(addr)                                        \
	do {                                                  \
		if (mem_attrib[addr] != MEM_ATTR_HARDWARE)        \
			v = ram[addr];                                \
		else {                                            \
			HW_OUT();                                     \
			v = machine_read_hardware((uint16_t)(addr));  \
			HW_IN();                                      \
		}                                                 \
	} while (0)

// A target that is neither RAM nor hardware drops the write, which protects ROM. The value is
// computed before HW_OUT, and the address only once.
#define WRITE(addr, value)                                                \
	do {                                                                  \
		unsigned wa_ = (addr);                                            \
		unsigned attr_ = mem_attrib[wa_];                                 \
		if (attr_ == MEM_ATTR_RAM)                                        \
			ram[wa_] = (uint8_t)(value);                                  \
		else if (attr_ == MEM_ATTR_HARDWARE) {                            \
			uint8_t wv_ = (uint8_t)(value);                               \
			HW_OUT();                                                     \
			machine_write_hardware((uint16_t)wa_, wv_);                   \
			HW_IN();                                                      \
		}                                                                 \
	} while (0)

// Read-modify-write outside zero page: GTIA pages see the unchanged byte written one
// cycle earlier, as the real bus does; every other target sees only the result.
#define RMW(OPS)                                                   \
	do {                                                           \
		if (mem_attrib[ea] == MEM_ATTR_HARDWARE) {                 \
			HW_OUT();                                              \
			v = machine_read_hardware((uint16_t)ea);               \
			HW_IN();                                               \
			if ((ea & 0xEF00) == 0xC000) {                         \
				antic_xpos = xpos - 1;                             \
				machine_write_hardware((uint16_t)ea, (uint8_t)v);  \
				antic_xpos++;                                      \
				HW_IN();                                           \
			}                                                      \
		} else                                                     \
			v = ram[ea];                                           \
		OPS;                                                       \
		WRITE(ea, v);                                              \
	} while (0)

// Effective addresses; pc points at the first operand byte.
#define EA_ZP() (ea = ram[pc], pc++)
// The sum stays in page zero: operand 0xF0 with an index of 0x20 gives 0x10, not 0x110.
#define EA_ZPI(r) (ea = (ram[pc] + (r)) & 0xFF, pc++)
// The cast makes an operand that straddles the top of memory take its high byte from address 0.
#define EA_ABS() (ea = ram[pc] | ram[(uint16_t)(pc + 1)] << 8, pc += 2)
// The sum wraps at 64 KB. PAGE_CROSS later compares the low byte with the index: $12F0 + $20 =
// $1310, and $10 < $20 adds a cycle, whereas $1210 + $20 = $1230 adds none. It must therefore get
// the same index as was used here.
#define EA_ABSI(r) (ea = ((ram[pc] | ram[(uint16_t)(pc + 1)] << 8) + (r)) & 0xFFFF, pc += 2)
// a zero-page pointer at 0xFF takes its high byte from 0x00, as the real chip does
#define EA_INDX()                                             \
	do {                                                      \
		unsigned zp_ = (ram[pc] + x) & 0xFF;                  \
		pc++;                                                 \
		ea = ram[zp_] | ram[(zp_ + 1) & 0xFF] << 8;           \
	} while (0)
// The pointer is read from page zero first and y is added after that, so the sum may leave the
// pointer's page, and PAGE_CROSS(y) applies as it does for absolute indexing.
#define EA_INDY()                                                      \
	do {                                                               \
		unsigned zp_ = ram[pc];                                        \
		pc++;                                                          \
		ea = ((ram[zp_] | ram[(zp_ + 1) & 0xFF] << 8) + y) & 0xFFFF;  \
	} while (0)
// the index carried out of the low byte
#define PAGE_CROSS(r) (xpos += (ea & 0xFF) < (r))

// Writes the array directly without looking at mem_attrib, so page one is treated as plain RAM.
// The mask keeps s within 0 to 255.
#define PUSH(value) (ram[0x100 + s] = (uint8_t)(value), s = (s - 1) & 0xFF)
// Moves s before reading. Two pulls in one expression would have no fixed order, so users pull
// into v in a separate statement first.
#define PULL() (s = (s + 1) & 0xFF, ram[0x100 + s])
// Builds the status byte from the unpacked flags; bits 2 to 5 come from p. With fn = 0x80, fv = 0,
// p = 0x34, fz = 1 and fc = 1 the result is 0xB5.
#define PACK() ((fn & 0x80) | (fv ? 0x40 : 0) | (p & 0x3C) | (fz ? 0 : 2) | fc)
// Whole bytes will do, as only bit 7 of fn and the zero test of fz matter. A set Z bit gives fz =
// 0. The argument is evaluated four times, so it must not be a PULL.
#define UNPACK(b) (fn = (b), fv = (b) & 0x40, fz = ~(b) & 2, fc = (b) & 1)

#define IRQ_ENTRY()                                          \
	do {                                                     \
		PUSH(pc >> 8);                                       \
		PUSH(pc & 0xFF);                                     \
		PUSH(PACK() & 0xEF);                                 \
		p |= 0x04;                                           \
		pc = (uint16_t)(ram[0xFFFE] | ram[0xFFFF] << 8);     \
		xpos += 7;                                           \
		nesting_add(1);                                      \
	} while (0)
// With the slice used up the interrupt is left pending, and the test at the start of the next
// cpu_run takes it.
#define IRQ_TEST()                                           \
	do {                                                     \
		if (cpu_irq && !(p & 0x04) && xpos < limit)          \
			IRQ_ENTRY();                                     \
	} while (0)
// while the monitor counts returns, the last one stops after this instruction
#define COUNT_RETURN()                                       \
	do {                                                     \
		if (monitor_break_ret) {                             \
			nesting_add(-1);                                 \
			if (monitor_ret_nesting <= 0)                    \
				monitor_break_step = 1, step = 1;            \
		}                                                    \
	} while (0)

// Binary overflow needs operands of equal sign and a result of the other: 0x50 + 0x50 = 0xA0 sets
// V. In decimal mode, 0x19 + 0x28 has a low digit sum of 17, corrected to 23, so the high digit
// becomes 1 + 2 + 1 = 4 and the result is 0x47. There Z comes from the binary sum, while N and V
// come from the high digit before its correction. The old fc must be read before it is replaced.
#define OP_ADC()                                                                       \
	do {                                                                               \
		if (!(p & 0x08)) {                                                             \
			unsigned t_ = a + v + fc;                                                  \
			fv = ~(a ^ v) & (a ^ t_) & 0x80;                                           \
			fc = t_ >> 8;                                                              \
			a = t_ & 0xFF;                                                             \
			fn = fz = a;                                                               \
		} else {                                                                       \
			unsigned lo_ = (a & 0x0F) + (v & 0x0F) + fc;                               \
			if (lo_ > 9)                                                               \
				lo_ += 6;                                                              \
			unsigned hi_ = (a >> 4) + (v >> 4) + (lo_ > 0x0F);                         \
			fz = (a + v + fc) & 0xFF;                                                  \
			fn = (hi_ << 4) & 0xFF;                                                    \
			fv = ((a ^ v) & 0x80) ? 0 : ((hi_ << 4) ^ a) & 0x80;                       \
			if (hi_ > 9)                                                               \
				hi_ += 6;                                                              \
			fc = hi_ > 0x0F;                                                           \
			a = ((hi_ << 4) | (lo_ & 0x0F)) & 0xFF;                                    \
		}                                                                              \
	} while (0)

// Unsigned wrap-around signals a borrow: t_ stays below 0x100 only without one. All flags come
// from the binary difference, in decimal mode too. For 0x42 - 0x15 with carry set, the low digit
// is 2 - 5, which sets bit 4; taking off 6 leaves 7, the high digit drops from 3 to 2, and the
// result is 0x27.
#define OP_SBC()                                                                       \
	do {                                                                               \
		unsigned borrow_ = 1 - fc;                                                     \
		unsigned t_ = a - v - borrow_;                                                 \
		fn = fz = t_ & 0xFF;                                                           \
		fv = (a ^ v) & (a ^ t_) & 0x80;                                                \
		fc = t_ < 0x100;                                                               \
		if (!(p & 0x08))                                                               \
			a = t_ & 0xFF;                                                             \
		else {                                                                         \
			unsigned lo_ = (a & 0x0F) - (v & 0x0F) - borrow_;                          \
			unsigned hi_ = (a >> 4) - (v >> 4);                                        \
			if (lo_ & 0x10) {                                                          \
				lo_ -= 6;                                                              \
				hi_--;                                                                 \
			}                                                                          \
			if (hi_ & 0x10)                                                            \
				hi_ -= 6;                                                              \
			a = ((hi_ << 4) | (lo_ & 0x0F)) & 0xFF;                                    \
		}                                                                              \
	} while (0)

// A subtraction that ignores the incoming carry and leaves V and the register alone. C means
// register >= operand: 0x40 against 0x41 wraps, so C is clear and N is set.
#define OP_CMP(r)                             \
	do {                                      \
		unsigned t_ = (r) - v;                \
		fc = t_ < 0x100;                      \
		fn = fz = t_ & 0xFF;                  \
	} while (0)

// The XOR and subtraction extend the sign: 0xFE becomes 0x7E - 0x80 = -2. Distances count from the
// byte after the operand. A taken branch costs one cycle, plus one if the page changes: from $2001
// by -2 to $1FFF costs two.
#define BRANCH(cond)                                                        \
	do {                                                                    \
		if (cond) {                                                         \
			unsigned next_ = (uint16_t)(pc + 1);                            \
			unsigned target_ = (next_ + ((ram[pc] ^ 0x80) - 0x80)) & 0xFFFF; \
			xpos += 1 + ((target_ ^ next_) > 0xFF);                         \
			pc = (uint16_t)target_;                                         \
		} else                                                              \
			pc++;                                                           \
	} while (0)

#define OP_BPL() BRANCH(!(fn & 0x80))
#define OP_BMI() BRANCH(fn & 0x80)
#define OP_BVC() BRANCH(!fv)
#define OP_BVS() BRANCH(fv)
#define OP_BCC() BRANCH(!fc)
#define OP_BCS() BRANCH(fc)
// fz is nonzero when the Z flag is clear, so BNE tests it directly and BEQ tests its negation.
#define OP_BNE() BRANCH(fz)
#define OP_BEQ() BRANCH(!fz)

#define OP_CLC() (fc = 0)
#define OP_SEC() (fc = 1)
#define OP_CLD() (p &= ~0x08u)
#define OP_SED() (p |= 0x08)
#define OP_SEI() (p |= 0x04)
#define OP_CLV() (fv = 0)
#define OP_CLI() do { p &= ~0x04u; IRQ_TEST(); } while (0)

#define OP_TAX() (x = a, fn = fz = x)
#define OP_TAY() (y = a, fn = fz = y)
#define OP_TXA() (a = x, fn = fz = a)
#define OP_TYA() (a = y, fn = fz = a)
#define OP_TSX() (x = s, fn = fz = x)
// Changes no flags, unlike the other transfers.
#define OP_TXS() (s = x)
// The locals are wider than a byte, so the mask makes 0xFF + 1 come out as 0 with Z set.
#define OP_INX() (x = (x + 1) & 0xFF, fn = fz = x)
#define OP_INY() (y = (y + 1) & 0xFF, fn = fz = y)
#define OP_DEX() (x = (x - 1) & 0xFF, fn = fz = x)
#define OP_DEY() (y = (y - 1) & 0xFF, fn = fz = y)

#define OP_PHA() PUSH(a)
// Pushes B as set, because p carries bits 4 and 5; the interrupt entries mask B out.
#define OP_PHP() PUSH(PACK())
#define OP_PLA() (a = PULL(), fn = fz = a)
#define OP_PLP()                        \
	do {                                \
		v = PULL();                     \
		p = (v & 0x0C) | 0x30;          \
		UNPACK(v);                      \
		IRQ_TEST();                     \
	} while (0)

// The return address must be complete before the interrupt test, because a pending interrupt
// pushes it again at once. Unlike RTS, nothing is added to the pulled address.
#define OP_RTI()                                   \
	do {                                           \
		v = PULL();                                \
		p = (v & 0x0C) | 0x30;                     \
		UNPACK(v);                                 \
		v = PULL();                                \
		pc = (uint16_t)(v | PULL() << 8);          \
		IRQ_TEST();                                \
		COUNT_RETURN();                            \
	} while (0)

// Adds 1 because JSR stacks the address of its own last byte. The hook is called without
// SAVE_REGS, so it cannot read the current registers from the globals, nor change them there.
#define OP_RTS()                                   \
	do {                                           \
		v = PULL();                                \
		pc = (uint16_t)((v | PULL() << 8) + 1);    \
		COUNT_RETURN();                            \
		if (cpu_rts_hook != nullptr) {             \
			CpuRtsHook hook_ = cpu_rts_hook;       \
			cpu_rts_hook = nullptr;                \
			hook_();                               \
		}                                          \
	} while (0)

// Keeps the addresses of recent jump instructions. Callers pass pc - 1, the opcode's own address,
// as pc is already past the opcode.
#define JUMP_RECORD(addr)                                                              \
	do {                                                                               \
		cpu_jump_history[cpu_jump_history_index] = (uint16_t)(addr);                   \
		cpu_jump_history_index = (cpu_jump_history_index + 1) & (CPU_JUMP_HISTORY - 1); \
	} while (0)

// pc advances over only one operand byte before it is pushed: a JSR at $2000 stacks $2002, and RTS
// goes on at $2003.
#define OP_JSR()                                                    \
	do {                                                            \
		JUMP_RECORD(pc - 1);                                        \
		ea = ram[pc] | ram[(uint16_t)(pc + 1)] << 8;                \
		pc++;                                                       \
		PUSH(pc >> 8);                                              \
		PUSH(pc & 0xFF);                                            \
		pc = (uint16_t)ea;                                          \
		nesting_add(1);                                             \
	} while (0)

// Opcode 0x4C jumps directly; otherwise the operand points at the target. The pointer's high byte
// is read from the same page, as on the NMOS chip: a pointer at $10FF takes it from $1000.
#define OP_JMP()                                                           \
	do {                                                                   \
		if (op == 0x4C) {                                                  \
			JUMP_RECORD(pc - 1);                                           \
			pc = (uint16_t)(ram[pc] | ram[(uint16_t)(pc + 1)] << 8);       \
		} else {                                                           \
			JUMP_RECORD(pc - 1);                                           \
			unsigned ptr_ = ram[pc] | ram[(uint16_t)(pc + 1)] << 8;        \
			pc = (uint16_t)(ram[ptr_] | ram[(ptr_ & 0xFF00) | ((ptr_ + 1) & 0xFF)] << 8); \
		}                                                                  \
	} while (0)

// Skips the byte after the opcode, so RTI returns two bytes past the BRK. The status is pushed
// with B set. When the monitor asks to break here, it is entered instead and nothing is pushed.
#define OP_BRK()                                                   \
	do {                                                           \
		if (monitor_break_brk) {                                   \
			MONITOR_BREAK();                                       \
		} else {                                                   \
			pc++;                                                  \
			PUSH(pc >> 8);                                         \
			PUSH(pc & 0xFF);                                       \
			PUSH(PACK());                                          \
			p |= 0x04;                                             \
			pc = (uint16_t)(ram[0xFFFE] | ram[0xFFFF] << 8);       \
			nesting_add(1);                                        \
		}                                                          \
	} while (0)

// Jam: record the crash and let the crash dialog decide where to go on.
#define OP_CIM()                                   \
	do {                                           \
		cpu_crash_addr = (uint16_t)(pc - 1);       \
		cpu_crash_next_addr = pc;                  \
		cpu_crash_code = op;                       \
		pc = cpu_crash_addr;                       \
		SAVE_REGS();                               \
		ui_run();                                  \
		RELOAD_REGS();                               \
	} while (0)

// Escapes hand the registers to the hook through the globals, pc past the code byte.
#define ESC_CALL(handled)                          \
	do {                                           \
		uint8_t code_ = ram[pc];                   \
		pc++;                                      \
		SAVE_REGS();                               \
		handled = esc_dispatch(code_);             \
		RELOAD_REGS();                               \
	} while (0)
// Execution goes on after the code byte whether or not the hook handled the code.
#define OP_ESCAPE()                                \
	do {                                           \
		int handled_;                              \
		ESC_CALL(handled_);                        \
		(void)handled_;                            \
	} while (0)
// after a stray ESCRTS the crash dialog's registers stand: no return
#define OP_ESCRTS()                                \
	do {                                           \
		int handled_;                              \
		ESC_CALL(handled_);                        \
		if (handled_) {                            \
			v = PULL();                            \
			pc = (uint16_t)((v | PULL() << 8) + 1); \
			COUNT_RETURN();                        \
		}                                          \
	} while (0)

// Carry becomes a copy of the result's bit 7, the same bit as N.
#define OP_ANC() (a &= ram[pc], pc++, fn = fz = a, fc = a >> 7)
// An AND followed by a right shift; carry is the bit shifted out, so it must be taken from v
// before the shift.
#define OP_ALR() (v = a & ram[pc], pc++, fc = v & 1, a = v >> 1, fn = fz = a)
// Flags and accumulator differ here: the flags use the full operand, but only its bit 4 can affect
// A. With A and X both 0xFF and an operand of 0, Z is set although A becomes 0xEF.
#define OP_ANE() (v = a & x & ram[pc], fn = fz = v, a = a & x & (ram[pc] | 0xEF), pc++)
#define OP_ANX() (a = x = a & ram[pc], pc++, fn = fz = a)
// Subtracts without a borrow and ignores decimal mode; carry works as in a compare.
#define OP_SBX() (v = (a & x) - ram[pc], pc++, fc = v < 0x100, x = v & 0xFF, fn = fz = x)
// An AND, then a rotate through carry, with special flags. In decimal mode N and Z come from the
// rotated value before correction. With A & operand = 0x55 and carry clear, r_ is 0x2A; the low
// digit is corrected to 0, giving 0x20, then 0x60 is added, so A is 0x80 with carry set and N
// clear.
#define OP_ARR()                                                       \
	do {                                                               \
		unsigned t_ = a & ram[pc];                                     \
		pc++;                                                          \
		unsigned r_ = (t_ >> 1) | (fc << 7);                           \
		fn = fz = r_;                                                  \
		if (!(p & 0x08)) {                                             \
			a = r_;                                                    \
			fc = (r_ >> 6) & 1;                                        \
			fv = ((r_ >> 6) ^ (r_ >> 5)) & 1;                          \
		} else {                                                       \
			fv = ((r_ ^ t_) >> 6) & 1;                                 \
			if ((t_ & 0x0F) + (t_ & 1) >= 6)                           \
				r_ = (r_ & 0xF0) + ((r_ + 6) & 0x0F);                  \
			if (t_ + (t_ & 0x10) >= 0x60) {                            \
				r_ = (r_ + 0x60) & 0xFF;                               \
				fc = 1;                                                \
			} else                                                     \
				fc = 0;                                                \
			a = r_ & 0xFF;                                             \
		}                                                              \
	} while (0)

// The unstable stores: the value is ANDed with the base's high byte + 1 (9 bits), and
// the address is always the plain base + index.
#define SH_STORE(index, value)                                         \
	do {                                                               \
		unsigned high_ = ram[(uint16_t)(pc + 1)];                      \
		EA_ABSI(index);                                                \
		WRITE(ea, (value) & (high_ + 1));                              \
	} while (0)
#define OP_SHY() SH_STORE(x, y)
#define OP_SHX() SH_STORE(y, x)
// s takes A & X in full, while the byte stored is further masked by SH_STORE.
#define OP_SHS() do { s = a & x; SH_STORE(y, s); } while (0)
// In the indirect form the base's high byte is fetched through the page-zero pointer before
// EA_INDY moves pc. A high byte of 0x12 gives the mask 0x13; 0xFF gives 0x100, which makes the
// stored byte 0.
#define OP_SHA()                                                       \
	do {                                                               \
		if (op == 0x9F)                                                \
			SH_STORE(y, a & x);                                        \
		else {                                                         \
			unsigned high_ = ram[(ram[pc] + 1) & 0xFF];                \
			EA_INDY();                                                 \
			WRITE(ea, a & x & (high_ + 1));                            \
		}                                                              \
	} while (0)

// Each case adds its opcode's base cycles as a constant, which saves a table read per
// instruction; the table is cpu_opcode_cycles' own.
static constexpr int32_t OPCODE_CYCLES[256] = {
#include "core/cpu_cycles.inc"
};
// The cycles are added before the opcode's work is done, so its hardware accesses see the beam
// where the base cycles end.
#define OPCODE(n) \
	case n:       \
		xpos += OPCODE_CYCLES[n];

// Runs until the beam position reaches limit. An instruction is finished once begun, so the
// position may end beyond the limit, and the excess stays in antic_xpos.
void cpu_run(int limit)
{
	// While the processor waits for WSYNC, a slice that ends too early returns with the halt still
	// set, so a later slice tries again.
	if (antic_wsync_halt) {
		if (antic_drawn_x == ANTIC_NO_LINE) {
			if (antic_wsync_delayed + 105 >= limit)
				return;
			antic_xpos = 106;
		} else {
			// In a line being drawn, positions count processor cycles, so the release point at 106
			// is converted through the map.
			int w = antic_antic2cpu_map[106] + antic_wsync_delayed;
			if (limit < w)
				return;
			antic_xpos = w;
		}
		antic_wsync_delayed = 0;
		antic_wsync_halt = 0;
	}
	// Must come before LOAD_REGS, which takes its limit from this global. Hardware accesses may
	// change it during the slice.
	antic_xpos_limit = limit;

	uint8_t *const ram = mem_ram;
	// Wider than a byte on purpose: carries and borrows show up above bit 7, so results must be
	// masked before they are stored back.
	unsigned a, x, y, s, p, fn, fz, fv, fc, op;
	// Shared by the macros: v carries the operand or pulled byte, ea the effective address.
	unsigned v = 0, ea = 0;
	uint16_t pc;
	int xpos, hidx, ybase, break_line;
	unsigned break_addr, step;
	const int *hmap;
	LOAD_REGS();

	// Catches a request that was raised, or left over, before this slice.
	if (cpu_irq && !(p & 0x04) && xpos < limit)
		IRQ_ENTRY();

	while (xpos < limit) {
		cpu_pc_history[hidx] = pc;
		cpu_pc_history_pos[hidx] = ybase + (hmap != nullptr ? hmap[xpos] : xpos);
		hidx = (hidx + 1) & (CPU_PC_HISTORY - 1);
		// Checked before the fetch, so the monitor sees the instruction not yet executed and may
		// change pc. While the beam is on the chosen line, this stops at each instruction.
		if (pc == break_addr || break_line)
			MONITOR_BREAK();

		// Opcodes come straight from the array, so executing from a hardware page triggers no
		// hardware read.
		op = ram[pc];
		pc++;
		switch (op) {
#include "core/cpu_opcodes.inc"
		}

		// one test on the common path for a single step and the end of the slice
		if (__builtin_expect(step || xpos >= limit, 0)) {
			if (step)
				MONITOR_BREAK();
			// Tested again because the monitor may have moved the position or the limit.
			if (xpos >= limit)
				break;
		}
	}

	// Unlike SAVE_REGS this does not pack the status, so the N, V, Z and C bits of cpu_reg_p may
	// be stale until cpu_pack_status runs; the flag bytes count.
	cpu_reg_a = (uint8_t)a;
	cpu_reg_x = (uint8_t)x;
	cpu_reg_y = (uint8_t)y;
	cpu_reg_s = (uint8_t)s;
	cpu_reg_pc = pc;
	cpu_reg_p = (uint8_t)p;
	cpu_flag_n = (uint8_t)fn;
	cpu_flag_z = (uint8_t)fz;
	cpu_flag_v = (uint8_t)(fv != 0 ? 0x40 : 0);
	cpu_flag_c = (uint8_t)fc;
	cpu_pc_history_index = hidx;
	antic_xpos = xpos;
	antic_xpos_published.store(xpos, std::memory_order_relaxed);
}

void cpu_nmi(void)
{
	interrupt_from_globals(0xFFFA);
}

// Memory must be mapped first, as the start address is read from $FFFC. A, X and Y keep their
// values.
void cpu_reset(void)
{
	cpu_reg_p = 0x34;
	// These four are what cpu_unpack_status would make of 0x34; the 2 in cpu_flag_z means Z is
	// clear.
	cpu_flag_n = 0x34;
	cpu_flag_z = 2;
	cpu_flag_v = 0;
	cpu_flag_c = 0;
	cpu_reg_s = 0xFF;
	cpu_reg_pc = (uint16_t)(mem_ram[0xFFFC] | mem_ram[0xFFFD] << 8);
	cpu_irq = 0;
}

// Adding works like OR because no two terms share a bit, provided cpu_flag_c is 0 or 1. Only bits
// 2 to 5 of the old status survive, so packing twice changes nothing.
void cpu_pack_status(void)
{
	cpu_reg_p = (uint8_t)((cpu_flag_n & 0x80) + (cpu_flag_v ? 0x40 : 0) + (cpu_reg_p & 0x3C) +
	                      (cpu_flag_z == 0 ? 2 : 0) + cpu_flag_c);
}

// The inverse of cpu_pack_status: 0xB5 gives n = 0xB5, v = 0, z = 2 and c = 1, which pack to 0xB5
// again. Anything that sets cpu_reg_p directly needs this call before the next slice, or the old
// flags stay in force.
void cpu_unpack_status(void)
{
	cpu_flag_n = cpu_reg_p;
	cpu_flag_v = cpu_reg_p & 0x40;
	cpu_flag_z = ~cpu_reg_p & 2;
	cpu_flag_c = cpu_reg_p & 1;
}
