// The monitor's labels (the built-in table, user labels and label files) and the
// parsers for command arguments.
#include <cerrno>
#include <cstring>

#include "core/util.h"
#include "textui/monitor.h"

// Holds the label tables and turns the words of a command line into values. For addresses and
// bytes the parsers cut a token at monitor_token_cursor and hand it to monitor_parse_value, which
// reads it as a hexadecimal number or a label. User labels come before the built-in table in both
// directions, name to value and value to name. Parsing uses up the line, so the cursor must first
// be set to a writable line, and arguments can be taken only in order.
int monitor_labels_builtin = 1;
std::vector<MonitorLabel> monitor_user_labels;
char *monitor_token_cursor;

namespace {

bool same_name(const char *a, const char *b)
{
	for (; *a && *b; a++, b++)
		if (!util_char_equal_nocase(*a, *b))
			return false;
	// True only if both strings ended together, so a mere prefix does not match.
	return *a == *b;
}

int hex_digit(int c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	return -1;
}

// A label file line: a number of at least four hexadecimal digits (anything before it
// that is not a minus sign is skipped), a blank or a tab, then the name.
bool parse_label_line(const char *line, MonitorLabel *label)
{
	uint32_t value = 0;
	int digits = 0;
	const char *p = line;
	for (;; p++) {
		int d = hex_digit((unsigned char)*p);
		if (d >= 0) {
			// Eight digits are the most that fit in value without overflow.
			if (++digits > 8)
				return false;
			value = value * 16 + (uint32_t)d;
			continue;
		}
		// A run of fewer than four digits was part of the skipped text. In "al 000600 .start" the
		// a counts as a digit until the l resets it; then 000600 gives 0600 and the name is
		// ".start".
		if (digits < 4) {
			if (*p == '-' || *p == '\0')
				return false;
			value = 0;
			digits = 0;
			continue;
		}
		if (*p != ' ' && *p != '\t')
			return false;
		break;
	}
	if (value > 0xFFFF)
		return false;
	while (*p == ' ' || *p == '\t')
		p++;
	if (*p == '\0')
		return false;
	label->name = p;
	label->value = (uint16_t)value;
	return true;
}

} // namespace

// The pointer leads into the vector and is valid only until the table changes.
MonitorLabel *monitor_find_user_label(const char *name)
{
	for (MonitorLabel &l : monitor_user_labels)
		if (same_name(l.name.c_str(), name))
			return &l;
	return nullptr;
}

const uint16_t *monitor_find_label(const char *name)
{
	if (const MonitorLabel *l = monitor_find_user_label(name))
		return &l->value;
	if (monitor_labels_builtin)
		for (const MonitorBuiltinLabel *b = monitor_builtin_labels; b->name != nullptr; b++)
			if (same_name(b->name, name))
				return &b->value;
	return nullptr;
}

const char *monitor_label_for_value(uint16_t value, int writes)
{
	for (const MonitorLabel &l : monitor_user_labels)
		if (l.value == value)
			return l.name.c_str();
	if (!monitor_labels_builtin)
		return nullptr;
	for (const MonitorBuiltinLabel *b = monitor_builtin_labels; b->name != nullptr; b++) {
		if (b->value != value)
			continue;
		// a write register shares its address with the read register listed before it
		if (writes && b[1].name != nullptr && b[1].value == value)
			return b[1].name;
		return b->name;
	}
	return nullptr;
}

// On failure *out is left as it was, which lets callers preset a default. A token that is both a
// number and a label of another value is refused: with a label ADD at 0600, the user must type
// 0ADD or 600.
int monitor_parse_value(const char *token, uint16_t *out)
{
	int number = util_parse_hex(token);
	bool valid = number >= 0 && number <= 0xFFFF;
	const uint16_t *label = monitor_find_label(token);
	if (label == nullptr) {
		if (!valid)
			return 0;
		*out = (uint16_t)number;
		return 1;
	}
	if (valid && number != *label) {
		fprintf(monitor_output(), "%s is ambiguous. Use 0%X or %X instead.\n", token, number, *label);
		return 0;
	}
	*out = *label;
	return 1;
}

// Cuts the token out in place by writing a NUL over the space behind it. Only spaces separate
// tokens; a tab is part of one.
char *monitor_next_token(void)
{
	char *p = monitor_token_cursor;
	if (p == nullptr)
		return nullptr;
	while (*p == ' ')
		p++;
	if (*p == '\0') {
		monitor_token_cursor = p;
		return nullptr;
	}
	char *token = p;
	while (*p != '\0' && *p != ' ')
		p++;
	// At the end of the line the cursor stays on the NUL, so further calls return null and don't
	// run past the buffer.
	if (*p == ' ')
		*p++ = '\0';
	monitor_token_cursor = p;
	return token;
}

int monitor_get_address(uint16_t *out)
{
	char *token = monitor_next_token();
	return token != nullptr && monitor_parse_value(token, out);
}

int monitor_get_byte(uint8_t *out)
{
	uint16_t v;
	if (monitor_get_address(&v) && v < 0x100) {
		*out = (uint8_t)v;
		return 1;
	}
	fputs("Invalid argument!\n", monitor_output());
	return 0;
}

// Stops at the first failure, so a may have been changed even when the result is 0.
int monitor_get_two_words(uint16_t *a, uint16_t *b)
{
	return monitor_get_address(a) && monitor_get_address(b);
}

int monitor_get_three_words(uint16_t *a, uint16_t *b, uint16_t *c)
{
	return monitor_get_address(a) && monitor_get_address(b) && monitor_get_address(c);
}

int monitor_get_flag(void)
{
	char *token = monitor_next_token();
	int v = token != nullptr ? util_parse_bool(token) : -1;
	if (v < 0)
		fputs("Invalid argument (should be 0 or 1)!\n", monitor_output());
	return v;
}

int monitor_get_range(uint16_t *lo, uint16_t *hi)
{
	// Equal ends are accepted and mean a single address.
	if (monitor_get_two_words(lo, hi) && *hi >= *lo)
		return 1;
	fputs("Missing or bad argument!\n", monitor_output());
	return 0;
}

void monitor_free_user_labels(void)
{
	monitor_user_labels.clear();
	monitor_user_labels.shrink_to_fit();
}

void monitor_load_labels(const char *file)
{
	FILE *out = monitor_output();
	if (file == nullptr || *file == '\0') {
		fputs("You must specify a filename\n", out);
		return;
	}
	FILE *f = fopen(file, "rb");
	if (f == nullptr) {
		fprintf(out, "%s: %s\n", file, strerror(errno));
		return;
	}
	// read into a table of its own: a file that fails part-way keeps the labels in use
	std::vector<MonitorLabel> labels;
	std::string line;
	bool too_long;
	int number = 0;
	// Reset so that an error left from earlier is not reported for this file.
	errno = 0;
	while (util_read_line(f, line, MONITOR_LABEL_LINE_MAX, &too_long)) {
		number++;
		if (too_long) {
			fprintf(out, "Line %d is longer than %d characters: ignored\n", number, MONITOR_LABEL_LINE_MAX);
			continue;
		}
		MonitorLabel label;
		// Lines that don't parse are skipped without a message, and only accepted ones enter the
		// final count.
		if (parse_label_line(line.c_str(), &label))
			labels.push_back(std::move(label));
	}
	int err = ferror(f) ? (errno != 0 ? errno : EIO) : 0;
	fclose(f);
	if (err != 0) {
		fprintf(out, "%s: %s\n", file, strerror(err));
		return;
	}
	monitor_user_labels = std::move(labels);
	fprintf(out, "Loaded %d labels\n", (int)monitor_user_labels.size());
}
