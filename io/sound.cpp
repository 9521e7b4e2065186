#include "io/sound.h"

int sound_speaker_enabled = 1;
