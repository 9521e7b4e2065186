// Sound output through the media layer's audio device: 44100 Hz, signed 16-bit, mono,
// 1024-sample buffers filled by the synthesis on the audio thread.
#pragma once

#define FE_AUDIO_BUFFER_SIZE 4096

extern unsigned char fe_audio_buffer[FE_AUDIO_BUFFER_SIZE];  // audio thread only

void fe_open_sound(void);
void fe_audio_callback(void *userdata, unsigned char *stream, int len);
void fe_pause_sound(void);
void fe_resume_sound(void);
void fe_pause_sound_for_menu(void);
void fe_resume_sound_after_menu(void);
