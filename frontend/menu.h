// The front end's menus. Not built yet.
#pragma once
