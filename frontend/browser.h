// The file browser. Not built yet.
#pragma once
