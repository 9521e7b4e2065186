// The full-screen text editor. Not built yet.
#pragma once
