// The device's master volume through the OSS mixer.
#pragma once

extern int mixer_volume;  // percent, 0-100

int mixer_get_volume(void);
void mixer_raise_volume(void);
void mixer_lower_volume(void);
void mixer_apply_volume(void);
