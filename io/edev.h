// The E: text injection that starts BASIC programs. Not built yet.
#pragma once
