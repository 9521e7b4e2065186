// The help screen and zip member access. Not built yet.
#pragma once
