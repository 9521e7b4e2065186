// Game loading and hot keys. Not built yet.
#pragma once
