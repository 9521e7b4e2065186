// Sound output through the media layer's audio device. Not built yet: pause and resume.
#pragma once

void fe_pause_sound(void);
void fe_resume_sound(void);
