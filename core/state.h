// State files: the gzip container and the primitives every unit writes its section with.
// Not built yet.
#pragma once
