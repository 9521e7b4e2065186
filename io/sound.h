// Sound synthesis. Not built yet: the speaker setting only.
#pragma once

extern int sound_speaker_enabled;
