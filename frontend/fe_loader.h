// Game loading and hot keys. Not built yet.
#pragma once

// Make the game a file belongs to the current one and load its per-game files; the
// result of reading its settings (0 when read).
int fe_load_game_files(const char *path);
