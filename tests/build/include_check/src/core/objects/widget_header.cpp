// A widget header where widgets are not allowed.
#include <QtWidgets/QLabel>
