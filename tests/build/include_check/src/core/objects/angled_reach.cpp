// The same reach, written with angle brackets.
#include <controllers/voting/voting_controller.h>
