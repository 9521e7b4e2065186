/*
 * Turns button readings into characters from a 3 x 3 grid of cells and draws that grid from the
 * images of a skin. vkbd_watch_buttons queues new presses with their directions, and
 * vkbd_take_press uses up one per step, returning a character, switching the layout or reporting
 * SELECT or START. Input and drawing share the selected cell, the two layout switches and
 * vkbd_redraw. Nothing is drawn until a skin is loaded and a surface attached.
 */
#include "frontend/vkbd.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "core/log.h"
#include "frontend/browser.h"
#include "frontend/draw.h"
#include "frontend/pad.h"

int vkbd_shift;
int vkbd_numbers;
int vkbd_column = 1;
int vkbd_row = 1;
int vkbd_redraw;
uint32_t vkbd_prev_buttons;
VkbdPress vkbd_presses[VKBD_PRESS_QUEUE];
int vkbd_press_count;
int vkbd_press_kept;

std::vector<std::string> vkbd_skin_names;
int vkbd_skin_index = -1;
int vkbd_rescan = 1;
SDL_Surface *vkbd_images[VKBD_SKIN_IMAGES];
int vkbd_loaded;
SDL_Surface *vkbd_target;
int vkbd_origin_x, vkbd_origin_y;

namespace {

const uint32_t DPAD = PAD_UP | PAD_RIGHT | PAD_DOWN | PAD_LEFT;
int loaded_index = -1;  // the skin whose images are shown

bool is_selection_image(int i)
{
	// Images come in threes, one group per layout, and the third holds the selection tiles.
	return i % 3 == 2;
}

void free_images(SDL_Surface **images)
{
	for (int i = 0; i < VKBD_SKIN_IMAGES; i++) {
		SDL_FreeSurface(images[i]);
		images[i] = nullptr;
	}
}

// All twelve images of a skin, each big enough for its use, or none (failed names the first
// that did not load).
bool load_images(const std::string &dir, SDL_Surface **images, std::string *failed)
{
	for (int i = 0; i < VKBD_SKIN_IMAGES; i++) {
		std::string path = std::string(VKBD_SKIN_DIR) + dir + VKBD_SKIN_FILES[i];
		// The selection image holds 3 x 3 tiles, so it must be at least 192 pixels each way; the
		// others need 150.
		int need = is_selection_image(i) ? 3 * VKBD_TILE : VKBD_SIZE;
		images[i] = draw_load_picture(path.c_str(), need, need, 0, 0, 1);
		if (images[i] == nullptr) {
			*failed = path;
			// Frees all twelve entries, so the caller's array must start out null where nothing is
			// loaded yet; SDL_FreeSurface accepts null.
			free_images(images);
			return false;
		}
	}
	return true;
}

// The cell the d-pad points at: a direction and its opposite together are the middle.
void select_cell(uint32_t buttons)
{
	int column = (buttons & PAD_LEFT) && !(buttons & PAD_RIGHT) ? 0 : (buttons & PAD_RIGHT) && !(buttons & PAD_LEFT) ? 2 : 1;
	int row = (buttons & PAD_UP) && !(buttons & PAD_DOWN) ? 0 : (buttons & PAD_DOWN) && !(buttons & PAD_UP) ? 2 : 1;
	if (column != vkbd_column || row != vkbd_row)
		vkbd_redraw = 1;
	vkbd_column = column;
	vkbd_row = row;
}

void list_skins(void)
{
	char *names[VKBD_MAX_SKINS];
	int n = browser_list_subdirectories(VKBD_SKIN_DIR, VKBD_MAX_SKINS, names);
	vkbd_skin_names.clear();
	for (int i = 0; i < n; i++) {
		vkbd_skin_names.push_back(names[i]);
		// The listing hands over ownership of each name, so it is released once copied.
		free(names[i]);
	}
}

} // namespace

void vkbd_watch_buttons(uint32_t buttons)
{
	uint32_t others = buttons & ~DPAD;
	// A press starts only from no button but the d-pad: B added while A is held queues nothing
	// until both are up.
	if (vkbd_prev_buttons == 0 && others != 0) {
		vkbd_press_kept = vkbd_press_count < VKBD_PRESS_QUEUE;
		if (vkbd_press_kept)
			vkbd_presses[vkbd_press_count++] = {others, 0};
	}
	// a direction pressed while the newest press is still held belongs to it, also when
	// it goes down a moment after the face button or is let go before it; the directions
	// of a dropped press would make the one before it another key
	if (vkbd_press_kept && vkbd_press_count > 0 && (others & vkbd_presses[vkbd_press_count - 1].buttons) != 0)
		vkbd_presses[vkbd_press_count - 1].dpad |= buttons & DPAD;
	vkbd_prev_buttons = others;
}

int vkbd_take_press(uint32_t buttons)
{
	if (vkbd_press_count == 0) {
		select_cell(buttons);
		return 0;
	}
	// Copied out before the queue moves down over it.
	VkbdPress p = vkbd_presses[0];
	vkbd_press_count--;
	for (int i = 0; i < vkbd_press_count; i++)
		vkbd_presses[i] = vkbd_presses[i + 1];
	// Uses the directions stored with the press, not those held now, and must come before the
	// lookup, which reads the selected row and column.
	select_cell(p.dpad);
	int place = p.buttons & PAD_X ? 0 : p.buttons & PAD_Y ? 1 : p.buttons & PAD_B ? 2 : p.buttons & PAD_A ? 3 : -1;
	if (place >= 0)
		return vkbd_layouts[vkbd_shift + 2 * vkbd_numbers][vkbd_row][vkbd_column][place];
	if (p.buttons & PAD_L) {
		vkbd_numbers = !vkbd_numbers;
		vkbd_redraw = 1;
	} else if (p.buttons & PAD_R) {
		vkbd_shift = !vkbd_shift;
		vkbd_redraw = 1;
	} else if (p.buttons & PAD_SELECT) {
		return 1;
	} else if (p.buttons & PAD_START) {
		return 2;
	}
	return 0;
}

int vkbd_read_char(uint32_t buttons)
{
	vkbd_watch_buttons(buttons);
	return vkbd_take_press(buttons);
}

// Buttons held now count as seen, so vkbd_watch_buttons starts no press until they have all been
// let go.
void vkbd_note_buttons(uint32_t buttons)
{
	vkbd_prev_buttons = buttons & ~DPAD;
	vkbd_press_count = 0;
	vkbd_press_kept = 0;
}

int vkbd_load_skins(void)
{
	if (vkbd_rescan) {
		list_skins();
		if (vkbd_skin_names.empty()) {
			printf("no keyboard skin in %s directory !\n", VKBD_SKIN_DIR);
			exit(1);
		}
		// An index that still fits the new list is kept. Otherwise the skin named default is
		// chosen, in any letter case, or the first one when there is none. Names end in a slash,
		// hence the one in the comparison.
		if (vkbd_skin_index < 0 || vkbd_skin_index >= (int)vkbd_skin_names.size()) {
			vkbd_skin_index = 0;
			for (size_t i = 0; i < vkbd_skin_names.size(); i++)
				if (strcasecmp(vkbd_skin_names[i].c_str(), "default/") == 0) {
					vkbd_skin_index = (int)i;
					break;
				}
		}
		vkbd_rescan = 0;
	}
	// A rescan alone refreshes the names; images already loaded stay.
	if (vkbd_loaded)
		return 1;
	std::string failed;
	if (!load_images(vkbd_skin_names[vkbd_skin_index], vkbd_images, &failed)) {
		fprintf(stderr, "Cannot load the keyboard picture %s\n", failed.c_str());
		exit(1);
	}
	vkbd_loaded = 1;
	loaded_index = vkbd_skin_index;
	return 1;
}

int vkbd_change_skin(void)
{
	if (vkbd_skin_index < 0 || vkbd_skin_index >= (int)vkbd_skin_names.size()) {
		vkbd_skin_index = loaded_index;
		return 0;
	}
	// Loaded into a separate array, so the shown skin stays whole if a picture fails; the old
	// images are freed only after all twelve have loaded.
	SDL_Surface *images[VKBD_SKIN_IMAGES] = {};
	std::string failed;
	if (!load_images(vkbd_skin_names[vkbd_skin_index], images, &failed)) {
		log_print("Cannot load the keyboard picture %s", failed.c_str());
		// Puts the index back to the skin still on screen.
		vkbd_skin_index = loaded_index;
		return 0;
	}
	free_images(vkbd_images);
	for (int i = 0; i < VKBD_SKIN_IMAGES; i++)
		vkbd_images[i] = images[i];
	vkbd_loaded = 1;
	loaded_index = vkbd_skin_index;
	vkbd_redraw = 1;
	return 1;
}

void vkbd_attach(SDL_Surface *surface)
{
	vkbd_target = surface;
	vkbd_set_offset(0, 0);
}

// Offsets count from the bottom right corner, and negative ones move the keyboard inwards. On a
// 320 x 240 surface, 0, 0 puts the origin at 170, 90.
void vkbd_set_offset(int dx, int dy)
{
	if (vkbd_target == nullptr)
		return;
	vkbd_origin_x = vkbd_target->w + dx - VKBD_SIZE;
	vkbd_origin_y = vkbd_target->h + dy - VKBD_SIZE;
}

void vkbd_draw(int transparent)
{
	if (!vkbd_loaded || vkbd_target == nullptr)
		return;
	int layout = vkbd_shift + 2 * vkbd_numbers;
	vkbd_redraw = 0;
	bool centre = vkbd_column == 1 && vkbd_row == 1;
	// The group's first image serves only the opaque keyboard with the centre selected; otherwise
	// the second is used, and a transparent keyboard at the centre gets no selection tile.
	vkbd_blit(vkbd_images[3 * layout + (!centre || transparent ? 1 : 0)]);
	if (centre && transparent)
		return;
	// Tiles lie 64 pixels apart in the image but land 43 apart on screen: column 2 is read at 128
	// and drawn at 86, ending exactly at the keyboard's width of 150.
	SDL_Rect src = {(Sint16)(VKBD_TILE * vkbd_column), (Sint16)(VKBD_TILE * vkbd_row), VKBD_TILE, VKBD_TILE};
	SDL_Rect dst = {(Sint16)(vkbd_origin_x + VKBD_CELL_STEP * vkbd_column),
	                (Sint16)(vkbd_origin_y + VKBD_CELL_STEP * vkbd_row), 0, 0};
	SDL_BlitSurface(vkbd_images[3 * layout + 2], &src, vkbd_target, &dst);
}

void vkbd_blit(SDL_Surface *image)
{
	if (vkbd_target == nullptr || image == nullptr)
		return;
	// SDL_BlitSurface takes only the position from this rectangle, so the zero size does not clip
	// the image.
	SDL_Rect dst = {(Sint16)vkbd_origin_x, (Sint16)vkbd_origin_y, 0, 0};
	SDL_BlitSurface(image, nullptr, vkbd_target, &dst);
}
