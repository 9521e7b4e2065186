// The cheat screen and the cheat list. Not built yet.
#pragma once
