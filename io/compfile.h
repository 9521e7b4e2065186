// Compressed disk images (gzip and DCM). Not built yet.
#pragma once
