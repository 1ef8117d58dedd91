#pragma once
// Keeps secrets of this process out of core dumps and away from other
// processes of the same user that try to read its memory.

// Best effort; returns false when the platform refused.
bool disableCoreDumps();
