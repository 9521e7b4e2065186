// The virtual keyboard: 3 x 3 cells of four characters over the emulated picture; the
// d-pad selects a cell and X, Y, B, A pick its characters. L switches to the numbers
// and control codes, R to shift. Its look is a skin: twelve PNGs in "./graphics/<name>/".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Surface;

#define VKBD_SIZE 150        // the keyboard's width and height on screen
#define VKBD_CELL_STEP 43    // from one cell to the next
#define VKBD_TILE 64         // a cell's tile in the selection image
#define VKBD_SKIN_IMAGES 12
#define VKBD_MAX_SKINS 128
#define VKBD_SKIN_DIR "./graphics/"

// layout (shift + 2 x numbers), row, column: the characters for X, Y, B, A and a 0
extern const int32_t vkbd_layouts[4][3][3][5];
extern const char *const VKBD_SKIN_FILES[VKBD_SKIN_IMAGES];

// Input state
extern int vkbd_shift;
extern int vkbd_numbers;
extern int vkbd_column;  // 0-2, 1 the centre
extern int vkbd_row;
extern int vkbd_redraw;
extern uint32_t vkbd_prev_buttons;  // the buttons other than the d-pad at the last reading

// Presses not taken yet, oldest first: the keyboard acts on one per step, so a tap between
// two steps, or during a typed key's hold, is kept until then. A typed key takes about
// 450 ms, so quick taps wait here: room for more than a screen line of them. A press that
// finds the queue full is dropped whole; its directions never reach the press before it.
#define VKBD_PRESS_QUEUE 64
struct VkbdPress {
	uint32_t buttons;  // the buttons other than the d-pad that went down
	uint32_t dpad;     // the directions held with them
};
extern VkbdPress vkbd_presses[VKBD_PRESS_QUEUE];
extern int vkbd_press_count;
extern int vkbd_press_kept;  // the press held now is the newest of the queue

// Skins
extern std::vector<std::string> vkbd_skin_names;  // each ending in "/"
extern int vkbd_skin_index;                       // -1 until the first load
extern int vkbd_rescan;
extern SDL_Surface *vkbd_images[VKBD_SKIN_IMAGES];
extern int vkbd_loaded;
extern SDL_Surface *vkbd_target;
extern int vkbd_origin_x, vkbd_origin_y;

// A reading and a step at once: 0 nothing, 1 SELECT, 2 START, else a character code
int vkbd_read_char(uint32_t buttons);
// A reading between steps: a press from no button (the d-pad aside) is kept for a step.
void vkbd_watch_buttons(uint32_t buttons);
// A step: the oldest kept press, as vkbd_read_char answers; with none the selection
// follows the d-pad held in buttons and the result is 0.
int vkbd_take_press(uint32_t buttons);
// Take these buttons as already seen, so holding them is no fresh press; kept presses go.
void vkbd_note_buttons(uint32_t buttons);
// 1 when loaded; without a usable skin the program ends with status 1.
int vkbd_load_skins(void);
// Load the skin at vkbd_skin_index; a skin that does not load leaves the shown one (0).
int vkbd_change_skin(void);
void vkbd_attach(SDL_Surface *surface);
void vkbd_set_offset(int dx, int dy);
void vkbd_draw(int transparent);
void vkbd_blit(SDL_Surface *image);
