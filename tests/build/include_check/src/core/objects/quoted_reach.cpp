// A core source reaching a screen.
#include "ui/shell/page.h"
