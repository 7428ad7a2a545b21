// The shell may include the views below it.
#include "gui/cluster/class_view.h"
