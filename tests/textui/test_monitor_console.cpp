// The monitor's commands on a scripted console over a fixture memory image
// (tests/asm/monitor_image.s): each command with its expected output, the return
// values, files, labels and label files, and bad console input.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/cpu.h"
#include "core/memory.h"
#include "display/antic.h"
#include "display/gtia.h"
#include "io/pia.h"
#include "io/pokey.h"
#include "tests/support/cpu_fixture.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/monitor_console.h"
#include "textui/monitor.h"

namespace {

// The image at 2000 (code), 2040 (text) and 3000 (a display list), a stack with one
// return address, histories, chip registers, and the monitor's own state as at start.
void load_fixture(void)
{
	// The lines below write over the machine this sets up, so it has to run first.
	// EntryTellsWhyTheProcessorStopped relies on PC being 2000 straight after a load.
	fixture::cpu_flat_machine(0x2000);
	antic_xe_bank = nullptr;
	// The file is copied to address 0 onwards, so an offset in it is a memory address: the code at
	// 2000 is at offset 0x2000 of the file.
	std::vector<unsigned char> image = fixture::read_file(fixture::asm_path("monitor_image"));
	// A fatal assertion leaves only this function. The calling test runs on, with memory not
	// loaded and the state below not set.
	ASSERT_FALSE(image.empty());
	memcpy(mem_ram, image.data(), image.size());
	// The 6502 stack pointer names the next free byte, so with FB the stack in use is 01FC to
	// 01FF, the four bytes poked below. STACK shows the first two as a return address, 200D less 2
	// giving the JSR at 200B, and 55 and 77 as single bytes.
	cpu_reg_s = 0xFB;
	fixture::cpu_poke(0x01FC, {0x0D, 0x20, 0x55, 0x77});  // 200D: after the JSR at 200B
	for (int i = 0; i < CPU_PC_HISTORY; i++) {
		cpu_pc_history[i] = (uint16_t)(i % 2 ? 0x2017 : 0x2016);
		cpu_pc_history_pos[i] = (i + 100) << 8 | (i * 2);
	}
	// The index points at the oldest entry. Starting at 60 makes the listing run 60 to 63 and then
	// wrap to 0, so the wrap is tested as well.
	cpu_pc_history_index = 60;
	for (int i = 0; i < CPU_JUMP_HISTORY; i++)
		cpu_jump_history[i] = (uint16_t)(i % 2 ? 0x200B : 0x201B);
	// Odd entries are the JSR at 200B, so a listing that starts at entry 3 begins with a JSR. The
	// JUMPS step counts from the same 3.
	cpu_jump_history_index = 3;

	// Neighbouring registers mostly get different values, so that a listing which mixes two of
	// them up fails. The display list address 3000 appears in the ANTIC listing as DLISTL=00 and
	// DLISTH=30.
	antic_dmactl = 0x22, antic_chactl = 0x02, antic_dlist = 0x3000, antic_hscrol = 0x01, antic_vscrol = 0x02;
	antic_pmbase = 0x30, antic_chbase = 0xE0, antic_nmien = 0x40, antic_ypos = 0, antic_xpos = 0;
	// These three come back in the dump of D400 as the bytes at offsets C, D and F of a row: 5A,
	// 3C and 1F.
	antic_penh = 0x5A, antic_penv = 0x3C, antic_nmist = 0x1F;
	gtia_hposp0 = 0x40, gtia_hposp1 = 0x41, gtia_hposp2 = 0x42, gtia_hposp3 = 0x43;
	gtia_hposm0 = 0x50, gtia_hposm1 = 0x51, gtia_hposm2 = 0x52, gtia_hposm3 = 0x53;
	gtia_sizep0 = 0x00, gtia_sizep1 = 0x01, gtia_sizep2 = 0x02, gtia_sizep3 = 0x03, gtia_sizem = 0x0F;
	gtia_grafp0 = 0xF0, gtia_grafp1 = 0xF1, gtia_grafp2 = 0xF2, gtia_grafp3 = 0xF3, gtia_grafm = 0x55;
	gtia_colpm0 = 0x10, gtia_colpm1 = 0x11, gtia_colpm2 = 0x12, gtia_colpm3 = 0x13;
	gtia_colpf0 = 0x20, gtia_colpf1 = 0x21, gtia_colpf2 = 0x22, gtia_colpf3 = 0x23, gtia_colbk = 0x00;
	gtia_prior = 0x11, gtia_vdelay = 0x00, gtia_gractl = 0x03;
	pia_pactl = 0x3C, pia_pbctl = 0x34, pia_porta = 0xFF, pia_portb = 0xFD;
	// Entries 0 to 3 belong to the first chip and 4 to 7 to the second, so the second chip's AUDF1
	// is A4 and its AUDC1 is C4.
	for (int i = 0; i < 8; i++) {
		pokey_audf[i] = (uint8_t)(0xA0 + i);
		pokey_audc[i] = (uint8_t)(0xC0 + i);
	}
	pokey_audctl[0] = 0x01, pokey_audctl[1] = 0x02;
	pokey_kbcode = 0x3F, pokey_irqen = 0xC0, pokey_irqst = 0xF7, pokey_stereo = 0;

	// Breakpoints are not reset here. A test that enters the monitor again after setting one has
	// to clear it itself or expect it to be still there.
	monitor_labels_builtin = 1;
	monitor_free_user_labels();
	// An empty line repeats the saved command word, and that word outlives a call of the monitor.
	// Without this, a script with an empty line could run a command of an earlier script.
	monitor_last_line[0] = '\0';
	monitor_search_length = 0;
	monitor_step_over = 0;
}

// What the commands of a script print: the output between the first prompt and the
// prompt that met the end of the script.
std::string commands(const std::string &script, int *result = nullptr)
{
	// The monitor does not echo its input, so the output holds only prompts and answers. With "SUM
	// 2000 2001" it ends in "\n> SUM: AE\n> \n"; cutting through the first prompt and then the
	// last "> \n" leaves "SUM: AE\n". Prompts between commands stay, so five commands that print
	// nothing give "> > > > ".
	fixture::MonitorSession s = fixture::monitor_session(script);
	if (result != nullptr)
		*result = s.result;
	size_t first = s.output.find("\n> ");
	// Output without any prompt becomes an empty string, which a step that expects no output
	// cannot tell from a silent command. The result check beside it covers that case.
	std::string body = first == std::string::npos ? "" : s.output.substr(first + 3);
	// The last three characters go only when they are the prompt that met the end of the script. A
	// script that leaves the monitor earlier keeps its output whole.
	if (body.size() >= 3 && body.compare(body.size() - 3, 3, "> \n") == 0)
		body.resize(body.size() - 3);
	return body;
}

// The last line gets its line end too, so results can be joined directly to further output.
std::string lines(std::initializer_list<const char *> list)
{
	std::string s;
	for (const char *l : list)
		s += std::string(l) + "\n";
	return s;
}

// The pause has no line end after it: the Return that answers it is not echoed, so the second page
// follows on the same line. When the script ends at the pause, as in the "?" step, the monitor
// writes the line end itself.
const std::string HELP_FIRST = lines({
    "CONT                           - Continue emulation",
    "SHOW                           - Show registers",
    "STACK                          - Show stack",
    "SET{PC,A,X,Y,S} hexval         - Set register value",
    "SET{N,V,D,I,Z,C} 0 or 1        - Set flag value",
    "C startaddr hexval...          - Change memory",
    "D [startaddr]                  - Disassemble memory",
    "F startaddr endaddr hexval     - Fill memory",
    "M [startaddr]                  - Memory list",
    "S startaddr endaddr hexval...  - Search memory",
    "LOOP [inneraddr]               - Disassemble a loop that contains inneraddr",
    "RAM startaddr endaddr          - Convert memory block into RAM",
    "ROM startaddr endaddr          - Convert memory block into ROM",
    "HARDWARE startaddr endaddr     - Convert memory block into HARDWARE",
    "READ filename startaddr nbytes - Read file into memory",
    "WRITE startaddr endaddr [file] - Write memory block to a file (memdump.dat)",
    "SUM startaddr endaddr          - Print sum of specified memory range",
    "BPC [addr]                     - Set breakpoint at address",
    "BLINE [ypos] or [1000+ypos]    - Break at scanline or blink scanline",
    "BBRK ON or OFF                 - Breakpoint on BRK on/off",
    "HISTORY or H                   - List last 64 executed instructions",
    "JUMPS                          - List last 16 executed JMP/JSR",
}) + "Press return to continue: ";

const std::string HELP_SECOND = lines({
    "G                              - Execute one instruction",
    "O                              - Step over the instruction",
    "R                              - Execute until return",
    "A [startaddr]                  - Start simple assembler",
    "ANTIC, GTIA, PIA, POKEY        - Display hardware registers",
    "DLIST [startaddr]              - Show Display List",
    "LABELS [command] [filename]    - Configure labels",
    "COLDSTART, WARMSTART           - Perform system coldstart/warmstart",
    "!command                       - Execute shell command",
    "QUIT or EXIT                   - Quit emulator",
    "HELP or ?                      - This text",
});

const std::string LABELS_USAGE = lines({
    "Labels are displayed in disassembly listings.",
    "You may also use them as command arguments and in the built-in assembler.",
    "Usage:",
    "LABELS OFF            - no labels",
    "LABELS BUILTIN        - use only built-in labels",
    "LABELS LOAD filename  - use only labels loaded from file",
    "LABELS ADD filename   - use built-in and loaded labels",
    "LABELS SET name value - define a label",
    "LABELS LIST           - list user-defined labels",
});

// These are the 24 lines one D prints, so the next D goes on at 2031. The operand names depend on
// the access: D000 is M0PF when read and HPOSP0 when written, and D20A is RANDOM or SKREST.
// Branches show their target: D0 F5 at 2019 is 201B less 11, so 2010.
const std::string LISTING_2000 = lines({
    "2000: A9 05     LDA #$05",
    "2002: 8D 00 D4  STA $D400   ;DMACTL",
    "2005: AD 00 D0  LDA $D000   ;M0PF",
    "2008: 8D 00 D0  STA $D000   ;HPOSP0",
    "200B: 20 56 E4  JSR $E456   ;CIOV",
    "200E: A2 00     LDX #$00",
    "2010: BD 40 20  LDA $2040,X",
    "2013: 9D 00 04  STA $0400,X",
    "2016: E8        INX",
    "2017: E0 10     CPX #$10",
    "2019: D0 F5     BNE $2010",
    "201B: 6C 0A 00  JMP ($000A) ;DOSVEC",
    "201E: 1A        NOP !",
    "201F: EB 07     SBC #$07 !",
    "2021: 02        CIM",
    "2022: B1 12     LDA ($12),Y ;RTCLOK",
    "2024: 8D 0A D2  STA $D20A   ;SKREST",
    "2027: AD 0A D2  LDA $D20A   ;RANDOM",
    "202A: 90 D4     BCC $2000",
    "202C: 60        RTS",
    "202D: 00        BRK",
    "202E: 00        BRK",
    "202F: 00        BRK",
    "2030: 00        BRK",
});

// Expected M rows for memory that holds only zeros. M prints 16 rows of 16 bytes, so after one row
// of text at 2040 the test asks for 15 rows from 2050, the last at 2130. The cast keeps addresses
// within 16 bits, as the listing wraps after FFFF.
std::string zero_lines(uint16_t from, int count)
{
	std::string s;
	for (int i = 0; i < count; i++) {
		char line[80];
		snprintf(line, sizeof line, "%04X: %s ................\n", (uint16_t)(from + 16 * i),
		         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ");
		s += line;
	}
	return s;
}

std::string history_listing(void)
{
	std::string s;
	for (int k = 0; k < CPU_PC_HISTORY; k++) {
		// Starts at the index load_fixture sets: k = 0 gives entry 60, k = 3 entry 63 and k = 4
		// entry 0.
		int i = (60 + k) % CPU_PC_HISTORY;
		char line[80];
		snprintf(line, sizeof line, "%3d %3d %s\n", i + 100, i * 2,
		         i % 2 ? "2017: E0 10     CPX #$10" : "2016: E8        INX");
		s += line;
	}
	return s;
}

// One script and the exact text it prints. The check can also prepare the next step: the first
// POKEY step turns pokey_stereo on there, so the second one lists two chips, and the second turns
// it off again.
struct Step {
	std::string script;
	std::string expected;
	std::function<void()> check = nullptr;  // state after the step
};

// The fixture is loaded once and the steps run in order on the same machine. Many depend on
// earlier ones: SHOW prints the registers set two steps before, and START stays defined as 2001
// for a later BPC. Adding, moving or removing a step can change what later ones print.
TEST(MonitorConsole, EveryCommandPrintsItsTranscript)
{
	load_fixture();
	// Equal instructions in a row are listed as one with a count, and the address moves on by
	// their whole length. Two LMS lines of three bytes at 3003 lead to 3009; the one there loads a
	// different address, so it starts a new entry. Three single bytes at 300C lead to 300F.
	const std::string dlist = lines({
	    "3000: 2x 8 BLANK",
	    "3002: DLI 8 BLANK",
	    "3003: 2x LMS 3800 MODE 2",
	    "3009: LMS 3828 MODE 2",
	    "300C: 3x MODE 2",
	    "300F: DLI VSCROL HSCROL MODE 4",
	    "3010: JMP 3017",
	    "3017: MODE F",
	    "3018: JVB 3000",
	});
	const std::string banner_pc_2010 = "  0   0 A=12 X=34 Y=56 S=FB P=NV*-D-ZC PC=2010: BD 40 20  LDA $2040,X\n";
	// In the assembler step a rejected line does not move the address, so the same prompt comes
	// again: 6007 is repeated until LDA (12),Y fits there. BNE 6000 at 6005 assembles to D0 F9,
	// which is 6007 less 7. A word such as CAFE that is both a label and a hex number is refused,
	// and a leading zero selects the number.
	const Step steps[] = {
	    {"HELP\n\n", HELP_FIRST + HELP_SECOND},
	    {"?\n", HELP_FIRST + "\n"},
	    {"BBRK\n", "Break on BRK is disabled\n"},
	    {"BBRK on\nBBRK\n", "> Break on BRK is enabled\n", [] { EXPECT_EQ(monitor_break_brk, 1); }},
	    {"BBRK Off\nBBRK maybe\n", "> Invalid argument. Usage: BBRK ON or OFF\n", [] { EXPECT_EQ(monitor_break_brk, 0); }},
	    {"BPC\n", "PC breakpoint disabled\n"},
	    {"BPC 2010\n", "Breakpoint at PC=2010\n", [] { EXPECT_EQ(monitor_break_addr, 0x2010); }},
	    {"BPC ZZZ\nBPC 10000\n", "Breakpoint at PC=2010\n> Breakpoint at PC=2010\n"},
	    {"BPC d400\n", "PC breakpoint disabled\n", [] { EXPECT_EQ(monitor_break_addr, 0xD400); }},
	    {"BLINE\n", "BLINE disabled\n"},
	    {"BLINE 100\n", "Breakpoint set at scanline 100\n", [] { EXPECT_EQ(monitor_break_line, 100); }},
	    {"BLINE 1100\n", "Blinking scanline 100\n"},
	    {"BLINE -5\nBLINE 12x\n", "Blinking scanline 100\n> Blinking scanline 100\n"},
	    {"BLINE 400\n", "BLINE disabled\n"},
	    {"BLINE 999\n", "BLINE disabled\n", [] { EXPECT_EQ(monitor_break_line, 999); }},
	    {"HISTORY\n", history_listing()},
	    {"h\n", history_listing()},
	    {"JUMPS\n", [] {
		     // Entry 3 comes first, as the index in load_fixture says, so the listing starts with
		     // the JSR and then alternates.
		     std::string s;
		     for (int k = 0; k < CPU_JUMP_HISTORY; k++)
			     s += (3 + k) % 2 ? "200B: 20 56 E4  JSR $E456   ;CIOV\n" : "201B: 6C 0A 00  JMP ($000A) ;DOSVEC\n";
		     return s;
	     }()},
	    {"DLIST\n", dlist},
	    {"DLIST 3000\n", dlist},
	    {"SETPC 2010\nSETA 12\nSETX 34\nSETY 56\nSETS FB\n", "> > > > ", [] { EXPECT_EQ(cpu_reg_pc, 0x2010); }},
	    {"SETN 1\nSETV 1\nSETD 1\nSETI 0\nSETZ 1\nSETC 1\nSHOW\n", "> > > > > > " + banner_pc_2010},
	    {"SETPC\nSETPC XYZ\nSETA 100\nSETX\nSETC 2\nSETV\n",
	     lines({"Invalid argument!", "> Invalid argument!", "> Invalid argument!", "> Invalid argument!",
	            "> Invalid argument (should be 0 or 1)!", "> Invalid argument (should be 0 or 1)!"})},
	    {"STACK\n", lines({"01FC: 0D 20  200B: JSR E456", "01FE: 55", "01FF: 77"})},
	    {"ROM 5000 50FF\n", "Changed memory from 5000 to 50FF into ROM\n",
	     [] { EXPECT_TRUE(mem_attrib[0x5000] == MEM_ATTR_ROM && mem_attrib[0x50FF] == MEM_ATTR_ROM && mem_attrib[0x5100] == MEM_ATTR_RAM); }},
	    {"HARDWARE 5080 5080\n", "Changed memory from 5080 to 5080 into HARDWARE\n", [] { EXPECT_EQ(mem_attrib[0x5080], MEM_ATTR_HARDWARE); }},
	    {"RAM 5000 50FF\n", "Changed memory from 5000 to 50FF into RAM\n", [] { EXPECT_EQ(mem_attrib[0x5080], MEM_ATTR_RAM); }},
	    {"ROM 50FF 5000\nRAM 5000\nHARDWARE\n", lines({"Missing or bad argument!", "> Missing or bad argument!", "> Missing or bad argument!"})},
	    {"SUM 2000 2001\nSUM 2001 2000\n", "SUM: AE\n> SUM: 0\n"},
	    {"M 2040\n", "2040: 4B 6F 72 62 65 6C 69 6E 60 1F 7A 7B 61 62 20 9B  Korbelin..z.ab .\n" + zero_lines(0x2050, 15)},
	    {"F 5000 500F 1234\nF 5010 500F 77\nC 5010 1234\nC 5012 12 34\n", "> > > ", [] {
		     // F stores only the low byte of 1234, so 5000 to 500F are all 34, and an end before
		     // the start fills nothing. C stores a four-digit word low byte first, 34 12 at 5010,
		     // and two-digit values one by one, 12 34 at 5012. The final 00 shows that C stopped
		     // there.
		     const uint8_t want[] = {0x34, 0x34, 0x34, 0x34, 0x34, 0x34, 0x34, 0x34, 0x34, 0x34, 0x34, 0x34, 0x34, 0x34, 0x34, 0x34, 0x34, 0x12, 0x12, 0x34, 0x00};
		     EXPECT_EQ(memcmp(&mem_ram[0x5000], want, sizeof want), 0);
	     }},
	    {"S 2000 20FF A9 05\nS\n", "Found at 2000\n> Found at 2000\n"},
	    {"S 0 FFFF D20A\n", "Found at 2025\nFound at 2028\n"},
	    {"S 0 FFFF 1234\nS 5011\nS 4000 5010\n", "Found at 5010\n> > Found at 5010\n"},
	    {"D 2000\n", LISTING_2000},
	    {"LOOP 2016\n", LISTING_2000.substr(LISTING_2000.find("2010:")) + lines({
	         "2031: 00        BRK", "2032: 00        BRK", "2033: 00        BRK", "2034: 00        BRK",
	         "2035: 00        BRK", "2036: 00        BRK"})},
	    {"LOOP 2000\n", LISTING_2000},
	    {"LOOP 202D\nLOOP FFA0\n", "Conditional loop containing instruction at 202D not detected\n"
	                              "> Conditional loop containing instruction at FFA0 not detected\n"},
	    {"LABELS\n", "Built-in labels are enabled.\nThere are no user-defined labels.\n" + LABELS_USAGE},
	    {"LABELS SET START 2000\nlabels set start 2001\nLABELS SET Start 2001\nLABELS LIST\nLABELS\n",
	     "> start redefined (previous value: 2000)\n> > 2001 START\n> Built-in labels are enabled.\nUsing 1 user-defined label.\n" + LABELS_USAGE},
	    {"LABELS SET\nLABELS SET LOOP\nLABELS FOO\nLABELS LOAD\n",
	     lines({"Missing or bad arguments", "> Missing or bad arguments", "> Invalid command, type \"LABELS\" for help",
	            "> You must specify a filename"})},
	    {"LABELS SET CAFE 1234\nBPC CAFE\nBPC 0CAFE\nBPC cafe\nBPC START\n",
	     "> CAFE is ambiguous. Use 0CAFE or 1234 instead.\nPC breakpoint disabled\n> Breakpoint at PC=CAFE\n"
	     "> cafe is ambiguous. Use 0CAFE or 1234 instead.\nBreakpoint at PC=CAFE\n> Breakpoint at PC=2001\n"},
	    {"LABELS BUILTIN\nBPC CIOV\nLABELS OFF\nBPC CIOV\nLABELS\nLABELS BUILTIN\n",
	     "> Breakpoint at PC=E456\n> > Breakpoint at PC=E456\n> Built-in labels are disabled.\nThere are no user-defined labels.\n" + LABELS_USAGE + "> ",
	     [] { EXPECT_EQ(monitor_labels_builtin, 1); }},
	    {"ANTIC\n", "DMACTL=22    CHACTL=02    DLISTL=00    DLISTH=30    HSCROL=01    VSCROL=02\n"
	                "PMBASE=30    CHBASE=E0    VCOUNT=00    NMIEN= 40    ypos=   0\n"},
	    {"GTIA\n", lines({"HPOSP0=40    HPOSP1=41    HPOSP2=42    HPOSP3=43",
	                      "HPOSM0=50    HPOSM1=51    HPOSM2=52    HPOSM3=53",
	                      "SIZEP0=00    SIZEP1=01    SIZEP2=02    SIZEP3=03    SIZEM= 0F",
	                      "GRAFP0=F0    GRAFP1=F1    GRAFP2=F2    GRAFP3=F3    GRAFM= 55",
	                      "COLPM0=10    COLPM1=11    COLPM2=12    COLPM3=13",
	                      "COLPF0=20    COLPF1=21    COLPF2=22    COLPF3=23    COLBK= 00",
	                      "PRIOR= 11    VDELAY=00    GRACTL=03"})},
	    {"PIA\n", "PACTL= 3C    PBCTL= 34    PORTA= FF    PORTB= FD\n"},
	    {"POKEY\n", lines({"AUDF1= A0    AUDF2= A1    AUDF3= A2    AUDF4= A3    AUDCTL=01    KBCODE=3F",
	                       "AUDC1= C0    AUDC2= C1    AUDC3= C2    AUDC4= C3    IRQEN= C0    IRQST= F7"}),
	     [] { pokey_stereo = 1; }},
	    {"POKEY\n", lines({"AUDF1= A0    AUDF2= A1    AUDF3= A2    AUDF4= A3    AUDCTL=01    KBCODE=3F",
	                       "AUDC1= C0    AUDC2= C1    AUDC3= C2    AUDC4= C3    IRQEN= C0    IRQST= F7", "Second chip:",
	                       "AUDF1= A4    AUDF2= A5    AUDF3= A6    AUDF4= A7    AUDCTL=02",
	                       "AUDC1= C4    AUDC2= C5    AUDC3= C6    AUDC4= C7"}),
	     [] { pokey_stereo = 0; }},
	    {"LABELS SET CAFE 1234\nA 6000\nLDA #05\nASL A\nasl\nINC A\nBNE 6000\nBNE 7000\nFOO\nLDA ZZZZZ\nLDA 12 34\nLDA (12),Y\nJSR CIOV\nLDA #1234\nLDA CAFE\n\nD 6000\n",
	     "> Simple assembler (enter empty line to exit)\n"
	     "6000: 6002: \"ASL A\" is ambiguous.\nUse \"ASL\" for accumulator mode or \"ASL 0A\" for zeropage mode.\n"
	     "6002: 6003: 6005: 6007: Branch out of range!\n6007: Invalid instruction!\n6007: Invalid operand!\n"
	     "6007: Invalid instruction!\n6007: 6009: 600C: Invalid instruction!\n"
	     "600C: CAFE is ambiguous. Use 0CAFE or 1234 instead.\nInvalid operand!\n600C: > " +
	         lines({"6000: A9 05     LDA #$05", "6002: 0A        ASL", "6003: E6 0A     INC $0A     ;DOSVEC",
	                "6005: D0 F9     BNE $6000", "6007: B1 12     LDA ($12),Y ;RTCLOK", "6009: 20 56 E4  JSR $E456   ;CIOV"}) +
	         [] {
		         std::string s;
		         // D prints 24 lines. Six are the instructions just assembled, and the other 18
		         // are the zero bytes from 600C to 601D.
		         for (int a = 0x600C; a < 0x601E; a++) {
			         char l[40];
			         snprintf(l, sizeof l, "%04X: 00        BRK\n", a);
			         s += l;
		         }
		         return s;
	         }()},
	    // C writes registers through the chips and patches ROM; F writes the RAM beneath;
	    // M and S read what the registers answer (ANTIC: VCOUNT, PENH, PENV, NMIST, else FF)
	    {"HARDWARE D000 D4FF\nC D01A 34\nF D01B D01B 56\n", "Changed memory from D000 to D4FF into HARDWARE\n> > ",
	     [] { EXPECT_TRUE(gtia_colbk == 0x34 && mem_ram[0xD01A] == 0x00 && gtia_prior == 0x11 && mem_ram[0xD01B] == 0x56); }},
	    {"M D400\n", [] {
		     std::string s;
		     // ANTIC's registers repeat every 16 bytes through the page, so the 16 rows differ
		     // only in their address. This is also why the next step's search finds 5A 3C at both
		     // D40C and D41C, and finds no two zeros side by side.
		     for (int a = 0xD400; a < 0xD500; a += 16) {
			     char l[80];
			     snprintf(l, sizeof l, "%04X: FF FF FF FF FF FF FF FF FF FF FF 00 5A 3C FF 1F  ............Z<..\n", a);
			     s += l;
		     }
		     return s;
	     }()},
	    {"S D400 D41F 5A 3C\nS D400 D41F 00 00\n", "Found at D40C\nFound at D41C\n> "},
	    {"RAM D000 D4FF\nM D400\n", "Changed memory from D000 to D4FF into RAM\n> " + zero_lines(0xD400, 16)},
	    {"ROM 5000 5001\nC 5000 ABCD\nRAM 5000 5001\n",
	     "Changed memory from 5000 to 5001 into ROM\n> > Changed memory from 5000 to 5001 into RAM\n",
	     [] { EXPECT_TRUE(mem_ram[0x5000] == 0xCD && mem_ram[0x5001] == 0xAB); }},
	    // DLIST: a page of 24 lines at a time, runs cut at 240, fetches that wrap within 1 KB
	    {"C 4000 01 00 40\nDLIST 4000\n\nq\nSUM 2000 2001\nDLIST 4000\nQ\n", [] {
		     // The list at 4000 is a jump to itself, so it would never end without the pause. The
		     // empty line asks for a second page and q ends the listing; the SUM after it shows
		     // that q was consumed by the pause and not read as a command. The second DLIST checks
		     // that a capital Q works too.
		     std::string page;
		     for (int i = 0; i < 24; i++)
			     page += "4000: JMP 4000\n";
		     const std::string pause = "Press Return to continue ('q' to quit): ";
		     return "> " + page + pause + page + pause + "> SUM: AE\n> " + page + pause;
	     }()},
	    {"F 4200 42F9 02\nC 42FA 41 00 42\nDLIST 4200\n", "> > 4200: 240x MODE 2\n42F0: 10x MODE 2\n42FA: JVB 4200\n"},
	    {"F 4300 43F4 70\nC 43F5 41 00 43\nDLIST 4300\n", "> > 4300: 240x 8 BLANK\n43F0: 5x 8 BLANK\n43F5: JVB 4300\n"},
	    {"C 37FE 02 02\nC 3400 41 00 30\nC 3800 41 11 11\nDLIST 37FE\n", "> > > 37FE: 2x MODE 2\n3400: JVB 3000\n"},
	    {"C 3BFF 42\nC 3800 00 20 41 00 30\nDLIST 3BFF\n", "> > 3BFF: LMS 2000 MODE 2\n3802: JVB 3000\n"},
	    {"XYZ\nm2040\nCONTINUE\n", "Invalid command!\n> Invalid command!\n> Invalid command!\n"},
	    {"   \n", ""},
	};
	// The last display lists above have traced limits. 250 equal bytes from 4200 split into 240
	// and 10, the second run starting at 42F0. After 37FF the fetch goes on at 3400, so the JVB
	// 1111 placed at 3800 must not appear. The LMS at 3BFF takes its address from 3800 and 3801
	// and continues at 3802.
	for (const Step &step : steps) {
		SCOPED_TRACE(step.script);
		int result = -1;
		EXPECT_EQ(commands(step.script, &result), step.expected);
		// Result 1 tells the caller to go on emulating, which is also what the end of the script
		// gives. The initial -1 cannot pass for it.
		EXPECT_EQ(result, 1);
		if (step.check)
			step.check();
	}
}

// ANTIC's own word fetch latches GRAFP3 while player DMA runs; a listing must not.
TEST(MonitorConsole, DisplayListListingLeavesThePictureAlone)
{
	load_fixture();
	antic_player_bus_latch = 1;
	gtia_vdelay = 0;
	commands("DLIST 3000\n");
	// Put back by hand, as the latch is not among the values listed in test_state.cpp.
	antic_player_bus_latch = 0;
	// F3 is the value load_fixture stored. A listing that read through ANTIC's own fetch would
	// have replaced it with a byte of the display list.
	EXPECT_EQ(gtia_grafp3, 0xF3);
}

// Return repeats the last command word: D, M and LOOP go on from where they ended;
// the saved line survives between calls.
TEST(MonitorConsole, ReturnRepeatsTheCommandWordFromTheCurrentAddress)
{
	load_fixture();
	// One D from 2000 ends with the line at 2030, so the repeat must equal a D from 2031. In the
	// same way M shows 256 bytes, from 2040 to 213F, and goes on at 2140.
	EXPECT_EQ(commands("D 2000\n\n"), commands("D 2000\nD 2031\n"));
	EXPECT_EQ(commands("M 2040\n\n"), commands("M 2040\nM 2140\n"));
	EXPECT_EQ(commands("SUM 2000 2001\n"), "SUM: AE\n");
	// Only the word SUM is repeated, without its addresses, and a SUM without them prints nothing.
	// The word comes from the call before, so it outlives a session.
	EXPECT_EQ(commands("\n"), "");  // SUM without its arguments
	commands("BPC 2010\n");
	// A bare BPC reports the breakpoint instead of setting one, which shows again that the
	// argument was dropped.
	EXPECT_EQ(commands("\n"), "Breakpoint at PC=2010\n");
	commands(" BPC 2011\n");  // a line that begins with a blank repeats as nothing
	EXPECT_EQ(commands("\n"), "");
}

// The result is what monitor_run returns: 1 to go on emulating, 0 to quit. The check is null where
// the result is all there is to test.
struct Exit {
	const char *script;
	int result;
	std::function<void()> check;
};

TEST(MonitorConsole, ResumingCommandsReturnWhatTheCallerActsOn)
{
	// CONT leaves at once, so the BPC after it is never read and the address stays at D000, the
	// value that means no breakpoint. O steps over by instruction length: the three-byte JSR at
	// 200B stops at 200E, the two-byte BNE at 2019 at 201B.
	const Exit exits[] = {
	    {"CONT\nBPC 1234\n", 1, [] { EXPECT_EQ(monitor_break_addr, 0xD000); }},
	    {"QUIT\n", 0, nullptr},
	    {"exit\n", 0, nullptr},
	    {"", 1, nullptr},  // the end of input continues
	    {"G\n", 1, [] { EXPECT_EQ(monitor_break_step, 1); }},
	    {"R\n", 1, [] { EXPECT_TRUE(monitor_break_ret == 1 && monitor_ret_nesting == 1); }},
	    // O: a JSR or a branch gets a breakpoint after it, anything else a single step
	    {"SETPC 200B\nO\n", 1, [] { EXPECT_TRUE(monitor_break_addr == 0x200E && monitor_step_over == 1 && monitor_break_step == 0); }},
	    {"SETPC 2019\nO\n", 1, [] { EXPECT_TRUE(monitor_break_addr == 0x201B && monitor_step_over == 1); }},
	    {"SETPC 2000\nO\n", 1, [] { EXPECT_TRUE(monitor_break_addr == 0xD000 && monitor_step_over == 0 && monitor_break_step == 1); }},
	};
	for (const Exit &e : exits) {
		SCOPED_TRACE(e.script);
		load_fixture();
		// load_fixture leaves these two flags alone, and the rows for G and R set them. Clearing
		// them makes a check see what its own script did.
		monitor_break_step = 0;
		monitor_break_ret = 0;
		EXPECT_EQ(fixture::monitor_session(e.script).result, e.result);
		if (e.check)
			e.check();
	}
}

// Flags set in the monitor reach the processor's flag bytes before it returns, however
// it was entered.
TEST(MonitorConsole, FlagChangesReachTheProcessorFlagBytes)
{
	load_fixture();
	fixture::cpu_set_status(0x34);
	fixture::monitor_session("SETN 1\nSETV 1\nSETZ 1\nSETC 1\nSETI 0\n");
	EXPECT_EQ(fixture::cpu_status(), 0xF3);
	fixture::monitor_session("SETN 0\nSETV 0\nSETZ 0\nSETC 0\nCONT\n");
	EXPECT_EQ(fixture::cpu_status(), 0x30);
}

// One reason for the processor to stop, set up by hand, and the line the monitor must print for
// it. An empty line means it enters without giving a reason.
struct Entry {
	const char *what;
	std::function<void()> setup;
	const char *first_line;  // before the register line
};

TEST(MonitorConsole, EntryTellsWhyTheProcessorStopped)
{
	const Entry entries[] = {
	    {"nothing", [] {}, ""},
	    {"PC breakpoint", [] { monitor_break_addr = 0x2000; }, "(breakpoint at 2000)\n"},
	    {"scan line", [] { monitor_break_line = 0; }, "(breakpoint at scanline 0)\n"},
	    {"return", [] { monitor_break_ret = 1; monitor_ret_nesting = 0; }, "(returned)\n"},
	    {"return still nested", [] { monitor_break_ret = 1; monitor_ret_nesting = 1; }, ""},
	    {"step over", [] { monitor_break_addr = 0x2000; monitor_step_over = 1; }, ""},
	};
	for (const Entry &e : entries) {
		SCOPED_TRACE(e.what);
		load_fixture();
		// Must follow load_fixture, which clears monitor_step_over.
		e.setup();
		std::string out = fixture::monitor_session("").output;
		// With an empty script the output is the reason, the register line, and one prompt that
		// meets the end of input.
		EXPECT_EQ(out, std::string(e.first_line) + "  0   0 A=00 X=00 Y=00 S=FB P=--*--I-- PC=2000: A9 05     LDA #$05\n> \n");
		EXPECT_EQ(monitor_step_over, 0);
		EXPECT_TRUE(monitor_break_step == 0 && monitor_break_ret == 0);
		// The breakpoint that O places serves one stop, so entering the monitor has to remove it.
		// It is also not reported as a breakpoint, although the PC matches it.
		if (strcmp(e.what, "step over") == 0) {
			EXPECT_EQ(monitor_break_addr, 0xD000);
		}
		// The breakpoint and scan line a row sets would otherwise still match in the next row and
		// add their own line to its output. D000 and 999 are the values that mean none.
		monitor_break_addr = 0xD000;
		monitor_break_line = 999;
	}
}

// Counts all names directly in the directory, so a temporary file left behind by a failed write
// shows as one more.
int directory_entries(const std::string &dir)
{
	int n = 0;
	for ([[maybe_unused]] auto &e : std::filesystem::directory_iterator(dir))
		n++;
	return n;
}

// Runs in the child process of an exit test, because the lowered limit holds for the whole process
// and an ordinary user cannot raise the hard limit again.
[[noreturn]] void write_with_file_size_limit(rlim_t bytes, const std::string &path)
{
	// By default a write past the limit kills the process with this signal. Ignored, the write
	// fails with EFBIG instead, and the monitor gets the chance to report it.
	signal(SIGXFSZ, SIG_IGN);
	struct rlimit limit;
	limit.rlim_cur = limit.rlim_max = bytes;
	setrlimit(RLIMIT_FSIZE, &limit);
	std::string out = fixture::monitor_session("WRITE 0 FFFF " + path + "\n").output;
	// The exit status carries the verdict to the parent: 0 only when the monitor named the file
	// and the reason. _Exit ends the child without running exit handlers.
	std::_Exit(out.find(path + ": File too large") != std::string::npos ? 0 : 1);
}

TEST(MonitorConsole, ReadAndWriteMemoryFiles)
{
	load_fixture();
	fixture::TempDir dir;
	// Declared after dir, so it is destroyed first: the process leaves the directory before the
	// directory is removed. The relative names in the scripts, and the default memdump.dat, depend
	// on this change of directory.
	fixture::ChangeDir cd(dir.path());
	std::string data = dir.write("data.bin", "\x11\x22\x33\x44\x55");
	dir.write("empty.bin", "");

	EXPECT_EQ(commands("READ " + data + " 5000 4\n"), "");
	// The file has five bytes and four were asked for, so the fifth place in memory must still be
	// 00.
	EXPECT_EQ(memcmp(&mem_ram[0x5000], "\x11\x22\x33\x44\x00", 5), 0);
	EXPECT_EQ(commands("READ " + data + " FFFE 2\n"), "");
	EXPECT_TRUE(mem_ram[0xFFFE] == 0x11 && mem_ram[0xFFFF] == 0x22);
	// past the end of memory, or arguments missing: nothing happens
	EXPECT_EQ(commands("READ " + data + " FFFF 2\nREAD " + data + " 5000\nREAD\n"), "> > ");
	// Two bytes from FFFF would need address 10000. A READ that wrapped round would have put the
	// second byte, 22, here.
	EXPECT_EQ(mem_ram[0x0000], 0x00);
	EXPECT_EQ(commands("READ missing.bin 5000 4\nREAD empty.bin 5000 4\nREAD " + dir.path() + " 5000 4\n"),
	          "missing.bin: No such file or directory\n> empty.bin: nothing to read\n> " + dir.path() +
	              ": Is a directory\n");

	// Both addresses are included, so 2000 to 2003 is four bytes and 2040 to 2047 eight. Without a
	// name the dump goes to memdump.dat, and an end before the start creates no file.
	EXPECT_EQ(commands("WRITE 2000 2003 out.bin\nWRITE 2040 2047\nWRITE 2001 2000 never.bin\n"), "> > ");
	EXPECT_EQ(fixture::read_file(dir.file("out.bin")), (std::vector<unsigned char>{0xA9, 0x05, 0x8D, 0x00}));
	EXPECT_EQ(fixture::read_file(dir.file("memdump.dat")).size(), 8u);
	EXPECT_FALSE(std::filesystem::exists(dir.file("never.bin")));
	EXPECT_EQ(commands("WRITE FFFE FFFF top.bin\n"), "");
	// 11 and 22 are the bytes the READ to FFFE put there earlier in this test.
	EXPECT_EQ(fixture::read_file(dir.file("top.bin")), (std::vector<unsigned char>{0x11, 0x22}));
	EXPECT_EQ(commands("WRITE 0 1 no/such/dir.bin\nWRITE 0 1 " + dir.path() + "\n"),
	          "no/such/dir.bin: No such file or directory\n> " + dir.path() + ": Is a directory\n");

	// a write that fails part-way (the disk is full) keeps the old file and leaves nothing else
	int before = directory_entries(dir.path());
	// The dump is 65536 bytes against a limit of 1000, so it fails after it has begun. The old
	// out.bin must keep its four bytes.
	EXPECT_EXIT(write_with_file_size_limit(1000, dir.file("out.bin")), testing::ExitedWithCode(0), "");
	EXPECT_EQ(fixture::read_file(dir.file("out.bin")).size(), 4u);
	EXPECT_EQ(directory_entries(dir.path()), before);
}

// A dump written to a pipe that is being read, or to a file with a second name, goes
// where it is sent: the pipe stays a pipe and gets the bytes, both names show them.
TEST(MonitorConsole, WriteReachesPipesAndEveryNameOfAFile)
{
	load_fixture();
	fixture::TempDir dir;
	std::vector<unsigned char> all(mem_ram, mem_ram + 0x10000);
	{
		// The reader makes the pipe and starts reading before the command opens it. The pipe is
		// removed with the reader, so it has to be checked inside this block.
		fixture::PipeReader reader(dir.file("pipe"));
		EXPECT_EQ(commands("WRITE 0 FFFF " + dir.file("pipe") + "\n"), "");
		// bytes() waits until the reader has ended, so the comparison sees the whole dump.
		EXPECT_EQ(reader.bytes(), all);
		EXPECT_TRUE(std::filesystem::is_fifo(dir.file("pipe")));
	}
	std::string first = dir.write("first.bin", "old");
	std::filesystem::create_hard_link(first, dir.file("second.bin"));
	EXPECT_EQ(commands("WRITE 2000 2003 " + dir.file("second.bin") + "\n"), "");
	const std::vector<unsigned char> code = {0xA9, 0x05, 0x8D, 0x00};
	// The command named second.bin, so finding the new bytes under the first name proves that the
	// file itself was written. A new file renamed over second.bin would leave "old" here and a
	// link count of 1.
	EXPECT_EQ(fixture::read_file(first), code);
	EXPECT_EQ(fixture::read_file(dir.file("second.bin")), code);
	EXPECT_EQ(std::filesystem::hard_link_count(first), 2u);

	// nobody reads the pipe: the monitor says so at once and waits for no reader
	std::string lonely = dir.file("lonely");
	ASSERT_EQ(mkfifo(lonely.c_str(), 0644), 0);
	// Runs on another thread, because opening a pipe for writing normally blocks until a reader
	// comes, and that would hang the whole run.
	auto session = std::async(std::launch::async, [&] { return commands("WRITE 0 1 " + lonely + "\n"); });
	if (session.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
		// A non-blocking open for reading succeeds at once and gives the stuck writer its reader.
		// Without it the future from std::async would wait in its destructor and the test would
		// never end.
		int release = open(lonely.c_str(), O_RDONLY | O_NONBLOCK);  // lets the test end
		session.wait();
		close(release);
		FAIL() << "WRITE waited for a reader";
	}
	// This is the text for ENXIO, the answer to a non-blocking open for writing when the pipe has
	// no reader.
	EXPECT_EQ(session.get(), lonely + ": No such device or address\n");
	EXPECT_TRUE(std::filesystem::is_fifo(lonely));
}

TEST(MonitorConsole, ShellEscapeRunsTheTypedLineOnce)
{
	load_fixture();
	fixture::TempDir dir;
	fixture::ChangeDir cd(dir.path());
	// The empty line must not repeat the shell command, and a bare ! runs nothing. Because the
	// command appends, a second run would leave "one" in the file twice.
	EXPECT_EQ(commands("!echo one >> shell.txt\n\n!\n"), "> > ");
	EXPECT_EQ(fixture::read_file(dir.file("shell.txt")), (std::vector<unsigned char>{'o', 'n', 'e', '\n'}));
}

TEST(MonitorLabels, LabelFilesLoadListAndRoundTrip)
{
	load_fixture();
	fixture::TempDir dir;
	std::string long_name(300, 'L');
	// Seven of the 16 lines are labels. Characters before the number that are not part of it, such
	// as $ or zz, are skipped, but a minus is refused. Names may contain blanks, and the line end,
	// \r included, is not part of them.
	std::string file = dir.write("labels.txt",
	                             "$2000 START\n"
	                             "0x2010\tCOPY LOOP\r\n"
	                             "2040   TEXT\n"
	                             "200 THREE\n"         // three digits
	                             "12345 FIVE\n"        // too large
	                             "-2000 MINUS\n"       // a minus before the digits
	                             "2000: COLON\n"       // no separator after the digits
	                             "00002040 EIGHT\n"    // eight digits are still a number
	                             "000002040 NINE\n"    // nine are not
	                             "2000\n"              // no name
	                             "2000    \n"          // only blanks after the number
	                             "BEEF\n"              // no value
	                             "zz2000 AFTER GARBAGE\n"
	                             "2000 " + long_name + "\n"  // longer than a line may be
	                             "3000 START\n"        // duplicates are kept
	                             "ffff last");         // no line end
	EXPECT_EQ(commands("LABELS LOAD " + file + "\n"),
	          "Line 14 is longer than 255 characters: ignored\nLoaded 7 labels\n");
	// LOAD uses the file's labels alone and turns the built-in ones off; ADD, further down, turns
	// them on again.
	EXPECT_EQ(monitor_labels_builtin, 0);
	const std::string listing = lines({"2000 START", "2010 COPY LOOP", "2040 TEXT", "2040 EIGHT", "2000 AFTER GARBAGE",
	                                   "3000 START", "FFFF last"});
	EXPECT_EQ(commands("LABELS LIST\n"), listing);
	// user labels name operands in listings (the first of a value) and work as arguments
	std::string d = commands("D 2019\n");
	EXPECT_EQ(d.substr(0, d.find('\n')), "2019: D0 F5     BNE $2010   ;COPY LOOP");
	// START is in the list twice and the first, 2000, wins; the case of the letters does not
	// matter. CIOV is a built-in name and unknown after LOAD, so the second BPC only reports the
	// breakpoint already set.
	EXPECT_EQ(commands("BPC start\nBPC CIOV\n"), "Breakpoint at PC=2000\n> Breakpoint at PC=2000\n");

	// the listing is itself a label file
	std::string copy = dir.write("copy.txt", listing);
	// Seven labels and not 14: ADD puts the built-in labels beside the file's, but the user labels
	// from before are replaced.
	EXPECT_EQ(commands("LABELS ADD " + copy + "\nLABELS LIST\n"), "Loaded 7 labels\n> " + listing);
	EXPECT_EQ(monitor_labels_builtin, 1);
	// a file that cannot be opened keeps the labels
	EXPECT_EQ(commands("LABELS LOAD " + dir.file("none.txt") + "\n"), dir.file("none.txt") + ": No such file or directory\n");
	EXPECT_EQ(monitor_user_labels.size(), 7u);
	// and so does one that opens but cannot be read
	EXPECT_EQ(commands("LABELS ADD " + dir.path() + "\nLABELS LIST\n"), dir.path() + ": Is a directory\n> " + listing);
	// OFF drops the user labels as well as the built-in ones.
	EXPECT_EQ(commands("LABELS OFF\nLABELS\n"),
	          "> Built-in labels are disabled.\nThere are no user-defined labels.\n" + LABELS_USAGE);
}

TEST(MonitorLabels, LongListsPauseAndStop)
{
	load_fixture();
	// Each call enters the monitor anew, and the labels add up across the calls. The 60 of them
	// are enough for two full pages and more.
	for (int i = 0; i < 60; i++)
		commands("LABELS SET L" + std::to_string(i) + " " + std::to_string(1000 + i) + "\n");
	std::string out = commands("LABELS LIST\n\nq\n");
	const std::string pause = "Press Return to continue ('q' to quit): ";
	size_t first = out.find(pause);
	ASSERT_NE(first, std::string::npos);
	// The first page has 23 lines before the pause and the following one 24. That makes 47 of 60
	// labels, so q stops the list while there is more to show.
	EXPECT_EQ(std::count(out.begin(), out.begin() + first, '\n'), 23);
	size_t second = out.find(pause, first + 1);
	ASSERT_NE(second, std::string::npos);
	EXPECT_EQ(std::count(out.begin() + first, out.begin() + second, '\n'), 24);
	EXPECT_EQ(out.substr(second + pause.size()), "");  // "q" ended it
	// the end of input ends the listing as well
	std::string cut = commands("LABELS LIST\n");
	// At the end of input the monitor writes a line end after the unanswered pause, which is the
	// one extra character here.
	EXPECT_EQ(cut.substr(cut.size() - pause.size() - 1), pause + "\n");
}

// Hostile console input: the monitor answers, never crashes, and always comes back.
TEST(MonitorConsole, BadInputIsAnsweredAndEveryPromptEndsAtEndOfInput)
{
	const std::string too_long = "Line too long (at most 127 characters)\n";
	const std::string any = "(any)";  // only that it returns
	// Needed before the table: one row takes its expected text from commands("M 0\n"), which runs
	// while the table is being built.
	load_fixture();
	struct Bad {
		std::string script;
		std::string expected;
	} bad[] = {
	    {std::string(127, ' ') + "\n", ""},
	    {"M " + std::string(125, '0') + "\n", commands("M 0\n")},
	    {std::string(128, 'M') + "\nSUM 2000 2001\n", too_long + "> SUM: AE\n"},
	    {"!" + std::string(5000, 'x') + "\n", too_long},
	    {"BPC 10000\nBPC FFFFFFFFFFFFFFFFFFFF\nF 0 10000 1\nSUM 0 FFFF\n", any},
	    {"M FFF8\n", any},
	    {"D FFFF\n", any},
	    {"S FFFE FFFF 00 00 00\n", "Found at FFFE\nFound at FFFF\n"},
	    {"S 0 FFFF" + [] {
		     // 23 words of five characters after "S 0 FFFF" make a line of 123, still within the
		     // 127 allowed. The pattern is 46 bytes long and occurs nowhere.
		     std::string words;
		     for (int i = 0; i < 23; i++)
			     words += " ABCD";
		     return words;
	     }() + "\n", ""},
	    {"RAM 0 FFFF\nROM 0 FFFF\nHARDWARE FFFF FFFF\nRAM 0 FFFF\n", any},
	    {"LOOP FF81\nLOOP FF82\n", any},
	    {"A 7000\nLDA 1234\n" + std::string(200, 'N') + "\n",  // the assembler at end of input
	     "Simple assembler (enter empty line to exit)\n7000: 7003: " + too_long + "7003: \n"},
	    {"A 2000\nLDA #$", any},                                      // a last line without its end
	    {"HELP\n", any},
	    {"DLIST 4000\n", any},                                        // JMP to itself, page after page
	    {"LABELS SET\nLABELS SET X\nLABELS LOAD /\n", any},
	    {std::string("\0\0\n\x01\xff\n", 6), "> Invalid command!\n"},
	};
	for (const Bad &b : bad) {
		SCOPED_TRACE(b.script.substr(0, 60));
		// Rows overwrite memory or change its attributes, so each starts from a fresh load.
		load_fixture();
		// A display list jump to 4000, placed at 4000, for the DLIST row. It must come after the
		// load.
		fixture::cpu_poke(0x4000, {0x01, 0x00, 0x40});
		int result = -1;
		std::string out = commands(b.script, &result);
		EXPECT_EQ(result, 1);
		// Rows marked any are only required to come back with result 1; their text is not
		// compared.
		if (b.expected != any) {
			EXPECT_EQ(out, b.expected);
		}
	}
	// C, the assembler and S wrap at the top of memory
	load_fixture();
	commands("C FFFF 1234\n");
	// The low byte goes to FFFF and the high byte to the next address, which is 0000.
	EXPECT_TRUE(mem_ram[0xFFFF] == 0x34 && mem_ram[0x0000] == 0x12);
	commands("A FFFF\nLDA 1234\n\n");
	// LDA 1234 is AD 34 12, so the opcode is the last byte of memory and the operand the first
	// two. The search below has to follow the same wrap to find it at FFFF.
	EXPECT_TRUE(mem_ram[0xFFFF] == 0xAD && mem_ram[0x0000] == 0x34 && mem_ram[0x0001] == 0x12);
	EXPECT_EQ(commands("S FFFF FFFF AD 34 12\n"), "Found at FFFF\n");
}

} // namespace
