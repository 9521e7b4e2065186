// The virtual keyboard and its skins. Not built yet.
#pragma once
