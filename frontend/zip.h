// Zip archive members. Not built yet.
#pragma once
